/*
 * Tests the tween helpers that animate interface objects and 3D nodes. An action built by a tw
 * function does nothing until RunTween binds it to a target, which also puts the animation on that
 * target's list. CountOf and HasList read this list, and StopAllTween ends what is on it. Time
 * passes only through the fixture's Step and Run, so positions and texts can be compared at exact
 * moments. The tween manager and the interface root are shared by the tests and are reset around
 * each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/GRoot.h"
#include "engine/gui/Widgets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "ui/tw.h"

using namespace engine;

namespace {
class TwTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TweenManager::Reset();
        GRoot::ResetForTests();
        label = std::make_shared<GTextField>();
        label->SetSize(200, 50);
        GRoot::inst().AddChild(label);
    }
    void TearDown() override {
        // The fixture gives up its own reference first, so that the label does not outlive the
        // root it was added to.
        label.reset();
        GRoot::ResetForTests();
        TweenManager::Reset();
    }
    // Both time arguments get the same step, so a tween runs alike whichever of the two it
    // follows.
    static void Step(float dt) { TweenManager::Update(dt, dt); }
    static void Run(float seconds, float dt = 0.01f) {
        // The small margin absorbs the rounding of the repeated float sum, which could otherwise
        // add a step: Run(0.25f) takes 25 steps of 0.01. The last step is not shortened to fit.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    std::shared_ptr<GTextField> label;
};

// Texts the object showed, each once, in order.
struct TextLog {
    std::vector<std::string> seen;
    void Poll(const GObject& o) {
        // Compares only with the last entry. A text that came back later would be added again and
        // fail the comparison, so the log also shows that the count did not jump back.
        if (seen.empty() || seen.back() != o.text()) seen.push_back(o.text());
    }
};
}  // namespace

TEST_F(TwTest, CountingTextModes) {
    TextLog log;
    tw::RunTween(label.get(), tw::TextIntFromTo(1.f, 0, 5, 0, "+"));
    // 120 steps of 0.01 s cover the one-second count with some time to spare.
    for (int i = 0; i < 120; ++i) {
        Step(0.01f);
        log.Poll(*label);
    }
    EXPECT_EQ(log.seen, std::vector<std::string>({"+0", "+1", "+2", "+3", "+4", "+5"}));

    // Start and end value are equal, which leaves only the format to check. Digits are cut, not
    // rounded: 99999 gives 99.9k and not 100.0k, and 12345 ten-thousandths give 1.234.
    struct Case {
        int mode;
        int64_t value;
        const char* text;
    } cases[] = {{0, 1234567, "$1234567"}, {1, 99999, "$99.9k"}, {2, 12345, "$1.234"}, {3, 7, ""}};
    for (const auto& c : cases) {
        label->SetText("old");
        tw::RunTween(label.get(), tw::TextIntFromTo(0.1f, c.value, c.value, c.mode, "$"));
        Run(0.2f);
        EXPECT_EQ(label->text(), c.text) << c.mode;  // an empty text gets no prefix
    }
}

TEST_F(TwTest, RunNumberShowsTheStartAtOnceAndPulses) {
    // With false the number is shown as money in ten-thousandths, with true as a whole number. The
    // texts before and after it are the prefix and the suffix.
    TweenTool::RunNumber(label.get(), 12345, 12345, false, "+$", "", 1.f);
    EXPECT_EQ(label->text(), "+$1.234");
    float maxScale = 1.f;
    for (int i = 0; i < 120; ++i) {
        Step(0.01f);
        EXPECT_EQ(label->text(), "+$1.234");
        maxScale = std::max(maxScale, label->scale().x);
    }
    // The pulse grows the label to 1.2 and must bring it back to exactly 1, or repeated runs would
    // leave it enlarged.
    EXPECT_NEAR(maxScale, 1.2f, 0.01f);
    EXPECT_FLOAT_EQ(label->scale().x, 1.f);

    TweenTool::RunNumber(label.get(), 0, 1000, true, "", " gold", 1.f);
    EXPECT_EQ(label->text(), "0 gold");
    Step(0.116f);
    // The steps of 0.116 s and then 0.002 s bracket the moment when the count reaches 200, a fifth
    // of 1000. The conversion stops at the first character that is not a digit, so the " gold"
    // suffix does no harm.
    EXPECT_LE(std::stoi(label->text()), 200);  // the first step ends at a fifth
    Step(0.002f);
    EXPECT_GE(std::stoi(label->text()), 200);
    EXPECT_LE(std::stoi(label->text()), 210);
    Run(1.f);
    EXPECT_EQ(label->text(), "1000 gold");
}

TEST_F(TwTest, DelayThenRemoveSelfRemovesAfterTheEarlierSteps) {
    auto obj = std::make_shared<GGraph>();
    GRoot::inst().AddChild(obj);
    tw::RunTween(obj.get(),
                 tw::Sequence(tw::MoveBy(0.5f, 100.f, 0.f), tw::Delay(0.65f), tw::RemoveSelf(0.f)));
    // The move and the delay end at 1.15 s, so the object must still be there at 1.1 s and be gone
    // at 1.2 s.
    Run(1.1f);
    EXPECT_FLOAT_EQ(obj->x(), 100.f);
    EXPECT_TRUE(obj->onStage());
    Run(0.1f);
    EXPECT_FALSE(obj->onStage());
    EXPECT_TRUE(obj->isDisposed());
}

TEST_F(TwTest, BezierControlPointsFollowTheDirection) {
    // The ratios are fractions of the distance of 100. Along the way the control points lie at 20
    // and 80; sideways they lie 0.2 * 100 = 20 away, and the last argument picks the side.
    auto neg = tw::BezierFromTo(1.f, 0, 0, 100, 0, 0.2, 0.2, 0.8, 0.2, -1);
    EXPECT_DOUBLE_EQ(neg->_control1X, 20);
    EXPECT_DOUBLE_EQ(neg->_control1Y, -20);
    EXPECT_DOUBLE_EQ(neg->_control2X, 80);
    EXPECT_DOUBLE_EQ(neg->_control2Y, -20);
    auto pos = tw::BezierFromTo(1.f, 0, 0, 100, 0, 0.2, 0.2, 0.8, 0.2, 1);
    EXPECT_DOUBLE_EQ(pos->_control1X, 20);
    EXPECT_DOUBLE_EQ(pos->_control1Y, 20);
    // Halfway, the cubic weights are 1, 3, 3 and 1 over 8: (0 + 60 + 240 + 100) / 8 = 50, and
    // below (0 - 60 - 60 + 0) / 8 = -15.
    EXPECT_DOUBLE_EQ(tw::BezierRat(0, 20, 80, 100, 0.5), 50);
    EXPECT_DOUBLE_EQ(tw::BezierRat(0, -20, -20, 0, 0.5), -15);
    // The flight passes the curve's points and lands on the end.
    auto obj = std::make_shared<GGraph>();
    GRoot::inst().AddChild(obj);
    tw::RunTween(obj.get(), neg);
    Run(0.3f);
    EXPECT_LT(obj->y(), -5.f);  // bent to the negative side
    Run(0.8f);
    EXPECT_FLOAT_EQ(obj->x(), 100.f);
    EXPECT_FLOAT_EQ(obj->y(), 0.f);
}

TEST_F(TwTest, StopAllTweenInTheMiddleOfABezierJump) {
    auto obj = std::make_shared<GGraph>();
    obj->SetXY(500, 900);
    GRoot::inst().AddChild(obj);
    int arrived = 0;
    TweenTool::RunBezierJump(obj.get(), 0.5f, 100, 100, [&] { ++arrived; });
    Run(0.6f);  // the flight has started
    // The jump consists of several animations on the same object, and the stop has to catch all of
    // them at once.
    EXPECT_GT(tw::CountOf(obj.get()), 2u);
    tw::StopAllTween(obj.get());
    EXPECT_FALSE(tw::HasList(obj.get()));
    Run(2.f);
    EXPECT_EQ(arrived, 0);
    // The arrival callback and the removal belong to the stopped jump, so the object stays on the
    // stage and its owner has to deal with it.
    EXPECT_TRUE(obj->onStage());
    EXPECT_FALSE(obj->isDisposed());
}

TEST_F(TwTest, BezierJumpArrivesAndRemovesItself) {
    auto obj = std::make_shared<GGraph>();
    obj->SetXY(500, 900);
    GRoot::inst().AddChild(obj);
    int arrived = 0;
    glm::vec2 at;
    // The position is stored inside the callback, which proves that the object is at the target
    // when the callback runs and not just later.
    TweenTool::RunBezierJump(obj.get(), 0.5f, 100, 100, [&] {
        ++arrived;
        at = obj->xy();
    });
    Run(0.31f);
    EXPECT_NEAR(obj->scale().x, 0.5f, 1e-3f);
    // Brings the total to 0.94 s, just past the arrival at 0.32 + 0.6 = 0.92 s. The object
    // outlasts its arrival for a moment and is gone 0.3 s later.
    Run(0.32f + 0.6f - 0.31f + 0.02f);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(at.x, 100.f, 1e-3f);
    EXPECT_NEAR(at.y, 100.f, 1e-3f);
    EXPECT_TRUE(obj->onStage());
    Run(0.3f);
    EXPECT_FALSE(obj->onStage());
}

TEST_F(TwTest, StopAllTweenStopsEveryRunAndALaterRunStartsAFreshList) {
    auto obj = std::make_shared<GGraph>();
    GRoot::inst().AddChild(obj);
    int completes = 0;
    tw::RunTween(obj.get(), tw::MoveTo(1.f, 100, 0));
    tw::RunTween(obj.get(), tw::Callback(0.5f, [&] { ++completes; }));
    obj->TweenFade(0.f, 1.f);  // the toolkit's own tween stops too
    // The count is 2 and not 3, because the toolkit's own fade is not on the list. StopAllTween
    // ends it all the same, as the manager's count of zero shows.
    EXPECT_EQ(tw::CountOf(obj.get()), 2u);
    Run(0.2f);
    tw::StopAllTween(obj.get());
    Run(1.f);
    // A fifth of the way to 100: stopping leaves the object where it is and does not jump to the
    // end.
    EXPECT_NEAR(obj->x(), 20.f, 1.f);
    EXPECT_GT(obj->alpha(), 0.5f);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(TweenManager::Count(), 0u);
    tw::RunTween(obj.get(), tw::MoveBy(0.1f, 10, 0));
    EXPECT_EQ(tw::CountOf(obj.get()), 1u);
    Run(0.2f);
    EXPECT_EQ(tw::CountOf(obj.get()), 0u);  // finished ones leave; the list stays until stopped
    EXPECT_TRUE(tw::HasList(obj.get()));
}

TEST_F(TwTest, LeavingTheScreenStopsTheAnimations) {
    auto obj = std::make_shared<GGraph>();
    GRoot::inst().AddChild(obj);
    int arrived = 0;
    tw::RunTween(obj.get(),
                 tw::Sequence(tw::MoveTo(0.5f, 100, 0), tw::Callback([&] { ++arrived; })));
    Run(0.2f);
    obj->RemoveFromParent();
    // Leaving the parent has the effect of StopAllTween: the list is gone, and the callback
    // waiting behind the move does not run.
    EXPECT_FALSE(tw::HasList(obj.get()));
    Run(1.f);
    EXPECT_EQ(arrived, 0);
    EXPECT_LT(obj->x(), 100.f);
}

TEST_F(TwTest, DelayedShowFadesIn) {
    TweenTool::DelayShow(label.get(), 3.f);
    EXPECT_FALSE(label->visible());
    Run(2.9f, 0.1f);
    EXPECT_FALSE(label->visible());
    // At 3.1 s the delay of 3 s is over but the fade is not, so the label is visible and still
    // partly transparent.
    Run(0.2f, 0.1f);
    EXPECT_TRUE(label->visible());
    EXPECT_LT(label->alpha(), 1.f);
    Run(0.3f, 0.1f);
    EXPECT_FLOAT_EQ(label->alpha(), 1.f);
}

TEST_F(TwTest, ActionsOnAUIObject) {
    auto obj = std::make_shared<GGraph>();
    obj->SetXY(10, 10);
    GRoot::inst().AddChild(obj);
    // ScaleBy adds to the current scale: 1 + 1 = 2 and 1 + 0.5 = 1.5. Its delay holds back only
    // this action, while the fade and the shake start at once.
    tw::RunTween(obj.get(), tw::ScaleBy(0.5f, 1.f, 0.5f)->SetDelay(0.5f));
    tw::RunTween(obj.get(), tw::AlphaTo(0.5f, 0.f));
    tw::RunTween(obj.get(), tw::Shake(0.5f, 8.f));
    Run(0.25f);
    EXPECT_FLOAT_EQ(obj->scale().x, 1.f);
    EXPECT_NEAR(obj->alpha(), 0.5f, 0.03f);
    Run(0.8f);
    EXPECT_FLOAT_EQ(obj->scale().x, 2.f);
    EXPECT_FLOAT_EQ(obj->scale().y, 1.5f);
    EXPECT_FLOAT_EQ(obj->xy().x, 10.f);                           // the shake returns home
    EXPECT_EQ(tw::RunTween(obj.get(), tw::Delay(1.f)), nullptr);  // no animation of its own
}

TEST_F(TwTest, ActionsOnA3DNode) {
    auto go = GameObject::CreateDetached("tower");
    Transform* node = &go->transform();
    node->SetLocalPosition({1, 0, 2});
    int done = 0;
    auto anim = tw::RunTween(node, tw::Sequence(tw::MoveBy(0.5f, 0, 3), tw::AlphaTo(0.2f, 0.f),
                                                tw::Callback([&] { ++done; })));
    ASSERT_TRUE(anim);
    anim->SetUpdate(TweenUpdate::Manual);  // the spawner steps its towers itself
    EXPECT_EQ(tw::CountOf(node), 1u);
    // A manual animation ignores the manager's updates, so a whole second passes without moving
    // the node.
    Run(1.f);
    EXPECT_FLOAT_EQ(node->localPosition().y, 0.f);
    anim->ManualUpdate(0.5f);
    EXPECT_FLOAT_EQ(node->localPosition().y, 3.f);
    EXPECT_FLOAT_EQ(node->localPosition().z, 2.f);
    // Makes 0.8 s in all, past the 0.7 s of the move and the fade, so the callback has run.
    anim->ManualUpdate(0.3f);
    EXPECT_EQ(done, 1);
    // An interface object keeps its empty list until it is stopped, but a node's entry goes away
    // with its last animation.
    EXPECT_FALSE(tw::HasList(node));  // the key goes with its last animation

    tw::RunTween(node, tw::MoveTo(1.f, 5, 5));
    tw::StopAllTween(node);
    Run(2.f);
    // Stopped before the first update, the move has not changed the position at all.
    EXPECT_FLOAT_EQ(node->localPosition().x, 1.f);
    // A node has no text to count in, so no animation is made and the result is null.
    EXPECT_EQ(tw::RunTween(node, tw::TextIntFromTo(1.f, 0, 1, 0)), nullptr);
}
