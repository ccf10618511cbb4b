/*
 * Drives the coin, profile, rating, new-player and guide rules through game(), while data() gives
 * direct access to the saved fields behind them. A typical test writes a starting state into
 * data(), calls one rule or advances the clock with Tick(), then checks getters and stored fields.
 * Where the order of notifications matters, Record() connects rec first and rec.Clear() separates
 * one phase from the next. OfflineTest reuses the same fixture to run a table of time gaps through
 * one body.
 */
#include "CoreRulesFixture.h"

using bqtest::presenters::RulesTest;

namespace {

class GamePresenterTest : public RulesTest {
  protected:
    // Connecting is left to each test, because most of them compare values only. Both labels go
    // into the same rec.events list, so a comparison checks the order between coin and time events
    // as well as their number.
    void Record() {
        game().listener.OnCoinCountChanged(&rec, rec.Rec("coin"));
        game().listener.OnNextCoinTimeChange(&rec, rec.Rec("time"));
    }
};

// A fresh save holds 50 coins, which is the full supply, and -1 stands for a countdown that is not
// running. Dropping to 49 starts a 3 s countdown.
TEST_F(GamePresenterTest, FreshSaveIsFullAndStartsCountingOnFirstTap) {
    EXPECT_EQ(game().coinCount(), 50);
    EXPECT_EQ(game().nextCoinTime(), -1);
    Record();
    game().CostCoinCount(1);
    EXPECT_EQ(game().coinCount(), 49);
    EXPECT_EQ(game().nextCoinTime(), 3);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"coin", "time"}));
    // Without this the second comparison would still contain the events of the first tap.
    rec.Clear();
    game().CostCoinCount(1);  // already counting: no second start
    EXPECT_EQ(rec.events, (std::vector<std::string>{"coin"}));
}

// A tap without coins must not push the count below zero, and it must stay silent so that
// listeners do not react to a change that never happened.
TEST_F(GamePresenterTest, TapsAtZeroCoinsChangeNothing) {
    data().coinCount = 0;
    Record();
    game().CostCoinCount(1);
    EXPECT_EQ(game().coinCount(), 0);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(GamePresenterTest, LastMissingCoinStopsTheCountdown) {
    data().coinCount = 49;
    data().nextCoinTime = 2;
    Record();
    Tick();
    EXPECT_EQ(game().coinCount(), 49);
    EXPECT_EQ(game().nextCoinTime(), 1);
    // The first tick moved the countdown from 2 to 1. Clearing here leaves just the events of the
    // tick that pays the coin.
    rec.Clear();
    Tick();
    EXPECT_EQ(game().coinCount(), 50);
    EXPECT_EQ(game().nextCoinTime(), -1);
    // The coin event sits between two time events: the countdown runs out, the coin is added, and
    // since 50 is full the countdown then changes to -1 instead of restarting.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"time", "coin", "time"}));
}

// todayRecoverCoin decides the rate. At 199 the next coin takes 3 s; once the counter reads 200,
// the following countdown is 600 s.
TEST_F(GamePresenterTest, TwoHundredFastCoinsADayThenSlow) {
    data().coinCount = 0;
    data().todayRecoverCoin = 199;
    data().nextCoinTime = 1;
    EXPECT_EQ(game().recoverCoinTime(), 3);  // the 200th coin still comes fast
    Tick();
    EXPECT_EQ(data().todayRecoverCoin, 200);
    EXPECT_EQ(game().coinCount(), 1);
    EXPECT_EQ(game().nextCoinTime(), 600);
}

// 50 is a limit for regeneration, not for the stored count: 50 + 50 gives 100, and ten ticks
// neither add coins nor start a countdown.
TEST_F(GamePresenterTest, RewardsMayExceedTheLimitAndKeepRegenerationStopped) {
    game().AddCoinCount(50);
    EXPECT_EQ(game().coinCount(), 100);
    EXPECT_EQ(game().nextCoinTime(), -1);
    Tick(10);
    EXPECT_EQ(game().coinCount(), 100);
    // Fifty taps bring 100 down to 50, which still counts as full. The 51st reaches 49 and starts
    // the 3 s countdown.
    for (int i = 0; i < 51; ++i)
        game().CostCoinCount(1);
    EXPECT_EQ(game().coinCount(), 49);
    EXPECT_EQ(game().nextCoinTime(), 3);
}

TEST_F(GamePresenterTest, SpentCountdownOnAFullSupplyReadsNotCounting) {
    // A full supply with a running countdown (older save, lowered limit) must not keep a 0
    // that would stop the next tap from starting regeneration.
    data().coinCount = 50;
    data().nextCoinTime = 1;
    Tick();
    EXPECT_EQ(game().nextCoinTime(), -1);
    EXPECT_EQ(game().coinCount(), 50);
    game().CostCoinCount(1);
    EXPECT_EQ(game().nextCoinTime(), 3);
}

// One row holds the saved state, the gap in seconds and the state expected afterwards. The name
// becomes part of the test name, so it must be unique and made of letters and digits.
struct OfflineCase {
    const char* name;
    int coins;
    int nextCoinTime;
    int todayRecover;
    int64_t offline;
    int expectCoins;
    int expectNext;
    int expectToday;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one already inherited.
class OfflineTest : public GamePresenterTest, public ::testing::WithParamInterface<OfflineCase> {};

// The whole gap is handed over in one call rather than ticked through. The daily counter is
// checked too, because coins earned offline use up the fast allowance.
TEST_P(OfflineTest, ConvertsTheGapIntoCoins) {
    const OfflineCase& c = GetParam();
    data().coinCount = c.coins;
    data().nextCoinTime = c.nextCoinTime;
    data().todayRecoverCoin = c.todayRecover;
    game().OnOfflineTimeTick(c.offline);
    EXPECT_EQ(game().coinCount(), c.expectCoins);
    EXPECT_EQ(game().nextCoinTime(), c.expectNext);
    EXPECT_EQ(data().todayRecoverCoin, c.expectToday);
}

// The last result of a gap may be a partly used countdown. In FastThenSlowRate the fast coins take
// 3 + 4 * 3 = 15 s, the slow one takes 600 s, and the other 400 s cut the next countdown to 200:
// 10 + 5 + 1 = 16 coins, 195 + 6 = 201 for the day. LongGapStopsAtTheLimit earns 40 coins and
// drops the rest of its time.
INSTANTIATE_TEST_SUITE_P(
    Gaps, OfflineTest,
    ::testing::Values(OfflineCase{"TenSecondsDoNothing", 45, 2, 0, 10, 45, 2, 0},
                      // 2 s + 3 + 3 + 3 = 11 s: four coins and a fresh 3 s countdown.
                      OfflineCase{"ElevenSecondsGiveFourCoins", 45, 2, 0, 11, 49, 3, 4},
                      OfflineCase{"ShortGapMovesTheCountdown", 45, 500, 200, 100, 45, 400, 200},
                      OfflineCase{"LongGapStopsAtTheLimit", 10, -1, 0, 100000, 50, -1, 40},
                      // 5 fast coins use up the day's 200; the remaining 1000 s give one slow coin.
                      OfflineCase{"FastThenSlowRate", 10, 3, 195, 1015, 16, 200, 201},
                      OfflineCase{"FullSupplyIgnoresTheGap", 50, -1, 0, 5000, 50, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Resetting the daily counter brings the fast rate back, so a slow countdown of 500 s is cut to 3
// s rather than being waited out.
TEST_F(GamePresenterTest, NewDayShortensALongCountdown) {
    data().coinCount = 10;
    data().todayRecoverCoin = 250;
    data().nextCoinTime = 500;
    game().OnNewDay();
    EXPECT_EQ(data().todayRecoverCoin, 0);
    EXPECT_EQ(game().nextCoinTime(), 3);
    // -1 is smaller than 3 but means stopped, so a new day must leave it alone.
    data().nextCoinTime = -1;
    game().OnNewDay();
    EXPECT_EQ(game().nextCoinTime(), -1);
    // The new day can shorten a countdown but not lengthen it: 2 stays 2.
    data().nextCoinTime = 2;
    game().OnNewDay();
    EXPECT_EQ(game().nextCoinTime(), 2);
}

// Version 0 means that no profile has been chosen. The first GetNumVersion() call stores its
// answer, so the later remote value of 1000 no longer matters.
TEST_F(GamePresenterTest, ProfileIsChosenOnceAndKept) {
    ASSERT_EQ(data().version, 0);
    sdk().numerical_version = 150;  // remote values not in yet: the default
    EXPECT_EQ(game().GetNumVersion(), 150);
    sdk().numerical_version = 1000;
    EXPECT_EQ(game().GetNumVersion(), 150);
    EXPECT_FALSE(game().isNumVersion1000());
}

TEST_F(GamePresenterTest, ProfileFollowsAValidRemoteValue) {
    struct Case {
        int remote, expect;
    };
    for (Case c :
         {Case{300, 300}, Case{1000, 1000}, Case{150, 150}, Case{999, 150}, Case{0, 150}}) {
        // Back to 0, or the profile chosen for the previous row would be returned again. 999 and 0
        // are not known profiles and fall back to 150.
        data().version = 0;
        sdk().numerical_version = c.remote;
        EXPECT_EQ(game().GetNumVersion(), c.expect) << c.remote;
        EXPECT_EQ(data().version, c.expect);
    }
}

// Profiles 300 and 1000 share the ratio limit of 200000, so slotFirstOffCash() is what tells them
// apart here.
TEST_F(GamePresenterTest, ProfileSelectsTheLimits) {
    struct Case {
        int version;
        int64_t offCash, ratio;
    };
    for (Case c :
         {Case{150, 300000, 100000}, Case{300, 600000, 200000}, Case{1000, 2000000, 200000}}) {
        UseProfile(c.version);
        EXPECT_EQ(game().slotFirstOffCash(), c.offCash) << c.version;
        EXPECT_EQ(game().goldRatioLimit(), c.ratio) << c.version;
    }
}

// Flag n lives at offset n - 1 of the string. Setting flag 5 writes offset 4 and leaves six
// characters, so the new flag is not the last one and can be read back.
TEST_F(GamePresenterTest, RatingFlagsExtendAndNeverReadTheLastCharacter) {
    EXPECT_EQ(game().GetEvaluateGuide(5), 0);
    game().SetEvaluateGuide(5);
    EXPECT_EQ(data().evaluateGuide, "000010");
    EXPECT_EQ(game().GetEvaluateGuide(5), 1);
    game().SetEvaluateGuide(2);
    EXPECT_EQ(data().evaluateGuide, "010010");
    EXPECT_EQ(game().GetEvaluateGuide(2), 1);
    // Flag 0 would need offset -1, so it reads as not set.
    EXPECT_EQ(game().GetEvaluateGuide(0), 0);
    EXPECT_EQ(game().GetEvaluateGuide(6), 0);  // the last character is never read
}

// The first character means already rated and blocks both prompts; the second and third record
// that the cash and the mystery prompt were shown. Cash is stored in units of 1/10000 dollar, so
// $12 is 120000. The mystery prompt passes with no cash at all.
TEST_F(GamePresenterTest, RatingPromptRules) {
    struct Case {
        const char* name;
        std::string flags;
        int64_t cash;
        bool openRate;
        int type;
        bool expect;
    };
    const int CASH = GamePresenter::EVALUATE_TYPE_CASH;
    const int MYSTERY = GamePresenter::EVALUATE_TYPE_NEW_MYSTERY;
    const Case cases[] = {
        {"cash prompt at $12", "00000", 120000, true, CASH, true},
        {"cash prompt below $12", "00000", 119999, true, CASH, false},
        {"cash prompt shown before", "01000", 500000, true, CASH, false},
        {"already rated", "10000", 500000, true, CASH, false},
        {"switch off", "00000", 500000, false, CASH, false},
        {"mystery prompt", "00000", 0, true, MYSTERY, true},
        {"mystery prompt shown before", "00100", 0, true, MYSTERY, false},
        {"mystery after rating", "10000", 0, true, MYSTERY, false},
    };
    for (const Case& c : cases) {
        data().evaluateGuide = c.flags;
        data().cash = c.cash;
        sdk().openRate = c.openRate;
        EXPECT_EQ(game().AllShowEvaluate(c.type), c.expect) << c.name;
    }
}

// Once the first coins are laid, the period ends through cash or through finished spins, whichever
// comes first. Profile 150 sets the cash limit at 300000, so 299999 saved plus 1 on the table ends
// it.
TEST_F(GamePresenterTest, NewPlayerPeriod) {
    UseProfile(150);
    EXPECT_TRUE(game().isInNewPlayerTime());  // first coins not laid yet
    game().hadFinishFirstPlayCoin(true);
    data().cash = 299999;
    EXPECT_TRUE(game().isInNewPlayerTime());
    reward().cashCountOnTable(1);  // cash on the table counts
    EXPECT_FALSE(game().isInNewPlayerTime());
    // Cash is back below the limit, so only the finished spins can explain the next result.
    reward().cashCountOnTable(0);
    data().slotFinish = 3;  // all scripted spins done
    EXPECT_FALSE(game().isInNewPlayerTime());
}

// Setting the same guide id twice emits one change event. Closing resets the id to 0 and reports
// only a hide, so listeners must not wait for a change event at the end.
TEST_F(GamePresenterTest, GuideState) {
    game().listener.OnGuideShow(&rec, rec.Rec("show"));
    game().listener.OnGuideChange(&rec, rec.Rec("change"));
    game().listener.OnGuideHide(&rec, rec.Rec("hide"));
    EXPECT_EQ(game().showingGuideId(), 0);
    game().OnGuideShow();
    game().showingGuideId(2);
    game().showingGuideId(2);
    EXPECT_EQ(game().showingGuideId(), 2);
    game().OnGuideClose();
    EXPECT_EQ(game().showingGuideId(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"show", "change", "hide"}));
    game().guideState(1);
    EXPECT_EQ(data().guideId, 1);
    // Guide progress is just marked dirty here, with the write left to a later save.
    EXPECT_TRUE(SDataManager::instance().gameDataOption.isDirty);
}

}  // namespace
