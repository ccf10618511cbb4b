/*
 * Checks the shared helpers for number and time text, random draws, handing work to the main
 * thread and hiding meshes by tag. Most formatting tests are tables of inputs and expected texts,
 * with the input printed on failure. The results depend on process-wide state, namely the cached
 * decimal separator, the time zone and the random seed, so tests that rely on a special value set
 * it first, and the locale and zone are put back afterwards. The Loom tests queue closures and
 * drain them by calling Update by hand, moving game time where a delay matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <locale>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/GameTypes.h"
#include "core/Loom.h"
#include "core/RandomUtil.h"
#include "core/Util.h"
#include "engine/platform/Random.h"
#include "engine/scene/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

TEST(Util, NumberToStringCutsInsteadOfRounding) {
    struct Case {
        double v;
        int digits;
        const char* want;
    };
    // Digits past the limit are cut, so 2.9999 gives 2.999. Cutting must still forgive binary
    // error: 0.29 * 100 is slightly below 29 in a double, yet the text has to be 0.29. A negative
    // value that is cut to zero loses its minus sign.
    const Case cases[] = {
        {1.2345, 3, "1.234"},   {0.0005, 3, "0.000"},
        {2.9999, 3, "2.999"},   {12345 * 0.0001, 3, "1.234"},
        {0.29, 2, "0.29"},      {5.0, 0, "5"},
        {7.99, 0, "7"},         {3.0, 4, "3.0000"},
        {-1.2345, 3, "-1.234"}, {-0.0005, 3, "0.000"},
        {0.125, 6, "0.125000"}, {100.5, 1, "100.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::NumberToString(c.v, c.digits), c.want) << c.v << " / " << c.digits;
    EXPECT_EQ(Util::GetDotChar(), '.');
}

// Amounts use the decimal separator of the player's locale.
TEST(Util, DecimalSeparatorFollowsThePlayersLocale) {
    // Puts the environment back on every way out of the test, including the skip. It remembers
    // whether the variable existed at all, because an unset variable is not the same as an empty
    // one.
    struct Restore {
        std::string old;
        bool had;
        Restore() : had(std::getenv("LC_ALL") != nullptr) {
            if (had) old = std::getenv("LC_ALL");
        }
        ~Restore() {
            had ? setenv("LC_ALL", old.c_str(), 1) : unsetenv("LC_ALL");
            // Clears the cached answer so that the next caller looks the separator up again.
            Util::s_isCheckDotChar = false;
        }
    } restore;
    try {
        // Constructing a named locale throws when the system does not have it, which turns the
        // test into a skip.
        std::locale probe("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/bootstrap generates it)";
    }
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The separator is looked up once and kept, so a changed environment only counts after this
    // flag is cleared.
    Util::s_isCheckDotChar = false;
    EXPECT_EQ(Util::GetDotChar(), ',');
    EXPECT_EQ(Util::NumberToString(1.2345, 3), "1,234");
    EXPECT_EQ(Util::ToKMBTUnitString(1234567), "1,23m");
    setenv("LC_ALL", "no_SUCH.locale", 1);
    Util::s_isCheckDotChar = false;
    // An unknown locale name falls back to the point.
    EXPECT_EQ(Util::GetDotChar(), '.');
}

TEST(Util, GoldUnits) {
    struct Case {
        int64_t v;
        const char* want;
    };
    // Below 10000 the number is printed in full. From there three digits are kept and the rest is
    // cut: 12345 becomes 12.3k, and 999999 stays 999k instead of rounding up to the next unit.
    // There is no unit above t, so larger amounts just grow more digits.
    const Case cases[] = {
        {0, "0"},
        {9999, "9999"},
        {10000, "10.0k"},
        {12345, "12.3k"},
        {123456, "123k"},
        {999999, "999k"},
        {1000000, "1.00m"},
        {1234567, "1.23m"},
        {12345678901LL, "12.3b"},
        {99999999999999LL, "99.9t"},
        {123456789012345LL, "123t"},
        {1234567890123456LL, "1234t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::ToKMBTUnitString(c.v), c.want) << c.v;
}

TEST(Util, UnitTextToNumber) {
    struct Case {
        const char* s;
        int64_t want;
    };
    // Only a whole number followed by a unit converts. A missing unit, a fraction or a missing
    // number all give 0, so this does not read back every text that ToKMBTUnitString writes.
    const Case cases[] = {
        {"", 0},    {"12k", 12000}, {"3m", 3000000}, {"2b", 2000000000}, {"1t", 1000000000000LL},
        {"500", 0}, {"12.3k", 0},   {"k", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Util::KMBTStringToLong(c.s), c.want) << c.s;
}

TEST(Util, CountdownFormats) {
    struct Case {
        int64_t s;
        int parts;
        const char* want;
    };
    // The second value limits how many units are shown, counted from the largest one that is not
    // zero. Each unit except seconds brings a trailing space, so a text that stops earlier ends in
    // one: 3725 s with two parts is "1h 2m ". A whole day stops at hours even when three parts are
    // allowed.
    const Case cases[] = {
        {0, 2, "0s"},          {60, 2, "1m 0s"},     {3600, 2, "1h 0m "},
        {3725, 3, "1h 2m 5s"}, {3725, 2, "1h 2m "},  {90061, 2, "1d 1h "},
        {59, 3, "59s"},        {86400, 3, "1d 0h "}, {125, 1, "2m "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::FormatSeconds(c.s, c.parts), c.want) << c.s << " / " << c.parts;

    std::string h, m, s;
    // The overloads with output strings pad to two digits: 3725 s is 1 h, 2 min and 5 s, giving
    // 01, 02 and 05.
    Util::FormatSeconds(3725, h, m, s);
    EXPECT_EQ(h + ":" + m + ":" + s, "01:02:05");
    Util::FormatSeconds(40000, h, m, s);
    EXPECT_EQ(h + ":" + m + ":" + s, "11:06:40");
    Util::FormatSeconds(125, m, s);
    EXPECT_EQ(m + ":" + s, "02:05");
    // Without an hours output the minutes run past 59, so an hour reads 60:00.
    Util::FormatSeconds(3600, m, s);
    EXPECT_EQ(m + ":" + s, "60:00");
}

TEST(Util, LogMessageAndCaseCompare) {
    // A typed null string pointer, which must print as a word instead of being read as text.
    const char* none = nullptr;
    EXPECT_EQ(Util::ToLogMessage("Reward", "gold", 12, none, 1.5), "Reward->gold, 12, null, 1.5");
    EXPECT_EQ(Util::ToLogMessage("T"), "T->");
    // An enum value is logged as its number.
    EXPECT_EQ(Util::ToLogMessage("T", ResultCode::NotEnoughGold), "T->3");
    EXPECT_TRUE(Util::EqualsIgnoreCase("PayPal", "paypal"));
    EXPECT_FALSE(Util::EqualsIgnoreCase("PayPal", "paypa"));
}

// Local dates follow the zone's rules at each instant, summer time included.
class LocalTime : public ::testing::Test {
  protected:
    // The zone is set through a static call and outlives the test object, hence the matching call
    // in TearDown.
    void SetUp() override { Util::SetTimeZone("Europe/Berlin"); }
    void TearDown() override { Util::SetTimeZone(""); }
};

TEST_F(LocalTime, DatesAreRightInWinterAndSummer) {
    struct Case {
        int64_t t;
        DateTime local;
        const char* text;
    };
    // Berlin is one hour ahead of UTC in winter and two in summer. The last two instants are one
    // second apart, but the local clock goes from 01:59:59 to 03:00:00.
    const Case cases[] = {
        {1705316400, {2024, 1, 15, 12, 0, 0}, "2024-01-15 12:00:00"},
        {1719784800, {2024, 7, 1, 0, 0, 0}, "2024-07-01 00:00:00"},  // summer midnight
        {1711846799, {2024, 3, 31, 1, 59, 59}, "2024-03-31 01:59:59"},
        {1711846800, {2024, 3, 31, 3, 0, 0}, "2024-03-31 03:00:00"},  // clocks jump forward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Util::TimeStampToDate(c.t), c.local);
        EXPECT_EQ(Util::TimeStampFormat(c.t), c.text);
        // The way back must find the same instant, so the offset has to be the one valid on that
        // date.
        EXPECT_EQ(Util::DateToTimeStamp(c.local), c.t);
    }
    EXPECT_EQ(Util::TimeStampToDate(1719784800).dayOfWeek, 1);  // a Monday
}

TEST_F(LocalTime, NextMidnightAcrossClockChangesAndYearEnd) {
    struct Case {
        int64_t t;
        int64_t want;
        const char* what;
    };
    // Adding 86400 s to a midnight is not enough. From 1729980000 it would give 1730066400, which
    // is 23:00 on the same 25-hour day; the right answer is 90000 s on. The spring day is only
    // 82800 s long.
    const Case cases[] = {
        {1729936800, 1729980000, "summer day before the clocks go back"},
        {1729980000, 1730070000, "a midnight itself: the next one, 25 hours on"},
        {1730026800, 1730070000, "the 25-hour day"},
        {1711839600, 1711922400, "the 23-hour day"},
        {1735685999, 1735686000, "one second before the new year"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::NextLocalMidnight(c.t), c.want) << c.what;
}

TEST_F(LocalTime, ZoneIsInjectable) {
    // Replaces the fixture's zone; New York is four hours behind UTC in summer.
    Util::SetTimeZone("America/New_York");
    EXPECT_EQ(Util::TimeStampFormat(1719784800), "2024-06-30 18:00:00");
    Util::SetTimeZone("UTC");
    EXPECT_EQ(Util::TimeStampFormat(0), "1970-01-01 00:00:00");
    // A saved cash-out time far outside the calendar prints the calendar's last day.
    EXPECT_EQ(Util::TimeStampFormat(67000000000000000), "9999-12-30 23:59:59");
    // The lowest input is held at the calendar's other end, year 1.
    EXPECT_EQ(Util::TimeStampFormat(INT64_MIN).substr(0, 4), "0001");
}

TEST(RandomUtil, WeightedDraw) {
    engine::Random::Seed(42);
    // An entry of weight 0 must not be drawn, which leaves index 2 as the only result.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(RandomUtil::RandomWeightIndex({0, 0, 5}), 2);
    // In these three calls the weights add up to 0, so there is nothing to draw and -1 comes back;
    // callers must check before indexing.
    EXPECT_EQ(RandomUtil::RandomWeightIndex({0, 0}), -1);
    EXPECT_EQ(RandomUtil::RandomWeightIndex(std::vector<int>{}), -1);
    EXPECT_EQ(RandomUtil::RandomWeightIndex({1, -1}), -1);

    std::array<int, 3> hits{};
    const int n = 30000;
    // A result of -1 would turn into a huge index, and at() would throw instead of writing out of
    // bounds.
    for (int i = 0; i < n; ++i)
        ++hits.at(static_cast<size_t>(RandomUtil::RandomWeightIndex({1, 2, 1}, "test")));
    // The weights 1, 2, 1 are shares of 4. With 30000 draws the usual spread is about 0.003, so
    // the 0.02 margin is wide.
    EXPECT_NEAR(hits[0] / double(n), 0.25, 0.02);
    EXPECT_NEAR(hits[1] / double(n), 0.50, 0.02);
    EXPECT_NEAR(hits[2] / double(n), 0.25, 0.02);
}

TEST(RandomUtil, RangesAndChances) {
    engine::Random::Seed(7);
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        // Range leaves out its upper bound, while the integer FromTo below includes both ends.
        int r = RandomUtil::Range(3, 6);
        ASSERT_GE(r, 3);
        ASSERT_LT(r, 6);
        int f = RandomUtil::FromTo(3, 6);
        ASSERT_GE(f, 3);
        ASSERT_LE(f, 6);
        sawMin |= f == 3;
        sawMax |= f == 6;
        int s = RandomUtil::sign();
        ASSERT_TRUE(s == -1 || s == 1);
        float v = RandomUtil::FromTo(0.5f, 1.5f);
        ASSERT_GE(v, 0.5f);
        ASSERT_LE(v, 1.5f);
    }
    // Proves that both ends of FromTo really occur, which the bounds checks alone would not show.
    EXPECT_TRUE(sawMin && sawMax);
    for (int i = 0; i < 100; ++i) {
        ASSERT_FALSE(RandomUtil::IsInChance(0.0));
        ASSERT_FALSE(RandomUtil::IsInChance(-1.0));
        ASSERT_TRUE(RandomUtil::IsInChance(1.0));
    }
    std::vector<int> one{9};
    EXPECT_EQ(RandomUtil::ArrayRandom(one), 9);
}

class LoomTest : public CoreFixture {};

TEST_F(LoomTest, WorkFromOtherThreadsRunsOnTheMainThreadInOrder) {
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<int> ran;  // touched on the main thread only
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                // t and i are copied because the closure runs after the loop, and the thread, have
                // moved on.
                Loom::QueueOnMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainId) ++wrongThread;
                    // Packs thread and position into one number: 2003 is item 3 of thread 2.
                    ran.push_back(t * 1000 + i);
                });
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(ran.empty());  // nothing runs until the main thread drains
    // A single call drains everything that was queued before it.
    Loom::Current().Update();
    ASSERT_EQ(ran.size(), 1000u);
    EXPECT_EQ(wrongThread.load(), 0);
    // Each thread's work keeps its order.
    std::array<int, 4> next{};
    // Threads may interleave freely, so each one has its own expected counter.
    for (int v : ran) {
        size_t t = static_cast<size_t>(v / 1000);
        EXPECT_EQ(v % 1000, next.at(t)++);
    }
}

TEST_F(LoomTest, DelayedWorkWaitsForGameTimeAndQueuedWorkWaitsAFrame) {
    std::vector<std::string> ran;
    Loom::QueueOnMainThread([&] {
        ran.push_back("now");
        // Work queued during a drain waits for the next one, so a closure that keeps queueing
        // itself cannot hold up a frame.
        Loom::QueueOnMainThread([&] { ran.push_back("next frame"); });
    });
    Loom::QueueOnMainThread([&] { ran.push_back("delayed"); }, 0.5f);
    engine::Time::BeginFrame(0.1f);
    Loom::Current().Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    engine::Time::BeginFrame(0.1f);
    Loom::Current().Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "next frame"}));
    // Only 0.2 s had passed before this frame; now 0.7 s have, which is more than the 0.5 s delay.
    engine::Time::BeginFrame(0.5f);
    Loom::Current().Update();
    EXPECT_EQ(ran.back(), "delayed");
    EXPECT_EQ(Loom::Current().pendingCount(), 0u);
}

TEST(Util, HideMeshRenderByTagSwitchesOffTheTaggedObjectsMeshes) {
    engine::SceneManager& sm = engine::SceneManager::instance();
    // The scene manager is shared by the whole process, so it is reset before and after.
    sm.ResetForTests();
    auto scene = std::make_unique<engine::Scene>("t");
    engine::GameObject& area = scene->CreateGameObject("SlotArea");
    area.SetTag("SlotArea");
    auto& mesh = area.AddComponent<engine::MeshRenderer>();
    engine::GameObject& other = scene->CreateGameObject("Other");
    auto& otherMesh = other.AddComponent<engine::MeshRenderer>();
    // Moving the pointer hands over ownership without moving the scene, so the mesh references
    // stay valid.
    sm.SetActiveScene(std::move(scene));

    Util::HideMeshRenderByTag("SlotArea");
    EXPECT_FALSE(mesh.enabled());
    EXPECT_TRUE(otherMesh.enabled());
    Util::HideMeshRenderByTag("NoSuchTag");  // logged, nothing else
    sm.ResetForTests();
}
