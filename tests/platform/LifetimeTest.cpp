/*
 * Checks that an alive token reports true until its component is destroyed, whether the token is
 * taken directly or copied. Destruction may be direct or come from the component's owner. A
 * default-constructed token reports false. Both Alive() and the token's bool conversion give the
 * same answer.
 */
#include <platform/base/Classes.h>
#include <platform/base/Lifetime.h>

#include <gtest/gtest.h>

#include <memory>

using namespace qvx;

TEST(Lifetime, TokensTellWhetherTheObjectStillExists) {
    TAliveToken empty;
    EXPECT_FALSE(empty.Alive());

    auto component = std::make_unique<TComponent>(nullptr);
    const TAliveToken token = component->AliveToken();
    const TAliveToken copy = token;
    EXPECT_TRUE(token.Alive());
    EXPECT_TRUE(copy);
    component.reset();
    EXPECT_FALSE(token.Alive());
    EXPECT_FALSE(copy);

    // An owner frees what it owns: their tokens end with it.
    auto owner = std::make_unique<TComponent>(nullptr);
    // No smart pointer holds owned; only its owner frees it.
    auto* owned = new TComponent(owner.get());
    const TAliveToken ownedToken = owned->AliveToken();
    owner.reset();
    EXPECT_FALSE(ownedToken.Alive());
}
