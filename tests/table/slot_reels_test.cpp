/*
 * Plays slot spins on a real scene and checks where and when the reels stop, then does the same
 * for the moving bucket and the crazy-mode overlay. A test loads a machine, may force the result,
 * and calls StartSpin on the presenter; the reels then act out the drawn ids as frames go by.
 * RecordSpin has to come before the spin, because its listeners write each stage into `times`,
 * which is also what Finished reads. Broken machines are built from generated JSON and must still
 * end their spins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ReelsFixture.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/RulesTestEnv.h"
#include "rules/WorldPresenter.h"
#include "table/MainScene.h"
#include "table/SlotBucket.h"
#include "table/SlotScreenViews.h"
#include "table/SlotSpinBody.h"

using bqtest::LogCapture;

namespace {

// The slot machine with a strip of the given symbol ids and `reels` reels.
std::string Machine(const std::vector<int>& ids, int reels = 3) {
    // Three comma-separated lists grow side by side: the symbols, the paths to the reels' samples,
    // and the reel objects those paths point at.
    std::string items, samples, containers;
    for (int id : ids) {
        if (!items.empty()) items += ",";
        // For id 9 this adds an entry with "id": 9 and "prefab": "slot_symbol_9".
        items += R"({"id": )" + std::to_string(id) + R"(, "prefab": "slot_symbol_)" +
                 std::to_string(id) + R"("})";
    }
    for (int i = 0; i < reels; ++i) {
        // The comma operator puts both appends under the one condition, so neither list starts
        // with a comma.
        if (i) samples += ",", containers += ",";
        // The path has to match the nesting built below: SlotMachine, Reels, Reel0, Sample.
        samples += "\"SlotMachine/Reels/Reel" + std::to_string(i) + "/Sample\"";
        // Reels sit one unit apart starting at x = -1, so three of them stand at -1, 0 and 1.
        containers += R"({"name": "Reel)" + std::to_string(i) + R"(", "position": [)" +
                      std::to_string(i - 1) + R"(, 0, 0], "children": [{"name": "Sample"}]})";
    }
    return R"([{"name": "SlotMachine", "components": [{"type": "SlotSpinBody", "_itemConfigList": [)" +
           items + R"(], "_spinList": [)" + samples + R"(], "_itemHeight": 1.0}],
               "children": [{"name": "Reels", "position": [0, 2, 0], "children": [)" +
           containers + "]}]}]";
}

// A complete strip: symbol ids 1 to 14, matching table positions 0 to 13.
std::vector<int> AllIds() {
    std::vector<int> ids;
    for (int i = 1; i <= 14; ++i)
        ids.push_back(i);
    return ids;
}

class SlotReelsTest : public bqtest::ReelsTest {
  protected:
    void SetUp() override {
        ReelsTest::SetUp();
        UseProfile(150);
        game().hadFinishFirstPlayCoin(true);
        data().slotFinish = 10;  // past the scripted first spins
        slot().EnterMainScene();
    }
    // Each listener stores its stage name with the scene time at which it was called. They are
    // registered under `rec`, so removing that key drops all three.
    void RecordSpin() {
        auto at = [this](const char* name) {
            // Copies the name pointer into the callback, since `at` is gone by the time a stage
            // ends. The names are literals and outlive it.
            return [this, name] { times.push_back({name, now}); };
        };
        slot().listener.OnSpinEntryReadyEnd(&rec, at("ready"));
        slot().listener.OnSpinEntryAllEnd(&rec, at("allEnd"));
        slot().listener.OnSpinFinish(&rec, at("finish"));
    }
    // True once any recorded spin has finished, so a test that plays a second one must clear
    // `times` first or it would stop waiting at once.
    bool Finished() const {
        for (const auto& [n, t] : times)
            if (n == "finish") return true;
        return false;
    }
    SlotSpinBody& Body() {
        SlotSpinBody* b = SlotSpinBody::current();
        EXPECT_NE(b, nullptr);
        return *b;
    }
    // Table positions count from 0 and the presenter's ids from 1: position 8 asks for id 9. Any
    // negative position asks for a loss as -1.
    void Force(int pos) { slot().nextSlotBonusId = pos < 0 ? -1 : pos + 1; }

    std::vector<std::pair<std::string, double>> times;
};

// One spin to play; the seed fixes what is drawn, so losing rows with different seeds can show
// different symbols.
struct SpinCase {
    const char* name;
    int force;  // table position to win, -1 for a loss
    unsigned seed;
};

class ReelsStopOnTheDrawnIds : public SlotReelsTest,
                               public ::testing::WithParamInterface<SpinCase> {};

// Takes the drawn ids as the expected result, notes when each reel reports its end, and compares
// symbols, rest positions, times and the order of the stages.
TEST_P(ReelsStopOnTheDrawnIds, InReelOrderWithTheirTimings) {
    const SpinCase c = GetParam();
    // Seeded ahead of StartSpin, whose draw fixes the target ids.
    engine::Random::Seed(c.seed);
    Load(R"([{"prefab": "slot_machine"}])");
    SlotSpinBody& body = Body();
    ASSERT_TRUE(body.isValid());
    RecordSpin();
    Force(c.force);
    ASSERT_TRUE(slot().StartSpin(0));
    // A copy, so the comparison after the spin uses the ids that were drawn at its start.
    const auto targets = slot().bonusResult().targetIdList;

    // -1 marks a reel that has not ended yet.
    double readyAt[3] = {-1, -1, -1};
    ASSERT_TRUE(RunUntil(
        [&] {
            // The wait condition doubles as a probe: it runs before every frame and keeps the
            // first time at which each reel is seen to have ended.
            for (int i = 0; i < 3; ++i)
                if (readyAt[i] < 0 && body.entries()[i]->isReadyEnd()) readyAt[i] = now;
            return Finished();
        },
        20.f));

    for (int i = 0; i < 3; ++i) {
        const SlotSpinEntry& reel = *body.entries()[i];
        EXPECT_EQ(reel.ShownId(), targets[i]) << "reel " << i;
        // Settled exactly on the symbol, from a reel that had no speed left.
        EXPECT_TRUE(std::isfinite(reel.positionY()));
        // The right symbol is not enough: the reel must rest at that symbol's exact position, or
        // it would stand visibly off the line.
        EXPECT_NEAR(reel.positionY(), reel.CalcTargetShowItemY(targets[i]), 1e-4f);
        EXPECT_FALSE(reel.spinning());
    }
    // Reel i starts at 0.5 + 0.5 i s, runs 1 s up, 5 + i s at speed, 1 s down: left to right
    // about 1.5 s apart.
    EXPECT_NEAR(readyAt[0], 7.5, 0.15);
    // Reel 0 is due at 0.5 + 1 + 5 + 1 = 7.5 s, reel 1 at 1 + 1 + 6 + 1 = 9 s and reel 2 at 1.5 +
    // 1 + 7 + 1 = 10.5 s.
    EXPECT_NEAR(readyAt[1] - readyAt[0], 1.5, 0.1);
    EXPECT_NEAR(readyAt[2] - readyAt[1], 1.5, 0.1);

    std::vector<std::string> names;
    for (const auto& [n, t] : times)
        names.push_back(n);
    // Three reel ends, then one end for all, then the finish; a stage reported twice or too early
    // changes this list.
    EXPECT_EQ(names, (std::vector<std::string>{"ready", "ready", "ready", "allEnd", "finish"}));
    // The whole spin ends only once every reel settled and 0.5 s passed.
    EXPECT_GE(times.back().second - readyAt[2], 0.5 + 0.2 + 0.4 - 0.05);
    EXPECT_FALSE(slot().isSpinning());
    EXPECT_FALSE(body.isPlaying());
}

// Three wins at positions 6, 13 and 0, and three losses that differ only in their seed. The lambda
// uses the row's name as the test's suffix, so names must be letters, digits and underscores,
// without repeats.
INSTANTIATE_TEST_SUITE_P(
    Spins, ReelsStopOnTheDrawnIds,
    ::testing::Values(SpinCase{"win_gold_tower", 6, 1}, SpinCase{"win_mystery", 13, 2},
                      SpinCase{"win_777", 0, 3}, SpinCase{"near_miss_a", -1, 4},
                      SpinCase{"near_miss_b", -1, 5}, SpinCase{"near_miss_c", -1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotReelsTest, ARunningReelIgnoresANewTargetAndAStoppedOneSettlesFromRest) {
    Load(R"([{"prefab": "slot_machine"}])");
    SlotSpinBody& body = Body();
    RecordSpin();
    Force(8);  // gold x20, id 9 on every reel
    ASSERT_TRUE(slot().StartSpin(0));
    // Reel 0 starts at 0.5 s and speeds up for 1 s, so at 2 s it is running at full speed.
    Run(2.f);
    SlotSpinEntry& reel = *body.entries()[0];
    // The new target 3 must be dropped, or the reel would stop on a symbol that is not the drawn
    // 9.
    reel.StartSpin(3, 0.f);
    EXPECT_EQ(reel.targetSpinId(), 9);
    ASSERT_TRUE(RunUntil([&] { return Finished(); }, 20.f));
    EXPECT_EQ(reel.ShownId(), 9);

    // A stop that corrects its delay by the distance left must not divide by a reel at rest.
    reel.StartSpin(5, 10.f);  // still waiting: no speed yet
    reel.StopSpin(0.f, true);
    // Checked after every frame, because a position that is not finite once would spread into all
    // later ones.
    for (int i = 0; i < 30; ++i) {
        reel.Update(1.f / 60.f);
        ASSERT_TRUE(std::isfinite(reel.positionY()));
    }
}

TEST_F(SlotReelsTest, AStripWithoutARewardIdIsReportedAndItsSpinsStillEnd) {
    std::vector<int> ids = AllIds();
    ids.pop_back();  // no mystery symbol
    // The capture has to exist before Load, since the missing symbol is reported while the scene
    // is set up.
    LogCapture log;
    Load(Machine(ids));
    SlotSpinBody& body = Body();
    EXPECT_FALSE(body.isValid());
    EXPECT_NE(log.Text().find("no symbol for reward id 14"), std::string::npos) << log.Text();

    RecordSpin();
    Force(13);  // mystery: the reels would wait for id 14 forever
    ASSERT_TRUE(slot().StartSpin(0));
    // A full spin takes over 10 s, so finishing within 3 s shows that the machine ends it without
    // waiting for the reels.
    ASSERT_TRUE(RunUntil([&] { return Finished(); }, 3.f));
    EXPECT_FALSE(slot().isSpinning());

    // A reel asked for a symbol it lacks stops on one it has.
    SlotSpinEntry& reel = *body.entries()[1];
    reel.StartSpin(14, 0.f);
    // At most 1200 frames, or 20 s, so a reel that does not stop fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 60 * 20 && reel.spinning(); ++i) {
        reel.Update(1.f / 60.f);
        // The scene is not stepped in this loop, so the tweens have to be moved on by hand along
        // with the reel.
        engine::TweenManager::Update(1.f / 60.f, 1.f / 60.f);
    }
    EXPECT_FALSE(reel.spinning());
    EXPECT_TRUE(reel.HasSymbol(reel.ShownId()));
}

TEST_F(SlotReelsTest, AMachineWithoutExactlyThreeReelsEndsItsSpins) {
    // One reel too few and one too many.
    for (int reels : {2, 4}) {
        LogCapture log;
        Load(Machine(AllIds(), reels));
        EXPECT_FALSE(Body().isValid());
        EXPECT_NE(log.Text().find("exactly 3 reels"), std::string::npos) << log.Text();
        // Removes the previous round's "finish", which would otherwise end the wait below before
        // the spin has played.
        times.clear();
        RecordSpin();
        Force(-1);
        ASSERT_TRUE(slot().StartSpin(0));
        ASSERT_TRUE(RunUntil([&] { return Finished(); }, 3.f)) << reels << " reels";
        SPlayer::RemoveAllListener(&rec);
        // The next spin may start: the lost one left nothing to deliver but the offer.
        slot().OnSlotAgainShowFinish();
    }
}

TEST_F(SlotReelsTest, ReelsStandStillWhileTheGameIsPaused) {
    Load(R"([{"prefab": "slot_machine"}])");
    Force(-1);
    ASSERT_TRUE(slot().StartSpin(0));
    // At 3 s reel 0 is between its start-up, done at 1.5 s, and its slowdown at 6.5 s, so it would
    // certainly move if the pause did not hold it.
    Run(3.f);
    const float y = Body().entries()[0]->positionY();
    SPlayer::isRunning(false);
    Run(2.f);
    // An exact comparison, as a paused reel must not drift at all.
    EXPECT_EQ(Body().entries()[0]->positionY(), y);
    SPlayer::isRunning(true);
    Run(0.5f);
    EXPECT_NE(Body().entries()[0]->positionY(), y);
}

// ---------------------------------------------------------------- bucket

class SlotBucketTest : public SlotReelsTest {
  protected:
    SlotBucket& Bucket() {
        Load(R"([{"prefab": "slot_machine"}])");
        SlotBucket* b = SlotBucket::current();
        EXPECT_NE(b, nullptr);
        return *b;
    }
};

TEST_F(SlotBucketTest, SlidesAndTipsAtEachEnd) {
    SlotBucket& b = Bucket();
    // Each direction takes 2 + 2 + 4 + 2 = 10 s, and a cycle holds both.
    EXPECT_FLOAT_EQ(b.CycleDuration(), 20.f);
    struct Pose {
        float t, x, rot;
    };
    // Slide 2 s, wait 2, tip to 0 and back in 2 + 2, wait 2; the same back with a tip to -180.
    const Pose poses[] = {{0, 0.757f, -90},   {1, -0.0565f, -90},  {2, -0.87f, -90},
                          {5, -0.87f, -45},   {6, -0.87f, 0},      {7, -0.87f, -45},
                          {9, -0.87f, -90},   {11, -0.0565f, -90}, {15, 0.757f, -135},
                          {16, 0.757f, -180}, {19.5f, 0.757f, -90}};
    // At 5 s the tip that began at 4 s is half done, so the rotation is -45. At 15 s the tip on
    // the other side, begun at 14 s, is half way from -90 to -180, which is -135.
    for (const Pose& p : poses) {
        float x = 0, rot = 0;
        b.PoseAt(p.t, &x, &rot);
        EXPECT_NEAR(x, p.x, 1e-4f) << "t=" << p.t;
        EXPECT_NEAR(rot, p.rot, 1e-3f) << "t=" << p.t;
    }
}

TEST_F(SlotBucketTest, ResumesAtTheSavedPointAndKeepsSavingIt) {
    // Stored before the scene is loaded, because the bucket picks up its saved point when it
    // starts.
    SPlayer::world().slotBucketTweenPos(12.5f);
    SlotBucket& b = Bucket();
    EXPECT_NEAR(b.elapsed(), 12.5f, 0.02f);  // one frame ran
    Run(1.f);
    EXPECT_NEAR(b.elapsed(), 13.5f, 0.02f);
    // The saved point follows the bucket as it moves, so a restart continues from where it was.
    EXPECT_NEAR(SPlayer::world().slotBucketTweenPos(), b.elapsed(), 1e-5f);
    float x = 0, rot = 0;
    b.PoseAt(b.elapsed(), &x, &rot);
    // PoseAt gives x in unscaled units, so the scene's scale is applied before comparing with the
    // world position.
    EXPECT_NEAR(b.transform().position().x, x * MainScene::sceneScale, 0.05f);

    // Paused: the bucket holds still and so does the saved point.
    SPlayer::isRunning(false);
    const float at = b.elapsed();
    Run(1.f);
    EXPECT_EQ(b.elapsed(), at);
}

TEST_F(SlotBucketTest, HiddenInCrazyModeAndDuringTheSlotGuideAndSparklesOnAnEntry) {
    SlotBucket& b = Bucket();
    EXPECT_TRUE(b.isShown());
    // Energy is filled to the maximum before entering crazy mode, and the assertion below confirms
    // that the mode really began.
    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    ASSERT_TRUE(crazy().isInCrazyMode);
    EXPECT_FALSE(b.isShown());
    crazy().ExitCrazyMode();
    EXPECT_TRUE(b.isShown());
    // OnGuideShow is given no id, so the guide being shown has to be set before it is called.
    game().showingGuideId(SlotBucket::HIDDEN_GUIDE_ID);
    game().OnGuideShow();
    EXPECT_FALSE(b.isShown());
    game().OnGuideClose();
    EXPECT_TRUE(b.isShown());

    slot().EntityEnterSlotArea(0);
    EXPECT_TRUE(b.isEffectPlaying());
    Run(0.1f);
    EXPECT_GT(engine::Particles::instance().alive(), 0u);
    // The burst is over within 0.6 s of the entry.
    Run(0.5f);
    EXPECT_FALSE(b.isEffectPlaying());
}

// ---------------------------------------------------------------- screen overlay

TEST_F(SlotReelsTest, CrazyOverlayShowsOnlyWhileCrazyModeRunsWithoutASpin) {
    Load(R"([{"prefab": "slot_machine"}])");
    SlotMaskLayer* mask = scene->FindByName("ScreenPanel")->GetComponent<SlotMaskLayer>();
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->isShown());
    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    ASSERT_TRUE(crazy().isInCrazyMode);
    EXPECT_TRUE(mask->isShown());
    crazy().AddGoldFromEntity(1234, false, false);
    // The overlay must show the same text as the shared gold formatting, not the plain number.
    EXPECT_EQ(mask->view()->GetChild("goldText")->text(), RewardPresenter::ToGoldString(1234));
    Tick(3);
    auto* time = dynamic_cast<engine::GTextField*>(mask->view()->GetChild("timeText"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->displayText(), std::to_string(crazy().crazyTime()) + "s");
    crazy().ExitCrazyMode();
    EXPECT_FALSE(mask->isShown());

    // Crazy mode starting while a spin is shown: the overlay waits for the spin to end.
    RecordSpin();
    Force(-1);
    ASSERT_TRUE(slot().StartSpin(0));
    // One second in, the spin is still far from its end when crazy mode begins.
    Run(1.f);
    crazy().energy(CrazyModePresenter::MAX_ENERGY());
    crazy().EnterCrazyMode();
    EXPECT_FALSE(mask->isShown());
    ASSERT_TRUE(RunUntil([&] { return Finished(); }, 20.f));
    // Checked with no further frame, so the overlay has to appear as part of the spin's end.
    EXPECT_TRUE(mask->isShown());
}

}  // namespace
