// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of UiChannel and its message-loop implementation, and of the WorkerJoiner that takes the
// workers of a closing owner.
#include "net/UiChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "net/WorkerJoiner.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;

TEST(UiChannel, CallRunsOnTheOwnersThreadAndReturnsTheResult) {
    MessageLoopChannel channel;
    std::thread::id ranOn;
    auto result = std::async(std::launch::async, [&] {
        return channel.Call([&] {
            ranOn = std::this_thread::get_id();
            return 42L;
        });
    });
    ASSERT_TRUE(
        channel.PumpUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 5s));
    EXPECT_EQ(result.get(), 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiChannel, CallOnTheOwnersThreadRunsAtOnce) {
    MessageLoopChannel channel;
    EXPECT_EQ(channel.Call([] { return 7L; }), 7);
    channel.Close();
    bool ran = false;
    EXPECT_EQ(channel.Call([&] {
        ran = true;
        return 7L;
    }),
              0);
    EXPECT_FALSE(ran);
}

TEST(UiChannel, CloseReleasesAWaitingCallWithoutRunningIt) {
    MessageLoopChannel channel;
    std::atomic<bool> ran = false;
    auto result = std::async(std::launch::async, [&] {
        return channel.Call([&] {
            ran = true;
            return 1L;
        });
    });
    ASSERT_TRUE(channel.WaitForTask(5s));  // the call is queued and waiting; nobody pumps
    EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);
    channel.Close();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    channel.Pump();  // the queued task finds the channel closed
    EXPECT_FALSE(ran);
    EXPECT_FALSE(channel.IsOpen());
}

TEST(UiChannel, TaskThatClosesTheChannelKeepsItsCallerUntilItReturns) {
    MessageLoopChannel channel;
    std::promise<void> returned;
    std::future<void> callerReturned = returned.get_future();
    auto result = std::async(std::launch::async, [&] {
        long r = channel.Call([&] {
            channel.Close();
            // The caller must still be waiting: what it showed this task is still in use. (A
            // released caller would say so well within this bound.)
            EXPECT_EQ(callerReturned.wait_for(300ms), std::future_status::timeout);
            return 9L;
        });
        returned.set_value();
        return r;
    });
    ASSERT_TRUE(channel.WaitForTask(5s));
    channel.Pump();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 9);  // the task ran whole: its result is delivered
    EXPECT_FALSE(channel.IsOpen());
}

TEST(UiChannel, CallAfterCloseReturnsZeroAtOnce) {
    MessageLoopChannel channel;
    channel.Close();
    auto result = std::async(std::launch::async, [&] { return channel.Call([] { return 5L; }); });
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(channel.Pump(), 0u);
}

TEST(UiChannel, CallsFromManyThreadsRunOneAtATime) {
    MessageLoopChannel channel;
    int counter = 0;  // touched only on the owner's thread
    std::vector<std::future<long>> calls;
    for (int i = 0; i < 8; ++i) {
        calls.push_back(std::async(std::launch::async, [&] {
            long sum = 0;
            for (int j = 0; j < 50; ++j)
                sum += channel.Call([&] { return static_cast<long>(++counter); });
            return sum;
        }));
    }
    ASSERT_TRUE(channel.PumpUntil([&] { return counter == 400; }, 10s));
    long total = 0;
    for (auto& c : calls) total += c.get();
    EXPECT_EQ(total, 400L * 401 / 2);
}

TEST(UiChannel, NotifyNeverWaitsAndRunsOnlyWhileTheChannelIsOpen) {
    MessageLoopChannel channel;
    std::thread::id ranOn;
    int ran = 0;
    // Nobody pumps while the worker notifies: it goes on at once all the same.
    std::thread([&] {
        EXPECT_TRUE(channel.Notify([&] {
            ranOn = std::this_thread::get_id();
            ++ran;
        }));
    }).join();
    EXPECT_EQ(channel.Pump(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::thread([&] { EXPECT_TRUE(channel.Notify([&] { ++ran; })); }).join();
    channel.Close();  // the task queued before is dropped
    channel.Pump();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(channel.Notify([&] { ++ran; }));
    EXPECT_EQ(channel.Pump(), 0u);
}

TEST(WorkerJoiner, JoinsWhatItIsHandedAndItsEndWaitsForTheRest) {
    auto joiner = std::make_unique<WorkerJoiner>();
    std::promise<void> first;
    joiner->Adopt(std::thread([end = first.get_future()] { end.wait(); }));
    EXPECT_EQ(joiner->Pending(), 1u);
    first.set_value();
    EXPECT_TRUE(joiner->WaitIdle(10s));
    EXPECT_EQ(joiner->Pending(), 0u);

    // A worker still running when the joiner goes is joined before the joiner is gone.
    std::promise<void> second;
    std::atomic<bool> finished{false};
    joiner->Adopt(std::thread([end = second.get_future(), &finished] {
        end.wait();
        finished = true;
    }));
    auto destroyed = std::async(std::launch::async, [&] { joiner.reset(); });
    second.set_value();
    destroyed.get();
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace kelvo
