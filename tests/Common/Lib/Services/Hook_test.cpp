// Page hooks: installed while the connection lives, gone with it, replaced by a later connection
// (which the earlier one's end leaves alone), and a connection that outlives its hook.
#include "Services/Hook.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tesk;

TEST(Hook, TheCallbackLivesAsLongAsItsConnection) {
    THook<int> hook;
    int sum = 0;
    EXPECT_FALSE(hook(1));
    {
        const THookConnection first = hook.Connect([&](int v) { sum += v; });
        EXPECT_TRUE(hook(2));
        {
            // A later page takes the hook over; the first one's end must not remove it.
            THookConnection second = hook.Connect([&](int v) { sum += 10 * v; });
            EXPECT_TRUE(hook(3));
            THookConnection moved = std::move(second);
            EXPECT_FALSE(second.Connected());
            EXPECT_TRUE(hook(1));
        }
        EXPECT_FALSE(hook);
    }
    EXPECT_EQ(sum, 2 + 30 + 10);

    THookConnection outlives;
    {
        auto gone = std::make_unique<THook<>>();
        outlives = gone->Connect([] {});
    }
    outlives.Disconnect(); // the hook is gone: nothing to remove, nothing touched
    EXPECT_FALSE(outlives.Connected());
}

TEST(Hook, ACallbackMayRemoveItselfWhileItRuns) {
    THook<> hook;
    int calls = 0;
    THookConnection connection;
    connection = hook.Connect([&] {
        ++calls;
        connection.Disconnect();
    });
    EXPECT_TRUE(hook());
    EXPECT_FALSE(hook());
    EXPECT_EQ(calls, 1);
}
