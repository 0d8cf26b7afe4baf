#include "QVXWin32TestSupport.h"

#include <core/QVXTimerPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qvx;
using qvxtest::PumpUntil;

namespace {

// Ticks on demand, for the counting rules. The platform timer runs as well, but these tests
// pump no messages, so only their own ticks count.
struct ManualPool : TQVXTimerPool {
    explicit ManualPool(TQVXTimerInterval minInterval) : TQVXTimerPool(nullptr, minInterval) {}
    using TQVXTimerPool::TimerTick;
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            TimerTick();
    }
};

// Records which items fired, as "ident@tick".
struct Firings {
    std::vector<std::string> lines;
    ManualPool* pool = nullptr;
    TNotifyEvent For(int ident) {
        return [this, ident](TObject* sender) {
            EXPECT_EQ(sender, pool);
            lines.push_back(std::to_string(ident) + "@" + std::to_string(pool->GetTickCounter()));
        };
    }
};

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + ToUtf8(e.Message());
    }
    return "no error";
}

} // namespace

TEST(QVXTimerPool, AddTimerRefusesBadIntervalsAndDuplicates) {
    ManualPool pool(50);
    EXPECT_EQ(pool.GetMinInterval(), 50);
    const std::string bad = "Exception: Interval not compatible with MinInterval property!";
    for (std::uint16_t interval : {120, 25, 0, 51, 65535})
        EXPECT_EQ(ErrorOf([&] { pool.AddTimer(1, interval, nullptr); }), bad) << interval;
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.AddTimer(1, 50, nullptr), 0);
    EXPECT_EQ(pool.AddTimer(2, 1000, nullptr), 1);
    EXPECT_NE(ErrorOf([&] { pool.AddTimer(1, 100, nullptr); }), "no error");
    EXPECT_EQ(pool.GetCount(), 2);
    EXPECT_EQ(pool.GetTimer(2)->GetHitValue(), 20);
    EXPECT_EQ(pool.GetTimer(1)->GetHitValue(), 1);
    EXPECT_EQ(pool.IndexOf(2), 1);
    EXPECT_EQ(pool.IndexOf(3), -1);
    EXPECT_EQ(pool.GetTimer(3), nullptr);
    EXPECT_TRUE(pool.GetActive());
    EXPECT_NE(pool.GetHandle(), nullptr);

    TQVXTimerPool standard(nullptr);
    EXPECT_EQ(standard.GetMinInterval(), 1000);
    standard.SetMinInterval(10); // only while loading
    EXPECT_EQ(standard.GetMinInterval(), 1000);
    EXPECT_EQ(standard.GetHandle(), nullptr); // the window comes with the first timer
}

TEST(QVXTimerPool, ItemsFireEveryHitValueTicksAndCallCountsEnd) {
    ManualPool pool(50);
    Firings f;
    f.pool = &pool;
    pool.AddTimer(1, 1000, f.For(1));            // every 20 ticks
    pool.AddTimerExt(2, 150, 3, true, f.For(2)); // every 3 ticks, three times
    EXPECT_EQ(pool.GetTickCounter(), 1);
    pool.Ticks(60);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"2@3", "2@6", "2@9", "1@20", "1@40", "1@60"}));
    TQVXTimerItem* limited = pool.GetTimer(2);
    EXPECT_FALSE(limited->GetEnabled());
    EXPECT_EQ(limited->GetCounter(), 3);
    EXPECT_EQ(pool.GetTimer(1)->GetCounter(), 3);
    EXPECT_EQ(pool.GetActiveTimers(), 1);
    EXPECT_EQ(pool.GetTickCounter(), 61);
}

TEST(QVXTimerPool, PoolEventWhenTheItemHasNoHandler) {
    ManualPool pool(10);
    std::vector<std::string> seen;
    EXPECT_FALSE(pool.HasTimerProc());
    pool.OnTimer = [&](TObject* sender, std::uint16_t ident, std::int32_t counter) {
        EXPECT_EQ(sender, &pool);
        seen.push_back(std::to_string(ident) + ":" + std::to_string(counter));
    };
    EXPECT_TRUE(pool.HasTimerProc());
    pool.AddTimer(7, 20, nullptr);
    bool own = false;
    pool.AddTimer(8, 10, [&](TObject*) { own = true; });
    pool.Ticks(4);
    EXPECT_EQ(seen, (std::vector<std::string>{"7:1", "7:2"}));
    EXPECT_TRUE(own);
}

TEST(QVXTimerPool, ItemSettersTable) {
    ManualPool pool(50);
    pool.AddTimer(1, 100, nullptr);
    TQVXTimerItem* item = pool.GetTimer(1);
    pool.Ticks(4);
    EXPECT_EQ(item->GetCounter(), 2);

    item->SetInterval(120); // not a multiple: kept
    EXPECT_EQ(item->GetInterval(), 100);
    EXPECT_EQ(item->GetCounter(), 2);
    item->SetInterval(100); // unchanged: Counter kept
    EXPECT_EQ(item->GetCounter(), 2);
    item->SetInterval(0); // MinInterval
    EXPECT_EQ(item->GetInterval(), 50);
    EXPECT_EQ(item->GetHitValue(), 1);
    EXPECT_EQ(item->GetCounter(), 0);
    item->SetInterval(250);
    EXPECT_EQ(item->GetHitValue(), 5);

    item->SetCallCount(-7);
    EXPECT_EQ(item->GetCallCount(), -1);
    item->SetCallCount(0);
    EXPECT_FALSE(item->GetEnabled());
    item->SetEnabled(true); // refused while CallCount is 0
    EXPECT_FALSE(item->GetEnabled());
    item->SetCallCount(2);
    item->SetEnabled(true);
    EXPECT_TRUE(item->GetEnabled());
    pool.Ticks(5);
    EXPECT_EQ(item->GetCounter(), 1);
    item->SetEnabled(true); // no change: Counter kept
    EXPECT_EQ(item->GetCounter(), 1);
    item->SetEnabled(false);
    EXPECT_EQ(item->GetCounter(), 0);
    pool.Ticks(10);
    EXPECT_EQ(item->GetCounter(), 0);
    item->Timer(); // disabled: nothing
    EXPECT_EQ(item->GetCounter(), 0);
}

TEST(QVXTimerPool, RemovingTheLastTimerStopsAndAddingRestarts) {
    ManualPool pool(50);
    pool.AddTimer(1, 100, nullptr);
    pool.AddTimer(2, 100, nullptr);
    pool.Ticks(5);
    EXPECT_EQ(pool.GetTickCounter(), 6);
    pool.RemoveTimer(1);
    pool.RemoveTimer(99); // unknown: ignored
    EXPECT_TRUE(pool.GetActive());
    EXPECT_EQ(pool.GetCount(), 1);
    pool.RemoveTimer(2);
    EXPECT_FALSE(pool.GetActive());
    EXPECT_EQ(pool.GetCount(), 0);

    pool.AddTimerExt(3, 100, -1, false, nullptr);
    EXPECT_TRUE(pool.GetActive()); // started with the item enabled, then disabled
    EXPECT_EQ(pool.GetTickCounter(), 1);
    pool.AddTimer(4, 50, nullptr);
    pool.Ticks(3);
    pool.AddTimer(5, 50, nullptr); // restarts: counting anew
    EXPECT_EQ(pool.GetTickCounter(), 1);
    pool.ClearTimers();
    EXPECT_FALSE(pool.GetActive());
    EXPECT_EQ(pool.GetCount(), 0);
}

TEST(QVXTimerPool, ItemNeedsPoolAndList) {
    ManualPool pool(50);
    std::vector<TQVXTimerItem*> list;
    EXPECT_EQ(ErrorOf([&] { TQVXTimerItem item(nullptr, &list, 1); }),
              "EInvalidOperation: TQVXTimerItem: Invalid Owner or List");
    EXPECT_EQ(ErrorOf([&] { TQVXTimerItem item(&pool, nullptr, 1); }),
              "EInvalidOperation: TQVXTimerItem: Invalid Owner or List");
    {
        TQVXTimerItem item(&pool, &list, 4);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(item.GetInterval(), 1000);
        EXPECT_EQ(item.GetHitValue(), 20);
        EXPECT_TRUE(item.GetEnabled());
        EXPECT_EQ(item.GetCallCount(), -1);
    }
    EXPECT_TRUE(list.empty()); // freeing an item takes it out of its list
}

// A handler that removed timers used to leave the running tick walking a list of freed items:
// the one after a removed item was skipped and freed ones were touched. Each handler here
// changes the pool under the running tick.
TEST(QVXTimerPool, HandlersChangingThePoolDuringATick) {
    struct Case {
        const char* what;
        std::function<void(ManualPool&)> firstHandler;
        std::vector<std::string> fired; // in the first tick
        int countAfter;
    };
    const Case cases[] = {
        {"removes a later item", [](ManualPool& p) { p.RemoveTimer(2); }, {"1", "3"}, 2},
        {"removes itself", [](ManualPool& p) { p.RemoveTimer(1); }, {"1", "2", "3"}, 2},
        {"removes itself and a later one",
         [](ManualPool& p) {
             p.RemoveTimer(1);
             p.RemoveTimer(2);
         },
         {"1", "3"},
         1},
        {"clears the pool", [](ManualPool& p) { p.ClearTimers(); }, {"1"}, 0},
        {"adds an item",
         [](ManualPool& p) {
             if (p.IndexOf(9) < 0)
                 p.AddTimer(9, 10, nullptr);
         },
         {"1", "2", "3"},
         4},
    };
    for (const auto& c : cases) {
        ManualPool pool(10);
        std::vector<std::string> fired;
        for (std::uint16_t ident : {1, 2, 3}) {
            pool.AddTimer(ident, 10, [&, ident](TObject*) {
                fired.push_back(std::to_string(ident));
                if (ident == 1)
                    c.firstHandler(pool);
            });
        }
        pool.TimerTick();
        EXPECT_EQ(fired, c.fired) << c.what;
        EXPECT_EQ(pool.GetCount(), c.countAfter) << c.what;
        fired.clear();
        pool.TimerTick(); // the survivors go on
        std::vector<std::string> survivors;
        for (std::uint16_t ident : {1, 2, 3})
            if (pool.GetTimer(ident) != nullptr)
                survivors.push_back(std::to_string(ident));
        EXPECT_EQ(fired, survivors) << c.what;
    }
}

TEST(QVXTimerPool, ATickCannotReenterItself) {
    ManualPool pool(10);
    int depth = 0;
    int maxDepth = 0;
    int calls = 0;
    pool.AddTimer(1, 10, [&](TObject*) {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        pool.TimerTick(); // as a handler that pumps messages would
        --depth;
    });
    pool.Ticks(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(maxDepth, 1);
}

// One policy for every callback: the application object hears of the exception, with the
// pool as Sender, whatever was thrown; the pool keeps ticking.
TEST(QVXTimerPool, HandlerExceptionsGoToTheApplicationAndTicksGoOn) {
    ManualPool pool(10);
    qvxtest::TReportedExceptions reported;
    int calls = 0;
    pool.AddTimer(1, 10, [&](TObject*) {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("first tick failed");
        if (calls == 3)
            throw 42;
    });
    pool.Ticks(4);
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(reported.Reports.size(), 2u);
    EXPECT_EQ(reported.Reports[0].Sender, &pool);
    EXPECT_EQ(reported.Reports[0].Text, "first tick failed");
    EXPECT_EQ(reported.Reports[1].Sender, &pool);
    EXPECT_EQ(reported.Reports[1].Text, "Unknown exception");
}

// A handler that frees the pool: the tick went on walking and writing the freed pool. The
// pool lives in storage of the test's own, poisoned when the pool goes, so that a write after
// that shows (and a pointer read from it fails at once).
TEST(QVXTimerPool, AHandlerMayFreeThePool) {
    qvxtest::TReportedExceptions reported;
    alignas(ManualPool) unsigned char storage[sizeof(ManualPool)];
    auto* pool = new (storage) ManualPool(10);
    int before = 0, after = 0;
    pool->AddTimer(1, 10, [&](TObject*) { ++before; });
    pool->AddTimer(2, 10, [&storage, pool](TObject*) {
        std::destroy_at(pool);
        std::memset(storage, 0xDD, sizeof storage);
    });
    pool->AddTimer(3, 10, [&](TObject*) { ++after; });
    const HWND window = pool->GetHandle();
    ASSERT_NE(window, nullptr);
    // The tick as the platform timer delivers it, to the pool's window.
    SendMessageW(window, WM_TIMER, 1, 0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0) << "items of a freed pool do not fire";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char b) {
        return b == 0xDD;
    })) << "the tick wrote to the freed pool";
    EXPECT_TRUE(reported.Reports.empty());
}

TEST(QVXTimerPool, RealPlatformTimer) {
    TQVXTimerPool pool(nullptr, 10);
    int fast = 0, slow = 0;
    pool.AddTimerExt(1, 10, 5, true, [&](TObject*) { ++fast; });
    pool.AddTimerExt(2, 30, 2, true, [&](TObject*) { ++slow; });
    ASSERT_TRUE(PumpUntil([&] { return pool.GetActiveTimers() == 0; }, 10000));
    EXPECT_EQ(fast, 5);
    EXPECT_EQ(slow, 2);
    EXPECT_EQ(pool.GetTimer(1)->GetCounter(), 5);
    // Both finished, the platform timer still runs until the timers are removed.
    EXPECT_TRUE(pool.GetActive());
    pool.RemoveTimer(1);
    pool.RemoveTimer(2);
    EXPECT_FALSE(pool.GetActive());
}

TEST(QVXTimerPool, RealTimerWithHandlersThatPumpAndRemove) {
    TQVXTimerPool pool(nullptr, 10);
    int depth = 0, maxDepth = 0, pumped = 0, removerCalls = 0;
    pool.AddTimer(1, 10, [&](TObject*) {
        maxDepth = std::max(maxDepth, ++depth);
        // Pump for a few ticks' worth of time inside the handler.
        const ULONGLONG until = GetTickCount64() + 35;
        PumpUntil([&] { return GetTickCount64() >= until; }, 100);
        ++pumped;
        --depth;
    });
    pool.AddTimer(2, 10, [&](TObject*) {
        ++removerCalls;
        pool.RemoveTimer(2);
        pool.RemoveTimer(3);
    });
    int third = 0;
    pool.AddTimer(3, 10, [&](TObject*) { ++third; });
    ASSERT_TRUE(PumpUntil([&] { return pumped >= 3; }, 10000));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(removerCalls, 1);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(pool.GetCount(), 1);
}
