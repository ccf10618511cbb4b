/*
 * Runs the App singleton frame by frame or through Run, and checks when input, automation commands
 * and background notices take effect. Callbacks registered for frame phases write to local logs or
 * counters, which are then compared. App, Input, Automation and Time keep their state between
 * tests, so the fixture resets all four before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/automation/Automation.h"
#include "engine/input/Input.h"
#include "engine/platform/Time.h"

namespace {

using engine::App;
using engine::FramePhase;

class AppLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App::instance().ResetForTests();
        engine::Input::instance().ResetForTests();
        engine::Automation::instance().ResetForTests();
        engine::Time::Reset();
    }
    // The singletons outlive the test, while its callbacks hold references to its locals.
    void TearDown() override { SetUp(); }
};

TEST_F(AppLoopTest, InputArrivesAtTheStartOfTheNextFrame) {
    std::vector<std::string> log;
    App& app = App::instance();
    app.AddCallback(FramePhase::Events, [&] { log.push_back("events"); });
    app.AddCallback(FramePhase::Update, [&] {
        log.push_back("update");
        // The log has two entries only during the first frame's update, so the tap is pushed once.
        if (log.size() == 2) engine::Input::instance().PushTap(1, 2);  // mid-frame push
    });
    engine::Input::instance().AddPointerListener([&](const engine::PointerEvent& e) {
        log.push_back(e.phase == engine::PointerPhase::Began ? "down" : "up");
        return false;
    });
    app.RunFrame(0.016f);
    app.RunFrame(0.016f);
    // The tap's down and up come in the second frame, ahead of its Events callbacks.
    EXPECT_EQ(log,
              (std::vector<std::string>{"events", "update", "down", "up", "events", "update"}));
}

TEST_F(AppLoopTest, AutomationModeRunsFramesOnlyOnCommand) {
    App& app = App::instance();
    int frames = 0;
    app.AddCallback(FramePhase::Update, [&] { ++frames; });
    bool quitHandled = false;
    app.AddQuitHandler([&] { quitHandled = true; });
    std::vector<std::string> answers;
    engine::Automation& a = engine::Automation::instance();
    a.SetOutput([&](const std::string& s) { answers.push_back(s); });
    // Both commands are queued before Run starts; it then works through them in order.
    a.Post(R"({"cmd":"step","frames":4})");
    a.Post(R"({"cmd":"quit"})");
    engine::AppOptions opt;
    opt.automation = true;
    opt.frames = 1000;  // ignored: commands decide
    opt.fixedDt = 0.02;
    EXPECT_EQ(app.Run(opt), 0);
    EXPECT_EQ(frames, 4);
    // Four steps of the fixed 0.02 s.
    EXPECT_NEAR(engine::Time::time(), 0.08, 1e-5);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(quitHandled);
}

TEST_F(AppLoopTest, BackgroundNoticesOnlyOnChange) {
    App& app = App::instance();
    std::vector<bool> seen;
    app.AddBackgroundHandler([&](bool bg) { seen.push_back(bg); });
    app.NotifyBackground(false);  // already in the foreground
    app.NotifyBackground(true);
    app.NotifyBackground(true);
    app.NotifyBackground(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace
