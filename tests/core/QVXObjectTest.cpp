/*
 * Tests how the two base classes batch OnChange notifications, running each through the same
 * Batching harness that counts calls and checks the sender. TQVXObject keeps a single updating
 * flag, so one EndUpdate ends any number of BeginUpdate calls. TQVXCustomComponent keeps a depth
 * and fires only when that depth returns to zero.
 */
#include <core/QVXCustomComponent.h>
#include <core/QVXObject.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {
// Runs a script of update calls on either base and counts OnChange.
template <typename T> struct Batching {
    T subject;
    int changes = 0;
    template <typename... A> explicit Batching(A... args) : subject(args...) {
        // The handler captures this, so a Batching must stay where it was built; a copy would
        // still count into the original.
        subject.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &subject);
            ++changes;
        };
    }
};
} // namespace

TEST(QVXObject, UpdatesBatchButDoNotNest) {
    Batching<TQVXObject> b(nullptr);
    b.subject.BeginUpdate();
    b.subject.Change();
    b.subject.Change();
    b.subject.EndUpdate(true);
    EXPECT_EQ(b.changes, 1);

    b.subject.BeginUpdate();
    b.subject.BeginUpdate();
    // One EndUpdate with false clears a flag that was set twice, and sends nothing.
    b.subject.EndUpdate(false);
    EXPECT_FALSE(b.subject.IsUpdating());
    EXPECT_EQ(b.changes, 1);

    b.subject.Changed(nullptr); // as a sub-object's OnChange: propagates
    EXPECT_EQ(b.changes, 2);
}

TEST(QVXCustomComponent, UpdatesNestAndUnmatchedEndStillFires) {
    Batching<TQVXCustomComponent> b(nullptr);
    b.subject.BeginUpdate();
    b.subject.Change();
    b.subject.Change();
    b.subject.EndUpdate(true);
    EXPECT_EQ(b.changes, 1);

    b.subject.BeginUpdate();
    b.subject.BeginUpdate();
    b.subject.EndUpdate(true);
    EXPECT_EQ(b.changes, 1);
    EXPECT_TRUE(b.subject.IsUpdating());
    b.subject.EndUpdate(true);
    EXPECT_EQ(b.changes, 2);

    b.subject.EndUpdate(true); // depth 0: fires and stays at 0
    EXPECT_EQ(b.changes, 3);
    EXPECT_FALSE(b.subject.IsUpdating());
    EXPECT_TRUE(SupportsQVXComponent(&b.subject));
}
