/*
 * Runs three dialogs that follow a game event: another slot spin, the crazy-mode reward and a
 * mystery item. Each takes its arguments in InitData where it has some, fills its content in
 * OnEnter and wires its buttons in InitTouchListener. The two video offers have a free path and an
 * ad path, with _rewardTaken as the guard against paying twice. Rewards are booked through the
 * presenters first and animated afterwards, so the animations decide nothing. The mystery item's
 * icon is moved out of its dialog, because its flight outlasts the dialog.
 */
#include "ui/RewardDialogs.h"

#include <algorithm>
#include <cmath>

#include "core/AudioConfig.h"
#include "core/JsonMeta.h"
#include "core/SAudioManager.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/OfferEffects.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace {
// Does nothing when the object is null or not a text field, so callers can pass a name lookup
// straight in. The variables are set first and flushed once at the end.
void SetVars(GObject* obj, std::initializer_list<std::pair<const char*, std::string>> vars) {
    GTextField* t = obj ? obj->asTextField() : nullptr;
    if (!t) return;
    for (const auto& [k, v] : vars)
        t->SetVar(k, v);
    t->FlushVars();
}

void Untouchable(GObject* o) {
    if (!o) return;
    o->SetTouchable(false);
    o->SetGrayed(true);
}

// An integer argument given as any of the integer types the openers use.
bool IntArg(const DialogArgs& args, size_t i, int64_t* out) {
    // On failure *out is left as it was, so a caller's starting value serves as the default for a
    // missing argument.
    if (i >= args.size()) return false;
    const std::any& a = args[i];
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact type only. That is why each accepted type needs its own test; an unsigned value,
    // for instance, is refused.
    if (const auto* v = std::any_cast<int64_t>(&a)) {
        *out = *v;
    } else if (const auto* v32 = std::any_cast<int32_t>(&a)) {
        *out = *v32;
    } else if (const auto* t = std::any_cast<MysteryItemType>(&a)) {
        *out = static_cast<int64_t>(*t);
    } else {
        return false;
    }
    return true;
}
}  // namespace

// ---- SlotAgainDialog ----

void SlotAgainDialog::OnInit() {
    SetContentWith("main", "弹窗_老虎机再来", FixMode::Center);
}

void SlotAgainDialog::OnEnter() {
    if (GObject* no = names()["noThanksBtn"].asObject()) {
        no->SetAlpha(0.f);
        tw::RunTween(no, tw::Sequence(tw::Delay(2.f), tw::AlphaTo(0.2f, 1.f)));
    }
    ListenVideoReward([this](ResultCode) {
        Close();  // the spin itself was granted by the ad accounting
        return true;
    });
    GameTagHelper::instance().LoadFullAd(AdPointId::FULL_SLOT_AGAIN);
    // A count of 0 selects the "free" page and a count of 1 or more the "ad" page. The video
    // button is checked only on the latter.
    const bool freeUsed = SPlayer::ad().GetUseFreeCount(FREE_KEY) > 0;
    SUIExtend::ApplyControllerPage(contentPane(), "free_state", freeUsed ? "ad" : "free");
    if (freeUsed) {
        if (GObject* no = names()["noThanksBtn"].asObject()) TweenTool::DelayShow(no, 1.f);
        CheckShowVideoBtn();
    }
}

void SlotAgainDialog::InitTouchListener() {
    AddButtonClick("adBtn", [this] { RequestVideo(); });
    AddButtonClick("freeBtn", [this] {
        if (!isOpen || _rewardTaken) return;
        // Set before anything is granted, so a second tap that arrives before the dialog has
        // closed gives no second spin.
        _rewardTaken = true;
        SPlayer::ad().AddUseFreeCount(FREE_KEY, 1);
        // The free spin takes the same accounting call as a watched video, so both paths grant it
        // in one place.
        SPlayer::ad().ReceiveVideoAdReward(AdPointId::VIDEO_SLOT_AGAIN);
        SDataManager& dm = SDataManager::instance();
        // The spent free use and the granted spin are saved in one commit, so a quit right after
        // cannot keep one without the other.
        dm.CommitNow({&dm.gameDataOption, &dm.adDtaOption});
        Untouchable(names()["freeBtn"].asObject());
        Close();
    });
    AddButtonClick("noThanksBtn", [this] {
        if (!isOpen) return;
        Close();
        GameTagHelper::instance().CloseSlotAgainReward();
    });
}

void SlotAgainDialog::OnClose() {
    // Reports the end of the offer from the close hook instead of from the buttons, so accepting
    // and declining both pass here. A bonus result with way 1 gets no report from this dialog.
    SlotPresenter& slot = SPlayer::slot();
    if (slot.bonusResult().way != 1) slot.OnSlotAgainShowFinish();
}

// ---- CrazyRewardDialog ----

CrazyRewardDialog::~CrazyRewardDialog() {
    // The update callback captures this dialog, so it must not outlive it. OnClose removes it too;
    // this covers a dialog destroyed without closing, and the instance check covers a shutdown in
    // which the player object went first.
    if (SPlayer::hasInstance()) SPlayer::instance().RemoveUpdate(this);
}

void CrazyRewardDialog::InitData(const DialogArgs& args) {
    int64_t gold = 0, cash = 0;
    // Both amounts must be present and not negative. Otherwise the members keep their zeros and
    // OnEnter closes the dialog before a button can pay anything.
    _hasArgs = IntArg(args, 0, &gold) && IntArg(args, 1, &cash) && gold >= 0 && cash >= 0;
    if (!_hasArgs) return;
    _rewardGoldCount = gold;
    _rewardCashCount = cash;
}

int64_t CrazyRewardDialog::ExtraGold() const {
    // With 500 gold and a multiple of 2 this is 1000 - 500 = 500. The product is cut to a whole
    // number before the subtraction, so a multiple of 1.5 on 5 gold would give 7 - 5 = 2.
    return static_cast<int64_t>(static_cast<double>(_rewardGoldCount) * _resultMultiple) -
           _rewardGoldCount;
}

int64_t CrazyRewardDialog::ExtraCash() const {
    // Same sum in units of 1/10,000 dollar: 12500 ($1.25) at a multiple of 2 adds another 12500.
    return static_cast<int64_t>(static_cast<double>(_rewardCashCount) * _resultMultiple) -
           _rewardCashCount;
}

void CrazyRewardDialog::OnInit() {
    SetContentWith("main", "弹窗_狂热", FixMode::Center);
}

void CrazyRewardDialog::OnEnter() {
    if (!_hasArgs) {
        // Nothing was earned that this dialog could know of: grant nothing.
        spdlog::error("CrazyRewardDialog: opened without its gold and cash amounts; closing");
        Close();
        return;
    }
    GObject* strip = names()["slipLayer"].asObject();
    _slipLayer = std::make_unique<SlipLayer>(strip ? strip->asCom() : nullptr);
    _rewardCountText = names()["rewardCountText"].asObject();
    _rewardCashText = names()["rewardCashText"].asObject();
    _multipleText = names()["multipleText"].asObject();
    _multipleCashText = names()["multipleCashText"].asObject();
    if (_multipleText) _multipleText->SetVisible(false);
    if (_multipleCashText) _multipleCashText->SetVisible(false);
    // The index and the multiple must be changed together: the label text comes from this list by
    // index, while the credited amount comes from _resultMultiple. Here index 1 is "2" and the
    // multiple is 2.
    _multipleStrList = {"1", "2", "3", "5", "10"};
    _resultMultipleIndex = 1;
    _resultMultiple = 2.f;
    // The strip has a longer list of its own. Index 1 is "2" in both lists, so the strip is given
    // the same result that the label shows and the credit uses; another index has to be compared
    // in both, as index 3 is "4" here and "5" there.
    _slipLayer->SetMultipleList({"1", "2", "3", "4", "6", "8", "10"});
    // In audit mode the strip is hidden, and Accept goes straight to the result without a spin.
    // The credited amount is the same.
    if (SPlayer::auditModeSwitch()) {
        if (strip) strip->SetVisible(false);
        SUIExtend::ApplyControllerPage(contentPane(), "strip_state", "hide");
    }
    // This is how the spin leads on to the result: Accept starts the strip, and the strip's finish
    // calls ShowResult.
    _slipLayer->onSpinFinish = [this] { ShowResult(); };
    _slipLayer->onStopRun = [this] {
        SAudioManager::PlayUISound(AudioConfig::rewardRollStop());
        tw::RunTween(this, tw::Callback(0.5f, [] { SVibrationManager::ShortVibrate(); }));
    };
    if (_rewardCountText) _rewardCountText->SetText("+" + Util::ToKMBTUnitString(_rewardGoldCount));
    // The factor turns the stored unit into dollars: 12500 becomes 1.25.
    if (_rewardCashText)
        _rewardCashText->SetText(
            "+$" + Util::NumberToString(static_cast<double>(_rewardCashCount) * 0.0001, 3));
    ListenVideoReward([this](ResultCode) {
        Accept();
        return true;
    });
    // The strip is moved from here frame by frame, and only while it spins. The dialog's address
    // is the key under which RemoveUpdate later finds this callback.
    SPlayer::instance().AddUpdate(this, [this] {
        if (_slipLayer && _slipLayer->spinning()) _slipLayer->Update(Time::deltaTime());
    });
    GameTagHelper::instance().LoadFullAd(AdPointId::FULL_CRAZY_REWARD);
    const bool freeUsed = SPlayer::ad().GetUseFreeCount(FREE_KEY) > 0;
    SUIExtend::ApplyControllerPage(contentPane(), "free_state", freeUsed ? "ad" : "free");
    if (freeUsed) {
        CheckShowVideoBtn();
        if (GObject* no = names()["noThanksBtn"].asObject()) TweenTool::DelayShow(no, 1.f);
    }
}

void CrazyRewardDialog::InitTouchListener() {
    AddButtonClick("noThanksBtn", [this] {
        // Once the offer is accepted a refusal is ignored, so it cannot cut the spin short or be
        // reported as a declined reward.
        if (!isOpen || _rewardTaken) return;
        GameTagHelper::instance().CloseCrazyReward();
        Close();
    });
    AddButtonClick(
        "m_btnYes", [this] { RequestVideo(); }, 1.f);
    AddButtonClick(
        "freeBtn",
        [this] {
            // Unlike the slot offer, this path leaves _rewardTaken alone: Accept sets it, and
            // would return without crediting if it were already set. The free use is counted
            // before Accept so that the commit in there saves it with the credit.
            if (!isOpen || _rewardTaken) return;
            SPlayer::ad().AddUseFreeCount(FREE_KEY, 1);
            SPlayer::ad().ReceiveVideoAdReward(AdPointId::VIDEO_CRAZY_DOUBLE);  // grants nothing
            Untouchable(names()["freeBtn"].asObject());
            Accept();
        },
        1.f);
}

void CrazyRewardDialog::Accept() {
    // Both the video and the free button end here, so this one check keeps the extra amount from
    // being credited twice.
    if (_rewardTaken || !isOpen) return;
    _rewardTaken = true;
    RewardPresenter& reward = SPlayer::reward();
    // An amount of 0 is skipped, so a mode that earned only gold starts no cash effect.
    if (const int64_t g = ExtraGold(); g > 0) reward.AddGoldWithFlyEffect(g);
    if (const int64_t c = ExtraCash(); c > 0) reward.AddCashWithFlyEffect(c);
    // The free use spent and the credit land together (the video path commits again after us).
    SDataManager& dm = SDataManager::instance();
    dm.CommitNow({&dm.gameDataOption, &dm.adDtaOption});
    Untouchable(names()["m_btnYes"].asObject());
    Untouchable(names()["freeBtn"].asObject());
    // Without a strip no onSpinFinish would arrive, so the result has to be shown directly.
    if (SPlayer::auditModeSwitch()) {
        ShowResult();
    } else {
        StartSpin();
    }
}

void CrazyRewardDialog::StartSpin() {
    if (GObject* no = names()["noThanksBtn"].asObject()) {
        // The button may still be waiting for its delayed appearance; without stopping that first,
        // it could come back during the spin.
        tw::StopAllTween(no);
        no->SetVisible(false);
    }
    tw::RunTween(this, tw::Callback(0.8f, [] {
                     SAudioManager::PlayUISound(AudioConfig::rewardRollTick());
                 }));
    tw::RunTween(
        this, tw::Callback(0.5f, [] { SAudioManager::PlayUISound(AudioConfig::rewardRollBG()); }));
    _slipLayer->StartSpin(_resultMultipleIndex, 0.5f);
    // Asks the strip to stop after 2 seconds. The result does not hang on this timer but on the
    // strip's own finish callback.
    tw::RunTween(this, tw::Callback(2.f, [this] {
                     if (_slipLayer) _slipLayer->StopSpin();
                 }));
}

void CrazyRewardDialog::ShowResult() {
    // Shows the result once, and not at all after closing. Nothing is credited here; Accept has
    // done that already.
    if (_resultShown || !isOpen) return;
    _resultShown = true;
    if (GObject* no = names()["noThanksBtn"].asObject()) {
        tw::StopAllTween(no);
        no->SetVisible(false);
    }
    // The remainder keeps the index inside the list: 1 % 5 = 1 gives "x2". The list must not be
    // empty, since the remainder would then divide by zero.
    const std::string text =
        "x" + _multipleStrList[static_cast<size_t>(_resultMultipleIndex) % _multipleStrList.size()];
    for (GObject* label : {_multipleText, _multipleCashText}) {
        if (!label) continue;
        label->SetText(text);
        label->SetVisible(true);
        label->SetScale(1.f, 1.f);
        // Growing and shrinking take 0.25 + 0.3 = 0.55 seconds, so the shake, the sound and the
        // counting at 0.6 seconds start just as the label has settled.
        tw::RunTween(label, tw::Sequence(tw::ScaleTo(0.25f, 3.5f, Ease::OutQuart),
                                         tw::ScaleTo(0.3f, 1.f, Ease::InQuart)));
    }
    tw::RunTween(this, tw::Callback(0.6f, [this] {
                     SVibrationManager::ShortVibrate();
                     if (GComponent* c = contentPane()) tw::RunTween(c, tw::Shake(0.3f, 8.f));
                     SAudioManager::PlayUISound(AudioConfig::rewardRollDouble());
                 }));
    tw::RunTween(this, tw::Callback(0.6f, [this] {
                     // The texts count from what the mode paid to the total with the extra part,
                     // for example from 500 to 1000 gold.
                     const auto gold = _rewardGoldCount;
                     const auto cash = _rewardCashCount;
                     if (_rewardCountText)
                         TweenTool::RunNumber(_rewardCountText, gold, gold + ExtraGold(), true, "+",
                                              "", 1.f);
                     if (_rewardCashText)
                         TweenTool::RunNumber(_rewardCashText, cash, cash + ExtraCash(), false,
                                              "+$", "", 1.f);
                 }));
    // Counted from the start of ShowResult, so the numbers that start at 0.6 seconds have 1.4
    // seconds on screen before the dialog closes.
    tw::RunTween(this, tw::Callback(2.f, [this] { Close(); }));
}

void CrazyRewardDialog::OnClose() {
    // Ends the frame updates at closing instead of waiting for the destructor.
    if (SPlayer::hasInstance()) SPlayer::instance().RemoveUpdate(this);
}

// ---- MysteryItemDialog ----

void MysteryItemDialog::InitData(const DialogArgs& args) {
    // The -1 fails the range check below, so a missing or unreadable type leaves _itemType at
    // Invalid and OnEnter closes the dialog.
    int64_t type = -1, flag = 0;
    if (IntArg(args, 0, &type) && type >= 0 &&
        type < static_cast<int64_t>(MysteryItemType::Invalid))
        _itemType = static_cast<MysteryItemType>(type);
    // Clamped, because a plain cast could wrap a huge number into a believable id: 2^32 + 5 would
    // become 5. At the limit of the range it is left to ValidIdOr to turn it down.
    if (IntArg(args, 1, &flag))
        _flagIndex = static_cast<int>(std::clamp<int64_t>(flag, INT32_MIN, INT32_MAX));
}

void MysteryItemDialog::OnInit() {
    SetContentWith("main", "弹窗_神秘物品奖励", FixMode::Center);
}

namespace {
// The saved id when it is one that can be collected, else a drawn valid one (0: none).
int ValidIdOr(int id, const std::vector<int32_t>& valid, int drawn, const char* what) {
    // With valid ids 1, 2 and 3 and a draw of 2, a saved 3 is kept, a saved 7 is logged and
    // becomes 2, and a saved 0 becomes 2 without a warning. The callers draw before calling, so a
    // draw happens even when the saved id is kept.
    if (id > 0 && std::find(valid.begin(), valid.end(), id) != valid.end()) return id;
    if (id > 0)
        spdlog::warn("MysteryItemDialog: {} id {} is not one that can be collected; drew {}", what,
                     id, drawn);
    return drawn;
}
}  // namespace

void MysteryItemDialog::OnEnter() {
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    if (_itemType == MysteryItemType::Invalid) {
        spdlog::error("MysteryItemDialog: opened without an item; closing");
        Close();
        return;
    }
    const GlobalSetting& g = JsonMeta::global();
    SetVars(names()["titleAnimal"].asObject(),
            {{"count", std::to_string(g.animalCount)}, {"reward", "$1000"}});
    // The fixed 100 for bundles and cards has to match the default maximum in Progress; chips and
    // animals take their totals from the settings in both places.
    SetVars(names()["titleBundle"].asObject(), {{"count", "100"}, {"reward", "$1000"}});
    SetVars(names()["titleCard"].asObject(), {{"count", "100"}, {"reward", "$100"}});
    SetVars(names()["titleChip"].asObject(),
            {{"count", std::to_string(g.chipCount)}, {"reward", "$100"}});
    // Starts the bar at zero so that Progress(true) below fills it from empty.
    if (GProgressBar* bar = names()["bar"].asProgress()) bar->SetValue(0);
    _chipIcon = names()["chipIcon"].asLoader();
    _cardIcon = names()["cardIcon"].asObject();
    _bundleDollarIcon = names()["bundleDollarIcon"].asObject();
    names()["newNode"].visible(false);
    GComponent* content = contentPane();
    switch (_itemType) {
        case MysteryItemType::BundleDollar:
            SUIExtend::ApplyControllerPage(content, "item_type", "bundleDollar");
            break;
        case MysteryItemType::Chip:
            SUIExtend::ApplyControllerPage(content, "item_type", "chip");
            _chipId =
                ValidIdOr(_flagIndex, mystery.validChipIdList(), mystery.RandomChipId(), "chip");
            // Has to be read before the item is taken, as collecting it raises the count. A count
            // of 0 means the player has none of this chip yet.
            _isNew = mystery.GetChipCount(_chipId) <= 0;
            if (_chipIcon) _chipIcon->SetURL("ui://icon/chip_" + std::to_string(_chipId));
            names()["newNode"].visible(_isNew);
            break;
        case MysteryItemType::Animal:
            SUIExtend::ApplyControllerPage(content, "item_type", "animal");
            _animalId = ValidIdOr(_flagIndex, mystery.validAnimalIdList(), mystery.RandomAnimalId(),
                                  "animal");
            // Kept in a member because TakeItem needs it for the pop-up after the animal has been
            // collected, when the count no longer tells.
            _isNew = mystery.GetAnimalCount(_animalId) <= 0;
            Util::LogDebug("MysteryItemDialog",
                           "MysteryItemDialog:animalId:" + std::to_string(_animalId));
            if (GLoader* l = names()["animalIcon"].asLoader())
                l->SetURL("ui://icon/animal_" + std::to_string(_animalId));
            names()["newNode"].visible(_isNew);
            break;
        case MysteryItemType::AmazonCard:
            SUIExtend::ApplyControllerPage(content, "item_type", "card");
            break;
        default:
            break;
    }
    // An id of 0 means that nothing valid could be drawn. Closing here comes before TakeItem can
    // count anything.
    if ((_itemType == MysteryItemType::Chip && _chipId <= 0) ||
        (_itemType == MysteryItemType::Animal && _animalId <= 0)) {
        spdlog::error("MysteryItemDialog: no valid id to collect; closing");
        Close();
        return;
    }
    Progress(true);
    GameTagHelper::instance().LoadFullAd(AdPointId::FULL_MYSTERY_OPEN);
    if (GObject* no = names()["noThanksBtn"].asObject()) TweenTool::DelayShow(no, 3.f);
}

void MysteryItemDialog::Progress(bool tween) {
    // Reads the counts afresh on each call, so the same method shows the state before the item on
    // opening and the state with it after TakeItem.
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    const GlobalSetting& g = JsonMeta::global();
    int current = 0, maximum = 100;
    switch (_itemType) {
        case MysteryItemType::BundleDollar:
            current = mystery.bundleDollarCount();
            break;
        case MysteryItemType::Chip:
            current = mystery.chipCollectCount();
            maximum = g.chipCount;
            break;
        case MysteryItemType::Animal:
            current = mystery.animalCollectCount();
            maximum = g.animalCount;
            break;
        case MysteryItemType::AmazonCard:
            current = mystery.amazonCardCount();
            break;
        default:
            break;
    }
    SetVars(names()["textCount"].asObject(),
            {{"count", std::to_string(current)}, {"sum", std::to_string(maximum)}});
    if (GProgressBar* bar = names()["bar"].asProgress()) {
        bar->SetMax(maximum);
        // The opening animation runs for 1.5 seconds. If the player takes the item sooner, it
        // would otherwise go on and overwrite the new value.
        bar->StopToolkitTweens();
        if (tween)
            bar->TweenValue(current, 1.5f);
        else
            bar->SetValue(current);
    }
}

void MysteryItemDialog::InitTouchListener() {
    AddButtonClick("getBtn", [this] { TakeItem(); });
    AddButtonClick("noThanksBtn", [this] {
        // An animal keeps the dialog open for 3 more seconds after it was taken; a refusal in that
        // time must not close it early.
        if (!hadRewardTheItem) Close();
    });
}

void MysteryItemDialog::TakeItem() {
    if (hadRewardTheItem || !isOpen) return;
    // Set before collecting, so a second tap adds nothing. The HUD reads the same flag after
    // closing.
    hadRewardTheItem = true;
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    // Reports the collection event with the count before adding, then adds the item.
    switch (_itemType) {
        case MysteryItemType::Chip:
            mystery.CollectRewardItem(_itemType, _chipId);
            break;
        case MysteryItemType::Animal:
            mystery.CollectRewardItem(_itemType, _animalId);
            break;
        default:
            mystery.CollectRewardItem(_itemType, 0);
            break;
    }
    // Bundle, chip and card only choose their icon here and share the ending below the switch. The
    // animal has a longer show of its own and returns from inside its case.
    GObject* icon = nullptr;
    switch (_itemType) {
        case MysteryItemType::BundleDollar:
            icon = _bundleDollarIcon;
            break;
        case MysteryItemType::Chip:
            icon = _chipIcon;
            break;
        case MysteryItemType::AmazonCard:
            icon = _cardIcon;
            break;
        case MysteryItemType::Animal: {
            Progress(false);
            DisabledAllTouch(this);
            // Only the content pane fades. The pop-up is added to the dialog itself, beside the
            // pane, and so stays visible.
            if (GComponent* c = contentPane()) tw::RunTween(c, tw::AlphaTo(0.3f, 0.f));
            GObjectPtr pop = UIPackage::CreateObject("main", "动物弹出");
            GComponent* popCom = pop ? pop->asCom() : nullptr;
            GObject* popIcon = nullptr;
            if (popCom) {
                // As a child of the dialog the pop-up outlives the local pointer; the callback 3
                // seconds later relies on this for its raw popIcon.
                AddChild(pop);
                popCom->SetPivot(0.5f, 0.5f, true);
                popCom->SetXY(width() * 0.5f, height() * 0.5f);
                SUIExtend::ApplyControllerPage(popCom, "new_state", _isNew ? "yes" : "no");
                popIcon = popCom->GetChild("icon");
                if (GLoader* l = popIcon ? popIcon->asLoader() : nullptr)
                    l->SetURL("ui://icon/animal_" + std::to_string(_animalId));
                if (Transition* t = popCom->GetTransition("in")) t->Play();
            }
            tw::RunTween(this, tw::Callback(1.5f, [] {
                             SAudioManager::PlayUIPackageSound("ui://common/奖励_通用奖励4");
                         }));
            tw::RunTween(this, tw::Callback(3.f, [this, popIcon] {
                             // The icon must leave the pop-up before the dialog closes, because
                             // FlyIcon reads its position and scale from where it sits.
                             if (popIcon) FlyIcon(popIcon, 0.2f);
                             Close();
                         }));
            return;
        }
        default:
            return;
    }
    Progress(false);
    // Same order as for the animal: first move the icon to the top layer, then close the dialog it
    // came from.
    if (icon) FlyIcon(icon, 0.3f);
    Close();
}

void MysteryItemDialog::FlyIcon(GObject* icon, float scale) {
    const bool bundle = _itemType == MysteryItemType::BundleDollar;
    glm::vec2 target = bundle ? OfferEffects::BundleTarget() : OfferEffects::CollectTarget();
    // The animal is left out because its own reward sound has already played during the pop-up.
    if (_itemType != MysteryItemType::Animal)
        SAudioManager::PlayUIPackageSound("ui://common/奖励_小奖励1");
    GComponent* top = SGameUIManager::instance().topLayer();
    GComponent* parent = icon->parent();
    if (!parent) return;
    // Position and overall scale are measured while the icon still has its parent, since both
    // depend on the parents above it. An icon at 0.5 inside a pane at 0.8 has 0.4 on screen and
    // gets that as its own scale in the top layer.
    const glm::vec2 at = SUIExtend::ConvertToTargetXY(icon, top, 0.5f, 0.5f);
    const glm::vec2 s = icon->GlobalScale();
    tw::StopAllTween(icon);
    // The returned pointer keeps the icon alive between leaving its old parent and joining the top
    // layer.
    GObjectPtr keep = parent->RemoveChild(icon);
    if (!keep) return;
    top->AddChild(keep);
    keep->SetPivot(0.5f, 0.5f, true);
    keep->SetXY(at.x, at.y);
    keep->SetScale(s.x, s.y);
    keep->SetAlpha(1.f);
    keep->SetVisible(true);
    keep->SetTouchable(false);
    // The icon keeps flying after the dialog has closed; it lives in the top layer now.
    TweenTool::RunBezierJump(keep.get(), scale, target.x, target.y, [bundle, target] {
        SAudioManager::PlayUIPackageSound("ui://common/奖励_小奖励2");
        // The callback holds copies of the flag and the target and not the dialog, which may be
        // gone when the icon lands.
        if (bundle) OfferEffects::OnBundleArrived(target);
    });
}

void MysteryItemDialog::OnClose() {
    // Applies to every way of closing, whether the item was taken or declined.
    if (!SPlayer::game().allShowEvaluateMystery()) return;
    // The condition is tested again inside the queued entry, because it may have changed by the
    // time the entry gets its turn.
    SDialogManager::instance().AddDialogToWaitList([] {
        if (SPlayer::game().allShowEvaluateMystery())
            SDialogManager::instance().OpenDialogByName(
                "EvaluateDialog", {GameStatisticsHelper::EVALUATE_TYPE_NEW_MYSTERY});
    });
}
