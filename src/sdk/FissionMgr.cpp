/*
 * Holds the share campaign's state and passes icon clicks, displays and switches on to
 * GameTagHelper and GameStatisticsHelper. Those outgoing calls only log a line until CheckInit has
 * run, while platform reports are stored regardless. A report updates the public fields first and
 * then calls the listeners, so they can read the new state from here.
 */
#include "sdk/FissionMgr.h"

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/platform/Prefs.h"
#include "rules/RewardPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkCallbacks.h"

namespace {
std::unique_ptr<FissionMgr>& Slot() {
    static std::unique_ptr<FissionMgr> s;
    return s;
}
void Log(const std::string& line) {
    Util::LogDebug(FissionMgr::TAG, " >> " + line);
}
// ClickEnterIcon writes this key and ShowIconRed reads it, so both must build it here.
std::string ClickKey() {
    return std::string(FissionMgr::SP_DATA_FILE_FIX) + FissionMgr::KEY_HAS_CLICK_ICON;
}
}  // namespace

FissionMgr& FissionMgr::instance() {
    if (!Slot()) {
        Slot().reset(new FissionMgr());
        // Taking the platform's reports from the first use on keeps a report that arrives
        // before the HUD starts.
        SdkFissionCallbackImp::SetReceiver(Slot().get());
    }
    return *Slot();
}

void FissionMgr::ResetForTests() {
    // The receiver is a raw pointer to this object and must be withdrawn before the object is
    // destroyed. A receiver set by someone else stays.
    if (Slot() && SdkFissionCallbackImp::receiver() == Slot().get())
        SdkFissionCallbackImp::SetReceiver(nullptr);
    Slot().reset();
}

bool FissionMgr::CheckHasInit(const char* what) const {
    if (_hasInit) return true;
    Log(std::string(what) + " Has Not Init");
    return false;
}

void FissionMgr::CheckInit() {
    if (_hasInit) return;
    _hasInit = true;
    Log("CheckInit");
}

void FissionMgr::StartShareScene() {
    if (!CheckHasInit("StartShareScene")) return;
    Log("StartShareScene");
    GameTagHelper::instance().StartShareScene();
    Log("SetShareListener");
    GameTagHelper::instance().SetShareListener();
}

// Sets the game's half of ShowEnter. This method does not call the listeners itself.
void FissionMgr::SetShareAppSwitch(bool open) {
    if (!CheckHasInit("SetShareAppSwitch")) return;
    AppSwitch = open;
    GameTagHelper::instance().SetShareAppSwitch(open);
}

void FissionMgr::CheckShare() {
    if (!CheckHasInit("CheckShare")) return;
    if (ShowEnter()) GameTagHelper::instance().CheckShare();
}

void FissionMgr::ClickEnterIcon() {
    if (!CheckHasInit("ClickEnterIcon")) return;
    Log("ClickEnterIcon");
    GameStatisticsHelper::instance().ClickShareIcon();
    GameTagHelper::instance().EnterShare(1);
    engine::Prefs::Get().SetInt(ClickKey(), 1);
    // Flushing at once keeps the click from being lost if the game closes soon after.
    engine::Prefs::Get().Flush();
}

void FissionMgr::OnShowEnterIcon() {
    if (!CheckHasInit("OnShowEnterIcon")) return;
    Log("ShowEnterIcon");
    GameStatisticsHelper::instance().ShowShareIcon();
}

bool FissionMgr::ShowIconRed() const {
    // A missing key reads as 0, so the icon stays red until the first click stores 1.
    return engine::Prefs::Get().GetInt(ClickKey(), 0) != 1;
}

std::string FissionMgr::ShowTargetRewardVal() const {
    return fmt::format("${}", targetRewardVal);
}

void FissionMgr::AddSwitchListener(const void* tag, std::function<void()> callback) {
    if (!tag || !callback || _switchListener.count(tag)) return;
    _switchListener[tag] = callback;
    // Runs the local copy rather than the map's, so a callback may remove its own tag while it
    // runs.
    callback();
}

void FissionMgr::RemoveSwitchListener(const void* tag) {
    _switchListener.erase(tag);
}

void FissionMgr::CallSwitchListeners() {
    // A listener may add or remove listeners: call a copy.
    std::vector<std::function<void()>> calls;
    // A listener removed during the round is still called in it. The order follows the tags'
    // addresses, not registration.
    for (const auto& [tag, cb] : _switchListener)
        calls.push_back(cb);
    for (const auto& cb : calls)
        cb();
}

void FissionMgr::OnShareSwitchStateChange(bool fissionOpen, bool crossOpen, int type,
                                          double target) {
    Log(
        fmt::format("OnShareSwitchStateChange, fissionSwitchOpen={}, crossSwitchOpen={}, "
                    "rewardType={}, targetRewardVal={}",
                    fissionOpen, crossOpen, type, target));
    // Both comparisons need the old values, so they must come before the fields are overwritten.
    const bool wasShown = ShowEnter();
    const bool targetChanged = target != targetRewardVal || type != rewardType;
    fissionSwitchOpen = fissionOpen;
    crossSwitchOpen = crossOpen;
    rewardType = type;
    targetRewardVal = target;
    if (fissionOpen || crossOpen) {
        // At least one platform switch is open here, so ShowEnter comes down to AppSwitch.
        const bool nowShown = AppSwitch;
        // A new target on a visible icon changes its title, so it counts as a change too.
        if (nowShown == wasShown && !(nowShown && targetChanged)) return;
        if (AppSwitch && _hasInit) GameTagHelper::instance().CheckShare();
        // With the icon visible at target 60, a repeat of the same report has already returned,
        // while a target of 100 gets here.
        CallSwitchListeners();
        return;
    }
    // With both switches closed, only an icon that was visible has changed; a new target on a
    // hidden one stays silent.
    if (wasShown) CallSwitchListeners();
}

void FissionMgr::ShowShareReward(int type, double rewardVal) {
    Log(fmt::format("ShowShareReward, ShowEnter={}, rewardType={}, rewardVal={}", ShowEnter(), type,
                    rewardVal));
    // The amount is only logged; the effect is skipped when the icon is hidden or no player
    // exists.
    if (ShowEnter() && SPlayer::hasInstance()) SPlayer::reward().AddFissionRewardEffect();
}
