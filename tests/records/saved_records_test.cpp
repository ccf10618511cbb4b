/*
 * Checks that the saved records survive being written and read, first as plain JSON text and then
 * through SDataManager and the preference store. Other cases feed in hand-written JSON with
 * missing keys, nulls or wrong types to fix what loading accepts, fills in or rejects. The
 * cash-out history gets extra care because its order matters and a JSON object does not keep it.
 * The store tests rebuild the manager between saving and loading, so the values compared come from
 * the stored text and not from memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "core/SDataManager.h"
#include "engine/platform/Prefs.h"
#include "records/AdData.h"
#include "records/MysteryItemData.h"
#include "records/RedeemData.h"
#include "records/WorldData.h"

namespace {

using nlohmann::json;

template <class T>
T RoundTrip(const T& value) {
    // Through text, as the data store keeps it.
    return json::parse(json(value).dump()).template get<T>();
}

// Builds a history record whose orderKey has the form id_id_time: Record(2, 1718000000, ...) gets
// "2_2_1718000000", the same text the tests pass to Add as the key. Id 1 gets reward type 1, any
// other id type 2.
RedeemRecordData Record(int32_t id, int64_t time, const std::string& address) {
    RedeemRecordData r;
    r.redeemId = id;
    r.createTime = time;
    r.orderKey = std::to_string(id) + "_" + std::to_string(id) + "_" + std::to_string(time);
    r.rewardType = id == 1 ? 1 : 2;
    r.rewardVal = 500000;
    r.collectType = id;
    r.collectTarget = 1000000;
    r.centerText = address;
    return r;
}

TEST(SavedRecords, WhatThisBuildWritesLoadsUnchanged) {
    MysteryItemData m;
    m.amazonCard = 3;
    m.bundleDollar = 120;
    m.animalCountList = std::vector<int32_t>{0, 2, 0, 1};
    m.invalidAnimalId = 7;
    m.invalidChipId = 2;
    m.waitForRewardList.push_back({MysteryItemType::BundleDollar, 0, true});
    m.waitForRewardList.push_back({MysteryItemType::Chip, 5, false});
    EXPECT_EQ(RoundTrip(m), m);
    EXPECT_FALSE(RoundTrip(m).chipCountList.has_value()) << "an absent list stays absent";

    WorldData w;
    w.slotBucketTweenPos = 1.25f;
    w.wallTweenPos = 0.5f;
    w.entityTypeList.push_back(std::make_shared<std::vector<int32_t>>(std::vector{0, 5, 1, 0}));
    w.entityTransformList.push_back(
        std::make_shared<std::vector<float>>(std::vector{1.5f, 0.25f, -2.f, 0.f, 0.f, 0.f, 1.f}));
    // The loaded lists sit behind new shared pointers, so this equality can hold only if WorldData
    // compares the lists' contents and not the pointers.
    EXPECT_EQ(RoundTrip(w), w);

    AdData a;
    a.totalAdPlayCount = 9;
    a.dailyAdPlayCount = 2;
    a.playCounts = {{"AdPlay_VIDEO_SHAKE", 9}};
    a.dailyCounts = {{"AdPlay_VIDEO_SHAKE", 2}, {"AdBuy_VIDEO_WALL", 1}};
    a.useFreeCounts = {{"FirstCrazyReward", 1}};
    EXPECT_EQ(RoundTrip(a), a);

    RedeemData r;
    // Added against the sort order of the keys on purpose. nlohmann::json sorts object keys by
    // default, so the records come back equal only if their order is saved as well.
    r.cashOutRecords.Add("2_2_1718000000", Record(2, 1718000000, "a@example.com"));
    r.cashOutRecords.Add("1_1_1718000100", Record(1, 1718000100, "b@example.com"));
    EXPECT_EQ(RoundTrip(r), r);
}

TEST(SavedRecords, OlderSavesLoadWithTheNewFieldsAtTheirDefaults) {
    // Written before the reward queue and the history order were saved.
    auto m = json::parse(R"({"amazonCard":4,"bundleDollar":2,"animalCountList":null,
        "chipCountList":[1,0,3],"invalidAnimalId":3,"invalidChipId":9})")
                 .get<MysteryItemData>();
    EXPECT_EQ(m.amazonCard, 4);
    EXPECT_FALSE(m.animalCountList.has_value());
    EXPECT_EQ(m.chipCountList, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_TRUE(m.waitForRewardList.empty());

    // No order is saved here, so it has to come from createTime. Sorting by key would put
    // 1_1_1718000200 first; by time the order is ...100, ...200, ...300, whatever the ids are.
    auto r = json::parse(R"({"cashOutRecords":{
        "2_2_1718000300":{"orderKey":"2_2_1718000300","redeemId":2,"createTime":1718000300},
        "1_1_1718000200":{"orderKey":"1_1_1718000200","redeemId":1,"createTime":1718000200},
        "2_2_1718000100":{"orderKey":"2_2_1718000100","redeemId":2,"createTime":1718000100}}})")
                 .get<RedeemData>();
    std::vector<std::string> keys;
    for (const auto& [k, rec] : r.cashOutRecords)
        keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"2_2_1718000100", "1_1_1718000200", "2_2_1718000300"}))
        << "without a saved order the oldest record comes first";

    // An empty object is a valid save for each of the four records and equals a newly constructed
    // one.
    auto empty = json::parse("{}");
    EXPECT_EQ(empty.get<MysteryItemData>(), MysteryItemData{});
    EXPECT_EQ(empty.get<WorldData>(), WorldData{});
    EXPECT_EQ(empty.get<AdData>(), AdData{});
    EXPECT_EQ(empty.get<RedeemData>(), RedeemData{});
}

TEST(SavedRecords, HistoryKeepsInsertionOrderWhateverTheKeysSortTo) {
    // Keys sort "1_…" < "2_…" and a clock set back makes the later record look older: only
    // the insertion order counts.
    RedeemData r;
    // The times run 500, 400, 450. Sorting by key or by time would both give 400, 450, 500, so the
    // expected order can come only from the order of the Add calls.
    r.cashOutRecords.Add("2_2_1718000500", Record(2, 1718000500, "x"));
    r.cashOutRecords.Add("1_1_1718000400", Record(1, 1718000400, "y"));
    r.cashOutRecords.Add("2_2_1718000450", Record(2, 1718000450, "z"));
    std::vector<std::string> keys;
    for (const auto& [k, rec] : RoundTrip(r).cashOutRecords)
        keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"2_2_1718000500", "1_1_1718000400", "2_2_1718000450"}));
    // A key already in the history is refused: Add returns false and the size stays at 3.
    EXPECT_FALSE(r.cashOutRecords.Add("1_1_1718000400", Record(1, 1718000400, "again")));
    EXPECT_EQ(r.cashOutRecords.size(), 3u);
}

TEST(SavedRecords, SnapshotKeepsNullAndShortEntriesAsSaved) {
    // Loading does not repair a snapshot. The null entry stays as a null pointer, so later entries
    // keep their index, short lists are not padded, and the two outer lists may differ in length.
    // Code that reads them has to check for all of this.
    auto w = json::parse(R"({"entityTypeList":[[1,3],null,[0,5,2,1]],
        "entityTransformList":[[1,2,3],[1,2,3,0,0,0,1]]})")
                 .get<WorldData>();
    ASSERT_EQ(w.entityTypeList.size(), 3u);
    EXPECT_EQ(*w.entityTypeList[0], (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(w.entityTypeList[1], nullptr);
    EXPECT_EQ(w.entityTransformList.size(), 2u);
    EXPECT_EQ(RoundTrip(w), w);
}

TEST(SavedRecords, ValuesOfTheWrongShapeAreRejected) {
    // All of these are valid JSON, so the exception comes from the conversion to the record and
    // not from the parser: an array in place of the object, text for a number, an object for a
    // list.
    const char* bad[] = {
        R"([1,2,3])",
        R"({"amazonCard":"many"})",
        R"({"animalCountList":{"a":1}})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(json::parse(text).get<MysteryItemData>(), json::exception) << text;
    }
    // The same holds one level down, for a bad element inside a history, a list or a map.
    EXPECT_THROW(json::parse(R"({"cashOutRecords":[1]})").get<RedeemData>(), json::exception);
    EXPECT_THROW(json::parse(R"({"entityTypeList":[["x"]]})").get<WorldData>(), json::exception);
    EXPECT_THROW(json::parse(R"({"dailyCounts":{"k":"v"}})").get<AdData>(), json::exception);
}

}  // namespace

namespace {

// Through the data store as the game keeps them: Base64 of JSON in the preference store.
class StoredRecords : public ::testing::Test {
  protected:
    // Clears the preference store as well as the manager, so that no test loads what an earlier
    // one saved.
    void SetUp() override {
        engine::Prefs::ResetInMemory();
        SDataManager::ResetForTests();
    }
    void TearDown() override { SDataManager::ResetForTests(); }
    // Drops the current manager state but leaves the preference store alone, then initialises
    // again, which makes the manager read its records from the stored text. Anything to be
    // compared afterwards must be copied out first.
    static SDataManager& Reload() {
        SDataManager::ResetForTests();
        SDataManager::instance().CheckInit();
        return SDataManager::instance();
    }
};

TEST_F(StoredRecords, SavedByThisBuildLoadUnchanged) {
    SDataManager& dm = SDataManager::instance();
    dm.CheckInit();
    auto& m = dm.mysteryItemDataOption.data;
    m.bundleDollar = 12;
    m.chipCountList = std::vector<int32_t>{0, 1};
    m.waitForRewardList.push_back({MysteryItemType::Animal, 3, false});
    dm.worldDataOption.data.entityTypeList.push_back(
        std::make_shared<std::vector<int32_t>>(std::vector{1, 2, 0, 0}));
    dm.worldDataOption.data.entityTransformList.push_back(
        std::make_shared<std::vector<float>>(std::vector{0.f, 1.f, 2.f, 0.f, 0.f, 0.f, 1.f}));
    dm.adDtaOption.data.playCounts["AdPlay_VIDEO_WALL"] = 4;
    dm.redeemDataOption.data.cashOutRecords.Add("2_2_1718000500", Record(2, 1718000500, "x"));
    dm.redeemDataOption.data.cashOutRecords.Add("1_1_1718000400", Record(1, 1718000400, "y"));
    // Real copies, not references, because Reload resets the manager these values live in.
    const MysteryItemData mystery = m;
    const WorldData world = dm.worldDataOption.data;
    const AdData ad = dm.adDtaOption.data;
    const RedeemData redeem = dm.redeemDataOption.data;
    // The lines above write straight into the data members, so each option is marked as changed by
    // hand before the save.
    for (auto& o : dm.options())
        o->SetDirty(true);
    dm.SaveAllDataNow();

    SDataManager& again = Reload();
    EXPECT_EQ(again.mysteryItemDataOption.data, mystery);
    EXPECT_EQ(again.worldDataOption.data, world);
    EXPECT_EQ(again.adDtaOption.data, ad);
    EXPECT_EQ(again.redeemDataOption.data, redeem);
}

TEST_F(StoredRecords, ValuesWrittenBeforeAFieldExistedLoadWithItsDefault) {
    auto& prefs = engine::Prefs::Get();
    // Writes the encoded text directly under the record's key, as an earlier save would have left
    // it, and only then loads the manager. The reward queue is missing from this text, and the
    // history below has no saved order.
    prefs.SetString("Kelpwick_MysteryItemData",
                    SDataManager::Encode(R"({"amazonCard":2,"bundleDollar":5,)"
                                         R"("animalCountList":[1],"chipCountList":null,)"
                                         R"("invalidAnimalId":4,"invalidChipId":6})"));
    prefs.SetString("Kelpwick_RedeemData",
                    SDataManager::Encode(R"({"cashOutRecords":{"2_2_1718000000":{"orderKey":)"
                                         R"("2_2_1718000000","redeemId":2,"createTime":1718000000,)"
                                         R"("rewardType":1,"rewardVal":100000,"collectType":2,)"
                                         R"("collectTarget":100000,"centerText":"a@b.c"}}})"));
    SDataManager& dm = Reload();
    const auto& m = dm.mysteryItemDataOption.data;
    EXPECT_EQ(m.bundleDollar, 5);
    EXPECT_EQ(m.invalidChipId, 6);
    EXPECT_TRUE(m.waitForRewardList.empty());
    const auto& history = dm.redeemDataOption.data.cashOutRecords;
    // Stops the test here if the record did not load, before the result of Find is dereferenced.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.Find("2_2_1718000000")->centerText, "a@b.c");
}

}  // namespace

namespace {

TEST(SavedRecords, SnapshotFloatsComeBackBitForBitAndPrintShort) {
    // Chosen to break careless printing: fractions with no exact binary form, values near the
    // largest and smallest a float can hold, and a negative zero.
    const std::vector<float> awkward = {0.1f,        0.013f,  -2.5f,    1e-7f,
                                        123456.789f, 3.4e38f, 1.4e-45f, -0.f};
    WorldData w;
    w.entityTransformList.push_back(std::make_shared<std::vector<float>>(awkward));
    w.wallTweenPos = 0.7f;
    const std::string text = json(w).dump();
    const WorldData back = json::parse(text).get<WorldData>();
    ASSERT_EQ(back.entityTransformList.size(), 1u);
    const auto& floats = *back.entityTransformList[0];
    ASSERT_EQ(floats.size(), awkward.size());
    for (size_t i = 0; i < awkward.size(); ++i) {
        // Compares bytes because == treats -0.f and 0.f as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&floats[i], &awkward[i], sizeof(float)), 0) << awkward[i];
    }
    EXPECT_EQ(back.wallTweenPos, 0.7f);
    // A float widened to double prints its rounding error: 0.1f becomes 0.10000000149011612 and
    // 0.7f starts with 0.69. The comma after 0.013 proves that no more digits follow, which keeps
    // the saved text short.
    EXPECT_NE(text.find("0.013,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"wallTweenPos\":0.7"), std::string::npos) << text;
}

}  // namespace
