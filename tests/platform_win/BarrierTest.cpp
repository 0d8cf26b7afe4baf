// The exception barrier every callback of the library runs in.
#include <platform/controls/Application.h>
#include <platform/controls/Barrier.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvx;

TEST(ExceptionBarrier, ReportsAnyExceptionToTheApplicationAndReturnsTheFallback) {
    std::vector<std::pair<TObject*, std::string>> reports;
    // Each report records the sender and the exception's message.
    Application()->OnException = [&reports](TObject* sender, const std::exception& e) {
        reports.emplace_back(sender, e.what());
    };
    TComponent sender(nullptr);

    // With a fallback, the body's result comes back when it returns and the fallback when it
    // throws. The form without a fallback returns nothing.
    EXPECT_EQ(ExceptionBarrier(&sender, -1, [] { return 5; }), 5);
    EXPECT_EQ(ExceptionBarrier(&sender, -1, []() -> int { throw std::runtime_error("std"); }), -1);
    EXPECT_EQ(ExceptionBarrier(&sender, -2, []() -> int { throw EListError(u"own"); }), -2);
    // A thrown value that is no exception, such as 42, is reported as Unknown exception.
    ExceptionBarrier(nullptr, [] { throw 42; });
    bool ran = false;
    ExceptionBarrier(&sender, [&ran] { ran = true; });
    EXPECT_TRUE(ran);

    // A body that frees its sender and then fails: the sender is not reported, being gone.
    auto* doomed = new TComponent(nullptr);
    // Because the body deletes its own sender before throwing, the report comes with a null
    // sender.
    ExceptionBarrier(doomed, [doomed] {
        delete doomed;
        throw std::runtime_error("after the sender went");
    });
    // Cleared because the handler captures reports, which goes out of scope when the test ends.
    Application()->OnException = nullptr;

    const std::vector<std::pair<TObject*, std::string>> expected = {
        {&sender, "std"},
        {&sender, "own"},
        {nullptr, "Unknown exception"},
        {nullptr, "after the sender went"},
    };
    EXPECT_EQ(reports, expected);
}
