/*
 * Shows the spin board and the floating bubbles and turns taps into video requests. A tap pays
 * nothing by itself: the reward comes back from the managers as an event, and the component then
 * plays an animation and opens a dialog for it. During that time _busy holds back further taps,
 * until the dialog's callback clears it and redraws. Delayed callbacks hold a weak reference to
 * _alive, which OnDispose drops first, so they do nothing once the component is gone.
 */
#include "real/ui/RealComponents.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "core/SAudioManager.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Random.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "real/ui/RealDialogs.h"
#include "ui/tw.h"

using namespace engine;

namespace {
// Like the helpers below, it accepts null and a missing child, so a layout without some node just
// skips that part.
GObject* Child(GObject* parent, const std::string& name) {
    GComponent* c = parent ? parent->asCom() : nullptr;
    return c ? c->GetChild(name) : nullptr;
}
void SetPage(GObject* com, const std::string& controller, const std::string& page) {
    GComponent* c = com ? com->asCom() : nullptr;
    if (Controller* ctl = c ? c->GetController(controller) : nullptr) ctl->SetSelectedPage(page);
}
void SetUrl(GObject* parent, const std::string& name, const std::string& url) {
    if (GObject* o = Child(parent, name); o && o->asLoader()) o->asLoader()->SetURL(url);
}
void PlaySound(const char* name) {
    SAudioManager::PlayUIPackageSound(UIPackage::URL(RealMgr::UiPackageName, name));
}
}  // namespace

// ---- spin board ----

SpinComponent::SpinComponent(GComponent* node, GObject* mask) : _node(node), _maskLayer(mask) {
    RealMgr& m = RealMgr::Instance();
    // Brings the board up to date before this object listens for RefreshSpin; the RefreshSpinUi
    // call further down draws the result.
    m.SpinMgr.CheckRefreshSpinData();
    _btnSpin = node->GetChild("m_btnSpin");
    _btnRefresh = node->GetChild("m_btnRefresh");
    SetMaskSwallowTouch(false);
    if (_btnSpin) _btnSpin->onClick.Add(this, [this](EventContext&) { OnSpinClick(); });
    if (_btnRefresh)
        _btnRefresh->onClick.Add(this, [this](EventContext&) {
            // A refresh during the reward animation would swap the slots the light is running
            // over.
            if (!_busy) RealMgr::Instance().SpinMgr.OnClickRefreshBtn();
            UpdateRefreshBtn();
        });
    m.AddListener(this, RealEventType::RefreshSpin, [this] {
        // An event skipped while busy is not lost, since the dialog's callback redraws the whole
        // board.
        if (!_busy) RefreshSpinUi();
    });
    m.AddListener(this, RealEventType::OnSecondTick, [this] { UpdateRefreshBtn(); });
    m.AddListener(this, RealEventType::OnSpinReward, [this](const RealEventArgs& a) {
        // The casts need the exact types that OnVideoReward pushes and throw on any others.
        if (a.size() < 2) return;
        ShowRewardAnimation(std::any_cast<int32_t>(a[0]), std::any_cast<PrizeRewardBean>(a[1]));
    });
    RefreshSpinUi();
    UpdateRefreshBtn();
    RealSdkHelper::OnAdPageShow(RealSdkHelper::VIDEO_REAL_SPIN);
}

SpinComponent::~SpinComponent() {
    OnDispose();
}

GComponent* SpinComponent::Item(int i) const {
    // Board items are numbered from 0, matching the indexes of the saved list; the bubbles below
    // count from 1.
    GObject* o = _node->GetChild("item" + std::to_string(i));
    return o ? o->asCom() : nullptr;
}

void SpinComponent::RefreshSpinUi() {
    RealMgr& m = RealMgr::Instance();
    for (int i = 0; i < RealSpinMgr::SLOT_COUNT; ++i) {
        GComponent* item = Item(i);
        if (!item) continue;
        const RealSpinMgr::SpinInfoBean b = m.SpinMgr.GetSpinShowInfo(i);
        SetPage(item, "type", b.typePageName);
        SetPage(item, "isClaimed", b.isClaimPageName);
        SetPage(item, "color", b.colorPageName);
        // Only a fixed prize has a name and icons to show; a random slot relies on its "type" page
        // and a general title.
        if (!b.isRandomChip) {
            const PrizeInfoBean info = m.GetPrizeInfoById(b.prizeId);
            if (GObject* t = item->GetChild("title")) t->SetText(info.name);
            SetUrl(item, "icon", info.iconUrl);
            SetUrl(item, "iconChip", info.chipIconUrl);
        } else if (GObject* t = item->GetChild("title")) {
            t->SetText("Random chip");
        }
    }
}

void SpinComponent::UpdateRefreshBtn() {
    if (!_btnRefresh) return;
    RealSpinMgr& spin = RealMgr::Instance().SpinMgr;
    // Runs on every second tick as well, which keeps the countdown in the caption moving and
    // reopens the button when the lock ends.
    const bool allowed = spin.AllowClickRefreshBtn();
    SetPage(_btnRefresh, "isInCd", allowed ? "no" : "yes");
    _btnRefresh->SetText(allowed ? "Refresh" : spin.GetRefreshCdStr());
    _btnRefresh->SetTouchable(allowed);
    _btnRefresh->SetGrayed(!allowed);
}

void SpinComponent::OnSpinClick() {
    if (_busy) return;  // the last reward is still being shown
    // Reports one click per reward cycle: repeated taps before a reward arrives add nothing, and
    // ShowRewardAnimation resets the flag.
    if (!hadClickAd) {
        hadClickAd = true;
        RealSdkHelper::OnAdPageClick(RealSdkHelper::VIDEO_REAL_SPIN);
    }
    RealMgr::Instance().SpinMgr.RequestSpinVideo();
}

void SpinComponent::SetMaskSwallowTouch(bool on) {
    if (!_maskLayer) return;
    _maskLayer->SetVisible(on);
    _maskLayer->SetTouchable(on);
}

void SpinComponent::ShowRewardAnimation(int32_t index, const PrizeRewardBean& bean) {
    hadClickAd = false;
    _busy = true;
    _wonIndex = index;
    _bean = bean;
    SetMaskSwallowTouch(true);
    // The chip is already credited: the light runs over the slots that were open before it.
    std::vector<int32_t> open = RealMgr::Instance().SpinMgr.GetNotClaimedSpinIndexList();
    // The won slot is already marked as claimed and therefore missing from the list, so it is put
    // back as the light's goal.
    open.push_back(index);
    _animItemList.clear();
    // RING sets the order in which the light moves, so the open slots are collected in that order
    // and not by index.
    for (int pos : RING)
        if (std::find(open.begin(), open.end(), pos) != open.end()) _animItemList.push_back(pos);
    // With a single open slot there is nothing to run over, so the claim effect starts at once.
    if (_animItemList.size() < 2) {
        RewardSpin(index);
        return;
    }
    _animEndIndex = static_cast<int>(std::find(_animItemList.begin(), _animItemList.end(), index) -
                                     _animItemList.begin());
    RealUtil::Log("Spin Animation", "notClaimedLlist=" + std::to_string(open.size()),
                  "_animItemList=" + std::to_string(_animItemList.size()),
                  "_animEndIndex=" + std::to_string(_animEndIndex));
    // The first 14 steps take 0.1 s off the total each; from the 14th on, every step lengthens the
    // next by 0.03 s. That leaves 0.6, 0.47, 0.31, 0.12 and then -0.1, so the light may stop from
    // the 18th step on, as soon as it stands on the won slot. With six open slots this takes 18 to
    // 23 steps.
    _animStepTime = 0.1f;
    _animTotalTime = 2.f;
    _animRunCount = 20;
    // The board shows the slot open until the light stops on it.
    if (GComponent* won = Item(index)) {
        SetPage(won, "isClaimed", "no");
        SetPage(won, "color", "white");
    }
    RunSpinItemAnim(0);
}

void SpinComponent::RunSpinItemAnim(int ringPos) {
    const int32_t slot = _animItemList[static_cast<size_t>(ringPos)];
    PlaySound("转动声音_1");
    _animTotalTime -= _animStepTime;
    _animRunCount -= 1;
    if (_animRunCount <= 6) _animStepTime += 0.03f;
    SetPage(Item(slot), "color", "yellow");
    // Both conditions are needed: the time has to be used up, and the light has to be on the won
    // slot, so it may run on for part of a round.
    if (_animTotalTime <= 0.f && ringPos == _animEndIndex) {
        RewardSpin(slot);
        return;
    }
    std::weak_ptr<int> alive = _alive;
    tw::RunTween(_node, tw::Callback(_animStepTime, [this, alive, slot, ringPos] {
                     if (alive.expired()) return;
                     SetPage(Item(slot), "color", "white");
                     // The position wraps within the list of open slots, so claimed ones are
                     // passed over.
                     RunSpinItemAnim((ringPos + 1) % static_cast<int>(_animItemList.size()));
                 }));
}

// Pays nothing, as the chip was credited before the animation. It redraws the board, which now
// shows the slot as claimed, and pops up the claim text for 1.35 s before the dialog.
void SpinComponent::RewardSpin(int32_t index) {
    RefreshSpinUi();
    GComponent* item = Item(index);
    GObject* text = item ? item->GetChild("claimText") : nullptr;
    std::weak_ptr<int> alive = _alive;
    // Without the text node the dialog opens directly; otherwise _busy would stay set and block
    // the board.
    if (!text) {
        ShowRewardDialog();
        return;
    }
    text->SetPivot(0.5f, 0.5f);
    text->SetScale(0.f, 0.f);
    tw::RunTween(text, tw::Sequence(tw::Delay(0.5f), tw::ScaleTo(0.25f, 1.6f, Ease::OutQuart),
                                    tw::ScaleTo(0.3f, 1.f, Ease::InQuart), tw::Delay(0.3f),
                                    tw::Callback([this, alive] {
                                        if (!alive.expired()) ShowRewardDialog();
                                    })));
}

void SpinComponent::ShowRewardDialog() {
    std::weak_ptr<int> alive = _alive;
    ShowPrizeRewardDialog(_bean, alive, [this] {
        // Cleared before the board check, because a rebuild pushes RefreshSpin and the listener
        // ignores that while busy. The check waits until now so that a last claimed slot stays
        // visible through its animation.
        _busy = false;
        SetMaskSwallowTouch(false);
        RealMgr::Instance().SpinMgr.CheckRefreshSpinData();
        RefreshSpinUi();
        RealSdkHelper::OnAdPageShow(RealSdkHelper::VIDEO_REAL_SPIN);
    });
    // Touches pass again once the dialog has been asked for; _busy still holds back the spin and
    // refresh buttons until the callback runs.
    SetMaskSwallowTouch(false);
}

void SpinComponent::OnDispose() {
    // May be called directly and again by the destructor; an empty _alive makes the second call do
    // nothing.
    if (!_alive) return;
    _alive.reset();
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
    tw::StopAllTween(_node);
    SetMaskSwallowTouch(false);
}

// ---- bubbles ----

BubbleComponent::BubbleComponent(GComponent* node) : _node(node) {
    for (int32_t i = 1; i <= RealBubbleMgr::BUBBLE_COUNT; ++i) {
        GObject* item = _node->GetChild("item" + std::to_string(i));
        // Taps and the transitions belong to the inner node, while the bobbing moves the outer
        // item, so the two do not work on the same object.
        GComponent* bubble = Node(i);
        if (!item || !bubble) continue;
        bubble->onClick.Add(this, [this, i](EventContext&) { OnTap(i); });
        // Each bubble bobs on its own rhythm.
        const float r = engine::Random::Range(10.f, 30.f);
        const float d = engine::Random::Range(0.f, 2.f);
        const float x = item->x(), y = item->y();
        // With r = 20 the first tween lifts the item from y to y - 10. The second waits until that
        // is done, then swings it down to y + 10 and back up, 1.3 s each way.
        tw::RunTween(item, tw::Sequence(tw::Delay(d), tw::MoveTo(0.65f, x, y - r / 2.f)));
        tw::RunTween(item, tw::Sequence(tw::Delay(d + 0.65f), tw::MoveTo(1.3f, x, y + r / 2.f),
                                        tw::MoveTo(1.3f, x, y - r / 2.f))
                               ->SetLoop(-1));
    }
    RealMgr::Instance().AddListener(
        this, RealEventType::OnBubbleReward, [this](const RealEventArgs& a) {
            if (a.size() < 2) return;
            OnReward(std::any_cast<int32_t>(a[0]), std::any_cast<PrizeRewardBean>(a[1]));
        });
    RealSdkHelper::OnAdPageShow(RealSdkHelper::VIDEO_REAL_BUBBLE);
    Refresh();
}

BubbleComponent::~BubbleComponent() {
    OnDispose();
}

GComponent* BubbleComponent::Node(int32_t index) const {
    GObject* n = Child(_node->GetChild("item" + std::to_string(index)), "node");
    return n ? n->asCom() : nullptr;
}

void BubbleComponent::Refresh() {
    RealMgr& m = RealMgr::Instance();
    for (int32_t i = 1; i <= RealBubbleMgr::BUBBLE_COUNT; ++i) {
        GComponent* bubble = Node(i);
        if (!bubble) continue;
        const RealBubbleMgr::BubbleInfoBean b = m.BubbleMgr.GetBubbleShowInfo(i);
        SetPage(bubble, "type", b.typePageName);
        // Without prize info the icons are left as they are and only the "type" page changes.
        if (b.hasPrizeInfo) {
            const PrizeInfoBean info = m.GetPrizeInfoById(b.prizeId);
            SetUrl(bubble, "icon", info.iconUrl);
            SetUrl(bubble, "iconChip", info.chipIconUrl);
        }
    }
}

void BubbleComponent::OnTap(int32_t index) {
    if (_busy) return;
    if (!hadClickAd) {
        hadClickAd = true;
        RealSdkHelper::OnAdPageClick(RealSdkHelper::VIDEO_REAL_BUBBLE);
    }
    // The video request may be refused; the bubble stays tappable either way, because _busy is set
    // only by a reward.
    _clickBubbleIndex = index;
    RealMgr::Instance().BubbleMgr.RequestBubbleVideo(index);
}

void BubbleComponent::OnReward(int32_t index, const PrizeRewardBean& bean) {
    hadClickAd = false;
    _busy = true;
    PlaySound("气泡破碎_1");
    GComponent* bubble = Node(index);
    if (GObject* clip = Child(bubble, "aMovie"); clip && clip->asMovieClip()) {
        GMovieClip* mc = clip->asMovieClip();
        // The clip is hidden again when it ends, so each reward has to show it and rewind it
        // first.
        mc->SetVisible(true);
        mc->Rewind();
        mc->SetPlaySettings(1);
        mc->SetPlaying(true);
        mc->onPlayEnd.Add(this, [mc](EventContext&) { mc->SetVisible(false); });
    }
    if (bubble) {
        bubble->SetPivot(0.5f, 0.5f);
        if (Transition* t = bubble->GetTransition("dismiss")) t->Play();
    }
    std::weak_ptr<int> alive = _alive;
    ShowPrizeRewardDialog(bean, alive, [this, index] {
        // Frees the taps, brings the burst bubble back with "appear" and redraws all bubbles from
        // what the manager now holds.
        _busy = false;
        _clickBubbleIndex = 0;
        RealSdkHelper::OnAdPageShow(RealSdkHelper::VIDEO_REAL_BUBBLE);
        if (GComponent* b = Node(index))
            if (Transition* t = b->GetTransition("appear")) t->Play();
        Refresh();
    });
}

void BubbleComponent::OnDispose() {
    if (!_alive) return;
    _alive.reset();
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
    // The bobbing tweens run on the items and not on _node, so each item has to be stopped
    // separately.
    for (int32_t i = 1; i <= RealBubbleMgr::BUBBLE_COUNT; ++i)
        if (GObject* item = _node->GetChild("item" + std::to_string(i))) tw::StopAllTween(item);
}
