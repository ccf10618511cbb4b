// The game clock: network time only, offline time, one new day per local midnight (by the
// zone rules of that day), and its saved record.
#include "core/SDateManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DeviceClock.h"
#include "core/SDataManager.h"
#include "core/Util.h"
#include "engine/platform/Prefs.h"

namespace {
// Replaces only NowMs; zone conversion stays inherited from SystemDeviceClock, so the tests turn
// times into local dates with the real code while the current moment stands still.
class FixedClock : public SystemDeviceClock {
  public:
    explicit FixedClock(int64_t ms) : ms(ms) {}
    int64_t NowMs() override { return ms; }
    int64_t ms;
};

// Local times in Europe/Berlin.
constexpr int64_t kJun10_1000 = 1781078400;
constexpr int64_t kJun10_235950 = 1781128790;
// Midnight itself is written in the tests as this minus 30, which is 1781128800.
constexpr int64_t kJun11_000030 = 1781128830;
constexpr int64_t kMar28_1200 = 1774695600;
constexpr int64_t kMar29_0000 = 1774738800;  // 23 h before the next midnight (summer time)
// 82800 s after kMar29_0000. Adding a fixed 86400 s would give 01:00 on 30 March instead.
constexpr int64_t kMar30_0000 = 1774821600;
constexpr int64_t kOct24_1200 = 1792836000;
constexpr int64_t kOct25_0000 = 1792879200;  // 25 h before the next midnight
// 90000 s after kOct25_0000. A fixed 86400 s would stop at 23:00, still on 25 October.
constexpr int64_t kOct26_0000 = 1792969200;
}  // namespace

class DateManagerTest : public ::testing::Test {
  protected:
    // Also called by hand between the cases of one test, so it must reset the stored preferences,
    // both managers, the zone and the device clock by itself. It leaves calls, base and ntpSeconds
    // alone; a test that calls it again sets those.
    void SetUp() override {
        engine::Prefs::ResetInMemory();
        SDataManager::ResetForTests();
        SDateManager::ResetForTests();
        Util::SetTimeZone("Europe/Berlin");
        DeviceClock::Install(std::make_unique<FixedClock>(kJun10_1000 * 1000));
    }
    // The time source and callbacks capture this fixture, while the manager is reached through a
    // static instance, so it is reset before the fixture is destroyed.
    void TearDown() override {
        SDateManager::ResetForTests();
        DeviceClock::Install(nullptr);
        Util::SetTimeZone("");
    }

    // A start of the game: a fresh clock over the saved preferences.
    SDateManager& Start() {
        // Preferences are not touched here, so a second Start in one test acts as closing and
        // reopening the game. Use the newly returned reference afterwards, not the earlier one.
        SDateManager::ResetForTests();
        SDateManager& c = SDateManager::instance();
        // The source answers in milliseconds and reads ntpSeconds at each request, so a test can
        // change the network time after Start.
        c.SetNetworkTimeSource([this] { return ntpSeconds * 1000; });
        c.CheckInit();
        // offlineTime is read inside the callback, so the text shows the value a listener sees at
        // that moment. Both callbacks write to one vector, which lets a comparison check their
        // order too.
        c.AddTimeUpdateCallback(this, [this, &c](int64_t t) {
            calls.push_back("time " + std::to_string(t - base) + " offline " +
                            std::to_string(c.offlineTime()));
        });
        c.AddNewDayCallback(this, [this] { calls.push_back("new day"); });
        return c;
    }
    // Reads the record straight from the preferences rather than from the manager, so it shows
    // what a restart would find.
    static GameTimeData Saved() {
        std::string text;
        EXPECT_TRUE(SDataManager::Decode(engine::Prefs::Get().GetString(SDateManager::SAVE_KEY),
                                         text, nullptr));
        return GameTimeData::Parse(text);
    }

    int64_t ntpSeconds = 0;  // 0: no network time
    int64_t base = 0;        // calls show times relative to this
    std::vector<std::string> calls;
};

TEST_F(DateManagerTest, FirstStartHasNoOfflineTimeAndOneNewDayAndSavesAtOnce) {
    // One hour ahead of the device clock, so the checks can tell which of the two clocks a value
    // came from.
    ntpSeconds = base = kJun10_1000 + 3600;
    SDateManager& c = Start();
    EXPECT_EQ(c.data().createTime, kJun10_1000);  // stamped from the device clock
    c.OnSecondTick();
    // The saved sentinel's next midnight lies in 2019: the first time is a new day.
    EXPECT_EQ(calls, (std::vector<std::string>{"time 0 offline 0", "new day"}));
    EXPECT_EQ(c.curTime(), kJun10_1000 + 3600);
    EXPECT_EQ(Saved().time, kJun10_1000 + 3600);
    // 1781128800 - 1781082000 = 46800 s, the 13 hours from 11:00 to midnight.
    EXPECT_EQ(c.countdownNewDay(), kJun11_000030 - 30 - c.curTime());
    calls.clear();
    c.OnSecondTick();  // network time is one second behind the advanced clock: dropped
    // The offline value is the step from the last known time, so an ordinary tick reports 1. The
    // dropped network time causes no second call.
    EXPECT_EQ(calls, (std::vector<std::string>{"time 1 offline 1"}));
    // Two ticks but one second played: the first tick only obtained the time and had nothing to
    // advance.
    EXPECT_EQ(c.playTime(), 1);
}

TEST_F(DateManagerTest, WithoutNetworkTimeTheClockStandsStill) {
    SDateManager& c = Start();
    for (int i = 0; i < 5; ++i)
        c.OnSecondTick();
    EXPECT_TRUE(calls.empty());
    // The device clock stands at 10:00 all along, yet it is not used as a substitute for network
    // time.
    EXPECT_EQ(c.curTime(), 0);
    EXPECT_EQ(c.playTime(), 0);
    EXPECT_FALSE(engine::Prefs::Get().HasKey(SDateManager::SAVE_KEY));
    EXPECT_GE(c.requestCount(), 5);  // it keeps asking
}

TEST_F(DateManagerTest, NetworkTimeBehindIsDroppedAndAheadIsTaken) {
    ntpSeconds = base = kJun10_1000;
    SDateManager& c = Start();
    c.OnSecondTick();
    calls.clear();
    struct Step {
        int64_t ntp;
        int64_t expected;
    };
    // Each tick first advances one second locally, then offers the network time.
    const Step steps[] = {
        {kJun10_1000, kJun10_1000 + 1},      // behind by one: dropped
        {kJun10_1000 + 4, kJun10_1000 + 4},  // ahead by two: taken
        {0, kJun10_1000 + 5},                // none: local advance only
        {1000, kJun10_1000 + 6},             // before the sentinel: ignored
    };
    // The steps build on each other: each expected time starts from the one before, so their order
    // matters.
    for (const Step& s : steps) {
        ntpSeconds = s.ntp;
        c.OnSecondTick();
        EXPECT_EQ(c.curTime(), s.expected) << s.ntp;
    }
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "new day"), 0);
}

TEST_F(DateManagerTest, ClosedOverMidnightReportsOfflineTimeBeforeOneNewDay) {
    struct Case {
        const char* what;
        int64_t closedAt;
        int64_t reopenedAt;
    };
    const Case cases[] = {
        {"40 seconds over midnight", kJun10_235950, kJun11_000030},
        {"three days", kJun10_1000, kJun10_1000 + 3 * 86400 + 60},
    };
    for (const Case& k : cases) {
        // The first case leaves a record saved on 11 June, later than the second case's start on
        // 10 June, so everything is reset between them.
        SetUp();
        calls.clear();
        ntpSeconds = base = k.closedAt - 5;
        SDateManager* c = &Start();
        for (int i = 0; i < 5; ++i)
            c->OnSecondTick();  // runs to closedAt - 1, saving every second
        // This tick advances to closedAt by itself and the network agrees, so the last saved
        // second is exactly closedAt.
        ntpSeconds = k.closedAt;
        c->OnSecondTick();
        ASSERT_EQ(Saved().time, k.closedAt) << k.what;

        calls.clear();
        ntpSeconds = k.reopenedAt;
        base = k.reopenedAt;
        c = &Start();
        c->OnSecondTick();
        // 40 s in the first case and 259260 s in the second. The second crosses three midnights
        // and still expects a single new day.
        const std::string offline = "time 0 offline " + std::to_string(k.reopenedAt - k.closedAt);
        EXPECT_EQ(calls, (std::vector<std::string>{offline, "new day"})) << k.what;
        EXPECT_EQ(Saved().time, k.reopenedAt) << k.what;  // saved at once

        calls.clear();
        for (int i = 0; i < 3; ++i)
            c->OnSecondTick();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "new day"), 0) << k.what;
        EXPECT_GT(c->nextNewDay(), c->curTime());
    }
}

TEST_F(DateManagerTest, BackFromTheBackgroundMeasuresTheTimeAway) {
    ntpSeconds = base = kJun10_1000;
    SDateManager& c = Start();
    c.OnSecondTick();
    c.OnSecondTick();
    calls.clear();
    c.EnterForeground();
    EXPECT_EQ(c.curTime(), 0);
    ntpSeconds = kJun10_1000 + 600;
    c.OnSecondTick();  // no local advance, asks at once
    // The clock had reached 10:00:01 before the pause, so 600 - 1 = 599 s were spent away, and
    // none of them count as play time.
    EXPECT_EQ(calls, (std::vector<std::string>{"time 600 offline 599"}));
    EXPECT_EQ(c.playTime(), 1);
}

TEST_F(DateManagerTest, MidnightFollowsTheZoneRulesOfThatDay) {
    SDateManager& c = Start();
    struct Case {
        const char* what;
        int64_t t;
        int64_t next;
    };
    const Case cases[] = {
        {"day before summer time", kMar28_1200, kMar29_0000},
        {"the 23-hour day", kMar29_0000, kMar30_0000},
        {"last second of the 23-hour day", kMar30_0000 - 1, kMar30_0000},
        {"day before winter time", kOct24_1200, kOct25_0000},
        {"the 25-hour day", kOct25_0000 + 3600 * 2 + 1800, kOct26_0000},
        {"exactly midnight", kMar29_0000, kMar30_0000},
    };
    // The time is passed in, so no tick is needed. At exactly midnight the answer is the following
    // one. On the 25-hour day, 02:30 is 9000 s in and leaves 81000 s, an hour more than a 24-hour
    // day would.
    for (const Case& k : cases)
        EXPECT_EQ(c.GetNextNewDayWithLocalTime(k.t), k.next) << k.what;
}

TEST_F(DateManagerTest, NextMidnightIsAlwaysAfterNowInEveryZone) {
    SDateManager& c = Start();
    // Zones with midnight clock changes, skipped days and half-hour shifts.
    const char* zones[] = {
        "Europe/Berlin",       "America/Santiago", "America/Havana",    "Pacific/Apia",
        "Australia/Lord_Howe", "Asia/Kolkata",     "America/Sao_Paulo", "UTC"};
    for (const char* zone : zones) {
        Util::SetTimeZone(zone);
        IDeviceClock& clock = DeviceClock::Get();
        // 2011 (Apia skipped 30 December) and 2026, every 37 minutes.
        for (int64_t start : {int64_t{1293840000}, int64_t{1767225600}}) {
            // A 37-minute step does not divide the hour, so the samples drift through different
            // minutes and fall on both sides of clock changes.
            for (int64_t t = start; t < start + 366 * 86400; t += 37 * 60) {
                const int64_t next = c.GetNextNewDayWithLocalTime(t);
                ASSERT_GT(next, t) << zone << " at " << t;
                // Leaves one hour of room above a 25-hour day, while an answer that skips a whole
                // ordinary day fails.
                ASSERT_LE(next - t, 26 * 3600) << zone << " at " << t;
                DateTime a = clock.ToLocal(t), b = clock.ToLocal(next);
                ASSERT_FALSE(a.year == b.year && a.month == b.month && a.day == b.day)
                    << zone << " at " << t;
            }
        }
    }
}

TEST_F(DateManagerTest, AZoneChangeMovesMidnightOnlyFromTheNextNewDay) {
    ntpSeconds = base = kJun10_1000;
    SDateManager& c = Start();
    c.OnSecondTick();
    const int64_t berlinMidnight = c.nextNewDay();
    EXPECT_EQ(berlinMidnight, kJun11_000030 - 30);
    Util::SetTimeZone("Asia/Tokyo");  // 7 hours ahead in summer
    // This tick runs under the new zone but must keep the midnight already worked out; it is only
    // computed again when that midnight is reached.
    c.OnSecondTick();
    EXPECT_EQ(c.nextNewDay(), berlinMidnight);
    calls.clear();
    ntpSeconds = berlinMidnight;
    c.OnSecondTick();
    EXPECT_EQ(calls.back(), "new day");
    // Tokyo midnight after Berlin's midnight (07:00 in Tokyo) is 17 hours later.
    EXPECT_EQ(c.nextNewDay(), berlinMidnight + 17 * 3600);
}

TEST_F(DateManagerTest, SavedRecordRoundTripsAndUnreadableOnesStartOver) {
    GameTimeData d{kJun10_1000, 1700000000, 42, 0};
    EXPECT_EQ(d.ToText(), "1781078400,1700000000,42,0");
    GameTimeData back = GameTimeData::Parse(d.ToText());
    EXPECT_EQ(back.time, d.time);
    EXPECT_EQ(back.createTime, d.createTime);
    EXPECT_EQ(back.playTime, 42);

    struct Case {
        const char* what;
        std::string stored;
    };
    const Case cases[] = {
        {"not Base64", "%%%"},
        {"three parts", SDataManager::Encode("1781078400,1,2")},
        {"not numbers", SDataManager::Encode("a,b,c,d")},
        // The clock's arithmetic on these would overflow.
        {"time at INT64_MAX", SDataManager::Encode("9223372036854775807,0,0,0")},
        {"time at INT64_MIN", SDataManager::Encode("-9223372036854775808,0,0,0")},
        {"play time past the calendar", SDataManager::Encode("1781078400,0,9223372036854775807,0")},
        {"empty", ""},
    };
    for (const Case& k : cases) {
        // Overwrites the good record that the previous case's tick saved, so each case starts from
        // its own bad text.
        engine::Prefs::Get().SetString(SDateManager::SAVE_KEY, k.stored);
        calls.clear();
        ntpSeconds = base = kJun10_1000;
        SDateManager& c = Start();
        EXPECT_EQ(c.data().time, GameTimeData::SENTINEL) << k.what;
        c.OnSecondTick();
        // Treated as a first start: nothing offline.
        EXPECT_EQ(calls.front(), "time 0 offline 0") << k.what;
    }
}

TEST_F(DateManagerTest, CallbacksAreKeptOncePerOwnerAndCanBeRemoved) {
    ntpSeconds = base = kJun10_1000;
    SDateManager& c = Start();
    int n = 0;
    c.AddTimeUpdateCallback(&n, [&](int64_t) { ++n; });
    c.AddTimeUpdateCallback(&n, [&](int64_t) { ++n; });
    c.OnSecondTick();
    // Two kept callbacks would give 2. Both lambdas are alike, so this does not tell which of them
    // stays.
    EXPECT_EQ(n, 1);
    c.RemoveTimeUpdateCallback(&n);
    c.OnSecondTick();
    EXPECT_EQ(n, 1);
}
