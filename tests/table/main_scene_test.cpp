// The scene driver and the items: taps and their charge, payouts by kind at the trigger
// volumes, registration sums, the pending credit of the fly effect, and the driver's end.
#include <cmath>

#include "TableFixture.h"
#include "engine/input/Screen.h"
#include "engine/scene/Components.h"
#include "rules/CrazyModePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/SlotPresenter.h"
#include "table/GameEntity.h"

namespace {

class MainSceneTest : public TableTest {};

// The taps come at 0, 0, 0.1 and 0.25 s. Only the first and the last are at least 0.2 s apart, so
// two coins drop and two are charged.
TEST_F(MainSceneTest, TapsDropOneCoinPerFifthOfASecondAndChargeEach) {
    MainScene& scene = LoadTable();
    GamePresenter& game = SPlayer::game();
    int coins = game.coinCount();
    scene.OnTouch(TablePoint());
    scene.OnTouch(TablePoint());  // a second finger in the same 0.2 s
    Run(0.1f);
    scene.OnTouch(TablePoint());
    EXPECT_EQ(scene.entities().size(), 1u);
    EXPECT_EQ(game.coinCount(), coins - 1);
    Run(0.15f);
    scene.OnTouch(TablePoint());
    EXPECT_EQ(scene.entities().size(), 2u);
    EXPECT_EQ(game.coinCount(), coins - 2);
}

// Spending 48 of the 50 green coins leaves two, so four taps must give two green and then two
// gold.
TEST_F(MainSceneTest, FirstFiftyTapsDropGreenCoinsThenGold) {
    MainScene& scene = LoadTable();
    GamePresenter& game = SPlayer::game();
    ASSERT_EQ(game.greenCoinCount(), 50);
    game.CostGreenCoinCount(48);
    for (int i = 0; i < 4; ++i) {
        scene.OnTouch(TablePoint());
        // Longer than the 0.2 s between accepted taps, so each of the four counts.
        Run(0.25f);
    }
    EXPECT_EQ(Count(EntityType::GreenCoin), 2);
    EXPECT_EQ(Count(EntityType::GoldCoin), 2);
    EXPECT_EQ(game.greenCoinCount(), 0);
}

TEST_F(MainSceneTest, TapsThatDropNothingCostNothing) {
    MainScene& scene = LoadTable();
    GamePresenter& game = SPlayer::game();
    int coins = game.coinCount();
    scene.OnTouch({270.f, 2.f});  // above the cabinet: the ray finds no table
    EXPECT_EQ(scene.entities().size(), 0u);
    EXPECT_EQ(game.coinCount(), coins);
    // An empty supply drops nothing either (the coin offer is asked for instead).
    game.CostCoinCount(game.coinCount());
    // Waits out the tap interval, so that only the empty supply can be the reason for the refusal.
    Run(0.3f);
    scene.OnTouch(TablePoint());
    EXPECT_EQ(scene.entities().size(), 0u);
    EXPECT_EQ(game.coinCount(), 0);
}

TEST_F(MainSceneTest, HudButtonsKeepTheirTapsAndTheBackgroundPassesThemOn) {
    hud = std::make_unique<FakeHud>();
    MainScene& scene = LoadTable();
    engine::GRoot& root = engine::GRoot::inst();
    // On the button: the HUD's.
    glm::vec2 onButton = root.GlobalToScreen({100.f, 80.f});
    engine::Input::instance().PushTap(onButton.x, onButton.y);
    Run(0.3f);
    EXPECT_EQ(scene.entities().size(), 0u);
    // On the HUD's empty background: the table's.
    glm::vec2 p = TablePoint();
    engine::Input::instance().PushTap(p.x, p.y);
    Frame();
    EXPECT_EQ(scene.entities().size(), 1u);
}

// One payout: the item to create, the area it enters, and the changes expected from that single
// entry.
struct PayCase {
    EntityType kind;
    int value;
    const char* area;
    int64_t gold, cash;  // expected balance change
    size_t mysteryQueued;
    int energy;
    int slotEntries;
};

// Each row creates an item, reports the area to it by hand and compares balances before and after,
// so rows do not depend on what earlier ones paid.
TEST_F(MainSceneTest, EveryKindPaysAtTheRewardAreaAndNothingAtTheLossAreas) {
    MainScene& scene = LoadTable();
    RewardPresenter& reward = SPlayer::reward();
    // The expected cash comes from the presenter's own conversion, so the rows hold whatever rate
    // it uses.
    int64_t greenCash = reward.CalcCashWithGreenValue(5);
    const PayCase cases[] = {
        {EntityType::GoldCoin, 10, "ItemRewardArea", 10, 0, 0, 1, 0},
        {EntityType::GreenCoin, 5, "ItemRewardArea", 0, greenCash, 0, 1, 0},
        {EntityType::GreenCoin, 5, "SlotArea", 0, greenCash, 0, 1, 1},
        {EntityType::BundleDollar, 0, "ItemRewardArea", 0, 0, 1, 1, 0},
        {EntityType::AmazonCard, 0, "ItemRewardArea", 0, 0, 1, 1, 0},
        {EntityType::AnimalA, 1, "ItemRewardArea", 0, 0, 1, 1, 0},
        {EntityType::Chip, 2, "ItemRewardArea", 0, 0, 1, 1, 0},
        {EntityType::GoldCoin, 10, "ItemDestroyArea", 0, 0, 0, 0, 0},
        {EntityType::GoldCoin, 10, "Untagged", 0, 0, 0, 0, 0},
    };
    for (const PayCase& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.kind)) + " in " + c.area);
        int64_t gold = reward.gold(), cash = reward.cash();
        size_t queued = SPlayer::mysteryItem().waitForRewardList().size();
        int energy = SPlayer::crazyMode().energy();
        int entries = 0;
        // The address of the local counter serves as the listener's key. The callback holds a
        // reference to that local, so it has to be removed before the round ends.
        SPlayer::slot().listener.OnEntityEnterSlotArea(&entries, [&entries] { ++entries; });
        GameEntity* e = scene.spawnManager().CreateEntity(c.kind, c.value, {0.f, 3.f, 0.f});
        ASSERT_NE(e, nullptr);
        // Called directly instead of through physics, so the area name alone decides the outcome.
        e->OnEnterArea(c.area);
        Run(0.1f);
        // Pays out whatever is still pending, so the balances below are final.
        scene.SettleAllPendingCredits();
        EXPECT_EQ(reward.gold() - gold, c.gold);
        EXPECT_EQ(reward.cash() - cash, c.cash);
        EXPECT_EQ(SPlayer::mysteryItem().waitForRewardList().size() - queued, c.mysteryQueued);
        EXPECT_EQ(SPlayer::crazyMode().energy() - energy, c.energy);
        EXPECT_EQ(entries, c.slotEntries);
        SPlayer::RemoveAllListener(&entries);
        // An untagged volume leaves the item on the table, while the loss area removes it without
        // paying.
        bool gone = std::string(c.area) != "Untagged";
        EXPECT_EQ(scene.entities().size(), gone ? 0u : 1u);
        // Walks a copy, because RemoveSelf may change the scene's own container during the loop.
        for (GameEntity* left :
             std::vector<GameEntity*>(scene.entities().begin(), scene.entities().end()))
            left->RemoveSelf();
        // Gives the removals frames to complete before the next row counts entities.
        Run(0.05f);
    }
    // After every kind has come and gone, each sum must be back at zero: what an item adds on
    // registration has to equal what its removal takes off.
    EXPECT_EQ(reward.goldValueOnTable(), 0);
    EXPECT_EQ(reward.greenValueOnTable(), 0);
    EXPECT_EQ(reward.cashCountOnTable(), 0);
    EXPECT_EQ(SPlayer::mysteryItem().bundleDollarCountOnTable, 0);
}

TEST_F(MainSceneTest, SmallGoldCoinsPayTenthsOnceTheBalanceReachesTheLimit) {
    MainScene& scene = LoadTable();
    RewardPresenter& reward = SPlayer::reward();
    int64_t limit = SPlayer::game().goldRatioLimit();
    struct Case {
        int64_t balance;
        int value;
        int64_t goldGain;
        float floatGain;
    } cases[] = {
        {limit - 1, 1, 1, 0.f}, {limit, 1, 0, 0.1f}, {limit, 5, 0, 0.5f}, {limit, 10, 10, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " / " + std::to_string(c.value));
        // Both balances are set afresh for each row, so the payout of one row cannot push the next
        // across the limit.
        reward.gold(c.balance);
        reward.floatGold(0.f);
        GameEntity* e = scene.spawnManager().CreateEntity(EntityType::GoldCoin, c.value, {0, 3, 0});
        e->OnEnterArea("ItemRewardArea");
        scene.SettleAllPendingCredits();
        EXPECT_EQ(reward.gold() - c.balance, c.goldGain);
        // Compared with a tolerance because tenths have no exact binary form.
        EXPECT_NEAR(reward.floatGold(), c.floatGain, 1e-5);
        Run(0.05f);
    }
}

// Covers three ways out: a payout, RemoveSelf followed by a destroy, and a bare destroy. A second
// unregistration would take the sums below zero, which the checks for exactly 0 would show.
TEST_F(MainSceneTest, AnItemPaysOnceAndIsUnregisteredOnceWhicheverWayItLeaves) {
    MainScene& scene = LoadTable();
    RewardPresenter& reward = SPlayer::reward();
    // Two volumes in one step: one payout.
    GameEntity* e = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 25, {0, 3, 0});
    // The value counts as soon as the coin is created, before any frame has run.
    EXPECT_EQ(reward.goldValueOnTable(), 25);
    int64_t gold = reward.gold();
    e->OnEnterArea("ItemRewardArea");
    e->OnEnterArea("SlotArea");
    e->OnEnterArea("ItemRewardArea");
    scene.SettleAllPendingCredits();
    Run(0.05f);
    EXPECT_EQ(reward.gold() - gold, 25);
    EXPECT_EQ(reward.goldValueOnTable(), 0);
    // Removed, then destroyed by other code: unregistered once.
    GameEntity* f = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 10, {0, 3, 0});
    f->RemoveSelf();
    engine::Destroy(&f->gameObject());
    Run(0.05f);
    EXPECT_EQ(reward.goldValueOnTable(), 0);
    // Destroyed without RemoveSelf: unregistered by the destruction.
    GameEntity* g = scene.spawnManager().CreateEntity(EntityType::GreenCoin, 10, {0, 3, 0});
    // Shows that the coin did register, so that the zeros below prove a removal.
    EXPECT_GT(reward.cashCountOnTable(), 0);
    engine::Destroy(&g->gameObject());
    Run(0.05f);
    EXPECT_EQ(reward.greenValueOnTable(), 0);
    EXPECT_EQ(reward.cashCountOnTable(), 0);
    EXPECT_TRUE(scene.entities().empty());
}

TEST_F(MainSceneTest, ItemsFallingOffTheTablePayNothing) {
    MainScene& scene = LoadTable();
    int64_t gold = SPlayer::reward().gold();
    int energy = SPlayer::crazyMode().energy();
    // Beside the table, below every volume.
    scene.spawnManager().CreateEntity(EntityType::GoldCoin, 10, {9.f, -5.f, 0.f});
    Run(2.f);
    EXPECT_TRUE(scene.entities().empty());
    EXPECT_EQ(SPlayer::reward().goldValueOnTable(), 0);
    EXPECT_EQ(SPlayer::reward().gold(), gold);
    EXPECT_EQ(SPlayer::crazyMode().energy(), energy);
}

// Checked after Start has run, because registering a default value there, or the given one a
// second time, would make the sum differ from 50.
TEST_F(MainSceneTest, ASpawnedCoinRegistersTheValueItWasGiven) {
    MainScene& scene = LoadTable();
    // The spawner sets the value before the item starts; the sums must see that value only.
    GameEntity* e = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 50, {0, 3, 0});
    Run(0.1f);  // its Start runs now
    EXPECT_EQ(SPlayer::reward().goldValueOnTable(), 50);
    e->RemoveSelf();
    Run(0.05f);
    EXPECT_EQ(SPlayer::reward().goldValueOnTable(), 0);
}

// Follows three payouts of 10, 5 and 25, ended by arrival, by a killed tween and by the end of the
// scene. The expected balance therefore climbs from gold + 10 to + 15 and + 40, and each step is
// checked again later for a double credit.
TEST_F(MainSceneTest, AFlyingPayoutIsCreditedOnArrivalOrWhenCutShortButNeverTwice) {
    hud = std::make_unique<FakeHud>();
    MainScene& scene = LoadTable();
    RewardPresenter& reward = SPlayer::reward();
    int64_t gold = reward.gold();
    GameEntity* e = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 10, {0, 3, -4});
    e->OnEnterArea("ItemRewardArea");
    // The payout is held as a pending credit while its effect flies, which is why the balance has
    // not moved yet.
    EXPECT_EQ(scene.pendingCreditCount(), 1u);
    Run(2.f);
    EXPECT_EQ(reward.gold(), gold);  // still flying
    // Brings the flight to 2.6 s in total: the credit is due after 2 s and no later than that.
    Run(0.6f);
    EXPECT_EQ(reward.gold(), gold + 10);
    EXPECT_EQ(scene.pendingCreditCount(), 0u);

    // The flight is killed half way: credited at once, and not again later.
    GameEntity* f = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 5, {0, 3, -4});
    f->OnEnterArea("ItemRewardArea");
    Run(1.5f);
    engine::TweenManager::KillAll();
    // No frame runs between the kill and this check, so ending the tween must itself deliver the
    // credit.
    EXPECT_EQ(reward.gold(), gold + 15);
    Run(2.f);
    EXPECT_EQ(reward.gold(), gold + 15);

    // The scene ends with a payout in the air.
    GameEntity* g = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 25, {0, 3, -4});
    g->OnEnterArea("ItemRewardArea");
    // Destroys the scene, so `scene` must not be used after this line. The pending 25 has to be
    // credited during the teardown.
    engine::SceneManager::instance().ResetForTests();
    EXPECT_EQ(reward.gold(), gold + 40);
    // Moves the tweens well past the length of a flight, so one that outlived the scene would show
    // up as a second credit.
    engine::TweenManager::Update(5.f, 5.f);
    EXPECT_EQ(reward.gold(), gold + 40);
}

TEST_F(MainSceneTest, TheDriverForgetsItselfWhenDestroyedAndLaterRemovalsAreIgnored) {
    MainScene& scene = LoadTable();
    GameEntity* e = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 10, {0, 3, 0});
    engine::GameObject* driver = &scene.gameObject();
    engine::Destroy(driver);
    // Destroy takes effect in the course of a frame, so the driver is gone only after this one.
    Frame();
    EXPECT_EQ(MainScene::instance, nullptr);
    EXPECT_FALSE(MainScene::isInitValid);
    e->RemoveSelf();  // would reach into the freed driver
    e->OnEnterArea("ItemRewardArea");
    Run(0.1f);
    // Nothing is left to compare: getting here without a crash is the result.
    SUCCEED();
}

}  // namespace

namespace {

// The two kinds treat an unknown value differently: a gold coin falls back to its value-1 look,
// while a chip keeps the look it has. The number itself is stored in both the chip's look and size
// cases.
TEST_F(MainSceneTest, LooksFollowTheValueAndAValueWithoutALookKeepsTheCurrentOne) {
    MainScene& scene = LoadTable();
    GameEntity* coin = scene.spawnManager().CreateEntity(EntityType::GoldCoin, 25, {0, 3, 0});
    auto* r = coin->gameObject().GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(r->material.texture, "coin_gold_25");
    coin->flagIndex(7);  // no look of its own: the value-1 look
    EXPECT_EQ(r->material.texture, "coin_gold_1");
    GameEntity* chip = scene.spawnManager().CreateEntity(EntityType::Chip, 2, {1, 3, 0});
    auto* cr = chip->gameObject().GetComponent<engine::MeshRenderer>();
    // Taken before the change, as a copy, so that the comparison below is against the old look.
    std::string look = cr->material.texture;
    chip->flagIndex(99);  // no such chip: keeps its look, keeps working
    EXPECT_EQ(chip->flagIndex(), 99);
    EXPECT_EQ(cr->material.texture, look);
    chip->scaleIndex(2);  // not a size: stored, size unchanged
    EXPECT_EQ(chip->scaleIndex(), 2);
    EXPECT_EQ(chip->transform().localScale(), glm::vec3(1.f));
}

// Spawns one to six chips at once and counts them without running a frame, so every won item must
// be on the table when SpawnMysteryItem returns.
TEST_F(MainSceneTest, AnyNumberOfWonMysteryItemsReachesTheTable) {
    MainScene& scene = LoadTable();
    for (size_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        std::vector<MysteryItemPresenter::SpawnItem> won(n, {MysteryItemType::Chip, 1});
        scene.spawnManager().SpawnMysteryItem(won);
        EXPECT_EQ(Count(EntityType::Chip), static_cast<int>(n));
        for (GameEntity* e :
             std::vector<GameEntity*>(scene.entities().begin(), scene.entities().end()))
            e->RemoveSelf();
        // Completes the removals, so the next round counts from an empty table.
        Frame();
    }
}

// A tap that hits no table gives nothing by default. With the last argument true, the drop point
// comes from the tap's share of the screen width instead.
TEST_F(MainSceneTest, AMissedTapFallsBackToTheScreenRatioOnlyWithAScreenWidth) {
    MainScene& scene = LoadTable();
    SpawnManager& spawner = scene.spawnManager();
    // With a width of 540 the tap lies at the right edge, 540 / 540 = 1, so the coin must land on
    // the right bound.
    glm::vec2 sky{540.f, 2.f};
    EXPECT_EQ(spawner.SpawnObjectWithTouchPoint(EntityType::GoldCoin, sky), nullptr);
    GameEntity* e = spawner.SpawnObjectWithTouchPoint(EntityType::GoldCoin, sky, true);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->transform().position().x, spawner.rightBound().x, 1e-4);
    engine::Screen::Set(0.f, 0.f);  // clamps to one pixel: still a width
    EXPECT_NE(spawner.SpawnObjectWithTouchPoint(EntityType::GoldCoin, {0.f, 2.f}, true), nullptr);
    // The screen size is global, so it is put back for the tests that follow.
    engine::Screen::Set(540.f, 960.f);
}

}  // namespace
