#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "CoreFixture.h"
#include "core/SPlayerComponent.h"
#include "support/RecordingPrefs.h"

namespace {

using CountingPrefs = bqtest::RecordingPrefs;

class DataStoreTest : public CoreFixture {
  protected:
    CountingPrefs* prefs = nullptr;
    void SetUp() override {
        CoreFixture::SetUp();
        auto p = std::make_unique<CountingPrefs>();
        prefs = p.get();
        engine::Prefs::Install(std::move(p));
    }
    SDataManager& dm() { return SDataManager::instance(); }
    GameData& game() { return dm().gameDataOption.data; }
    static std::string Stored(const nlohmann::json& j) { return SDataManager::Encode(j.dump()); }
    GameData Saved() {
        std::string text;
        EXPECT_TRUE(SDataManager::Decode(prefs->values.at("Kelpwick_GameData"), text, nullptr));
        return nlohmann::json::parse(text).get<GameData>();
    }
};

}  // namespace

TEST_F(DataStoreTest, FreshInstallHasDefaultsAndWritesNothing) {
    dm().CheckInit();
    EXPECT_EQ(game().coinCount, 50);
    EXPECT_EQ(game().greenCoinCount, 50);
    EXPECT_EQ(game().nextCoinTime, -1);
    EXPECT_EQ(game().evaluateGuide, "00000");
    for (int i = 0; i < 100; ++i)
        dm().Update(0.1f);
    EXPECT_EQ(prefs->writes, 0);
    EXPECT_EQ(prefs->flushes, 0);
    EXPECT_EQ(dm().options().size(), 5u);
    EXPECT_EQ(dm().options()[4]->name, "Kelpwick_AdData");
}

TEST_F(DataStoreTest, DirtyRecordIsWrittenAfterItsIntervalOnce) {
    dm().CheckInit();
    for (int i = 0; i < 10; ++i) {
        game().gold += 1;
        dm().gameDataOption.SetDirty(false);  // marking again does not restart the delay
        dm().Update(0.09f);
    }
    EXPECT_EQ(prefs->writes, 0);
    dm().Update(0.2f);
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(prefs->flushes, 1);
    EXPECT_EQ(Saved().gold, 10);
    dm().Update(5.f);
    EXPECT_EQ(prefs->writes, 1);

    game().coinCount = 7;
    dm().gameDataOption.SetDirty(true);  // must not be lost: next frame
    dm().Update(0.f);
    EXPECT_EQ(prefs->writes, 2);
    EXPECT_EQ(Saved().coinCount, 7);
}

TEST_F(DataStoreTest, RecordsDueTogetherAreWrittenInConsecutiveFramesInOrder) {
    dm().CheckInit();
    dm().adDtaOption.SetDirty(true);
    dm().gameDataOption.SetDirty(true);
    dm().redeemDataOption.SetDirty(true);
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        auto before = prefs->values;
        dm().Update(0.016f);
        for (auto& [k, v] : prefs->values)
            if (!before.count(k)) order.push_back(k);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Kelpwick_GameData", "Kelpwick_RedeemData",
                                               "Kelpwick_AdData"}));
    EXPECT_EQ(prefs->flushes, 3);  // one flush per writing frame
}

TEST_F(DataStoreTest, SaveAllDataNowWritesOnlyDirtyRecordsAndFlushesNextFrame) {
    dm().CheckInit();
    dm().gameDataOption.SetDirty(false);
    dm().worldDataOption.SetDirty(false);
    dm().SaveAllDataNow();
    EXPECT_EQ(prefs->writes, 2);
    EXPECT_EQ(prefs->flushes, 0);
    EXPECT_FALSE(dm().gameDataOption.isDirty);
    dm().Update(0.f);
    EXPECT_EQ(prefs->flushes, 1);
    EXPECT_EQ(prefs->writes, 2);
}

TEST_F(DataStoreTest, ReturningFromBackgroundSchedulesEveryDirtyRecord) {
    dm().CheckInit();
    dm().adDtaOption.SetDirty(false);  // 10 s interval
    dm().Update(0.1f);
    SDataManager::SaveAllDataOnFrame();
    dm().Update(0.f);
    EXPECT_EQ(prefs->writes, 1);
}

TEST_F(DataStoreTest, SaveLoadsBackAndOldSavesKeepNewFieldsAtDefault) {
    prefs->values["Kelpwick_GameData"] = Stored({{"gold", 123}, {"cash", 45678}, {"extra", 1}});
    dm().CheckInit();
    EXPECT_EQ(game().gold, 123);
    EXPECT_EQ(game().cash, 45678);
    EXPECT_EQ(game().coinCount, 50);  // missing in the save
    EXPECT_EQ(game().evaluateGuide, "00000");
    EXPECT_FALSE(prefs->HasKey("Kelpwick_GameData.corrupt"));

    game().floatGold = 0.5f;
    game().evaluateGuide = "01000";
    dm().gameDataOption.SaveNow();  // not dirty: nothing
    EXPECT_EQ(prefs->writes, 0);
    dm().gameDataOption.SetDirty(true);
    dm().gameDataOption.SaveNow();
    GameData back = Saved();
    EXPECT_EQ(back.gold, 123);
    EXPECT_FLOAT_EQ(back.floatGold, 0.5f);
    EXPECT_EQ(back.evaluateGuide, "01000");
}

TEST_F(DataStoreTest, CorruptRecordIsKeptAsideAndStartsFromDefaults) {
    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"not Base64", "%%% not base64 %%%"},
        {"Base64 without padding", "eyJnb2xkIjo1fQ"},
        {"Base64 with trailing text", SDataManager::Encode(R"({"gold":5})") + "!!"},
        {"not JSON", SDataManager::Encode("{\"gold\":5")},
        {"JSON of another shape", SDataManager::Encode("[1,2,3]")},
        {"a field of the wrong type", SDataManager::Encode(R"({"gold":5,"coinCount":"many"})")},
        // Numbers that do not fit their field are as unreadable as a wrong type.
        {"an int field at 1e10", SDataManager::Encode(R"({"gold":5,"coinCount":1e10})")},
        {"an int field at 2^32 + 1", SDataManager::Encode(R"({"gold":5,"coinCount":4294967297})")},
        {"an int field below INT_MIN", SDataManager::Encode(R"({"coinCount":-2147483649})")},
        {"an int field with a fraction", SDataManager::Encode(R"({"coinCount":2.5})")},
        {"an int64 field at 1e19", SDataManager::Encode(R"({"gold":1e19})")},
        {"an int64 field at 2^64 - 1", SDataManager::Encode(R"({"gold":18446744073709551615})")},
        {"a float field at 1e300", SDataManager::Encode(R"({"floatGold":1e300})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDataManager::ResetForTests();
        prefs->values.clear();
        prefs->values["Kelpwick_GameData"] = c.stored;
        prefs->values["Kelpwick_AdData"] = Stored(nlohmann::json::object());
        dm().CheckInit();
        EXPECT_EQ(game().gold, 0);
        EXPECT_EQ(game().coinCount, 50);
        EXPECT_EQ(prefs->values["Kelpwick_GameData.corrupt"], c.stored);
        EXPECT_FALSE(prefs->HasKey("Kelpwick_AdData.corrupt"));
        dm().Update(0.f);
        EXPECT_EQ(prefs->flushed["Kelpwick_GameData.corrupt"], c.stored);
    }
}

TEST_F(DataStoreTest, QuitAndBackgroundWriteEveryDirtyRecordAtOnce) {
    SPlayer::instance().CheckInit();
    engine::App& app = engine::App::instance();
    // Entering play may already mark records (a new save picks its excluded collection ids).
    dm().SaveAllDataNow();
    const int before = prefs->writes;

    game().gold = 99;
    dm().gameDataOption.SetDirty(false);
    dm().adDtaOption.SetDirty(false);
    app.NotifyBackground(true);
    EXPECT_EQ(prefs->writes, before + 2);
    EXPECT_EQ(prefs->flushes, 1);
    EXPECT_TRUE(prefs->flushed.count("Kelpwick_AdData"));

    app.NotifyBackground(false);
    game().gold = 100;
    dm().gameDataOption.SetDirty(false);
    app.Shutdown();  // window closed, SIGINT/SIGTERM or --frames reached
    EXPECT_EQ(prefs->flushes, 2);
    EXPECT_EQ(Saved().gold, 100);
}

TEST_F(DataStoreTest, PlayerFramesDriveTheStoreWithUnscaledTime) {
    SPlayer::instance().CheckInit();
    engine::App& app = engine::App::instance();
    engine::Time::setTimeScale(0.f);   // a paused game still saves
    const int before = prefs->writes;  // start-up stores the audit decision
    dm().gameDataOption.SetDirty(false);
    for (int i = 0; i < 70; ++i)
        app.RunFrame(1.f / 60.f);
    EXPECT_EQ(prefs->writes, before + 1);
}

// JSON has no text for NaN or infinity: one broken float must not make the whole record
// unreadable at the next start (and with it every balance in it).
TEST_F(DataStoreTest, NonFiniteFloatIsSavedAsZeroAndTheRecordStaysReadable) {
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        SDataManager::ResetForTests();
        prefs->values.clear();
        dm().CheckInit();
        game().gold = 777;
        game().floatGold = bad;
        dm().gameDataOption.SetDirty(true);
        dm().gameDataOption.SaveNow();

        SDataManager::ResetForTests();
        dm().CheckInit();
        EXPECT_EQ(game().gold, 777) << bad;
        EXPECT_EQ(game().floatGold, 0.f) << bad;
        EXPECT_FALSE(prefs->HasKey("Kelpwick_GameData.corrupt")) << bad;
    }
}

// A money move touches several records; they reach the disk in the same commit, before the
// call returns, dirty or not, and nothing is left for a later frame to tear apart.
TEST_F(DataStoreTest, CommitNowWritesTheGivenRecordsInOneCommitAtOnce) {
    dm().CheckInit();
    game().cash = 5;
    dm().gameDataOption.SetDirty(false);  // due in 1 s
    dm().redeemDataOption.data.cashOutRecords.Add("k", RedeemRecordData{});
    dm().adDtaOption.SetDirty(false);  // not part of the move
    dm().CommitNow({&dm().gameDataOption, &dm().redeemDataOption, nullptr});
    EXPECT_EQ(prefs->flushes, 1);
    EXPECT_EQ(prefs->writes, 2);
    EXPECT_TRUE(prefs->flushed.count("Kelpwick_GameData"));
    EXPECT_TRUE(prefs->flushed.count("Kelpwick_RedeemData"));
    EXPECT_FALSE(prefs->flushed.count("Kelpwick_AdData"));
    EXPECT_FALSE(dm().gameDataOption.isDirty);
    EXPECT_TRUE(dm().adDtaOption.isDirty);
    // Nothing of the move is written a second time later.
    for (int i = 0; i < 60; ++i)
        dm().Update(0.2f);
    EXPECT_EQ(prefs->writes, 3);  // only the ad record, when it fell due
}

// A full disk: the player hears of it once, the commit is retried every few seconds (not
// every frame), and once space is back everything written meanwhile reaches the disk.
TEST_F(DataStoreTest, FailedCommitsAreRetriedAndReportedOnce) {
    dm().CheckInit();
    int told = 0;
    dm().onSaveFailed = [&] { ++told; };
    prefs->full = true;
    game().gold = 41;
    dm().CommitNow({&dm().gameDataOption});
    EXPECT_TRUE(dm().isSaveFailing());
    EXPECT_EQ(told, 1);
    for (int i = 0; i < 60; ++i)
        dm().Update(0.1f);  // 6 s
    EXPECT_EQ(prefs->failedCommits, 1 + 3);
    game().gold = 42;
    dm().CommitNow({&dm().gameDataOption});
    EXPECT_EQ(told, 1);

    prefs->full = false;
    for (int i = 0; i < 25; ++i)
        dm().Update(0.1f);
    EXPECT_FALSE(dm().isSaveFailing());
    EXPECT_EQ(Saved().gold, 42);
    EXPECT_TRUE(prefs->flushed.count("Kelpwick_GameData"));
}

// The range check refuses only what does not fit: the extremes of each field, whole floats and
// float fields written by other tools all load as they are.
TEST_F(DataStoreTest, NumbersAtTheEdgeOfTheirFieldLoad) {
    prefs->values["Kelpwick_GameData"] =
        Stored(nlohmann::json::parse(R"({"gold":9223372036854775807,
            "cash":-9223372036854775808, "coinCount":2147483647, "greenCoinCount":-2147483648,
            "guideId":7.0, "floatGold":0.1})"));
    dm().CheckInit();
    EXPECT_FALSE(prefs->HasKey("Kelpwick_GameData.corrupt"));
    EXPECT_EQ(game().gold, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(game().cash, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(game().coinCount, std::numeric_limits<int>::max());
    EXPECT_EQ(game().greenCoinCount, std::numeric_limits<int>::min());
    EXPECT_EQ(game().guideId, 7);
    EXPECT_FLOAT_EQ(game().floatGold, 0.1f);
}
