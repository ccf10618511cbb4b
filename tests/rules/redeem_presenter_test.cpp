/*
 * Checks the cash-out rules: which goals are offered, how progress is shown, when a request is
 * accepted and what the history keeps. The fixture fills three goal tables, enters play and
 * replaces the device clock, so the keys and times of orders are known in advance. AllowDoRedeem()
 * answers whether a goal is reached, while DoRedeem() charges the balance, stores a record and
 * notifies. Later tests read those records back, also after a restart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RedeemGoals.h"
#include "RulesTestEnv.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RedeemPresenter.h"

namespace {

using bqtest::Goal;

class RedeemTest : public bqtest::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The values run id, list position, reward type, reward value and target. The tables
        // differ in size and in the reward of goal 2, which shows which one was used.
        auto& cfg = JsonMeta::redeemConfig();
        cfg.config = {{"1", Goal(1, 2, 1, 500000, 5000000)},
                      {"2", Goal(2, 1, 1, 100000, 100000)},
                      {"3", Goal(3, 3, 2, 1000000, 20)},
                      {"4", Goal(4, 4, 1, 1000000, 99, "Bundles")},
                      {"5", Goal(5, 5, 1, 1000000, 9, "Animals")},
                      {"6", Goal(6, 6, 1, 1000000, 7, "Chips")}};
        cfg.config300 = {{"2", Goal(2, 1, 1, 300000, 3000000)}};
        cfg.config1000 = {{"2", Goal(2, 1, 2, 1000000, 10000000)}};
        SPlayer::gameSdkData().openMoney = true;
        gameData().version = 150;
        EnterPlay();
        // The lambda reads now on each call, so a test moves time by changing the member. Until it
        // does, requests fall into the same second.
        redeem().deviceClock = [this] { return now; };
    }
    RedeemPresenter& redeem() { return SPlayer::redeem(); }
    std::vector<std::string> HistoryKeys() {
        std::vector<std::string> keys;
        for (const auto& [k, r] : redeem().cashOutRecords())
            keys.push_back(k);
        return keys;
    }

    int64_t now = 1718000000;
};

// Version 0, with no profile chosen yet, uses the same table as 150. An unknown id gives a null
// pointer from one lookup and an empty optional from the other, so callers must check both.
TEST_F(RedeemTest, GoalsComeFromTheTableOfTheNumericalVersion) {
    struct Case {
        int version;
        int64_t rewardVal;
        size_t goals;
    } cases[] = {{150, 100000, 6}, {0, 100000, 6}, {300, 300000, 1}, {1000, 1000000, 1}};
    for (const Case& c : cases) {
        gameData().version = c.version;
        const auto* goal = redeem().GetRedeemItem(2);
        ASSERT_NE(goal, nullptr) << c.version;
        EXPECT_EQ(goal->rewardVal, c.rewardVal) << c.version;
        EXPECT_EQ(redeem().GetRedeemShowList().size(), c.goals) << c.version;
    }
    EXPECT_EQ(redeem().GetRedeemItem(7), nullptr);
    EXPECT_FALSE(redeem().GetRedeemShowEntity(7).has_value());
}

TEST_F(RedeemTest, ShowListIsSortedByIndexWithTheTabsOfEachGoal) {
    auto list = redeem().GetRedeemShowList();
    std::vector<int32_t> ids;
    for (const auto& e : list)
        ids.push_back(e.redeemId);
    // Goal 2 has position 1 and goal 1 has position 2, so sorting by id would give a different
    // list.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(list[0].ctrlTabPay, "paypal");
    EXPECT_EQ(list[2].ctrlTabPay, "amazon") << "rewardType 2";
    // 10000 units make one dollar, so a reward value of 100000 is shown as 10.
    EXPECT_EQ(list[0].showRewardVal, "10");
    EXPECT_EQ(list[1].showRewardVal, "50");
    EXPECT_EQ(list[0].ctrlCardStr, "card2");
    EXPECT_EQ(list[0].ctrlTabCollectType, "2");
    EXPECT_EQ(redeem().GetRedeemTargetByType(RedeemType::Animal), 9);
    EXPECT_EQ(redeem().GetRedeemTargetByType(RedeemType::Gold), 5000000);
    // The table for 300 has just the cash goal, so a chip target is not found and 0 is returned.
    gameData().version = 300;
    EXPECT_EQ(redeem().GetRedeemTargetByType(RedeemType::Chip), 0) << "no such goal";
}

TEST_F(RedeemTest, ProgressAndTexts) {
    // A quarter of each target: 25000 of 100000 cash and 1250000 of 5000000 gold, both 25 percent.
    gameData().cash = 25000;
    gameData().gold = 1250000;
    auto cash = *redeem().GetRedeemShowEntity(2);
    // Rounded to six decimals so that a tiny floating-point error in the percentage does not fail
    // the test.
    EXPECT_DOUBLE_EQ(std::round(cash.showCurCollectProgress * 1e6) / 1e6, 25.0);
    EXPECT_EQ(cash.showCurCollectValStr, "2.500");
    EXPECT_EQ(cash.showTargetCollectValStr, "10");
    EXPECT_EQ(cash.ctrlProgressIcon, "cash");
    ASSERT_TRUE(cash.showTitleVal.has_value());
    EXPECT_EQ(cash.showTitleVal->at("val"), "10");

    auto gold = *redeem().GetRedeemShowEntity(1);
    EXPECT_DOUBLE_EQ(gold.showCurCollectProgress, 25.0);
    EXPECT_EQ(gold.showCurCollectValStr, "1.25m");
    EXPECT_EQ(gold.showTargetCollectValStr, "5.00m");
    EXPECT_EQ(gold.showTitleVal->at("val"), "5.00m");
    EXPECT_EQ(gold.ctrlProgressIcon, "gold");

    auto& mystery = SPlayer::mysteryItem();
    mystery.AddAmazonCard(5);
    // 130 is above both the target and the display cap of 99, so the text stops at 99 and the
    // progress at 100 percent.
    mystery.AddBundleDollar(130);
    // Three figures of one animal are a single kind, so the goal advances by 1.
    mystery.AddAnimal(2, 3);
    auto cards = *redeem().GetRedeemShowEntity(3);
    EXPECT_DOUBLE_EQ(cards.showCurCollectProgress, 25.0);
    EXPECT_EQ(cards.showCurCollectValStr, "5");
    EXPECT_EQ(cards.showTitleVal->at("val"), "20");
    EXPECT_EQ(cards.ctrlProgressIcon, "none");
    auto bundles = *redeem().GetRedeemShowEntity(4);
    EXPECT_EQ(bundles.showCurCollectValStr, "99") << "shown capped";
    EXPECT_DOUBLE_EQ(bundles.showCurCollectProgress, 100.0);
    EXPECT_FALSE(bundles.showTitleVal.has_value());
    auto animals = *redeem().GetRedeemShowEntity(5);
    EXPECT_EQ(animals.showCurCollectValStr, "1") << "kinds collected, not figures";
}

// The target itself is enough: 100000 passes and 99999 does not. The collection goals give their
// own refusal code even with far more than the target, such as 500 cards for a goal of 20.
TEST_F(RedeemTest, ThresholdsAndGoalsThatAlwaysRefuse) {
    gameData().cash = 99999;
    EXPECT_EQ(redeem().AllowDoRedeem(2), ResultCode::NotEnoughCash);
    gameData().cash = 100000;
    EXPECT_EQ(redeem().AllowDoRedeem(2), ResultCode::Ok);
    gameData().gold = 4999999;
    EXPECT_EQ(redeem().AllowDoRedeem(1), ResultCode::NotEnoughGold);
    gameData().gold = 5000000;
    EXPECT_EQ(redeem().AllowDoRedeem(1), ResultCode::Ok);

    auto& mystery = SPlayer::mysteryItem();
    mystery.AddAmazonCard(500);
    mystery.AddBundleDollar(500);
    mystery.AddAllAnimalAndChip();
    struct Case {
        int32_t id;
        ResultCode code;
    } refused[] = {{3, ResultCode::NotEnoughAmazonCard},
                   {4, ResultCode::NotEnoughBundleDollar},
                   {5, ResultCode::NotEnoughAnimal},
                   {6, ResultCode::NotEnoughChip},
                   {7, ResultCode::Error},
                   {0, ResultCode::Error}};
    for (const Case& c : refused) {
        EXPECT_EQ(redeem().AllowDoRedeem(c.id), c.code) << c.id;
        // DoRedeem() reports a plain Error where AllowDoRedeem() names the reason, so a caller
        // that wants to explain a refusal must ask the latter.
        EXPECT_EQ(redeem().DoRedeem(c.id, "me@example.com"), ResultCode::Error) << c.id;
    }
    EXPECT_TRUE(redeem().cashOutRecords().empty());
}

TEST_F(RedeemTest, SuccessfulRequestTakesTheRewardAndRecordsIt) {
    // More than the price, so the remainder shows that the reward value is taken and not the whole
    // balance: 130000 - 100000 = 30000.
    gameData().cash = 130000;
    int ok = 0;
    redeem().listener.OnCashOutOk(this, [&] { ++ok; });
    EXPECT_EQ(redeem().DoRedeem(2, "me@example.com"), ResultCode::Ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(gameData().cash, 30000);
    ASSERT_EQ(redeem().cashOutRecords().size(), 1u);
    // The last part of the key is the request time in seconds, which makes it predictable here and
    // limits a goal to one order per second.
    const RedeemRecordData* r = redeem().cashOutRecords().Find("2_2_1718000000");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->orderKey, "2_2_1718000000");
    EXPECT_EQ(r->centerText, "me@example.com");
    EXPECT_EQ(r->rewardVal, 100000);
    EXPECT_EQ(r->collectTarget, 100000);
    EXPECT_EQ(r->rewardType, 1);
    // Charge and order are committed at once, not left dirty for a later frame.
    EXPECT_FALSE(SDataManager::instance().redeemDataOption.isDirty);
    EXPECT_FALSE(SDataManager::instance().gameDataOption.isDirty);
    EXPECT_TRUE(engine::Prefs::Get().HasKey("Kelpwick_RedeemData"));

    // DoRedeem() works with the reward value, not the target: 600000 - 500000 leaves 100000,
    // although the goal asks for 5000000 to be collected.
    gameData().gold = 600000;
    EXPECT_EQ(redeem().DoRedeem(1, "12345"), ResultCode::Ok);
    EXPECT_EQ(gameData().gold, 100000);
}

TEST_F(RedeemTest, RefusedRequestsTakeNothing) {
    gameData().cash = 250000;
    EXPECT_EQ(redeem().DoRedeem(2, "a@example.com"), ResultCode::Ok);
    // Connected after the accepted request, so the count must stay 0 through all the refusals.
    int ok = 0;
    redeem().listener.OnCashOutOk(this, [&] { ++ok; });

    // Same goal, same second: there can be no second record, so nothing may be charged.
    EXPECT_EQ(redeem().DoRedeem(2, "a@example.com"), ResultCode::InCooldown);
    EXPECT_EQ(gameData().cash, 150000);

    // A new second, so that the duplicate check cannot be the reason for the next refusal.
    now += 1;
    engine::Reachability::SetDesktopReachable(false);
    EXPECT_EQ(redeem().DoRedeem(2, "a@example.com"), ResultCode::NetworkError);
    EXPECT_EQ(gameData().cash, 150000);
    // Reachability is global state and would otherwise make later requests fail.
    engine::Reachability::SetDesktopReachable(true);

    gameData().cash = 99999;
    EXPECT_EQ(redeem().DoRedeem(2, "a@example.com"), ResultCode::Error) << "below the reward";
    EXPECT_EQ(gameData().cash, 99999);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(redeem().cashOutRecords().size(), 1u);
}

// The order follows the requests, not their timestamps. The second one carries an earlier time
// because of the clock change and still stays second, also after loading the save again.
TEST_F(RedeemTest, HistoryListsOldestFirstInLocalTime) {
    Util::SetTimeZone("Asia/Tokyo");
    gameData().cash = 1000000;
    gameData().gold = 10000000;
    now = 1718000000;  // 2024-06-10 06:13:20 UTC
    ASSERT_EQ(redeem().DoRedeem(2, "first@example.com"), ResultCode::Ok);
    now = 1718000000 - 3600;  // the device clock was set back an hour
    ASSERT_EQ(redeem().DoRedeem(1, "second@example.com"), ResultCode::Ok);
    now = 1718000100;
    ASSERT_EQ(redeem().DoRedeem(2, "third@example.com"), ResultCode::Ok);

    Restart();
    auto list = SPlayer::redeem().GetCashOutShowList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].showTitle, "first@example.com");
    EXPECT_EQ(list[1].showTitle, "second@example.com");
    EXPECT_EQ(list[2].showTitle, "third@example.com");
    // Tokyo is nine hours ahead of UTC, so 06:13:20 becomes 15:13:20.
    EXPECT_EQ(list[0].showTime, "2024-06-10 15:13:20");
    EXPECT_EQ(list[1].showTime, "2024-06-10 14:13:20");
    EXPECT_EQ(list[0].ctrlCardStr, "lv");
    EXPECT_EQ(list[1].ctrlCardStr, "lan");
    EXPECT_EQ(list[0].showRewardVal, "10");
    EXPECT_EQ(list[1].showRewardVal, "50");
    EXPECT_EQ(list[0].ctrlTabPay, "paypal");
    // The list entry leaves the key blank, although the stored record has one.
    EXPECT_TRUE(list[0].orderKey.empty());
    // The text is made when the list is built, so the same record follows a later change of time
    // zone.
    Util::SetTimeZone("UTC");
    EXPECT_EQ(SPlayer::redeem().GetCashOutShowList()[0].showTime, "2024-06-10 06:13:20");
    // Removes the override, which would otherwise carry over into other tests.
    Util::SetTimeZone("");
}

// The address is kept in the record for the payment but must stay out of diagnostics. Both an
// accepted and a refused request are made, since each could log its arguments.
TEST_F(RedeemTest, ThePaymentAddressNeverReachesTheLogOrTheState) {
    Util::IsLog = true;
    bqtest::LogCapture log;
    gameData().cash = 1000000;
    ASSERT_EQ(redeem().DoRedeem(2, "secret.person@example.com"), ResultCode::Ok);
    EXPECT_EQ(redeem().DoRedeem(2, "secret.person@example.com"), ResultCode::InCooldown);
    std::string state = redeem().StateJson().dump();
    // Without this check an empty log would pass the search for the address. The order key below
    // does the same for the state dump.
    EXPECT_NE(log.Text().find("DoRedeem"), std::string::npos) << "the request is logged";
    EXPECT_EQ(log.Text().find("secret.person"), std::string::npos);
    EXPECT_EQ(state.find("secret.person"), std::string::npos);
    EXPECT_NE(state.find("2_2_1718000000"), std::string::npos);
}

// The switch is read on each call, so turning it off after one opening blocks the next and the
// count stays at 1.
TEST_F(RedeemTest, RedeemPageOpensOnlyWhileRealMoneyIsShown) {
    int opened = 0;
    redeem().openRedeemPage = [&] { ++opened; };
    redeem().ShowRedeemPage();
    EXPECT_EQ(opened, 1);
    SPlayer::gameSdkData().openMoney = false;
    redeem().ShowRedeemPage();
    EXPECT_EQ(opened, 1);
}

}  // namespace
