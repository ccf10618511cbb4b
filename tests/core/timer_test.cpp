/*
 * Pins the scheduling rules of STimer, which runs callbacks from explicit Update calls instead of
 * a clock. Each test sets timers with an interval, a callback, a key and a repeat count, then
 * feeds in chosen time steps and counts the firings. A count of 1 drops the timer after one
 * firing, and -1 keeps it repeating. Timers set from inside a callback stay out of the running
 * pass and join when it ends, even if it ends by an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/STimer.h"

TEST(STimer, OneShotFiresOnceWhenItsIntervalHasPassed) {
    STimer t;
    int fired = 0;
    t.SetTimer(
        0.2f, [&] { ++fired; }, "TouchInterval", 1);
    EXPECT_TRUE(t.HasTimer("TouchInterval"));
    t.Update(0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(t.HasTimer("TouchInterval"));
    // The two steps add up to just 0.2 s, so reaching the interval is enough to fire.
    t.Update(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t.HasTimer("TouchInterval"));
    EXPECT_EQ(t.Count(), 0);
    t.Update(1.f);
    EXPECT_EQ(fired, 1);
}

TEST(STimer, RepeatingTimerFiresAtMostOncePerUpdate) {
    STimer t;
    int fired = 0;
    t.SetTimer(
        0.8f, [&] { ++fired; }, "CheckWaitSpawnCoin", -1);
    t.Update(5.f);  // several intervals in one frame: one firing, the surplus is dropped
    EXPECT_EQ(fired, 1);
    // The clock restarted from zero at the firing; 0.5 s is short of 0.8 s, and the next 0.3 s
    // completes it.
    t.Update(0.5f);
    EXPECT_EQ(fired, 1);
    t.Update(0.3f);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(t.GetRunIndex("CheckWaitSpawnCoin"), 2);
}

TEST(STimer, ZeroIntervalFiresEverySecondUpdate) {
    STimer t;
    int fired = 0;
    t.SetTimer(
        0.f, [&] { ++fired; }, {}, -1);
    // With no interval the step length is irrelevant: six updates give three firings.
    for (int i = 0; i < 6; ++i)
        t.Update(0.016f);
    EXPECT_EQ(fired, 3);
}

TEST(STimer, TimerSetInsideACallbackStartsOnTheNextUpdate) {
    STimer t;
    std::vector<std::string> seen;
    t.SetTimer(
        0.1f,
        [&] {
            seen.push_back("first");
            t.SetTimer(
                0.1f, [&] { seen.push_back("second"); }, "next", 1);
            // A one-shot is gone while its callback runs: its key can be set again at once.
            t.SetTimer(
                0.1f, [&] { seen.push_back("again"); }, "self", 1);
        },
        "self", 1);
    t.Update(0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
    // Both new timers are counted already. Their interval equals the step, so they would have
    // fired in this pass had they joined it.
    EXPECT_EQ(t.Count(), 2);
    t.Update(0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "again"}));
}

TEST(STimer, ReArmingAPausedKeyKeepsItPaused) {
    STimer t;
    int fired = 0;
    t.SetTimer(
        0.5f, [&] { ++fired; }, "k", -1);
    t.Update(0.4f);
    t.PauseTimerByKey("k");
    t.Update(1.f);
    EXPECT_EQ(fired, 0);
    t.ResumeTimerByKey("k");
    t.Update(0.1f);  // the paused timer kept its 0.4 s
    EXPECT_EQ(fired, 1);

    t.PauseTimerByKey("k");
    // Setting the key again replaces interval and callback but not the paused state; adding 10
    // tells the new callback from the old.
    t.SetTimer(
        0.2f, [&] { fired += 10; }, "k", -1);
    t.Update(1.f);
    EXPECT_EQ(fired, 1);
    t.ResumeTimerByKey("k");
    t.Update(0.2f);
    EXPECT_EQ(fired, 11);
    EXPECT_EQ(t.Count(), 1);
}

TEST(STimer, KeyedOperations) {
    STimer t;
    int fired = 0;
    EXPECT_FALSE(t.HasTimer("x"));
    EXPECT_EQ(t.GetRunIndex("x"), 0);
    t.PauseTimerByKey("x");  // absent keys are ignored
    t.RemoveTimer("x");

    t.SetTimer(
        1.f, [&] { ++fired; }, "x", -1);
    t.Update(0.9f);
    // Restarts the elapsed time: without it the two 0.9 s steps would pass the 1 s interval.
    t.ReClock("x");
    t.Update(0.9f);
    EXPECT_EQ(fired, 0);
    // Makes the timer due regardless of its clock, so even a 1 ms update fires it.
    t.CallTimer("x");
    t.Update(0.001f);
    EXPECT_EQ(fired, 1);
    t.SetInterval("x", 0.1f);
    // Puts the clock halfway through the new 0.1 s interval, so 0.05 s more is enough.
    t.SetPassTime("x", 0.05f);
    t.Update(0.05f);
    EXPECT_EQ(fired, 2);
    t.RemoveTimer("x");
    EXPECT_FALSE(t.HasTimer("x"));
    t.Update(5.f);
    EXPECT_EQ(fired, 2);
}

TEST(STimer, RemovingTimersFromInsideAPass) {
    STimer t;
    std::vector<std::string> seen;
    t.SetTimer(
        0.1f,
        [&] {
            seen.push_back("a");
            t.RemoveTimer("b");  // the next node of this very walk
            t.SetTimer(
                0.1f, [&] { seen.push_back("pending"); }, "p", 1);
            t.RemoveTimer("p");  // created and dropped within the pass: never linked
        },
        "a", -1);
    t.SetTimer(
        0.1f, [&] { seen.push_back("b"); }, "b", -1);
    t.SetTimer(
        0.1f, [&] { seen.push_back("c"); }, "c", -1);
    t.Update(0.1f);
    // b was due in this pass too, but a ran first and removed it.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(t.Count(), 2);
    EXPECT_FALSE(t.HasTimer("p"));
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    t.Update(1.f);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(STimer, ThrowingCallbackLeavesTheTimerUsable) {
    STimer t;
    int fired = 0;
    t.SetTimer(
        0.1f,
        [&] {
            t.SetTimer(
                0.1f, [&] { ++fired; }, "later", 1);
            throw std::runtime_error("boom");
        },
        "bad", 1);
    EXPECT_THROW(t.Update(0.1f), std::runtime_error);
    // Only "later" is left, since the one-shot that threw was already gone.
    EXPECT_EQ(t.Count(), 1);  // the pending timer was linked when the pass unwound
    // A further pass works normally, so the exception left no half-finished pass behind.
    t.Update(0.1f);
    EXPECT_EQ(fired, 1);
}
