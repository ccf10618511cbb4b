/*
 * Runs money and reward operations in sequence and compares each touched record in memory with
 * what a recording preference store has flushed. The fixture installs that store and OnDisk()
 * decodes a flushed record back to JSON. No frame runs between an operation and its check, so a
 * record left for a later save shows up as a difference. The cases share one save and depend on
 * their order.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RulesTestEnv.h"
#include "rules/AdPresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RedeemPresenter.h"
#include "rules/SlotPresenter.h"
#include "support/RecordingPrefs.h"

namespace {

class MoneyCommitTest : public bqtest::RulesTest {
  protected:
    // Not owned: the installed preference system holds the object, so this pointer is good only
    // while that store stays installed.
    bqtest::RecordingPrefs* prefs = nullptr;
    void SetUp() override {
        RulesTest::SetUp();
        auto p = std::make_unique<bqtest::RecordingPrefs>();
        // Taken before the move below, which leaves p empty.
        prefs = p.get();
        engine::Prefs::Install(std::move(p));
        SDataManager::instance().CheckInit();
        EnterPlay();
        // Large balances keep the purchases and cash-outs from being refused. Committing them here
        // gives the cases a clean starting point on disk.
        gameData().cash = 1'000'000'000;
        gameData().gold = 100'000'000;
        SDataManager::instance().CommitNow({&SDataManager::instance().gameDataOption});
    }
    void TearDown() override {
        // The base class is torn down first, while the recording store is still installed.
        RulesTest::TearDown();
        engine::Prefs::ResetInMemory();
    }
    // The record as the disk holds it after a kill right now.
    nlohmann::json OnDisk(const ISDataOption& o) const {
        auto it = prefs->flushed.find(o.name);
        // A record that was never flushed becomes JSON null, so the comparison with a stored
        // object fails instead of this lookup going past the end.
        if (it == prefs->flushed.end()) return nullptr;
        std::string text;
        EXPECT_TRUE(SDataManager::Decode(it->second, text, nullptr));
        return nlohmann::json::parse(text);
    }
};

}  // namespace

// Every operation that moves money or grants a paid reward has every record it touched on
// disk when it returns, before any further frame runs.
TEST_F(MoneyCommitTest, EveryMoneyMoveIsOnDiskWhenItReturns) {
    SDataManager& dm = SDataManager::instance();
    // move performs the operation and checks its own result; touched names the records that must
    // be on disk afterwards.
    struct Case {
        const char* what;
        std::function<void()> move;
        std::vector<ISDataOption*> touched;
    };
    const std::vector<Case> cases = {
        {"cash-out of cash",
         [] { EXPECT_EQ(SPlayer::redeem().DoRedeem(2, "a@b.c"), ResultCode::Ok); },
         {&dm.gameDataOption, &dm.redeemDataOption}},
        {"cash-out of gold",
         [] { EXPECT_EQ(SPlayer::redeem().DoRedeem(1, "a@b.c"), ResultCode::Ok); },
         {&dm.gameDataOption, &dm.redeemDataOption}},
        {"coins bought with cash",
         [] {
             EXPECT_EQ(SPlayer::ad().BuyWithBalance(AdPointId::VIDEO_OBTAIN_COIN), ResultCode::Ok);
         },
         {&dm.gameDataOption, &dm.adDtaOption}},
        {"wall bought with gold",
         [] { EXPECT_EQ(SPlayer::ad().BuyWithBalance(AdPointId::VIDEO_WALL), ResultCode::Ok); },
         {&dm.gameDataOption, &dm.adDtaOption}},
        {"free coins",
         [] { EXPECT_EQ(SPlayer::ad().UseFree(AdPointId::VIDEO_OBTAIN_COIN), ResultCode::Ok); },
         {&dm.gameDataOption, &dm.adDtaOption}},
        {"video reward",
         [] { SPlayer::ad().OnVideoAdFinish(AdPointId::VIDEO_OBTAIN_COIN); },
         {&dm.gameDataOption, &dm.adDtaOption}},
        {"mystery item queued",
         [] {
             SPlayer::mysteryItem().RewardFromEntityItem(MysteryItemType::BundleDollar, 0, false);
         },
         {&dm.mysteryItemDataOption}},
        {"mystery item collected",
         [] {
             // Takes the entry queued by the case before it, so these two cannot be swapped. A
             // failed ASSERT leaves only the lambda, and the disk checks still run.
             auto& m = SPlayer::mysteryItem();
             auto e = m.processWaitForRewardEntry();
             ASSERT_TRUE(e);
             m.CollectRewardItem(e->itemType, e->flagIndex);
         },
         {&dm.mysteryItemDataOption}},
        {"slot win",
         [] {
             auto& slot = SPlayer::slot();
             // Fixes the outcome as a gold win, so the spin has something to pay out and save.
             slot.nextSlotBonusId = SlotPresenter::POS_SMALL_GOLD + 1;
             ASSERT_TRUE(slot.StartSpin(1));
             slot.OnSpinFinish();
             EXPECT_GT(slot.waitSlotGoldCoin(), 0);
         },
         {&dm.gameDataOption}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since the move changes the map itself.
        const auto before = prefs->flushed;
        c.move();
        for (ISDataOption* o : c.touched) {
            EXPECT_EQ(OnDisk(*o), o->storeObject()) << o->name;
            EXPECT_FALSE(o->isDirty) << o->name;
        }
        // Catches an operation that did nothing, for which the comparisons above would pass on the
        // old data.
        EXPECT_NE(prefs->flushed, before);
    }
}
