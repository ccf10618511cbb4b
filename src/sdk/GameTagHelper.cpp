/*
 * Brings the platform bridge up once, then keeps the game's remote switches current and forwards
 * ads, events, links and queries to the bridge. CheckInit has the bridge bound before anything
 * reads from it, then subscribes to the second tick; each tick can rebuild a GameSdkData and hand
 * it to SPlayer, where the ad rules read their intervals. Calls made without a bridge do nothing
 * or return a fixed fallback, so callers need no null check of their own.
 */
#include "sdk/GameTagHelper.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/platform/CrashReporter.h"
#include "sdk/DebugUtils.h"
#include "sdk/RiskControllerMgr.h"
#include "sdk/SdkAutomation.h"

namespace {
// The singleton sits in a resettable slot so that ResetForTests can destroy it and the next
// instance() call builds a fresh one.
std::unique_ptr<GameTagHelper>& Slot() {
    static std::unique_ptr<GameTagHelper> s;
    return s;
}
}  // namespace

const char* GameTagHelper::ToString(FullIntervalFilterKey key) {
    switch (key) {
        case FullIntervalFilterKey::INF_SLOT_REWARD:
            return "INF_SLOT_REWARD";
        case FullIntervalFilterKey::INF_SLOT_AGAIN:
            return "INF_SLOT_AGAIN";
        case FullIntervalFilterKey::INF_MYSTERY_OPEN:
            return "INF_MYSTERY_OPEN";
        case FullIntervalFilterKey::INF_FEVER_REWARD:
            return "INF_FEVER_REWARD";
    }
    // Reached only by a value cast from outside the enum. The switch has no default, so a compiler
    // can warn when a new key lacks its case.
    return "INF_UNKNOWN";
}

GameTagHelper& GameTagHelper::instance() {
    auto& s = Slot();
    if (!s) s.reset(new GameTagHelper());
    return *s;
}

void GameTagHelper::ResetForTests() {
    // The tick callback captures the raw pointer, so it must be unsubscribed before the object is
    // freed; otherwise the next second tick would call into a dead helper.
    if (Slot() && SPlayer::hasInstance()) SPlayer::listener().Remove(Slot().get());
    Slot().reset();
    SdkMgr::ResetForTests();
    RiskControllerMgr::ResetForTests();
}

void GameTagHelper::CheckInit() {
    if (_isInit) return;
    // Set before the work starts, so a nested or repeated call returns at once and the tick is
    // subscribed only once.
    _isInit = true;
    SdkMgr& mgr = SdkMgr::Instance();
    mgr.OnGameInit();
    // Hands this object over as the IGameSetup that receives the bridge and the test data; the
    // steps below read _sdk and _testDataImpl, so they have to come after it.
    mgr.SetupGame(this);

    Util::SetIsLog(mgr.needLog);
    Util::IsTestMode = mgr.testMode;

    if (_sdk) {
        const std::string appId = _sdk->GetCrashReportAppId();
        // Reporting needs both an app id from the bridge and a directory to write to; if either is
        // empty it stays off without a warning.
        if (!appId.empty() && !engine::CrashReporter::reportDir().empty()) {
            std::string error;
            if (engine::CrashReporter::Start(appId, &error)) {
                Util::LogDebug(TAG, "crash reports on, id " + appId);
                auto reports = engine::CrashReporter::TakeUnannouncedReports();
                if (!reports.empty())
                    spdlog::warn("{}", engine::CrashReporter::NoticeText(reports));
            } else {
                spdlog::warn("crash reports off: {}", error);
            }
        }
    }

    RiskControllerMgr::instance().Init(AB_KEY_AUDIT, audit_mode_switch);
    SdkAutomation::Install();
    // The subscription is registered under this pointer, the same one ResetForTests passes to
    // Remove.
    SPlayer::listener().OnSecondTick(this, [this] { OnSecondUpdate(); });
    // Test data is applied right away; without it, SPlayer keeps its present switches until the
    // first tick.
    if (_testDataImpl) SPlayer::instance().UpdateGameSDKData(_testDataImpl->GetTestSDKData());
}

void GameTagHelper::BandSDK(ISdk* sdk) {
    // A null bridge does not use up the binding, so a real one can still follow. The pointer is
    // not owned and has to outlive this helper.
    if (_hasBindSDK || !sdk) return;
    _sdk = sdk;
    _hasBindSDK = true;
}

void GameTagHelper::OnSecondUpdate() {
    _curRunTime += 1;
    // With _syncDataSecond at 1 every tick syncs; at 5 it would be ticks 5, 10, 15 and so on.
    if (_isInit && _curRunTime % _syncDataSecond == 0) SyncSDKGameData();
}

void GameTagHelper::SyncSDKGameData() {
    // Test data replaces the whole set, so neither remote config nor audit mode is consulted.
    if (_testDataImpl) {
        SPlayer::instance().UpdateGameSDKData(_testDataImpl->GetTestSDKData());
        return;
    }
    // The present values serve as the defaults for the lookups below, so a switch without a remote
    // value keeps its state rather than falling back to the struct's initial one.
    const GameSdkData& cur = SPlayer::gameSdkData();
    GameSdkData d;
    auto onOff = [this](const char* key, const char* member, bool current) {
        // Remote switches use 1 for on and 2 for off. A current true is passed as 1 and compares
        // equal, a current false as 2 and does not; any other remote number, such as 0, also reads
        // as off.
        return getAB<int32_t>(key, member, current ? 1 : 2) == 1;
    };
    d.openMoney = onOff("eid", "lucky_gold_switch", cur.openMoney);
    d.openRate = onOff("fun_rate_switch", "fun_rate_switch", cur.openRate);
    d.loadingReady = _sdk ? _sdk->IsLoadingReady() : false;
    d.fullISlot = getAB<int32_t>("ab_ad_interval", "full_slot_time", cur.fullISlot);
    d.fullISecondSlot = getAB<int32_t>("ab_ad_interval", "full_slot_second", cur.fullISecondSlot);
    d.fullISlotAgain = getAB<int32_t>("ab_ad_interval", "full_again", cur.fullISlotAgain);
    d.fullIMystery = getAB<int32_t>("ab_ad_interval", "full_items", cur.fullIMystery);
    d.fullIFever = getAB<int32_t>("ab_ad_interval", "full_crazy", cur.fullIFever);
    d.crazyModeEnergy = getAB<int32_t>("ab_ad_interval", "crazy_on", cur.crazyModeEnergy);
    d.numerical_version =
        getAB<int32_t>("ab_ad_interval", "numerical_version", cur.numerical_version);
    d.big_bundle_switch = onOff("ab_ad_interval", "big_bundle_switch", cur.big_bundle_switch);
    d.big_initial_switch = onOff("ab_ad_interval", "big_initial_switch", cur.big_initial_switch);
    // These three daily limits are set only in ad test mode; otherwise they keep the initial
    // values of GameSdkData.
    if (SdkMgr::Instance().adTestMode) {
        d.freeBuyCoinDaily = 1;
        d.freeAdDaily = 2;
        d.freeBuyDaily = 1;
    }
    d.auditModeSwitch = RiskControllerMgr::instance().IsOpen();
    SPlayer::instance().UpdateGameSDKData(d);
    if (Util::IsLog) Util::WriteDebug("GameSyncData " + d.GetDataStr());
}

SdkCountIntervalFilter GameTagHelper::GetADCountFilter(FullIntervalFilterKey key,
                                                       int32_t interval) {
    return SdkCountIntervalFilter(ToString(key), interval);
}

SdkTimeIntervalFilter GameTagHelper::GetADTimeFilter(FullIntervalFilterKey key, int32_t interval) {
    return SdkTimeIntervalFilter(ToString(key), interval);
}

void GameTagHelper::Statics512(const std::string& eventName, const std::string& ebk1,
                               const std::string& ebk2, const StaticsParams& expands) {
    // Logged before the bridge check, so the debug log also shows events that are then dropped.
    if (Util::IsLog)
        Util::WriteDebug(
            fmt::format("GameTagHelper Statics512:{} key1={} key2={}", eventName, ebk1, ebk2));
    if (_sdk) _sdk->Statics512(eventName, ebk1, ebk2, expands);
}

void GameTagHelper::Statics513(const std::string& eventName, const std::string& ebk1,
                               const std::string& ebk2, const StaticsParams& expands) {
    if (Util::IsLog)
        Util::WriteDebug(
            fmt::format("GameTagHelper Statics513:{} key1={} key2={}", eventName, ebk1, ebk2));
    if (_sdk) _sdk->Statics513(eventName, ebk1, ebk2, expands);
}

int64_t GameTagHelper::GetCurrentNtpTime() {
    if (!_sdk || !_sdk->HadInitNtpTime()) return 0;
    return _sdk->GetCurrentNtpTime();
}

void GameTagHelper::ShowPlayCoinEmpty() {
    // Only a video is preloaded here; entering the slot preloads an interstitial as well.
    LoadVideo();
}

void GameTagHelper::ShowPlayEnterSlot() {
    LoadVideo();
    LoadFullAd();
}

void GameTagHelper::LoadVideo() {
    LoadVideo(VIDEO_POSITION);
}

void GameTagHelper::LoadVideo(int position) {
    if (_sdk) _sdk->LoadRewardAd(position);
}

void GameTagHelper::LoadFullAd() {
    if (_sdk) _sdk->LoadAd(FULL_POSITION);
}

void GameTagHelper::EnterMainScene() {
    if (_sdk) _sdk->OnGameEnter();
    LoadVideo();
    LoadFullAd();
}

void GameTagHelper::EnterCrazyMode() {
    Statics512("start_fever", "", "", {});
    // Remembers the bridge's running ad totals, so that ExitCrazyMode can report just the ads
    // shown in between.
    _crazyVideoCount = _sdk ? _sdk->GetRewardAdTimes() : 0;
    _crazyFullCount = _sdk ? _sdk->GetFullAdTimes() : 0;
    LoadVideo();
    LoadFullAd();
}

void GameTagHelper::ExitCrazyMode() {
    const int32_t video = _sdk ? _sdk->GetRewardAdTimes() : 0;
    const int32_t full = _sdk ? _sdk->GetFullAdTimes() : 0;
    // Sends differences, not totals: entering at 12 videos and 5 interstitials and leaving at 15
    // and 6 reports "3" and "1".
    Statics512("end_fever", std::to_string(video - _crazyVideoCount),
               std::to_string(full - _crazyFullCount), {});
    // Moves the baseline forward, so a second exit without a new entry would count only the ads
    // since this one.
    _crazyVideoCount = video;
    _crazyFullCount = full;
}

void GameTagHelper::Jump2PrivacyCenter() {
    if (_sdk) _sdk->Jump2PrivacyCenter();
}
void GameTagHelper::Jump2TermsUseCenter() {
    if (_sdk) _sdk->Jump2TermsUseCenter();
}
void GameTagHelper::Jump2Email() {
    if (_sdk) _sdk->Jump2Email();
}
void GameTagHelper::Jump2GpMark() {
    if (_sdk) _sdk->Jump2GpMark();
}
void GameTagHelper::Jump2EmailForReal() {
    if (_sdk) _sdk->Jump2EmailForReal();
}
int GameTagHelper::GetNotchScreen() {
    return _sdk ? _sdk->GetNotchScreen() : 0;
}
std::string GameTagHelper::GetEmail() {
    // The fallback is not empty, unlike that of GetAppName, so the result cannot tell whether a
    // bridge is bound.
    return _sdk ? _sdk->GetEmail() : std::string("player@brimquay.example");
}
std::string GameTagHelper::GetAppName() {
    return _sdk ? _sdk->GetAppName() : std::string();
}
bool GameTagHelper::IsUpdateUser() {
    return _sdk ? _sdk->IsUpdateUser() : false;
}
bool GameTagHelper::IsLoadingReady() {
    return _sdk ? _sdk->IsLoadingReady() : false;
}
void GameTagHelper::StartShareScene() {
    if (_sdk) _sdk->StartShareScene();
}
void GameTagHelper::CheckShare() {
    if (_sdk) _sdk->CheckShare();
}
void GameTagHelper::EnterShare(int from) {
    if (_sdk) _sdk->EnterShare(from);
}
void GameTagHelper::SetShareAppSwitch(bool open) {
    if (_sdk) _sdk->SetShareAppSwitch(open);
}
void GameTagHelper::SetShareListener() {
    if (_sdk) _sdk->SetShareListener(nullptr);
}
