/*
 * Covers the life of a mystery item: weighting, drawing, queueing as a reward and adding to the
 * collection. Tests set saved counts through data() and table counts or switches directly, then
 * call the presenter. SpawnWeights() turns those counts into odds, CalcSpawnItem() draws one item
 * and CalcTwoSpawnItem() builds a batch. RewardFromEntityItem() and processWaitForRewardEntry()
 * form a saved queue, while CollectRewardItem() reports and adds. Tests that replace the weight
 * table do so before EnterPlay().
 */
#include <gtest/gtest.h>

#include <set>

#include "RulesTestEnv.h"
#include "rules/MysteryItemPresenter.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"

namespace {

using Type = MysteryItemType;

// Small catalogues make exclusion easy to count: 10 animals and 8 chips leave 9 and 7 once one of
// each is ruled out. In the weight list, position 0 is the bundle, position 3 the card, and the
// two between are animals and chips.
class MysteryItemTest : public bqtest::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        JsonMeta::global().animalCount = 10;
        JsonMeta::global().chipCount = 8;
        JsonMeta::rewardConfig().mystery = {40, 30, 20, 10};
    }
    MysteryItemPresenter& mystery() { return SPlayer::mysteryItem(); }
    MysteryItemData& data() { return SDataManager::instance().mysteryItemDataOption.data; }
};

// The three counts are added, because items on the table or in the batch may still be collected. A
// total of 96 keeps the weight of 40, 97 and 98 reduce it to 1, and 99 or more gives 0. For
// example 95 + 2 = 97 gives 1, and 96 + 2 + 1 = 99 gives 0.
TEST_F(MysteryItemTest, BundleWeightFollowsTheCapsOfSavedOnTableAndBatchCounts) {
    struct Case {
        int32_t saved;
        int64_t onTable;
        int64_t inBatch;
        bool bigBundle;
        int expectedBundleWeight;
    } cases[] = {
        {96, 0, 0, false, 40}, {97, 0, 0, false, 1}, {98, 0, 0, false, 1}, {99, 0, 0, false, 0},
        {120, 0, 0, false, 0}, {95, 2, 0, false, 1}, {96, 2, 1, false, 0}, {90, 0, 0, true, 150},
        {97, 0, 0, true, 1},   {98, 0, 1, true, 0},
    };
    EnterPlay();
    for (const Case& c : cases) {
        data().bundleDollar = c.saved;
        mystery().bundleDollarCountOnTable = c.onTable;
        // The switch lifts the weight to 150 at a count of 90, but near the cap it changes
        // nothing: 97 still gives 1 and 98 + 1 gives 0.
        SPlayer::gameSdkData().big_bundle_switch = c.bigBundle;
        auto w = mystery().SpawnWeights(c.inBatch, 0);
        EXPECT_EQ(w[0], c.expectedBundleWeight)
            << "saved " << c.saved << " on table " << c.onTable << " in batch " << c.inBatch;
        // The bundle limits must not disturb the odds of the other kinds.
        EXPECT_EQ(w[1], 30);
        EXPECT_EQ(w[3], 10);
    }
}

// Cards have no reduced stage: at 97 + 1 = 98 the full weight of 10 still applies, and one more in
// the batch reaches 99 and gives 0.
TEST_F(MysteryItemTest, CardsStopAtNinetyNine) {
    EnterPlay();
    data().amazonCard = 97;
    mystery().amazonCardCountOnTable = 1;
    EXPECT_EQ(mystery().SpawnWeights(0, 0)[3], 10);
    EXPECT_EQ(mystery().SpawnWeights(0, 1)[3], 0);
    // The getter caps what it reports, while the stored number may be higher.
    data().amazonCard = 150;
    EXPECT_EQ(mystery().amazonCardCount(), 99);
    data().bundleDollar = 120;
    EXPECT_EQ(mystery().bundleDollarCount(), 99);
}

// Bundles and cards have the only non-zero weights, and both are at 99, so the total weight is 0.
// The draw must then return nothing instead of picking a kind anyway. It is repeated because draws
// are random.
TEST_F(MysteryItemTest, NothingDropsWhenNoKindIsDrawable) {
    JsonMeta::rewardConfig().mystery = {5, 0, 0, 5};
    EnterPlay();
    data().bundleDollar = 99;
    data().amazonCard = 99;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(mystery().CalcSpawnItem(0, 0).has_value());
        EXPECT_TRUE(mystery().CalcTwoSpawnItem().empty());
    }
    // Asking for a draw does not touch the saved counts.
    EXPECT_EQ(data().amazonCard, 99);
}

// Items already drawn into a batch must count for the next draw in that batch, or 98 saved bundles
// could turn into 101. At 98 a bundle has weight 1 against 5 for the other kind.
TEST_F(MysteryItemTest, BigBundleBatchOfThreeNeverPassesTheCap) {
    JsonMeta::rewardConfig().mystery = {0, 0, 5, 0};
    SPlayer::gameSdkData().big_bundle_switch = true;
    EnterPlay();
    data().bundleDollar = 98;
    int batchesStartingWithBundle = 0;
    for (int i = 0; i < 300; ++i) {
        auto batch = mystery().CalcTwoSpawnItem();
        // Stops the test here on a wrong size, since batch[0] is read below.
        ASSERT_EQ(batch.size(), 3u);
        int bundles = 0;
        for (const auto& item : batch)
            bundles += item.isBundleDollar() ? 1 : 0;
        EXPECT_LE(bundles, 1) << "98 saved + 1 drawn reaches the cap";
        if (batch[0].isBundleDollar()) ++batchesStartingWithBundle;
    }
    // Shows that the limit was really put to the test. If no batch began with a bundle, there
    // would be no proof that a second one is held back.
    EXPECT_GT(batchesStartingWithBundle, 0);
}

// The switches are added one after the other without clearing, so the last check shows that audit
// mode wins over the big bundle switch.
TEST_F(MysteryItemTest, BatchSizeDependsOnAuditModeAndTheBigBundleSwitch) {
    EnterPlay();
    EXPECT_EQ(mystery().CalcTwoSpawnItem().size(), 2u);
    SPlayer::gameSdkData().big_bundle_switch = true;
    EXPECT_EQ(mystery().CalcTwoSpawnItem().size(), 3u);
    SPlayer::gameSdkData().auditModeSwitch = true;
    EXPECT_EQ(mystery().CalcTwoSpawnItem().size(), 1u);
}

TEST_F(MysteryItemTest, ExcludedIdsAreChosenOnceAndNeverDrawn) {
    JsonMeta::rewardConfig().mystery = {0, 1, 1, 0};
    // An exclusion that is already saved must be kept. No chip is set, so entering play has to
    // choose one from 1 to 8; ids start at 1.
    data().invalidAnimalId = 7;
    EnterPlay();
    EXPECT_EQ(mystery().invalidAnimalId(), 7);
    int32_t chipExcluded = mystery().invalidChipId();
    EXPECT_GE(chipExcluded, 1);
    EXPECT_LE(chipExcluded, 8);
    // The full list still contains the excluded id; only the valid lists leave it out.
    EXPECT_EQ(mystery().animalIdList().size(), 10u);
    EXPECT_EQ(mystery().validAnimalIdList().size(), 9u);
    EXPECT_EQ(mystery().validChipIdList().size(), 7u);

    std::set<int32_t> animals, chips;
    // Both ways of getting an animal id feed the same set. With 9 valid ids and at least 400
    // draws, missing one of them is practically impossible, so the size check below is not a
    // matter of luck.
    for (int i = 0; i < 400; ++i) {
        animals.insert(mystery().RandomAnimalId());
        auto item = mystery().CalcSpawnItem(0, 0);
        ASSERT_TRUE(item.has_value());
        (item->type == Type::Chip ? chips : animals).insert(item->flagIndex);
    }
    EXPECT_EQ(animals.count(7), 0u);
    EXPECT_EQ(animals.size(), 9u);
    EXPECT_EQ(chips.count(chipExcluded), 0u);

    // Play can collect every valid animal but never the excluded one.
    mystery().AddAllAnimalAndChip();
    EXPECT_EQ(mystery().animalCollectCount(), 9);
    EXPECT_EQ(mystery().GetAnimalCount(7), 0);

    // The chip that was chosen at random must come back from the save. A new choice could exclude
    // one the player already owns.
    Restart();
    EXPECT_EQ(SPlayer::mysteryItem().invalidAnimalId(), 7);
    EXPECT_EQ(SPlayer::mysteryItem().invalidChipId(), chipExcluded);
}

// Id n is stored at index n - 1, so adding animal 12 grows the list to 12 entries even though the
// catalogue has 10. Reading past the end returns 0 and creates nothing.
TEST_F(MysteryItemTest, CollectionListsGrowOnDemandButRefuseImplausibleIds) {
    EnterPlay();
    mystery().AddAnimal(12, 1);
    ASSERT_TRUE(data().animalCountList.has_value());
    EXPECT_EQ(data().animalCountList->size(), 12u);
    EXPECT_EQ((*data().animalCountList)[11], 1);
    EXPECT_EQ(mystery().GetAnimalCount(12), 1);
    EXPECT_EQ(mystery().GetAnimalCount(13), 0);
    EXPECT_EQ(mystery().GetChipCount(1), 0) << "absent list";
    EXPECT_FALSE(data().chipCountList.has_value());

    bqtest::LogCapture log;
    // Zero and negative ids have no index, and a huge id would make the list grow to that length.
    // They are refused with a log entry, and the lists keep their size or stay absent.
    for (int32_t bad : {0, -3, MysteryItemPresenter::MAX_COLLECTION_ID + 1, 2000000000}) {
        mystery().AddAnimal(bad, 1);
        mystery().AddChip(bad, 1);
    }
    EXPECT_EQ(data().animalCountList->size(), 12u);
    EXPECT_FALSE(data().chipCountList.has_value());
    EXPECT_NE(log.Text().find("AddAnimal failed:2000000000"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("AddChip failed:0"), std::string::npos);

    // The maximum id itself is accepted. Two pieces of the same chip count as one kind collected.
    mystery().AddChip(MysteryItemPresenter::MAX_COLLECTION_ID, 2);
    EXPECT_EQ(mystery().GetChipCount(MysteryItemPresenter::MAX_COLLECTION_ID), 2);
    EXPECT_EQ(mystery().chipCollectCount(), 1);
}

// The queue is first in, first out, and taking an entry removes it. Three are queued and one is
// taken, so two must be found after the restart.
TEST_F(MysteryItemTest, QueuedRewardsComeOutInOrderAndSurviveARestart) {
    EnterPlay();
    int added = 0;
    mystery().listener.OnAddRewardEntry(this, [&] { ++added; });
    mystery().RewardFromEntityItem(Type::BundleDollar, 0, true);
    mystery().RewardFromEntityItem(Type::Animal, 4, false);
    mystery().RewardFromEntityItem(Type::AmazonCard, 0, false);
    EXPECT_EQ(added, 3);
    EXPECT_FALSE(SDataManager::instance().mysteryItemDataOption.isDirty);  // saved at once
    EXPECT_TRUE(engine::Prefs::Get().HasKey("Kelpwick_MysteryItemData"));

    auto first = mystery().processWaitForRewardEntry();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->itemType, Type::BundleDollar);
    EXPECT_TRUE(first->is15Boundle);

    // Closed with two entries still waiting: the next run presents them once the table is up.
    Restart();
    auto& next = SPlayer::mysteryItem();
    ASSERT_EQ(next.waitForRewardList().size(), 2u);
    int restored = 0;
    // The listener is connected before OnGameInitFinish(), which announces each waiting entry
    // once. Announcing does not take entries out, so both can still be processed afterwards.
    next.listener.OnAddRewardEntry(this, [&] { ++restored; });
    EXPECT_EQ(restored, 0);
    SPlayer::instance().OnGameInitFinish();
    EXPECT_EQ(restored, 2);
    auto a = next.processWaitForRewardEntry();
    auto b = next.processWaitForRewardEntry();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->itemType, Type::Animal);
    EXPECT_EQ(a->flagIndex, 4);
    EXPECT_EQ(b->itemType, Type::AmazonCard);
    // An empty queue gives an empty optional, which callers have to check.
    EXPECT_FALSE(next.processWaitForRewardEntry().has_value());
}

TEST_F(MysteryItemTest, SpawnItemKinds) {
    using S = MysteryItemPresenter::SpawnItem;
    // The extra parentheses keep the comma inside the braces from splitting the macro arguments.
    EXPECT_EQ((S{Type::BundleDollar, 0}).entityType(), EntityType::BundleDollar);
    EXPECT_EQ((S{Type::Chip, 3}).entityType(), EntityType::Chip);
    EXPECT_EQ((S{Type::AmazonCard, 0}).entityType(), EntityType::AmazonCard);
    std::set<EntityType> animalKinds;
    // The same animal id can give either entity type, so the choice is random and one draw would
    // prove nothing.
    for (int i = 0; i < 100; ++i)
        animalKinds.insert((S{Type::Animal, 2}).entityType());
    EXPECT_EQ(animalKinds, (std::set<EntityType>{EntityType::AnimalA, EntityType::AnimalB}));
}

// Only bundles have a weight, so a chip can appear just by being forced. Outside test mode the
// request is ignored but kept; the first draw in test mode uses it and resets it to Invalid.
TEST_F(MysteryItemTest, ForcedKindOnlyInTestModeAndOnlyOnce) {
    JsonMeta::rewardConfig().mystery = {1, 0, 0, 0};
    EnterPlay();
    mystery().nextRandomItemType = Type::Chip;
    EXPECT_EQ(mystery().CalcSpawnItem(0, 0)->type, Type::BundleDollar) << "not in test mode";
    Util::IsTestMode = true;
    auto forced = mystery().CalcSpawnItem(0, 0);
    EXPECT_EQ(forced->type, Type::Chip);
    EXPECT_GE(forced->flagIndex, 1);
    EXPECT_EQ(mystery().nextRandomItemType, Type::Invalid);
    EXPECT_EQ(mystery().CalcSpawnItem(0, 0)->type, Type::BundleDollar);
}

}  // namespace

namespace {

// The event carries the count held before the new item, so the first animal 3 reports 0 and the
// second reports 1. Invalid neither reports nor adds anything.
TEST_F(MysteryItemTest, CollectingReportsTheCountBeforeAddingThenAdds) {
    EnterPlay();
    GameTagHelper::instance().CheckInit();
    SdkDesktopProxy* sdk = SdkMgr::Instance().desktop();
    ASSERT_NE(sdk, nullptr);
    // Drops events from entering play, so the list below holds those of the six calls alone.
    sdk->ClearEvents();
    // Above the cap on purpose: the event reports 99, while the stored count goes from 120 to 121.
    data().bundleDollar = 120;
    mystery().CollectRewardItem(Type::BundleDollar, 0);
    mystery().CollectRewardItem(Type::AmazonCard, 0);
    mystery().CollectRewardItem(Type::Animal, 3);
    mystery().CollectRewardItem(Type::Animal, 3);
    mystery().CollectRewardItem(Type::Chip, 0);  // no id: a valid one is drawn
    mystery().CollectRewardItem(Type::Invalid, 0);

    std::vector<std::pair<std::string, std::string>> events;
    for (const auto& e : sdk->events())
        events.emplace_back(e.name, e.ebk1);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{{"get_package", "99"},
                                                                        {"get_amazon", "0"},
                                                                        {"get_animals", "0"},
                                                                        {"get_animals", "1"},
                                                                        {"get_counter", "0"}}));
    EXPECT_EQ(data().bundleDollar, 121);
    EXPECT_EQ(data().amazonCard, 1);
    EXPECT_EQ(mystery().GetAnimalCount(3), 2);
    EXPECT_EQ(mystery().chipCollectCount(), 1);
    // The id drawn for the chip without one must respect the exclusion too.
    EXPECT_EQ(mystery().GetChipCount(mystery().invalidChipId()), 0);
}

}  // namespace
