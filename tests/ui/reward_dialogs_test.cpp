// The dialogs that follow a game event: the crazy-mode reward and its multiplier strip, the
// mystery item, and the slot-again offer, over a started game with the desktop SDK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OfferTestFixture.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/GameTagHelper.h"
#include "ui/RewardDialogs.h"

using namespace engine;

// Adds typed opening and text lookup to the offer fixture. The tests pass a dialog's arguments by
// position and judge it by the balance, the free-use counters and the logged events.
class RewardDialogsTest : public bqtest::OfferTest {
  protected:
    // The cast is unchecked and relies on the class name yielding a CrazyRewardDialog. The two
    // arguments are the gold and then the cash earned in the mode, both as int64_t. The returned
    // dialog may already have closed itself, so callers look at isOpen.
    CrazyRewardDialog* OpenCrazy(DialogArgs args) {
        return static_cast<CrazyRewardDialog*>(Open("CrazyRewardDialog", args));
    }
    // A missing child gives "(none)", so a wrong path shows up as a failed comparison and not as a
    // null access.
    static std::string Text(const SDialog* d, const char* path) {
        GObject* o = Child(d, path);
        return o ? o->text() : "(none)";
    }
};

TEST_F(RewardDialogsTest, CrazyStripStopsOnTwoAndCreditsTheExtraOnce) {
    StartGame();
    SPlayer::reward().gold(1000);
    CrazyRewardDialog* d = OpenCrazy({int64_t{15000}, int64_t{0}});
    ASSERT_TRUE(d && d->isOpen);
    EXPECT_EQ(Page(d, "free_state"), "free");
    EXPECT_EQ(Text(d, "rewardCountText"), "+15.0k");
    EXPECT_EQ(Text(d, "rewardCashText"), "+$0.000");
    Tap(d, "freeBtn");  // still inside its 1 s guard: nothing
    EXPECT_FALSE(d->accepted());
    // The same tap works after 0.4 s more, so opening the dialog has already used part of the
    // one-second guard.
    Run(0.4f);
    Tap(d, "freeBtn");
    // The earnings were paid during the mode: only the extra part, credited on acceptance.
    EXPECT_TRUE(d->accepted());
    // The strip shows a doubled total, but the first 15000 were paid earlier, so acceptance adds
    // 15000 to the 1000 and not 30000.
    EXPECT_EQ(SPlayer::reward().gold(), 1000 + 15000);
    EXPECT_EQ(SPlayer::reward().cash(), 0);  // no cash earned, none added
    EXPECT_EQ(SPlayer::ad().GetUseFreeCount(CrazyRewardDialog::FREE_KEY), 1);
    Run(1.f);
    EXPECT_TRUE(d->slipLayer()->spinning());
    EXPECT_FALSE(d->resultShown());
    // At most 200 frames of 1/60 s, about 3.3 s. A strip that does not stop then fails the ASSERT
    // below and does not hang the test.
    for (int i = 0; i < 200 && !d->resultShown(); ++i)
        Step(1.f / 60.f);
    ASSERT_TRUE(d->resultShown());
    // The "x2" cell sits in the middle of the strip.
    SlipLayer* strip = d->slipLayer();
    // The index counts from zero, so 1 is the second cell.
    EXPECT_EQ(strip->CentredMultipleIndex(), 1);
    EXPECT_EQ(Text(d, "multipleText"), "x2");
    Run(1.7f);
    // By now the text has counted up from 15.0k to twice that. The dialog then closes by itself,
    // within another half second.
    EXPECT_EQ(Text(d, "rewardCountText"), "+30.0k");
    Run(0.5f);
    EXPECT_FALSE(d->isOpen);
    // Unchanged since the tap: neither the stop of the strip nor the count-up pays anything
    // further.
    EXPECT_EQ(SPlayer::reward().gold(), 16000);
}

// Both amounts are credited at the moment of acceptance. What follows, be it an early close, a
// repeated video report or the skipped strip, must leave the balance as it is.
TEST_F(RewardDialogsTest, CrazyRewardIsSettledOnceHoweverItEnds) {
    struct Case {
        const char* what;
        bool audit;
        bool closeEarly;
        bool lateReward;
    };
    const Case cases[] = {
        {"closed while the strip spins", false, true, false},
        {"the platform reports the video twice", false, false, true},
        {"audit mode: no strip, the result at once", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame(c.audit);
        // One use on the counter spends the free turn, so the dialog opens on its "ad" page.
        SPlayer::ad().AddUseFreeCount(CrazyRewardDialog::FREE_KEY, 1);  // the video page
        CrazyRewardDialog* d = OpenCrazy({int64_t{20000}, int64_t{5000}});
        auto keep = d->shared_from_this();  // read after it has closed and left the screen
        EXPECT_EQ(Page(d, "free_state"), "ad");
        EXPECT_EQ(Visible(d, "slipLayer"), !c.audit);
        Run(1.1f);
        Tap(d, "m_btnYes");  // the desktop SDK rewards at once
        EXPECT_TRUE(d->accepted());
        // In audit mode the result stands as soon as the offer is accepted; otherwise it has to
        // wait for the strip.
        EXPECT_EQ(d->resultShown(), c.audit);
        EXPECT_EQ(SPlayer::reward().gold(), 20000);
        EXPECT_EQ(SPlayer::reward().cash(), 5000);
        if (c.closeEarly) d->Close();
        // The tap has already brought one reward report, so this is the second for the same video.
        if (c.lateReward)
            GameTagHelper::instance().OnSDKVideoAdFinish(AdPointId::VIDEO_CRAZY_DOUBLE);
        // Long enough for the spin, the count-up and the dialog's own closing.
        Run(7.f);
        EXPECT_FALSE(d->isOpen);
        EXPECT_EQ(SPlayer::reward().gold(), 20000);
        EXPECT_EQ(SPlayer::reward().cash(), 5000);
        Restart();
        // The credit survives a restart and is not paid again by it.
        EXPECT_EQ(SPlayer::reward().gold(), 20000);
    }
}

TEST_F(RewardDialogsTest, ARewardDialogWithoutItsArgumentsGrantsNothing) {
    StartGame();
    // The rows differ in what is wrong: the number of arguments, their type, or their sign. The
    // row with texts has the right count, so counting alone would let it through.
    const std::vector<std::pair<const char*, DialogArgs>> crazy = {
        {"no arguments", {}},
        {"one amount", {int64_t{1000}}},
        {"texts", {std::string("1000"), std::string("0")}},
        {"a negative amount", {int64_t{-5}, int64_t{0}}},
    };
    for (const auto& [what, args] : crazy) {
        SCOPED_TRACE(what);
        CrazyRewardDialog* d = OpenCrazy(args);
        auto keep = d->shared_from_this();
        // A refused dialog closes itself while it is being opened, before any button can be
        // tapped.
        EXPECT_FALSE(d->isOpen);
        Run(0.5f);
        EXPECT_EQ(SPlayer::reward().gold(), 0);
    }
    SDialog* m = Open("MysteryItemDialog", {});
    EXPECT_FALSE(m->isOpen);
    Run(0.5f);
    m = Open("MysteryItemDialog", {int64_t{7}, int64_t{0}});
    EXPECT_FALSE(m->isOpen);
}

TEST_F(RewardDialogsTest, MysteryIdsAreCheckedBeforeCounting) {
    StartGame();
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    const auto& validChips = mystery.validChipIdList();
    ASSERT_FALSE(validChips.empty());
    const int owned = validChips.front();
    // Gives the player one piece of this chip, so that the last case meets a chip that is not new.
    mystery.AddChip(owned, 1);
    struct Case {
        const char* what;
        int flag;
        bool keepsFlag;
    };
    // The first three ids cannot be granted as they are, and each is replaced by one from the
    // valid list. Only the last is kept.
    const Case cases[] = {
        {"no id: a valid one is drawn", 0, false},
        {"the chip that never drops", mystery.invalidChipId(), false},
        {"a corrupt id", 9999, false},
        {"a valid, owned chip", owned, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = static_cast<MysteryItemDialog*>(
            Open("MysteryItemDialog", {MysteryItemType::Chip, c.flag}));
        ASSERT_TRUE(d->isOpen);
        EXPECT_EQ(Page(d, "item_type"), "chip");
        // The drawn id can differ from run to run, so the checks below use the id the dialog
        // reports and not a fixed one.
        const int id = d->chipId();
        EXPECT_NE(std::find(validChips.begin(), validChips.end(), id), validChips.end()) << id;
        if (c.keepsFlag) {
            EXPECT_EQ(id, c.flag);
        }
        // "NEW!" only for a chip the player had none of.
        EXPECT_EQ(Visible(d, "newNode"), mystery.GetChipCount(id) == 0);
        EXPECT_EQ(Child(d, "chipIcon")->icon(), "ui://icon/chip_" + std::to_string(id));
        // Read afresh for each case, since the chips collected in earlier cases stay with the
        // player.
        const int before = mystery.GetChipCount(id);
        ForgetEvents();
        Tap(d, "getBtn");
        // The second tap must do nothing: one chip more and one event, whichever id was drawn.
        Tap(d, "getBtn");
        EXPECT_EQ(mystery.GetChipCount(id), before + 1);
        EXPECT_EQ(Events("get_counter").size(), 1u);
        EXPECT_TRUE(d->hadRewardTheItem);
        EXPECT_FALSE(d->isOpen);
        Run(2.f);
    }
}

TEST_F(RewardDialogsTest, MysteryItemsOfEveryKindAreCollectedWithTheirEvent) {
    StartGame();
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    // Three bundles owned beforehand show that the event carries the count before the collection:
    // it reports 3, while the total ends at 4.
    mystery.AddBundleDollar(3);
    struct Case {
        MysteryItemType type;
        const char* page;
        const char* event;
        const char* countBefore;
        float closesAfter;  // animals show their pop-up first
    };
    const Case cases[] = {
        {MysteryItemType::BundleDollar, "bundleDollar", "get_package", "3", 0.f},
        {MysteryItemType::AmazonCard, "card", "get_amazon", "0", 0.f},
        {MysteryItemType::Animal, "animal", "get_animals", "0", 3.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto* d = static_cast<MysteryItemDialog*>(Open("MysteryItemDialog", {c.type, 0}));
        ASSERT_TRUE(d->isOpen);
        EXPECT_EQ(Page(d, "item_type"), c.page);
        EXPECT_FALSE(Visible(d, "noThanksBtn"));  // the decline shows after 3 s
        ForgetEvents();
        Tap(d, "getBtn");
        EXPECT_EQ(Events(c.event), std::vector<std::string>{c.countBefore});
        // Most kinds close within the tap itself. An animal keeps the dialog open for its pop-up
        // and has to be gone 3.1 s later.
        EXPECT_EQ(d->isOpen, c.closesAfter > 0.f);
        Run(c.closesAfter + 0.1f);
        EXPECT_FALSE(d->isOpen);
        Run(2.f);
    }
    EXPECT_EQ(mystery.bundleDollarCount(), 4);
    EXPECT_EQ(mystery.amazonCardCount(), 1);
    EXPECT_EQ(mystery.animalCollectCount(), 1);
}

TEST_F(RewardDialogsTest, SlotAgainFirstFreeThenForAVideoAndDeclinesOfferTheInterstitial) {
    StartGame();
    SDialog* d = Open("SlotAgainDialog");
    EXPECT_EQ(Page(d, "free_state"), "free");
    Tap(d, "freeBtn");
    EXPECT_FALSE(d->isOpen);
    EXPECT_EQ(SPlayer::ad().GetUseFreeCount(SlotAgainDialog::FREE_KEY), 1);
    Run(1.f);
    // The free use counted above must outlast the restart, as the next opening is expected on the
    // "ad" page.
    Restart();
    // Past the new-player time, when interstitials are not offered at all.
    GameData& g = SDataManager::instance().gameDataOption.data;
    g.firstPlayCoin = 1;
    g.slotFinish = 1000;
    auto* again = static_cast<SlotAgainDialog*>(Open("SlotAgainDialog"));
    EXPECT_EQ(Page(again, "free_state"), "ad");
    // Opening on the video page also marks the video button as shown in its statistics.
    EXPECT_TRUE(again->videoBtnStatics().showed);
    Run(2.5f);  // the decline fades in
    // Declining spends the interstitial's first chance, which is skipped.
    Tap(again, "noThanksBtn");
    EXPECT_FALSE(again->isOpen);
    EXPECT_EQ(SPlayer::ad().GetUseFreeCount("FullAD_CloseSlotAgainReward"), 1);
    // Declining must clear this flag too, not just close the dialog.
    EXPECT_FALSE(SPlayer::slot().isSlotAgainShowing());

    // The crazy reward declined: its interstitial chance, nothing granted.
    CrazyRewardDialog* crazy = OpenCrazy({int64_t{9000}, int64_t{0}});
    Tap(crazy, "noThanksBtn");
    EXPECT_FALSE(crazy->isOpen);
    EXPECT_EQ(SPlayer::ad().GetUseFreeCount("FullAD_CloseCrazyReward"), 1);
    EXPECT_EQ(SPlayer::reward().gold(), 0);
}
