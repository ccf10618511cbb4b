/*
 * Sends JSON command lines to the automation layer and checks the JSON answers together with their
 * effects on frames, time, input and reachability. Most tests go through Run, which hands one line
 * straight to Handle and gets the answer back as the return value; the pump test instead queues
 * lines with Post and collects serialized answers from the output callback. App, Input, Automation
 * and Time are shared by the whole process, so the fixture resets them on both sides of a test.
 * Reachability is outside that reset and is handled by the one test that changes it.
 */
#include "engine/automation/Automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/Time.h"

namespace {

using engine::Automation;
using Json = nlohmann::json;

class AutomationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::App::instance().ResetForTests();
        engine::Input::instance().ResetForTests();
        Automation::instance().ResetForTests();
        engine::Time::Reset();
    }
    // The singletons outlive the test body, while the lambdas registered in it capture locals by
    // reference, so the same reset runs again once those locals are gone.
    void TearDown() override { SetUp(); }
    Json Run(const std::string& line) { return Automation::instance().Handle(line); }
};

TEST_F(AutomationTest, StepRunsFramesAndAdvanceRunsSeconds) {
    int frames = 0;
    engine::App::instance().AddCallback(engine::FramePhase::Update, [&] { ++frames; });
    Json a = Run(R"({"cmd":"step","frames":5})");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["frames"], 5);
    EXPECT_EQ(frames, 5);
    // Without "frames" the step is a single frame, which brings the running total to 6.
    EXPECT_EQ(Run(R"({"cmd":"step"})")["frames"], 1);

    Json b = Run(R"({"cmd":"advance","seconds":0.5})");
    EXPECT_EQ(b["ok"], true);
    EXPECT_EQ(b["frames"], 30);  // 1/60 s frames
    // Time adds up across commands: 5 + 1 + 30 = 36 frames of 1/60 s, or 0.6 s. The tolerance
    // absorbs the rounding of repeated float additions.
    EXPECT_NEAR(engine::Time::time(), 36.0 / 60.0, 1e-4);
    // Zero seconds is a valid request that runs nothing; a negative value is refused, as the table
    // of bad commands shows.
    EXPECT_EQ(Run(R"({"cmd":"advance","seconds":0})")["frames"], 0);
}

TEST_F(AutomationTest, DrawLastRunsEveryFrameButDrawsOnlyTheFinalOne) {
    int updates = 0, draws = 0, uiDraws = 0;
    auto& app = engine::App::instance();
    app.AddCallback(engine::FramePhase::Update, [&] { ++updates; });
    app.AddCallback(engine::FramePhase::Draw3D, [&] { ++draws; });
    app.AddCallback(engine::FramePhase::DrawUI, [&] { ++uiDraws; });
    EXPECT_EQ(Run(R"({"cmd":"advance","seconds":0.5,"draw":"last"})")["frames"], 30);
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(uiDraws, 1);
    Run(R"({"cmd":"step","frames":3})");  // drawing is back on for later commands
    // One draw from the advance plus three from this step. If "last" stuck to later commands the
    // count would be 2.
    EXPECT_EQ(draws, 4);
    // The update count stays at 30 + 3 = 33, so the draw mode has to be checked before the frame
    // loop starts.
    Json bad = Run(R"({"cmd":"step","frames":3,"draw":"some"})");
    EXPECT_EQ(bad["ok"], false);
    EXPECT_EQ(updates, 33);  // refused before any frame ran
}

TEST_F(AutomationTest, StateCollectsProvidersAndSurvivesAThrowingOne) {
    Automation::AddStateProvider("player", [] { return Json{{"coins", 7}}; });
    // The body has no return statement, so without the explicit return type the lambda would
    // return void and could not serve as a provider of Json.
    Automation::AddStateProvider("broken", []() -> Json { throw std::runtime_error("boom"); });
    Automation::AddStateProvider("player", [] { return Json{{"coins", 8}}; });  // replaces
    Json a = Run(R"({"cmd":"state","id":42})");
    ASSERT_EQ(a["ok"], true);
    // The id is echoed with its JSON type: a number here, a string in the pump test.
    EXPECT_EQ(a["id"], 42);
    EXPECT_EQ(a["state"]["player"]["coins"], 8);
    // The failure is stored under the provider's own name and "ok" stays true, so one broken
    // provider does not cost the caller the rest of the state.
    EXPECT_EQ(a["state"]["broken"]["error"], "boom");
    Automation::RemoveStateProvider("broken");
    EXPECT_FALSE(Run(R"({"cmd":"state"})")["state"].contains("broken"));
}

TEST_F(AutomationTest, BadCommandsAreAnsweredWithAnError) {
    // errorPart is a fragment of the expected message, not the whole text. The "no UI", "no SDK"
    // and "no window" rows count on the fixture having installed no click handler, SDK handler or
    // window. Numbers are not coerced: the string "3" is refused as a frame count, and -1, 1.5 and
    // 1e9 fail the whole number check.
    struct Case {
        const char* line;
        const char* errorPart;
    } cases[] = {
        {"not json", "malformed JSON"},
        {"[1,2]", "JSON object"},
        {R"({"frames":3})", "missing \"cmd\""},
        {R"({"cmd":7})", "missing \"cmd\""},
        {R"({"cmd":"fly"})", "unknown command: fly"},
        {R"({"cmd":"step","frames":"3"})", "must be a number"},
        {R"({"cmd":"step","frames":-1})", "whole number"},
        {R"({"cmd":"step","frames":1.5})", "whole number"},
        {R"({"cmd":"step","frames":1e9})", "whole number"},
        {R"({"cmd":"advance"})", "seconds"},
        {R"({"cmd":"advance","seconds":-2})", "seconds"},
        {R"({"cmd":"tap","x":3})", "x and y"},
        {R"({"cmd":"click"})", "path"},
        {R"({"cmd":"click","path":"main.btn"})", "no UI"},
        {R"({"cmd":"sdk","remote":{"a":1}})", "no SDK"},
        {R"({"cmd":"screenshot","file":"x.png"})", "no window"},
        {R"({"cmd":"screenshot"})", "file"},
        {R"({"cmd":"pointer","phase":"up","x":1,"y":1})", "phase"},
        {R"({"cmd":"pointer","phase":"began","x":1})", "missing 'y'"},
        {R"({"cmd":"pointer","phase":"began","x":1,"y":1,"id":-3})", "pointer id"},
        {R"({"cmd":"swipe","x0":0,"y0":0,"x1":5})", "missing 'y1'"},
        {R"({"cmd":"swipe","x0":0,"y0":0,"x1":5,"y1":5,"frames":0})", "whole number"},
        {R"({"cmd":"text"})", "text"},
        {R"({"cmd":"text","text":5})", "text"},
        {R"({"cmd":"key","key":"F13"})", "Backspace"},
    };
    for (const Case& c : cases) {
        Json a = Run(c.line);
        EXPECT_EQ(a["ok"], false) << c.line;
        EXPECT_NE(a["error"].get<std::string>().find(c.errorPart), std::string::npos)
            << c.line << " -> " << a["error"];
    }
    EXPECT_FALSE(Automation::instance().quitRequested());  // the game goes on
}

TEST_F(AutomationTest, RegisteredCommandsAndHooks) {
    Automation::AddCommand("give", [](const Json& cmd) {
        // An AutomationError reaches the client word for word, while another exception type, as in
        // "crash" below, gets the prefix "command failed: ".
        if (!cmd.contains("n")) throw engine::AutomationError("give needs n");
        return Json{{"given", cmd["n"]}};
    });
    // A result that is not an object cannot be merged into the answer, so it comes back under
    // "result"; the object from "give" has its keys placed beside "ok".
    Automation::AddCommand("count", [](const Json&) { return Json(3); });
    Automation::AddCommand("crash", [](const Json&) -> Json { throw std::logic_error("bug"); });
    Automation::AddCommand("step", [](const Json&) { return Json(0); });  // refused: built-in

    // Compares the whole answer, so an extra key would fail it too. The added parentheses keep the
    // preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(Run(R"({"cmd":"give","n":5})"), (Json{{"ok", true}, {"given", 5}}));
    EXPECT_EQ(Run(R"({"cmd":"give"})")["error"], "give needs n");
    EXPECT_EQ(Run(R"({"cmd":"count"})")["result"], 3);
    EXPECT_EQ(Run(R"({"cmd":"crash"})")["error"], "command failed: bug");
    // The built-in still answers with "frames"; had the handler above replaced it, the answer
    // would hold "result": 0.
    EXPECT_EQ(Run(R"({"cmd":"step","frames":2})")["frames"], 2);

    std::string clicked;
    Automation::SetClickHandler([&](const std::string& path, const Json&) {
        if (path == "missing") throw engine::AutomationError("no object at missing");
        clicked = path;
        return Json::object();
    });
    EXPECT_EQ(Run(R"({"cmd":"click","path":"main.right.shakeBtn"})")["ok"], true);
    EXPECT_EQ(clicked, "main.right.shakeBtn");
    EXPECT_EQ(Run(R"({"cmd":"click","path":"missing"})")["error"], "no object at missing");

    // The handler receives the full command object, so SDK specific keys such as "offset" need no
    // knowledge in the automation layer.
    Automation::SetSdkHandler([](const Json& cmd) { return Json{{"offset", cmd["offset"]}}; });
    EXPECT_EQ(Run(R"({"cmd":"sdk","offset":60})")["offset"], 60);
}

TEST_F(AutomationTest, TapReachesPointerListenersBeforeTheAnswer) {
    std::vector<std::pair<engine::PointerPhase, float>> seen;
    engine::Input::instance().AddPointerListener([&](const engine::PointerEvent& e) {
        seen.emplace_back(e.phase, e.x);
        return false;
    });
    Json a = Run(R"({"cmd":"tap","x":120,"y":300})");
    ASSERT_EQ(a["ok"], true);
    // Both events have arrived by the time Run returns, with no step command in between. The
    // assert guards the indexing below.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, engine::PointerPhase::Began);
    EXPECT_EQ(seen[1].first, engine::PointerPhase::Ended);
    EXPECT_EQ(seen[1].second, 120.f);
}

TEST_F(AutomationTest, SwipesTextAndKeysGoThroughTheInputStream) {
    engine::Input& in = engine::Input::instance();
    std::vector<engine::PointerEvent> pts;
    std::string typed;
    std::vector<engine::Key> keys;
    in.AddPointerListener([&](const engine::PointerEvent& e) {
        pts.push_back(e);
        return false;
    });
    in.AddTextListener([&](const std::string& t) { typed += t; });
    in.AddKeyListener([&](engine::Key k) { keys.push_back(k); });

    Json a = Run(R"({"cmd":"swipe","x0":100,"y0":500,"x1":300,"y1":500,"frames":4})");
    ASSERT_EQ(a["ok"], true) << a;
    ASSERT_EQ(pts.size(), 6u);  // began, 4 moves, ended
    EXPECT_EQ(pts.front().phase, engine::PointerPhase::Began);
    EXPECT_EQ(pts[2].phase, engine::PointerPhase::Moved);
    // Moves are spaced evenly: move k of 4 is at 100 + 200 * k / 4. Index 0 is the press, so index
    // 2 is the second move, at 200.
    EXPECT_FLOAT_EQ(pts[2].x, 200.f);
    EXPECT_EQ(pts.back().phase, engine::PointerPhase::Ended);
    EXPECT_FLOAT_EQ(pts.back().x, 300.f);

    pts.clear();
    EXPECT_EQ(Run(R"({"cmd":"pointer","phase":"began","x":5,"y":6,"id":2})")["ok"], true);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].id, 2);
    // A lone "began" leaves the pointer held, which lets a client spread one gesture over several
    // commands.
    EXPECT_TRUE(in.isPointerDown(2));

    EXPECT_EQ(Run(R"({"cmd":"text","text":"me@example.com"})")["ok"], true);
    EXPECT_EQ(Run(R"({"cmd":"key","key":"Backspace"})")["ok"], true);
    // Backspace goes to the key listener alone; the collected text is not edited by it.
    EXPECT_EQ(typed, "me@example.com");
    EXPECT_EQ(keys, (std::vector<engine::Key>{engine::Key::Backspace}));
}

TEST_F(AutomationTest, PumpAnswersQueuedLinesInOrderAndStopsAtQuit) {
    std::vector<Json> answers;
    Automation& a = Automation::instance();
    a.SetOutput([&](const std::string& s) { answers.push_back(Json::parse(s)); });
    a.Post(R"({"cmd":"step","frames":2,"id":"a"})");
    a.Post("   ");
    a.Post("{oops");
    a.Post(R"({"cmd":"quit"})");
    a.Post(R"({"cmd":"step"})");
    // Pump returns false once it meets quit. The blank line gets no answer and the step after quit
    // is not answered, so five posted lines give three answers.
    EXPECT_FALSE(a.Pump(0));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["id"], "a");
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[2]["ok"], true);
    EXPECT_TRUE(engine::App::instance().quitRequested());
}

}  // namespace

TEST_F(AutomationTest, SdkNetworkSwitchesTheDesktopReachability) {
    // The fixture does not reset reachability, so this test does it at both ends to keep the
    // switch from leaking into others.
    engine::Reachability::Reset();
    Json off = Run(R"({"cmd":"sdk","network":false})");
    EXPECT_EQ(off["ok"], true) << off.dump();
    EXPECT_EQ(off["network"], false);
    EXPECT_FALSE(engine::Reachability::Get().IsReachable());
    // The switch takes a JSON boolean; a word such as "off" is an error rather than being read as
    // false.
    EXPECT_EQ(Run(R"({"cmd":"sdk","network":"off"})")["ok"], false);

    // Other keys still reach the SDK hook, without the network switch.
    Automation::SetSdkHandler([](const Json& cmd) {
        return Json{{"sawNetwork", cmd.contains("network")}, {"offset", cmd["offset"]}};
    });
    Json on = Run(R"({"cmd":"sdk","network":true,"offset":5})");
    EXPECT_EQ(on["network"], true);
    // "network" is removed before the command reaches the hook, and the final answer joins the
    // switch's result with the hook's keys.
    EXPECT_EQ(on["sawNetwork"], false);
    EXPECT_EQ(on["offset"], 5);
    EXPECT_TRUE(engine::Reachability::Get().IsReachable());
    engine::Reachability::Reset();
}
