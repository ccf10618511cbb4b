// The spawner and the plate: crazy showers, the tower queue with its full push, the drip of
// won coins, the saved table and its checks, the plate's cycle and the walls.
#include <cmath>

#include "TableFixture.h"
#include "core/SDataManager.h"
#include "rules/CrazyModePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/GameEntity.h"
#include "table/PusherHand.h"
#include "table/TableSnapshot.h"

namespace {

// Test base that adds a second run of the game and a way to reach the walls. Tests read the plate
// through PusherHand::current() and send orders through the SPlayer presenters, so one test covers
// both the rules and the table objects.
class SpawnTest : public TableTest {
  protected:
    // The next run of the game over the same store, with the table loaded again.
    MainScene& Restart() {
        // The order matters here. The data manager writes its data out before it and the player
        // are reset, so what the second run loads can only come from the store. Scene, entity and
        // rail pointers taken before this call belong to the old scene, so callers copy the values
        // they want to compare and look objects up again.
        engine::SceneManager::instance().ResetForTests();
        SDataManager::instance().SaveAllDataNow();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        engine::TweenManager::Reset();
        StartDesktop({}, true);
        SPlayer::instance().CheckInit();
        return LoadTable();
    }
    static Rail* FindRail() {
        Rail* found = nullptr;
        engine::SceneManager::instance().activeScene()->ForEach([&](engine::GameObject& g) {
            // ForEach offers no early exit here, so the guard keeps the first rail found; a scene
            // without one gives null.
            if (!found) found = g.GetComponent<Rail>();
        });
        return found;
    }
};

TEST_F(SpawnTest, CrazyShowerWavesStartOneSecondInAndATenthPerCoinApart) {
    MainScene& scene = LoadTable();
    RewardConfig::CrazyCoinEntry c = SPlayer::crazyMode().crazyCoinConfig();
    // With an empty wave the expected counter of coins minus one would be -1, so the config must
    // have coins in both waves.
    ASSERT_GT(c.goldCoin1, 0);
    ASSERT_GT(c.greenCoin, 0);
    scene.EnterCrazyMode();
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    // A wave starts when the one before has had a tenth of a second for each of its coins. With 20
    // gold and 10 green coins, the waves would start at 1.0, 3.0 and 4.0 s. The last of the 20
    // gold coins falls at 2.9 s, so the counter is already 0 at 2.95 s.
    float t2 = c.goldCoin1 * 0.1f + 1.f;
    float t3 = (c.goldCoin1 + c.greenCoin) * 0.1f + 1.f;
    // The waiting counters rise when a wave starts and fall with every coin it drops.
    struct At {
        float t;
        int gold, green;
    } checks[] = {{0.95f, 0, 0},      {1.05f, c.goldCoin1 - 1, 0},
                  {t2 - 0.05f, 0, 0}, {t2 + 0.05f, 0, c.greenCoin - 1},
                  {t3 - 0.05f, 0, 0}, {t3 + 0.05f, c.goldCoin2 - 1, 0}};
    float now = 0.f;
    for (const At& at : checks) {
        SCOPED_TRACE(at.t);
        // The times in the table count from entering crazy mode, so only the difference from the
        // last check is run.
        Run(at.t - now);
        now = at.t;
        EXPECT_EQ(crazy.waitSpawnGoldCoin(), at.gold);
        EXPECT_EQ(crazy.waitSpawnGreenCoin(), at.green);
    }
    EXPECT_GT(scene.entities().size(), 0u);
    // The third wave has dropped one coin by now. Its last coin falls (goldCoin2 - 1) tenths after
    // t3, and this run ends a quarter of a second later than that.
    Run(c.goldCoin2 * 0.1f + 0.1f);
    EXPECT_EQ(SPlayer::crazyMode().waitSpawnCoin(), 0);
}

TEST_F(SpawnTest, ACashTowerWaitsForAFullPushAndAGoldTowerForTheNextRest) {
    MainScene& scene = LoadTable();
    PusherHand* plate = PusherHand::current();
    ASSERT_NE(plate, nullptr);
    float minZ = 1e9f;
    bool fullRoundAtSpawn = false;
    int towers = 0;
    // The round is sampled inside the event, because the plate's mode may differ by the time the
    // loop looks. The lambda captures locals by reference, so the listener has to be removed
    // before the test returns.
    SPlayer::pusherHand().listener.OnSpawnTower(this, [&] {
        ++towers;
        fullRoundAtSpawn = plate->isFullPushRound();
    });
    int finished = 0;
    scene.spawnManager().AddTowerShapeToSpawnList(
        EntityType::GreenCoin, 12, 0.f, [&] { ++finished; }, false);
    // Queuing the cash tower orders its full push at once, before any frame has run.
    EXPECT_EQ(plate->fullPushCount(), 1);
    EXPECT_EQ(SPlayer::world().towerQueue().size(), 1u);
    // Steps frame by frame until the tower event, at most 720 frames, and keeps the smallest z,
    // which is the plate's furthest reach forward.
    for (int i = 0; i < 60 * 12 && towers == 0; ++i) {
        Frame();
        minZ = std::min(minZ, plate->position().z);
    }
    ASSERT_EQ(towers, 1);
    EXPECT_TRUE(fullRoundAtSpawn);
    EXPECT_NEAR(minZ, 0.9f * MainScene::sceneScale, 1e-3);  // the full stroke
    EXPECT_EQ(plate->moveState(), MoveState::StopOnHead);
    EXPECT_EQ(plate->running(), 0);  // held at rest while the tower rises
    // All 48 coins exist after half a second. The finish callback, the plate's restart and the
    // clearing of the queue and the inTower flags are checked after 1.5 s more.
    Run(0.5f);
    EXPECT_EQ(Count(EntityType::GreenCoin), 48);
    Run(1.5f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(plate->running(), 1);
    EXPECT_TRUE(SPlayer::world().towerQueue().empty());
    for (GameEntity* e : scene.entities())
        EXPECT_FALSE(e->inTower);
    // A gold tower needs no full push.
    scene.spawnManager().AddTowerShapeToSpawnList(
        EntityType::GoldCoin, 12, 0.2f, [&] { ++finished; }, false);
    // Still zero after queuing, so the tower only has to wait for the plate's next rest.
    EXPECT_EQ(plate->fullPushCount(), 0);
    for (int i = 0; i < 60 * 8 && towers == 1; ++i)
        Frame();
    EXPECT_EQ(towers, 2);
    Run(2.f);
    EXPECT_EQ(finished, 2);
    SPlayer::RemoveAllListener(this);
}

TEST_F(SpawnTest, WonCoinsDripGoldFirstOneActionPerFourFifthsOfASecond) {
    LoadTable();
    SlotPresenter& slot = SPlayer::slot();
    slot.waitSlotGoldCoin(7);
    slot.waitSlotGreenCoin(3);
    struct Step {
        int gold, green;
    } want[] = {{5, 0}, {6, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}};
    // The extra tenth moves each sample off the moment of a drop: the counts are read at 0.9, 1.7,
    // 2.5 s and so on.
    Run(0.1f);
    // Seven gold coins go as one drop of five and two single ones, and the three green coins
    // follow one by one, which makes six actions.
    for (const Step& w : want) {
        Run(0.8f);
        EXPECT_EQ(Count(EntityType::GoldCoin), w.gold);
        EXPECT_EQ(Count(EntityType::GreenCoin), w.green);
    }
    EXPECT_EQ(slot.totalWaitSpawnCoinCount(), 0);
}

TEST_F(SpawnTest, TheTableComesBackWhereItWasWithItsSumsAndAWonTower) {
    MainScene& scene = LoadTable();
    scene.spawnManager().CreateEntity(EntityType::GoldCoin, 25, {-1.f, 0.5f, -2.f});
    scene.spawnManager().CreateEntity(EntityType::GreenCoin, 10, {1.f, 0.5f, -2.f});
    scene.spawnManager().CreateEntity(EntityType::Chip, 3, {0.f, 0.5f, -3.f});
    GameEntity* big =
        scene.spawnManager().CreateEntity(EntityType::GoldCoin, 100, {0, 0.6f, -0.5f});
    // A scale other than the default, so that losing it in the save would show.
    big->scaleIndex(1);
    // Lets the pieces fall and settle first; a piece saved in mid-air would move on after loading
    // and miss the position check.
    Run(2.f);
    struct Saved {
        EntityType kind;
        int value, scale;
        glm::vec3 pos;
    };
    // Plain copies, since the entities themselves do not outlive the restart.
    std::vector<Saved> before;
    for (GameEntity* e : scene.entities())
        before.push_back(
            {e->entityType(), e->flagIndex(), e->scaleIndex(), e->transform().position()});
    // A tower won but not built yet survives the quit.
    scene.spawnManager().AddTowerShapeToSpawnList(EntityType::GoldCoin, 12, 0.2f, nullptr, false);
    scene.SaveSnapshot();
    int64_t goldOnTable = SPlayer::reward().goldValueOnTable();

    MainScene& again = Restart();
    // An assert, because the loop below indexes the saved list by the new table's count. Pieces
    // are matched by position in the list, so this also checks that their order is kept.
    ASSERT_EQ(again.entities().size(), before.size());
    size_t i = 0;
    for (GameEntity* e : again.entities()) {
        const Saved& s = before[i++];
        EXPECT_EQ(e->entityType(), s.kind);
        EXPECT_EQ(e->flagIndex(), s.value);
        EXPECT_EQ(e->scaleIndex(), s.scale);
        // The tolerance leaves room for the physics that runs while the table loads.
        EXPECT_LT(glm::distance(e->transform().position(), s.pos), 0.05f);
    }
    EXPECT_EQ(SPlayer::reward().goldValueOnTable(), goldOnTable);
    EXPECT_EQ(again.spawnManager().towerQueue().size(), 1u);
}

TEST_F(SpawnTest, CoinsOfATowerBeingBuiltAreNeverSaved) {
    MainScene& scene = LoadTable();
    int started = 0;
    SPlayer::pusherHand().listener.OnSpawnTower(this, [&] { ++started; });
    scene.spawnManager().AddTowerShapeToSpawnList(EntityType::GoldCoin, 12, 0.f, nullptr, false);
    for (int i = 0; i < 60 * 8 && started == 0; ++i)
        Frame();
    Run(0.3f);  // layers built, rising
    // Both asserts give the empty list below its meaning: coins do stand on the table, and they
    // belong to an unfinished tower.
    ASSERT_TRUE(scene.spawnManager().isBuildingTower());
    ASSERT_GT(scene.entities().size(), 0u);
    scene.SaveSnapshot();
    // The coins are left out while the tower stays queued. Saving both would give the player the
    // coins twice, once lying on the table and once in the rebuilt tower.
    EXPECT_TRUE(SDataManager::instance().worldDataOption.data.entityTypeList.empty());
    EXPECT_EQ(SPlayer::world().towerQueue().size(), 1u);
    SPlayer::RemoveAllListener(this);
    MainScene& again = Restart();
    EXPECT_TRUE(again.entities().empty());
    EXPECT_EQ(again.spawnManager().towerQueue().size(), 1u);
}

TEST_F(SpawnTest, ASavedTableIsCheckedBeforeItIsRebuilt) {
    const float inf = INFINITY, nan = NAN;
    // Each case is one record with the verdict expected for it; the rotation is compared only for
    // records that are kept. The glm::quat constructor takes w first, so the sound case has length
    // 2 and must come back scaled to w = 1. An all-zero rotation counts as not saved and becomes
    // the identity, while a tiny one of 1e-9 is rejected.
    struct Case {
        const char* what;
        EntityShowInfo info;
        bool kept;
        glm::quat rotation;
    } cases[] = {
        {"sound",
         {EntityType::GoldCoin, 5, 0, {0, 1, 0}, glm::quat(2.f, 0.f, 0.f, 0.f), false},
         true,
         {1, 0, 0, 0}},
        {"no rotation saved",
         {EntityType::Chip, 2, 0, {0, 1, 0}, {0, 0, 0, 0}, false},
         true,
         {1, 0, 0, 0}},
        {"unknown kind",
         {static_cast<EntityType>(9), 1, 0, {0, 1, 0}, {1, 0, 0, 0}, false},
         false,
         {}},
        {"position not finite",
         {EntityType::GoldCoin, 1, 0, {nan, 1, 0}, {1, 0, 0, 0}, false},
         false,
         {}},
        {"rotation not finite",
         {EntityType::GoldCoin, 1, 0, {0, 1, 0}, glm::quat(1.f, inf, 0.f, 0.f), false},
         false,
         {}},
        {"rotation of zero length",
         {EntityType::GoldCoin, 1, 0, {0, 1, 0}, {1e-9f, 0, 0, 0}, false},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t dropped = 0;
        auto out = TableSnapshot::Sanitize({c.info}, 10, &dropped);
        // Stops here on a wrong count, so that out[0] below exists.
        ASSERT_EQ(out.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(dropped, c.kept ? 0u : 1u);
        if (c.kept) {
            EXPECT_NEAR(out[0].rotation.w, c.rotation.w, 1e-6);
            EXPECT_NEAR(glm::length(glm::vec4(out[0].rotation.x, out[0].rotation.y,
                                              out[0].rotation.z, out[0].rotation.w)),
                        1.f, 1e-5);
        }
    }
    // Sound records above the limit are counted as dropped too: 25 against a limit of 20 leaves 20
    // and reports 5.
    std::vector<EntityShowInfo> many(25);
    size_t dropped = 0;
    EXPECT_EQ(TableSnapshot::Sanitize(many, 20, &dropped).size(), 20u);
    EXPECT_EQ(dropped, 5u);
}

TEST_F(SpawnTest, APausedPlateFinishesItsStrokeAndHoldsAtTheBackUntilResumed) {
    LoadTable();
    PusherHand* plate = PusherHand::current();
    ASSERT_NE(plate, nullptr);
    // Wait for a forward stroke.
    for (int i = 0; i < 600 && plate->moveState() != MoveState::MoveForward; ++i)
        Frame();
    // Given in the middle of a stroke, the pause must not stop the plate there; it takes effect at
    // the next rest.
    SPlayer::pusherHand().PauseForward();
    for (int i = 0; i < 600 && plate->moveState() != MoveState::StopOnHead; ++i)
        Frame();
    EXPECT_EQ(plate->moveState(), MoveState::StopOnHead);
    Run(5.f);
    EXPECT_EQ(plate->moveState(), MoveState::StopOnHead);
    EXPECT_EQ(plate->running(), 0);
    SPlayer::pusherHand().ResumeForward();
    // Long enough for the rest to end and short enough to catch the plate still on its way
    // forward.
    Run(2.2f);
    EXPECT_EQ(plate->moveState(), MoveState::MoveForward);
}

TEST_F(SpawnTest, TwoFullPushesGiveTwoFullRoundsThenNormalOnes) {
    LoadTable();
    PusherHand* plate = PusherHand::current();
    // Starts from a rest, so that the first stroke measured is a whole one.
    for (int i = 0; i < 600 && plate->moveState() != MoveState::StopOnHead; ++i)
        Frame();
    SPlayer::pusherHand().FullPushOneTime();
    SPlayer::pusherHand().FullPushOneTime();
    std::vector<float> strokes;
    float minZ = 1e9f;
    MoveState last = plate->moveState();
    for (int i = 0; i < 60 * 20 && strokes.size() < 3; ++i) {
        Frame();
        minZ = std::min(minZ, plate->position().z);
        // Counts only the arrival at rest, not each frame spent there. As last starts at
        // StopOnHead, the rest the loop begins in adds no stroke.
        if (plate->moveState() == MoveState::StopOnHead && last != MoveState::StopOnHead) {
            strokes.push_back(minZ);
            minZ = 1e9f;
        }
        last = plate->moveState();
    }
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_NEAR(strokes[0], 0.9f, 1e-3);
    EXPECT_NEAR(strokes[1], 0.9f, 1e-3);
    // A smaller z is further forward: the two ordered rounds reach 0.9, and the third turns back
    // at the normal 2.0.
    EXPECT_NEAR(strokes[2], 2.0f, 1e-3);
    EXPECT_FALSE(plate->fullPushMode());
}

TEST_F(SpawnTest, CrazySpeedStartsAtThePlatesNextChangeOfState) {
    LoadTable();
    PusherHand* plate = PusherHand::current();
    for (int i = 0; i < 600 && plate->moveState() != MoveState::MoveForward; ++i)
        Frame();
    // One more frame, so that the velocity read next belongs to the forward stroke under way.
    Frame();
    float v = plate->velocity();
    plate->EnterCrazyMode();
    Frame();
    EXPECT_FLOAT_EQ(plate->velocity(), v);
    // The turn from forward to back is the first change of state after the order, and there the
    // new speed must show.
    for (int i = 0; i < 600 && plate->moveState() != MoveState::MoveBack; ++i)
        Frame();
    EXPECT_FLOAT_EQ(plate->velocity(), 5.f * MainScene::sceneScale);
}

TEST_F(SpawnTest, RaisedWallsComeBackWhereTheirRiseWasAndFinishIt) {
    LoadTable();
    Rail* rail = FindRail();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->raiseState(), RaiseState::Down);
    ASSERT_EQ(SPlayer::pusherHand().WallRaiseUp(), ResultCode::Ok);
    Run(0.5f);
    EXPECT_EQ(rail->raiseState(), RaiseState::OnUpping);
    float y = rail->transform().position().y;
    // The margins of 0.1 at both ends prove that the wall is caught partway, which the restart
    // below depends on.
    EXPECT_GT(y, rail->startPosition().y + 0.1f);
    EXPECT_LT(y, rail->endPosition().y - 0.1f);
    EXPECT_NEAR(SPlayer::world().wallTweenPos(), 0.5f, 0.05f);

    // The next run has risen a little further since it started, never from the bottom again.
    Restart();
    // The old rail went with the old scene, so it is looked up again.
    rail = FindRail();
    EXPECT_EQ(rail->raiseState(), RaiseState::OnUpping);
    // Only a lower bound with a little slack, because the rise goes on while the new run loads.
    EXPECT_GE(rail->transform().position().y, y - 1e-3f);
    EXPECT_LT(rail->transform().position().y, rail->endPosition().y - 0.05f);
    // Covers what is left of the rise; a wall that began again from the bottom would already have
    // failed the height check above.
    Run(0.8f);
    EXPECT_EQ(rail->raiseState(), RaiseState::Up);
    EXPECT_NEAR(rail->transform().position().y, rail->endPosition().y, 1e-3);
    SPlayer::pusherHand().WallRaiseDown();
    Run(1.2f);
    EXPECT_EQ(rail->raiseState(), RaiseState::Down);
    EXPECT_NEAR(rail->transform().position().y, rail->startPosition().y, 1e-3);
}

}  // namespace

TEST_F(SpawnTest, TheFirstTableLaysTwoLayersOfCoinsWithTheBundleLyingOnThem) {
    // Set before loading, since the first table is laid out during the load.
    SPlayer::gameSdkData().big_bundle_switch = true;
    LoadTable(true);  // half a second: laid down and settled, before the plate's first push
    EXPECT_EQ(Count(EntityType::GreenCoin), 72);
    GameEntity* bundle = nullptr;
    for (GameEntity* e : MainScene::instance->entities()) {
        if (e->entityType() == EntityType::BundleDollar) bundle = e;
    }
    ASSERT_NE(bundle, nullptr);
    glm::vec3 b = bundle->transform().position();
    // On the carpet's middle, above the coins it covers, not sunk into the felt among them.
    EXPECT_NEAR(b.x, 0.f, 0.05f);
    EXPECT_NEAR(b.z, -1.6f, 0.05f);
    int under = 0;
    for (GameEntity* e : MainScene::instance->entities()) {
        glm::vec3 p = e->transform().position();
        // Looks only at pieces whose centre lies within 0.7 by 0.5 of the bundle's centre, leaving
        // out the bundle itself.
        if (e == bundle || std::abs(p.x - b.x) > 0.7f || std::abs(p.z - b.z) > 0.5f) continue;
        ++under;
        EXPECT_LT(p.y, b.y - 0.15f) << p.x << ", " << p.z;
    }
    // Without this count the height check would also pass if no coin lay under the bundle.
    EXPECT_GE(under, 4);
}
