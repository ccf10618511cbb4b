/*
 * Tests the input queue: pushed events wait until Dispatch, which offers each pointer event to the
 * listeners in ascending order number until one returns true. Text and keys go through the same
 * queue-then-dispatch step to listeners of their own.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::PointerEvent;
using engine::PointerPhase;

class InputTest : public ::testing::Test {
  protected:
    // Input is one shared instance, so it is cleared on both sides of a test; the listeners
    // capture locals by reference and must not outlive them.
    void SetUp() override { Input::instance().ResetForTests(); }
    void TearDown() override { Input::instance().ResetForTests(); }
};

TEST_F(InputTest, EventsWaitForDispatchAndAConsumerStopsTheChain) {
    Input& in = Input::instance();
    std::vector<std::string> log;
    in.AddPointerListener(
        [&](const PointerEvent& e) {
            log.push_back("table");
            return false;
        },
        10);
    in.AddPointerListener(
        [&](const PointerEvent& e) {
            log.push_back("ui");
            return e.x < 100;  // the UI owns the left strip
        },
        -10);
    // A tap queues two events, and x 50 is inside the strip, so "ui" is logged twice and "table"
    // not at all.
    in.PushTap(50, 10);
    EXPECT_TRUE(log.empty());
    in.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"ui", "ui"}));
    log.clear();
    in.PushPointer({PointerPhase::Began, 0, 300, 10});
    in.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"ui", "table"}));
    EXPECT_TRUE(in.isPointerDown(0));
    // A cancelled pointer must count as released, just as an ended one would.
    in.PushPointer({PointerPhase::Cancelled, 0, 300, 10});
    in.Dispatch();
    EXPECT_FALSE(in.isPointerDown(0));
}

TEST_F(InputTest, ListenersAddedOrRemovedDuringDispatchAreSafe) {
    Input& in = Input::instance();
    int late = 0, first = 0;
    // Captured by reference, because the handle is assigned only after the first listener is
    // registered.
    int h2 = 0;
    in.AddPointerListener([&](const PointerEvent&) {
        ++first;
        in.Remove(h2);  // removes the next one mid-walk
        // Order -100 would run ahead of the others, yet it must wait. Each dispatch adds another
        // copy, so the second runs only the first copy and late is 1.
        in.AddPointerListener([&](const PointerEvent&) { return ++late, false; }, -100);
        return false;
    });
    h2 = in.AddPointerListener([&](const PointerEvent&) -> bool {
        ADD_FAILURE();
        return false;
    });
    in.PushPointer({PointerPhase::Began, 1, 0, 0});
    in.Dispatch();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 0);  // joins from the next dispatch
    in.PushPointer({PointerPhase::Ended, 1, 0, 0});
    in.Dispatch();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(first, 2);
}

TEST_F(InputTest, TextAndKeysReachTheirListeners) {
    Input& in = Input::instance();
    std::string text;
    std::vector<engine::Key> keys;
    in.AddTextListener([&](const std::string& s) { text += s; });
    in.AddKeyListener([&](engine::Key k) { keys.push_back(k); });
    in.PushText("a");
    in.PushText("");  // ignored
    // One character in two UTF-8 bytes, which must arrive unsplit.
    in.PushText("\xc3\xa9");
    in.PushKey(engine::Key::Backspace);
    in.Dispatch();
    EXPECT_EQ(text, "a\xc3\xa9");
    EXPECT_EQ(keys, (std::vector<engine::Key>{engine::Key::Backspace}));
    // Text was delivered without text input being active; only StartTextInput turns it on.
    EXPECT_FALSE(in.textInputActive());
    in.StartTextInput();
    EXPECT_TRUE(in.textInputActive());
}

}  // namespace
