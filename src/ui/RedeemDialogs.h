#pragma once
// The redeem screens: the goal cards, the payment-address entry, the success notice, the
// cash-out history and the cash-out instructions. They read and change the game only through
// the redeem presenter; the cash-out itself is its DoRedeem.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "rules/RedeemPresenter.h"
#include "ui/SDialog.h"

// One cash-out goal of the redeem screen ("ui://cashout/兑换-列表"): its card with the payment,
// title, progress bar and a dot while it can be paid now. Clicking it starts a request.
class RedeemItem : public engine::GButton {
  public:
    static constexpr const char* UI_URL = "ui://cashout/兑换-列表";

    void OnConstruct() override;
    // Shows the goal. Items are pooled by the list: Init runs again on the same object.
    void Init(const RedeemShowEntity& entity);
    // Submits a request for the goal with the address: a refusal shows its tip, a success the
    // success dialog. Static on purpose: the request's own success event rebuilds the list
    // and re-initialises the pooled card, so nothing here may run on a card afterwards.
    static ResultCode DoRedeem(int32_t redeemId, const std::string& mail);
    // Why a click on the goal cannot go on to the address entry now (Ok when it can): the
    // presenter's verdict, and for the gold and cash goals also whether the balance covers the
    // payment (a goal reached with less than it pays would only be refused after typing).
    static ResultCode CanRequest(int32_t redeemId);

    int32_t redeemId() const { return _redeemId; }
    const RedeemShowEntity& showEntry() const { return _showEntry; }
    bool dotShown() const;

  private:
    void OnClickItem();

    RedeemPresenter* _presenter = nullptr;
    int32_t _redeemId = 0;
    RedeemShowEntity _showEntry;
    engine::GLabel* _cardBgVal = nullptr;
    engine::GTextField* _title = nullptr;
    engine::GProgressBar* _redeemBar = nullptr;
    engine::GObject* _dot = nullptr;
};

// One record of the history ("ui://cashout/兑换-历史记录列表"): payment, address, date.
class RedeemRecordItem : public engine::GButton {
  public:
    static constexpr const char* UI_URL = "ui://cashout/兑换-历史记录列表";

    void OnConstruct() override;
    void Init(const CashOutShowEntry& entity);
    const CashOutShowEntry& entity() const { return _entity; }

  private:
    CashOutShowEntry _entity;
    engine::GLabel* _cardBgVal = nullptr;
    engine::GTextField* _title = nullptr;
    engine::GTextField* _titleTime = nullptr;
};

// The redeem screen: one card per goal of the active table, in display order. Opened without
// arguments, only through RedeemPresenter::ShowRedeemPage.
class RedeemDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    // Rebuilds the cards from the presenter; with `animate` they come in one after another.
    void RefreshList(bool animate);
    engine::GList* redeemList() const { return _redeemList; }

  private:
    RedeemPresenter* _presenter = nullptr;
    engine::GList* _redeemList = nullptr;
    engine::GGraph* _headTop = nullptr;
    std::vector<RedeemShowEntity> _redeemShowListData;
};

// The payment-address entry. Opened without arguments; the opener sets `onSubmit` (and
// `tag`), which gets the tag and the checked address when the player submits.
class RedeemPaypalDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    // Checks the text and greys and disables the submit button while it is not an address.
    // Returns whether it is one.
    bool OnInputChange(const std::string& text);
    // What the submit button does: offline it shows the network tip and stays open; with a
    // valid address it hands it to onSubmit and closes.
    void Submit();

    engine::GTextInput* input() const { return _iptMail; }
    engine::GButton* submitButton() const { return _btnSubmit; }

    int tag = 0;
    std::function<void(int tag, const std::string& address)> onSubmit;

  private:
    engine::GTextInput* _iptMail = nullptr;
    engine::GButton* _btnSubmit = nullptr;
};

// Shown after a request was recorded. Opened without arguments.
class CashoutSuccessDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override {}
    void InitTouchListener() override;
    void OnExit() override {}
};

// The cash-out history, newest first; rebuilt when a request succeeds while it is open.
// Opened without arguments.
class RedeemRecordDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    void RefreshList(bool animate);
    engine::GList* redeemList() const { return _redeemList; }

  private:
    RedeemPresenter* _presenter = nullptr;
    engine::GList* _redeemList = nullptr;
    engine::GGraph* _headTop = nullptr;
};

// How cash-out works, with a button that writes to support. Opened without arguments.
class RedeemInstructionsDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
};
