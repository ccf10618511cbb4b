/*
 * Drives tweens and sequences with hand-picked time steps and checks the values, callbacks and
 * lifetimes that result. The curve tests call EaseValue directly. The others build tweens whose
 * setters write into local variables, then advance them through TweenManager::Update, which takes
 * game seconds first and real seconds second. Tweens set to manual move only through ManualUpdate,
 * and steps added to a sequence move with that sequence. The manager is static state shared by
 * every test, so the fixture resets it on both sides of each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tween/Tween.h"

using namespace engine;

namespace {
// Setters and callbacks in these tests capture locals by reference. A tween left in the manager
// would be advanced during a later test and write into variables that no longer exist, hence the
// reset after the test as well as before it.
class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override { TweenManager::Reset(); }
    void TearDown() override { TweenManager::Reset(); }
    // Passes the same dt as game time and real time, so scaled and unscaled tweens advance alike
    // here.
    static void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            TweenManager::Update(dt, dt);
    }
};
}  // namespace

// The expected values come from the closed formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125,
// and InBack at 0.5 is about -0.088, already below zero. The tolerance of 1e-4 absorbs the
// rounding of the sine, power and root terms.
TEST(EaseTest, KnownPoints) {
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutSine, 0.5f, std::sin(3.14159265f / 4)},
        {Ease::InSine, 0.5f, 1.f - std::cos(3.14159265f / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, std::pow(2.f, -5.f)},
        {Ease::OutExpo, 0.5f, 1.f - std::pow(2.f, -5.f)},
        {Ease::InCirc, 0.5f, 1.f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 1.f / 2.75f, 1.f},  // the first bounce touches the end
        {Ease::InBack, 0.5f, 0.125f * (2.70158f - 1.70158f * 2.f)},
        {Ease::InOutCubic, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-4f) << EaseName(c.ease);
}

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndParsesByName) {
    // Walking the enum by number covers each curve without listing it, which requires the Ease
    // values to run from 0 to kEaseCount - 1 without gaps.
    for (int i = 0; i < kEaseCount; ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(EaseValue(e, 0.f), 0.f) << EaseName(e);
        EXPECT_FLOAT_EQ(EaseValue(e, 1.f), 1.f) << EaseName(e);
        // For Linear itself the comparison below would hold even if nothing were written, so the
        // returned bool has to be checked too.
        Ease parsed = Ease::Linear;
        EXPECT_TRUE(ParseEase(EaseName(e), &parsed));
        EXPECT_EQ(parsed, e);
    }
    // An unknown name must leave the caller's value alone, so a failed parse can keep a default
    // that was set beforehand.
    Ease untouched = Ease::OutBack;
    EXPECT_FALSE(ParseEase("wobbly", &untouched));
    EXPECT_EQ(untouched, Ease::OutBack);
    // Overshooting curves leave [0, 1] on the way.
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.f);
    // At 0.2 the curve gives 0.008 * 2.70158 - 0.04 * 1.70158, about -0.046.
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.f);
}

TEST_F(TweenTest, ValueMovesWithEaseAndCompletesOnce) {
    float v = 10.f;
    int completes = 0, kills = 0;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 20.f, 1.f);
    t->SetEase(Ease::InQuad).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    // Half the time gives an eased 0.25, and 10 + (20 - 10) * 0.25 = 12.5.
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_NEAR(v, 12.5f, 1e-4f);
    // The clock reaches 1.1 s of a 1 s tween. The excess must not carry the value past 20.
    TweenManager::Update(0.6f, 0.6f);
    EXPECT_FLOAT_EQ(v, 20.f);
    // Further frames after the end would expose a second completion or kill callback.
    Frames(3, 0.1f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    // The handle still answers after the manager has dropped the tween, so a caller may keep it
    // and ask later.
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(TweenManager::Count(), 0u);
}

TEST_F(TweenTest, DelayHoldsTheStartValueUntilItPasses) {
    float v = 0.f;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 1.f);
    t->SetDelay(0.5f);
    TweenManager::Update(0.4f, 0.4f);
    EXPECT_FALSE(t->HasStarted());
    v = 5.f;  // the start value is read when the delay has passed, not at creation
    // The clock stands at 0.6 s. The 0.1 s beyond the delay already counts as play, so the value
    // is 5 - 4 * 0.1 = 4.6.
    TweenManager::Update(0.2f, 0.2f);
    EXPECT_TRUE(t->HasStarted());
    EXPECT_NEAR(v, 5.f + (1.f - 5.f) * 0.1f, 1e-4f);
}

TEST_F(TweenTest, RelativeEndIsAddedToTheValueAtStart) {
    glm::vec2 p(100.f, 50.f);
    auto t = tween::To<glm::vec2>([&] { return p; }, [&](glm::vec2 x) { p = x; },
                                  glm::vec2(10.f, -20.f), 1.f);
    // Turns the end value into an offset: (100, 50) plus (10, -20) gives (110, 30). Without it the
    // tween would travel to (10, -20) itself.
    t->SetRelative();
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(p.x, 110.f);
    EXPECT_FLOAT_EQ(p.y, 30.f);
}

TEST_F(TweenTest, LoopsReplayFromTheSameStartAndYoyoComesBack) {
    float v = 0.f;
    int completes = 0;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 1.f);
    // The count is of extra plays, not of all plays: 2 means three plays of 1 s, hence a total of
    // 3 s. Completion is reported once, after the last play.
    t->SetLoops(2).OnComplete([&] { ++completes; });
    EXPECT_FLOAT_EQ(t->TotalDuration(), 3.f);
    TweenManager::Update(1.5f, 1.5f);
    EXPECT_NEAR(v, 5.f, 1e-4f);  // second play, halfway, started again from 0
    // At 2.5 s the third play is halfway.
    TweenManager::Update(1.f, 1.f);
    EXPECT_NEAR(v, 5.f, 1e-4f);
    EXPECT_EQ(completes, 0);
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(v, 10.f);
    EXPECT_EQ(completes, 1);

    float y = 0.f;
    auto yo = tween::To([&] { return y; }, [&](float x) { y = x; }, 10.f, 1.f);
    // One extra play that runs backwards. At 1.25 s it is a quarter of the way back, 10 - 2.5 =
    // 7.5, and past 2 s the value rests at the start again.
    yo->SetLoops(1, true);
    TweenManager::Update(1.25f, 1.25f);
    EXPECT_NEAR(y, 7.5f, 1e-4f);
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(y, 0.f);
    EXPECT_FALSE(yo->IsActive());
}

TEST_F(TweenTest, EndlessLoopRunsUntilKilled) {
    float v = 0.f;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.f, 0.5f);
    // A negative count never runs out: the 10 s below cover about twenty plays of 0.5 s and the
    // tween is still active.
    t->SetLoops(-1);
    Frames(100, 0.1f);
    EXPECT_TRUE(t->IsActive());
    t->Kill();
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, KillWithoutCompletingKeepsTheValueAndSkipsCompletion) {
    float v = 0.f;
    std::vector<std::string> events;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 1.f);
    t->OnComplete([&] { events.push_back("complete"); }).OnKill([&] { events.push_back("kill"); });
    TweenManager::Update(0.3f, 0.3f);
    t->Kill(false);
    EXPECT_NEAR(v, 3.f, 1e-4f);
    // A second kill does nothing, so the kill callback is heard only once.
    t->Kill(false);
    TweenManager::Update(1.f, 1.f);
    EXPECT_NEAR(v, 3.f, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>({"kill"}));
}

TEST_F(TweenTest, KillCompletingJumpsToTheEnd) {
    float v = 0.f;
    std::vector<std::string> events;
    auto t = tween::To([&] { return v; }, [&](float x) { v = x; }, 10.f, 1.f);
    t->SetDelay(5.f).OnComplete([&] { events.push_back("complete"); }).OnKill([&] {
        events.push_back("kill");
    });
    // Killed before any update and with 5 s of delay still to wait, the tween must still write its
    // end value, then report completion before the kill.
    t->Kill(true);
    EXPECT_FLOAT_EQ(v, 10.f);
    EXPECT_EQ(events, std::vector<std::string>({"complete", "kill"}));
}

TEST_F(TweenTest, KillByTargetAndTag) {
    int a = 0, b = 0;
    float v = 0.f;
    auto set = [&](float x) { v = x; };
    // The addresses of a and b serve only as identities. Without a getter a tween starts from 0.
    tween::To(nullptr, set, 1.f, 1.f)->SetTarget(&a).SetTag(1);
    tween::To(nullptr, set, 1.f, 1.f)->SetTarget(&a).SetTag(2);
    tween::To(nullptr, set, 1.f, 1.f)->SetTarget(&b);
    // The tag narrows the kill to one of the two tweens on a. The later call without a tag takes
    // whatever is left on that target, and b is never touched.
    EXPECT_EQ(TweenManager::KillTweensOf(&a, false, 2), 1);
    EXPECT_TRUE(TweenManager::IsTweening(&a));
    EXPECT_FALSE(TweenManager::IsTweening(&a, 2));
    EXPECT_EQ(TweenManager::KillTweensOf(&a), 1);
    EXPECT_FALSE(TweenManager::IsTweening(&a));
    EXPECT_TRUE(TweenManager::IsTweening(&b));
}

TEST_F(TweenTest, ClocksAndTimeScale) {
    float s = 0.f, u = 0.f, m = 0.f, fast = 0.f;
    tween::To(
        nullptr, [&](float x) { s = x; }, 1.f, 1.f);
    tween::To(
        nullptr, [&](float x) { u = x; }, 1.f, 1.f)
        ->SetUpdate(TweenUpdate::Unscaled);
    auto manual = tween::To(
        nullptr, [&](float x) { m = x; }, 1.f, 1.f);
    manual->SetUpdate(TweenUpdate::Manual);
    tween::To(
        nullptr, [&](float x) { fast = x; }, 1.f, 1.f)
        ->SetTimeScale(2.f);
    // The default clock moves 0.1, the unscaled one 0.4, and the time scale of 2 doubles game time
    // to 0.2. The manual tween ignores the pass.
    TweenManager::Update(0.1f, 0.4f);  // game time runs at a quarter of real time
    EXPECT_NEAR(s, 0.1f, 1e-5f);
    EXPECT_NEAR(u, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(m, 0.f);
    EXPECT_NEAR(fast, 0.2f, 1e-5f);
    manual->ManualUpdate(0.25f);
    EXPECT_NEAR(m, 0.25f, 1e-5f);
    // The manual clock comes to 1.25 s, past the duration, so the tween ends exactly on 1.
    manual->ManualUpdate(1.f);
    EXPECT_FALSE(manual->IsActive());
    EXPECT_FLOAT_EQ(m, 1.f);
}

TEST_F(TweenTest, Int64RoundsToWholeValues) {
    int64_t v = 0;
    std::vector<int64_t> seen;
    tween::To<int64_t>([&] { return v; },
                       [&](int64_t x) {
                           v = x;
                           seen.push_back(x);
                       },
                       int64_t{5'000'000'000}, 1.f);
    // Both the halfway and the end value exceed a signed 32-bit integer, so a narrowing on the way
    // would show.
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_EQ(v, 2'500'000'000);
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_EQ(v, 5'000'000'000);
}

TEST_F(TweenTest, SequenceTimingWaitsDelaysAndCallbacks) {
    float a = 0.f, b = 0.f;
    std::vector<std::string> log;
    auto seq = tween::NewSequence();
    seq->Append(tween::To(
        nullptr, [&](float x) { a = x; }, 1.f, 1.f));
    seq->AppendInterval(0.5f);
    seq->AppendCallback([&] { log.push_back("mid"); });
    auto stepB = tween::To([&] { return b; }, [&](float x) { b = x; }, 10.f, 1.f);
    stepB->SetDelay(0.25f);  // waited inside the sequence
    seq->Append(stepB);
    seq->OnComplete([&] { log.push_back("done"); });
    // 1 s for a, 0.5 s of interval, 0.25 s of delay and 1 s for b; the callback takes no time. So
    // "mid" falls at 1.5 s and b moves from 1.75 s to 2.75 s.
    EXPECT_FLOAT_EQ(seq->duration(), 2.75f);
    EXPECT_EQ(TweenManager::Count(), 1u);  // the steps belong to the sequence

    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_TRUE(log.empty());
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_EQ(log, std::vector<std::string>({"mid"}));
    // At 1.75 s the delay of b has just run out and it has not moved yet. The steps used here are
    // exact in binary, so the clock lands on these borders without rounding.
    TweenManager::Update(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.f);
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_NEAR(b, 5.f, 1e-4f);
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(b, 10.f);
    EXPECT_EQ(log, std::vector<std::string>({"mid", "done"}));
}

TEST_F(TweenTest, SequenceLargeStepRunsEveryStepInOrder) {
    std::vector<int> order;
    auto seq = tween::NewSequence();
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the calls run after the loop is over.
        seq->Append(tween::DelayedCall(0.1f, [&order, i] { order.push_back(i); }));
    }
    // The sequence lasts 0.4 s. One step far beyond it must still run each call it skips over, in
    // order.
    TweenManager::Update(10.f, 10.f);
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3}));
}

TEST_F(TweenTest, SequenceJoinInsertAndKill) {
    float a = 0.f, b = 0.f, c = 0.f;
    int cCompleted = 0;
    auto seq = tween::NewSequence();
    seq->Append(tween::To(
        nullptr, [&](float x) { a = x; }, 1.f, 1.f));
    // Join starts b together with the step before it, at 0, so it runs until 2 s. Insert places c
    // from 0.5 s to 1.5 s, and the duration is the latest end, 2 s.
    seq->Join(tween::To(
        nullptr, [&](float x) { b = x; }, 1.f, 2.f));
    auto cStep = tween::To(
        nullptr, [&](float x) { c = x; }, 1.f, 1.f);
    cStep->OnComplete([&] { ++cCompleted; });
    seq->Insert(0.5f, cStep);
    EXPECT_FLOAT_EQ(seq->duration(), 2.f);
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_NEAR(b, 0.5f, 1e-5f);
    EXPECT_NEAR(c, 0.5f, 1e-5f);
    // Killing the sequence stops its steps too: b stays at 0.5 and c never reports completion.
    seq->Kill(false);
    TweenManager::Update(5.f, 5.f);
    EXPECT_NEAR(b, 0.5f, 1e-5f);
    EXPECT_EQ(cCompleted, 0);
}

TEST_F(TweenTest, LoopedSequenceRearmsItsSteps) {
    int calls = 0;
    auto seq = tween::NewSequence();
    seq->AppendInterval(1.f);
    seq->AppendCallback([&] { ++calls; });
    seq->SetLoops(2);
    // Three plays of 1 s need 30 frames. The extra five leave room for rounding in the summed 0.1
    // steps and show that no fourth call follows.
    Frames(35, 0.1f);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, ManualSequenceMovesOnlyWhenStepped) {
    float v = 0.f;
    auto seq = tween::NewSequence();
    seq->Append(tween::To(
        nullptr, [&](float x) { v = x; }, 4.f, 2.f));
    // Only the sequence is set to manual; its step has no clock of its own and moves when the
    // sequence is stepped. One of 2 s towards 4 gives 2.
    seq->SetUpdate(TweenUpdate::Manual);
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(v, 0.f);
    seq->ManualUpdate(1.f);
    EXPECT_NEAR(v, 2.f, 1e-5f);
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndReturnsHome) {
    glm::vec3 p(5.f, 5.f, 1.f);
    float maxOff = 0.f;
    auto t = tween::ShakePosition([&] { return p; }, [&](glm::vec3 x) { p = x; }, 1.f,
                                  glm::vec3(10.f, 10.f, 0.f), 10, 90.f);
    int moved = 0;
    // Twelve steps of 0.1 s run past the 1 s duration, so the checks after the loop see the
    // resting position.
    for (int i = 0; i < 12; ++i) {
        TweenManager::Update(0.1f, 0.1f);
        float off = std::hypot(p.x - 5.f, p.y - 5.f);
        maxOff = std::max(maxOff, off);
        if (off > 0.5f) ++moved;
        EXPECT_FLOAT_EQ(p.z, 1.f);  // no strength in depth
    }
    // Each axis may reach 10, so the distance is bounded by the diagonal, 10 * sqrt(2).
    EXPECT_LE(maxOff, 10.f * 1.4143f);
    // Guards against a shake that passes the other checks by hardly moving at all.
    EXPECT_GT(moved, 3);
    EXPECT_FLOAT_EQ(p.x, 5.f);
    EXPECT_FLOAT_EQ(p.y, 5.f);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    float v = 0.f;
    TweenPtr second;
    auto first = tween::DelayedCall(0.1f, [&] {
        second = tween::To(
            nullptr, [&](float x) { v = x; }, 1.f, 1.f);
    });
    TweenManager::Update(0.2f, 0.2f);
    ASSERT_TRUE(second);
    EXPECT_FLOAT_EQ(v, 0.f);  // started during the pass: moves from the next frame
    TweenManager::Update(0.5f, 0.5f);
    EXPECT_NEAR(v, 0.5f, 1e-5f);
    // With neither getter nor setter the tween is only a timer for its callbacks.
    auto self = tween::To(nullptr, nullptr, 1.f, 1.f);
    // The tween ends itself while the manager is updating it. Capturing by reference keeps it from
    // holding a handle to itself.
    self->OnUpdate([&] { self->Kill(); });
    TweenManager::Update(0.1f, 0.1f);
    EXPECT_FALSE(self->IsActive());
    self.reset();
}
