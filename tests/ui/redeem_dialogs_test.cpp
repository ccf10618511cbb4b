/*
 * Drives the redeem screens as a player would, from the goal cards through the address entry to
 * the success notice and the request history. A click on a card either opens the address entry or
 * shows a tip with the reason for refusing. A submitted address takes the goal's price from the
 * balance, adds a record and rebuilds the card list. The tests set balances straight in the game
 * data, let time pass with Run or Step, and then compare balances, records, tips and logged
 * events. Event lists are order-sensitive, so a test clears them before the action it wants to
 * examine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RedeemScreensFixture.h"
#include "engine/platform/Reachability.h"
#include "rules/RewardPresenter.h"
#include "ui/RedeemDialogs.h"
#include "ui/SUIExtend.h"

using namespace engine;

namespace {

class RedeemDialogsTest : public bqtest::RedeemScreensTest {
  protected:
    // Looks the card up by its goal id on every call. A refresh rebuilds the list, so a card
    // pointer kept from before a request may be stale. Gives null when the redeem screen is not
    // open or has no card for the id.
    static RedeemItem* Card(int32_t redeemId) {
        auto* d = Dialog<RedeemDialog>();
        if (!d || !d->redeemList()) return nullptr;
        for (const auto& c : d->redeemList()->children())
            if (auto* item = dynamic_cast<RedeemItem*>(c.get());
                item && item->redeemId() == redeemId)
                return item;
        return nullptr;
    }
    static std::string Page(GComponent* c, const std::string& controller) {
        Controller* ctrl = c ? c->GetController(controller) : nullptr;
        return ctrl ? ctrl->selectedPage() : "<none>";
    }
    // Card click, address typed, submit pressed.
    static void Request(int32_t redeemId, const std::string& address) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers still
        // check the outcome of the request themselves.
        ASSERT_TRUE(Click(Card(redeemId)));
        Run(0.6f);
        auto* mail = Dialog<RedeemPaypalDialog>();
        ASSERT_NE(mail, nullptr);
        mail->input()->InsertText(address);
        ASSERT_TRUE(Click(mail->submitButton()));
        Run(0.6f);
    }
    // Searches the three text fields of each logged event, so an address is found whichever of
    // them carries it.
    static bool AnyEventMentions(const std::string& text) {
        for (const auto& e : Events()) {
            if (e.text.find(text) != std::string::npos || e.ebk1.find(text) != std::string::npos ||
                e.ebk2.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(RedeemDialogsTest, TheHudsWayInOpensOneCardPerGoalInDisplayOrder) {
    EXPECT_EQ(SPlayer::redeem().openRedeemPage != nullptr, true);
    // With real money switched off the call opens nothing and logs nothing. The event check at the
    // end of this test proves the second part: three calls to ShowRedeemPage, but only two
    // "s_redeem" lines.
    SPlayer::gameSdkData().openMoney = false;
    SPlayer::redeem().ShowRedeemPage();
    EXPECT_EQ(Dialog<RedeemDialog>(), nullptr) << "no redeem screen without real money";

    SPlayer::gameSdkData().openMoney = true;
    // Cash is held in ten-thousandths: 25000 is shown as 2.500, and a goal of 10 needs 100000,
    // which makes the progress 25 percent.
    gameData().cash = 25000;
    gameData().gold = 550000;
    SPlayer::redeem().ShowRedeemPage();
    Run(1.f);
    auto* d = Dialog<RedeemDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Page(d->contentPane(), "platform"), "android");
    std::vector<int32_t> order;
    // The cast to a reference throws if the list holds anything but a RedeemItem, so a wrong child
    // fails the test and is not skipped.
    for (const auto& c : d->redeemList()->children())
        order.push_back(dynamic_cast<RedeemItem&>(*c).redeemId());
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 3, 4, 5, 6}));

    // Progress is not capped at 100: 550000 gold against a goal of 500000 gives 110. The dot
    // follows a stricter rule than the bar, since the balance must also cover what the request
    // takes.
    struct Case {
        int32_t id;
        std::string title, bar, tabPay, icon;
        double progress;
        bool dot;
    } cases[] = {
        {2, "Cash out 10 dollars", "2.500 / 10", "paypal", "cash", 25, false},
        // Reached, but the balance does not cover the payment: no dot.
        {1, "Gold for $500k", "550k / 500k", "paypal", "gold", 110, false},
        {3, "Gift card", "0 / 20", "amazon", "none", 0, false},
        {6, "Chips", "0 / 7", "paypal", "none", 0, false},
    };
    for (const auto& c : cases) {
        RedeemItem* card = Card(c.id);
        ASSERT_NE(card, nullptr) << c.id;
        auto* title = card->GetChild("m_title")->asTextField();
        EXPECT_EQ(title->displayText(), c.title) << c.id;
        auto* bar = card->GetChild("m_redeemBar")->asProgress();
        EXPECT_EQ(bar->GetChild("m_title")->asTextField()->displayText(), c.bar) << c.id;
        EXPECT_NEAR(bar->value(), c.progress, 1e-6) << c.id;
        EXPECT_EQ(Page(bar, "icon"), c.icon) << c.id;
        auto* face = card->GetChild("m_cardBgVal")->asLabel();
        EXPECT_EQ(Page(face, "tabPay"), c.tabPay) << c.id;
        EXPECT_EQ(Page(card, "tabCollectType"), std::to_string(c.id)) << c.id;
        EXPECT_EQ(card->dotShown(), c.dot) << c.id;
    }
    EXPECT_EQ(Card(2)->GetChild("m_cardBgVal")->text(), "10");

    // The balances change while the screen is closed, so the dots below come from a fresh opening.
    // Cash of 100000 meets goal 2 exactly, and 600000 gold is enough for goal 1.
    SDialogManager::instance().GetDialog<RedeemDialog>()->Close();
    gameData().cash = 100000;
    gameData().gold = 600000;
    SPlayer::redeem().ShowRedeemPage();
    Run(1.f);
    EXPECT_TRUE(Card(2)->dotShown());
    EXPECT_TRUE(Card(1)->dotShown());
    EXPECT_EQ(EventLines(), (std::vector<std::string>{"s_redeem::", "s_redeem::"}));
}

// Each row sits on one side of a limit. Cash is refused at 99999 and accepted at 100000. Gold has
// two limits: 550000 passes the goal of 500000 but not the payment, while 600000 passes both.
TEST_F(RedeemDialogsTest, ACardClickGoesOnToTheAddressOnlyWhenTheGoalCanBePaid) {
    struct Case {
        const char* what;
        int64_t cash, gold;
        int32_t id;
        bool addressEntry;
        std::string tip;
    } cases[] = {
        {"cash below the goal", 99999, 0, 2, false, "Not enough cash"},
        {"cash goal reached", 100000, 0, 2, true, ""},
        {"gold goal reached, less than it pays", 0, 550000, 1, false, "Not enough gold"},
        {"gold covers the payment", 0, 600000, 1, true, ""},
        {"gift cards", 0, 0, 3, false, "Collect more gift cards first"},
        {"bundles", 0, 0, 4, false, "Collect more dollar bundles first"},
        {"animals", 0, 0, 5, false, "Collect every animal first"},
        {"chips", 0, 0, 6, false, "Collect every chip first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gameData().cash = c.cash;
        gameData().gold = c.gold;
        Open<RedeemDialog>();
        // Drops the event logged by opening the screen, leaving only what the click causes.
        ClearEvents();
        ASSERT_TRUE(Click(Card(c.id)));
        Step();
        EXPECT_EQ(Dialog<RedeemPaypalDialog>() != nullptr, c.addressEntry);
        std::vector<std::string> expected;
        // The address entry logs its own opening before the click is logged. The last field of the
        // click event is 0 when the entry opened and 1 when the card was refused.
        if (c.addressEntry) expected.push_back("s_enter_mail::");
        expected.push_back("c_redeem:" + std::to_string(c.id) + (c.addressEntry ? ":0" : ":1"));
        EXPECT_EQ(EventLines(), expected);
        if (!c.tip.empty()) {
            EXPECT_EQ(LastTip(), c.tip);
        }
        // Dialogs and screens left by one case would otherwise be found by the lookups of the
        // next.
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
    }
    // Clicking cards, even payable ones, makes no record; that takes a submitted address.
    EXPECT_TRUE(SPlayer::redeem().cashOutRecords().empty());
}

TEST_F(RedeemDialogsTest, TheAddressIsCheckedBeforeAnyRequestAndARefusalTakesNothing) {
    gameData().cash = 250000;
    Open<RedeemDialog>();
    ASSERT_TRUE(Click(Card(2)));
    Run(0.6f);
    auto* mail = Dialog<RedeemPaypalDialog>();
    ASSERT_NE(mail, nullptr);
    // Click returns false for a disabled button, so the result itself is the check.
    EXPECT_FALSE(Click(mail->submitButton())) << "disabled while empty";
    EXPECT_TRUE(mail->submitButton()->grayed());
    mail->input()->InsertText("12345");
    EXPECT_FALSE(Click(mail->submitButton()));
    // InsertText adds to what is there: "12345" becomes "123456", which reaches the minimum of six
    // characters and enables the button.
    mail->input()->InsertText("6");
    EXPECT_FALSE(mail->submitButton()->grayed());

    // Offline: the address entry stays open, says why and nothing is taken.
    Reachability::SetDesktopReachable(false);
    ASSERT_TRUE(Click(mail->submitButton()));
    Step();
    // Comparing with the same pointer shows that the entry stayed open and was not closed and
    // opened again, so the typed address is kept.
    EXPECT_EQ(Dialog<RedeemPaypalDialog>(), mail);
    EXPECT_EQ(LastTip(), "No network, please check your connection");
    EXPECT_EQ(gameData().cash, 250000);
    Reachability::SetDesktopReachable(true);

    // A pasted wall of text stops at the longest address.
    mail->input()->InsertText(std::string(100000, '1'));
    // The field already holds six digits, so only 248 of the pasted 100000 fit before the limit of
    // 254.
    EXPECT_EQ(mail->input()->text().size(), 254u);

    // Closing with a valid address in the field must act as a cancel: no cash is taken and no
    // record is made.
    ASSERT_TRUE(Click(Child(mail, "m_btnClose")));
    Run(0.5f);
    EXPECT_EQ(Dialog<RedeemPaypalDialog>(), nullptr);
    EXPECT_EQ(gameData().cash, 250000);
    EXPECT_TRUE(SPlayer::redeem().cashOutRecords().empty());
}

TEST_F(RedeemDialogsTest, ARequestIsRecordedOnceAndTheRebuiltScreenShowsItsOutcome) {
    // Logging is turned on before the capture starts, because the privacy check at the end would
    // prove nothing with a silent log.
    Util::IsLog = true;
    bqtest::LogCapture log;
    gameData().cash = 250000;
    Open<RedeemDialog>();
    ClearEvents();
    Request(2, "secret.person@example.com");

    // The card's submit rebuilt the list under it; the success notice still came.
    EXPECT_EQ(Dialog<RedeemPaypalDialog>(), nullptr);
    ASSERT_NE(Dialog<CashoutSuccessDialog>(), nullptr);
    // Goal 2 costs 100000, so 250000 becomes 150000, and the rebuilt card shows that as 15.000.
    EXPECT_EQ(gameData().cash, 150000);
    ASSERT_EQ(SPlayer::redeem().cashOutRecords().size(), 1u);
    EXPECT_EQ(SPlayer::redeem().cashOutRecords().begin()->second.centerText,
              "secret.person@example.com");
    EXPECT_EQ(Card(2)->showEntry().showCurCollectValStr, "15.000");
    EXPECT_EQ(EventLines(),
              (std::vector<std::string>{"s_enter_mail::", "c_redeem:2:0", "s_redeem_sus::"}));

    ASSERT_TRUE(Click(Child(Dialog<CashoutSuccessDialog>(), "btnOK")));
    Run(0.5f);
    EXPECT_EQ(Dialog<CashoutSuccessDialog>(), nullptr);

    // The same goal again within the same second: refused with its reason, nothing taken.
    Request(2, "secret.person@example.com");
    EXPECT_EQ(LastTip(), "Please wait a moment");
    EXPECT_EQ(Dialog<CashoutSuccessDialog>(), nullptr);
    // The remaining 150000 would cover the goal again, so the refusal comes from the waiting time
    // and not from the balance.
    EXPECT_EQ(gameData().cash, 150000);
    EXPECT_EQ(SPlayer::redeem().cashOutRecords().size(), 1u);

    // The record keeps the address in centerText, but neither the events nor the captured log may
    // contain it.
    EXPECT_FALSE(AnyEventMentions("secret.person"));
    EXPECT_EQ(log.Text().find("secret.person"), std::string::npos);
}

TEST_F(RedeemDialogsTest, HistoryShowsTheNewestRequestFirstAndFollowsNewOnes) {
    // The record's time is compared as text below, so the zone must not depend on the machine.
    Util::SetTimeZone("UTC");
    auto* history = Open<RedeemRecordDialog>();
    EXPECT_EQ(Page(history->contentPane(), "record"), "none");
    EXPECT_EQ(history->redeemList()->numChildren(), 0);
    history->Close();
    Run(0.5f);

    gameData().cash = 1000000;
    gameData().gold = 1000000;
    Open<RedeemDialog>();
    Request(2, "first@example.com");
    Dialog<CashoutSuccessDialog>()->Close();
    // Gives the two requests different times, so that "newest first" has one right answer. The
    // later time is the one expected in the newer record.
    now += 5;
    Open<RedeemRecordDialog>();
    Request(1, "123456789");  // through the screen below, while the history is open

    // Fetched again because the earlier pointer belongs to the empty history that was closed
    // above.
    history = Dialog<RedeemRecordDialog>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(Page(history->contentPane(), "record"), "all");
    ASSERT_EQ(history->redeemList()->numChildren(), 2);
    auto* newest = dynamic_cast<RedeemRecordItem*>(history->redeemList()->GetChildAt(0));
    auto* oldest = dynamic_cast<RedeemRecordItem*>(history->redeemList()->GetChildAt(1));
    ASSERT_TRUE(newest && oldest);
    EXPECT_EQ(newest->GetChild("m_title")->text(), "123456789");
    EXPECT_EQ(newest->GetChild("m_title_time")->text(), "2024-06-10 06:13:25");
    // The amount and the card face follow the goal that was requested: 60 on page "lan" for goal
    // 1, 10 on page "lv" for goal 2.
    EXPECT_EQ(newest->GetChild("m_cardBgVal")->text(), "60");
    EXPECT_EQ(Page(newest->GetChild("m_cardBgVal")->asCom(), "tabCard"), "lan");
    EXPECT_EQ(oldest->GetChild("m_title")->text(), "first@example.com");
    EXPECT_EQ(oldest->GetChild("m_cardBgVal")->text(), "10");
    EXPECT_EQ(Page(oldest->GetChild("m_cardBgVal")->asCom(), "tabCard"), "lv");

    Dialog<CashoutSuccessDialog>()->Close();
    Run(0.5f);
    ASSERT_TRUE(Click(newest));
    EXPECT_EQ(LastTip(), "Your request is under review");
    Util::SetTimeZone("");
}

TEST_F(RedeemDialogsTest, ARebuiltListKeepsOneClickHandlerPerCard) {
    gameData().cash = 50000;
    auto* d = Open<RedeemDialog>();
    // Rebuilds with true, false and true, with no frame in between, to catch handlers or
    // animations left over from an earlier list.
    for (int i = 0; i < 3; ++i)
        d->RefreshList(i % 2 == 0);
    Run(1.f);
    ClearEvents();
    ASSERT_TRUE(Click(Card(2)));
    // Handlers piled up by the rebuilds would log this line several times. The 50000 cash is below
    // the goal, so the click is refused and no address entry adds an event.
    EXPECT_EQ(EventLines(), (std::vector<std::string>{"c_redeem:2:1"}));
    EXPECT_EQ(d->redeemList()->numChildren(), 6);
    // The cards must end fully opaque and at full height, even though the rebuilds came one right
    // after another.
    for (const auto& c : d->redeemList()->children()) {
        EXPECT_FLOAT_EQ(c->alpha(), 1.f);
        EXPECT_FLOAT_EQ(c->scale().y, 1.f);
    }
}

TEST_F(RedeemDialogsTest, ButtonsOfTheScreensOpenAndCloseWhatTheySay) {
    auto* d = Open<RedeemDialog>();
    ASSERT_TRUE(Click(Child(d, "m_btnRedeemInfo")));
    Run(0.6f);
    auto* info = Dialog<RedeemInstructionsDialog>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(Click(Child(info, "m_btnContactUs")));
    Run(0.5f);
    EXPECT_EQ(Dialog<RedeemInstructionsDialog>(), nullptr);
    EXPECT_EQ(SdkMgr::Instance().desktop()->openedLinks(),
              std::vector<std::string>{SdkDesktopProxy::FEEDBACK_MAIL});
    ASSERT_TRUE(Click(Child(d, "m_btnRecord")));
    Run(0.6f);
    ASSERT_NE(Dialog<RedeemRecordDialog>(), nullptr);
    ASSERT_TRUE(Click(Child(Dialog<RedeemRecordDialog>(), "m_btnClose")));
    Run(0.5f);
    ASSERT_TRUE(Click(Child(d, "m_btnClose")));
    Run(0.5f);
    EXPECT_FALSE(SDialogManager::instance().hasAnyDialog());
    // Only the three openings are logged; the contact and close clicks add no line of their own.
    EXPECT_EQ(EventLines(),
              (std::vector<std::string>{"s_redeem::", "s_instructions::", "s_redeem_record::"}));

    auto names = SDialogManager::instance().registeredClassNames();
    for (const char* n : {"RedeemDialog", "RedeemPaypalDialog", "CashoutSuccessDialog",
                          "RedeemRecordDialog", "RedeemInstructionsDialog", "CollectInfoDialog"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(UIPackage::errors().empty()) << UIPackage::errors().front();
}

}  // namespace
