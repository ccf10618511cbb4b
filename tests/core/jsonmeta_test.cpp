/*
 * Checks how the JSON tables are read, validated, written back and looked up. The fixture tests
 * work on copies: SetUp puts the shipped files in a temporary folder, points engine::Resources at
 * it and resets JsonMeta, so a test can spoil a table before the first load. The parameterised
 * suite sends bad tables down the same path and checks the refusal message. The last two tests
 * need no files and build their data in memory. The resource root and the loaded tables are shared
 * by the whole process, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/JsonMeta.h"
#include "engine/platform/Resources.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Copies the shipped tables into a temporary resources folder, where a case may spoil one.
class JsonMetaTest : public ::testing::Test {
  protected:
    // The shipped root is remembered first because it is both the source of the copies and what
    // TearDown restores.
    void SetUp() override {
        _savedRoot = engine::Resources::Root();
        // With an empty root the source paths below would resolve against the working directory.
        ASSERT_FALSE(_savedRoot.empty());
        // copy_file does not create folders, so the target folder must exist before the loop.
        fs::create_directories(_dir.path() / "jsonmeta");
        for (const char* name : {JsonMeta::GLOBAL_SETTING, JsonMeta::REWARD_CONFIG,
                                 JsonMeta::SLOT_CONFIG, JsonMeta::REDEEM_CONFIG}) {
            fs::copy_file(_savedRoot / JsonMeta::ResourcePath(name),
                          _dir.path() / JsonMeta::ResourcePath(name));
        }
        // The root changes before the reset, so the next load reads the copies and not tables kept
        // from an earlier test.
        engine::Resources::SetRoot(_dir.path());
        JsonMeta::ResetForTests();
    }
    // Runs before the members are destroyed, so the resource root no longer points into the
    // temporary folder when that goes away.
    void TearDown() override {
        JsonMeta::ResetForTests();
        engine::Resources::SetRoot(_savedRoot);
    }
    fs::path File(const std::string& table) const {
        return _dir.path() / JsonMeta::ResourcePath(table);
    }
    json Read(const std::string& table) const {
        std::ifstream in(File(table));
        return json::parse(in);
    }
    void Write(const std::string& table, const json& j) const { WriteText(table, j.dump(2)); }
    void WriteText(const std::string& table, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before a load reads it.
        std::ofstream(File(table), std::ios::trunc) << text;
    }
    // The result is always well-formed JSON, so a refusal after an edit comes from the type or
    // table rules and not from the syntax. Broken syntax needs WriteText.
    void Edit(const std::string& table, const std::function<void(json&)>& edit) const {
        json j = Read(table);
        edit(j);
        Write(table, j);
    }

    bqtest::TempDir _dir;
    fs::path _savedRoot;
};

TEST_F(JsonMetaTest, ShippedTablesLoadAndFitTheRules) {
    std::string error;
    ASSERT_TRUE(JsonMeta::TryLoad(&error)) << error;
    EXPECT_EQ(JsonMeta::slotConfig().rewards.size(), 14u);
    EXPECT_EQ(JsonMeta::slotConfig().rewards1000.size(), 14u);
    EXPECT_FALSE(JsonMeta::rewardConfig().gold.empty());
    EXPECT_GT(JsonMeta::global().maxCoinCount, 0);
    EXPECT_EQ(JsonMeta::redeemConfig().config.count("2"), 1u);
    // Gold and green face values come from the coin denominations the table art provides.
    for (int v : {150, 300, 1000}) {
        // The allowed sets differ: gold has 25 and 200, which green lacks, and green has 20. A new
        // face value in a table fails here until its set is extended.
        for (const auto& e : JsonMeta::rewardConfig().Gold(v)) {
            EXPECT_TRUE(std::set<int>({1, 5, 10, 25, 50, 100, 200, 500}).count(e.id)) << e.id;
        }
        for (const auto& e : JsonMeta::rewardConfig().Green(v)) {
            EXPECT_TRUE(std::set<int>({1, 5, 10, 20, 50, 100, 500}).count(e.id)) << e.id;
        }
    }
}

TEST_F(JsonMetaTest, InstanceThenCheckInitReadsEachTableOnce) {
    JsonMeta::instance();
    JsonMeta::instance().CheckInit();
    std::string error;
    EXPECT_TRUE(JsonMeta::TryLoad(&error));
    // Three ways in, but one read for each of the four tables. A repeated load would raise the
    // count to 8.
    EXPECT_EQ(JsonMeta::readCount(), 4);
}

TEST_F(JsonMetaTest, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    json j = json::parse(R"({"id": 7, "weights": [1, 2], "extra": "ignored"})");
    auto e = j.get<RewardConfig::SpawnEntry>();
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(e.weights, (std::vector<int32_t>{1, 2}));

    // errorCodes may be left out and becomes an empty list, unlike a step list such as
    // goldStepList300, whose absence is refused.
    Edit(JsonMeta::GLOBAL_SETTING, [](json& g) { g.erase("errorCodes"); });
    std::string error;
    ASSERT_TRUE(JsonMeta::TryLoad(&error)) << error;
    EXPECT_TRUE(JsonMeta::global().errorCodes.empty());
}

TEST_F(JsonMetaTest, RecordsRoundTripThroughJson) {
    std::string error;
    ASSERT_TRUE(JsonMeta::TryLoad(&error)) << error;
    json written = JsonMeta::rewardConfig();
    // JSON values are compared, so key order and spacing do not matter, but a key that the record
    // drops or adds makes the test fail.
    EXPECT_EQ(written, Read(JsonMeta::REWARD_CONFIG));
    json redeem = JsonMeta::redeemConfig();
    EXPECT_EQ(redeem, Read(JsonMeta::REDEEM_CONFIG));
}

// Every bad table stops the load with one message naming the resource and where the fault is.
struct BadTable {
    const char* name;
    const char* table;
    std::function<void(json&)> edit;  // null: the raw text below replaces the file
    // When this is null as well as edit, the file is deleted, which gives the missing-file case.
    const char* text;
    std::vector<std::string> expected;  // parts of the message
};

// GoogleTest finds this overload by its name and signature. Without it, a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const BadTable& c, std::ostream* os) {
    *os << c.name;
}

class JsonMetaBadTableTest : public JsonMetaTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(JsonMetaBadTableTest, IsRefusedWithResourceAndPath) {
    const BadTable& c = GetParam();
    // An edit wins over a text, and a case with neither removes the file.
    if (c.edit) {
        Edit(c.table, c.edit);
    } else if (c.text) {
        WriteText(c.table, c.text);
    } else {
        fs::remove(File(c.table));
    }
    std::string error;
    EXPECT_FALSE(JsonMeta::TryLoad(&error));
    // A failed load must not leave the tables marked as ready, even when only one of the four is
    // bad.
    EXPECT_FALSE(JsonMeta::isInit());
    EXPECT_NE(error.find(JsonMeta::ResourcePath(c.table)), std::string::npos) << error;
    for (const auto& part : c.expected) {
        EXPECT_NE(error.find(part), std::string::npos) << "'" << part << "' not in: " << error;
    }
    // The bad file is still in place, so the throwing entry point has to refuse it as well.
    EXPECT_THROW(JsonMeta::instance(), JsonMetaError);
}

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits or underscores. In the expected paths, list positions are bare, as in
// gold[2], and map keys are quoted, as in config300["2"].
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonMetaBadTableTest,
    ::testing::Values(
        BadTable{"MissingFile", JsonMeta::SLOT_CONFIG, nullptr, nullptr, {"not found"}},
        BadTable{"BadJson",
                 JsonMeta::REWARD_CONFIG,
                 nullptr,
                 "{\n  \"gold\": [\n    {\"id\": 1,,}\n",
                 {"line 3, column", "syntax error"}},
        BadTable{"WrongType",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) { j["gold"][2]["weights"][1] = "ten"; },
                 nullptr,
                 {"gold[2].weights[1]", "expected an integer"}},
        BadTable{"FractionalCount",
                 JsonMeta::GLOBAL_SETTING,
                 [](json& j) { j["maxCoinCount"] = 12.5; },
                 nullptr,
                 {"maxCoinCount", "integer"}},
        BadTable{"MissingStepList",
                 JsonMeta::GLOBAL_SETTING,
                 [](json& j) { j.erase("goldStepList300"); },
                 nullptr,
                 {"goldStepList300", "must not be empty"}},
        BadTable{"DescendingSteps",
                 JsonMeta::GLOBAL_SETTING,
                 [](json& j) {
                     // The third value, 100, is below the 500 before it, so the message points at
                     // index 2, the later of the two.
                     j["crazyCashStepList"] = {0, 500, 100};
                 },
                 nullptr,
                 {"crazyCashStepList[2]", "ascending"}},
        BadTable{"ShortGoldWeights",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) { j["gold300"][1]["weights"].erase(0); },
                 nullptr,
                 {"gold300[1].weights", "goldStepList300"}},
        BadTable{"StepWithoutWeight",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) {
                     // Every entry has to be zeroed: the rule looks at one step across all coins,
                     // and a single positive weight would satisfy it.
                     for (auto& e : j["green1000"])
                         e["weights"][3] = 0;
                 },
                 nullptr,
                 {"green1000", "step 3 has no positive weight"}},
        BadTable{"EmptyCoinKinds",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) { j["green"] = json::array(); },
                 nullptr,
                 {"green", "must not be empty"}},
        BadTable{"ShortGreenValue",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) {
                     j["greenValue"] = {100, 50};
                 },
                 nullptr,
                 {"greenValue", "greenWeightStepList"}},
        BadTable{"ShortCrazyCoins",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) { j["crazyCoinList"].erase(0); },
                 nullptr,
                 {"crazyCoinList", "crazyCashStepList"}},
        BadTable{"ShortMystery",
                 JsonMeta::REWARD_CONFIG,
                 [](json& j) {
                     j["mystery"] = {1, 2};
                 },
                 nullptr,
                 {"mystery", "4"}},
        BadTable{"ThirteenSlotRewards",
                 JsonMeta::SLOT_CONFIG,
                 [](json& j) { j["rewards1000"].erase(13); },
                 nullptr,
                 {"rewards1000", "14"}},
        BadTable{"ShortSlotWeights",
                 JsonMeta::SLOT_CONFIG,
                 [](json& j) { j["rewards"][7]["weights"] = {1}; },
                 nullptr,
                 {"rewards[7].weights", "cashStepList"}},
        BadTable{"ScriptedSpinOutOfTable",
                 JsonMeta::GLOBAL_SETTING,
                 [](json& j) {
                     // The slot tables hold 14 rewards, so 3 is accepted and 15 is not, and the
                     // message names index 1.
                     j["slotFirstBonusIdList"] = {3, 15};
                 },
                 nullptr,
                 {"slotFirstBonusIdList[1]", "15"}},
        BadTable{"ZeroCollection",
                 JsonMeta::GLOBAL_SETTING,
                 [](json& j) { j["chipCount"] = 0; },
                 nullptr,
                 {"chipCount", "at least 1"}},
        BadTable{"GoalUnderWrongKey",
                 JsonMeta::REDEEM_CONFIG,
                 [](json& j) { j["config300"]["2"]["id"] = 3; },
                 nullptr,
                 {"config300[\"2\"].id"}},
        BadTable{"ZeroGoalTarget",
                 JsonMeta::REDEEM_CONFIG,
                 [](json& j) { j["config1000"]["1"]["collectTarget"] = 0; },
                 nullptr,
                 {"config1000[\"1\"].collectTarget"}},
        BadTable{
            "NotAnObject", JsonMeta::REDEEM_CONFIG, nullptr, "[1, 2]", {"expected an object"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumVersionTest, ProfilesPickTheirColumns) {
    // Each column is marked by its content: 1 for the base, 3 for the 300 column and 10 for the
    // 1000 column. The value or size that comes back shows which column was picked.
    GlobalSetting g;
    g.cashStepList = {1};
    g.cashStepList300 = {3};
    g.cashStepList1000 = {10};
    g.goldStepList = {1};
    g.goldStepList300 = {3};
    g.goldRatioLimit = 1;
    g.goldRatioLimit300 = 3;
    RewardConfig r;
    r.green.resize(1);
    r.green300.resize(3);
    r.green1000.resize(10);
    SlotConfig s;
    // There is no 300 column for slot rewards, so version 300 is expected to get the base list of
    // size 1.
    s.rewards.resize(1);
    s.rewards1000.resize(10);
    RedeemConfig d;
    d.config["1"] = {};
    d.config300["3"] = {};
    d.config1000["10"] = {};
    struct Case {
        int version;
        int64_t cash, gold, ratio;
        size_t green, slot;
        const char* goal;
    };
    // Versions 0 and 7 fall back to the base column just like 150. Gold has no 1000 column, so
    // version 1000 expects the 300 values there, 3 and 3, beside 10 for cash.
    for (const Case& c :
         {Case{0, 1, 1, 1, 1, 1, "1"}, Case{150, 1, 1, 1, 1, 1, "1"}, Case{7, 1, 1, 1, 1, 1, "1"},
          Case{300, 3, 3, 3, 3, 1, "3"}, Case{1000, 10, 3, 3, 10, 10, "10"}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(g.CashStepList(c.version).at(0), c.cash);
        EXPECT_EQ(g.GoldStepList(c.version).at(0), c.gold);
        EXPECT_EQ(g.GoldRatioLimit(c.version), c.ratio);
        EXPECT_EQ(r.Green(c.version).size(), c.green);
        EXPECT_EQ(s.Rewards(c.version).size(), c.slot);
        EXPECT_EQ(d.Config(c.version).begin()->first, c.goal);
    }
}

TEST(StepIndexTest, ScansFromTheTop) {
    // The repeated 200 shows the scan direction: from the top, amount 200 meets index 2 first,
    // while a scan from the bottom would stop at index 1.
    const std::vector<int64_t> steps = {100, 200, 200, 500};
    struct Case {
        int64_t amount;
        int index;
    };
    // 99 lies below the first step and still gives 0, the same as 100, so the result does not tell
    // whether the first step was reached.
    for (const Case& c : {Case{0, 0}, Case{99, 0}, Case{100, 0}, Case{199, 0}, Case{200, 2},
                          Case{499, 2}, Case{500, 3}, Case{1 << 30, 3}}) {
        EXPECT_EQ(GlobalSetting::StepIndex(steps, c.amount), c.index) << c.amount;
    }
    // An empty list also gives 0, so a caller that indexes with the result needs a list with at
    // least one step.
    EXPECT_EQ(GlobalSetting::StepIndex({}, 5), 0);
}

}  // namespace
