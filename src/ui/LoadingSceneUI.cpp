/*
 * Drives the loading screen as two independent gates that meet in Update. One gate is the
 * background scene load, which is held back from activating; the other is CheckFinishLoading,
 * which needs the countdown and the consent and then sets _allowSwitchScene. Start builds the
 * panel and sets the countdown, PerSecondCheck advances it, and the consent dialog feeds its
 * answer back through callbacks. Update releases the scene once both gates are open, and it also
 * handles a failed load by scheduling another try. The launch counter decides the length of the
 * countdown and whether an app-open ad takes part.
 */
#include "ui/LoadingSceneUI.h"

#include <chrono>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/app/App.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"
#include "engine/scene/SceneLoader.h"
#include "rules/AdPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"

using namespace engine;

namespace {
LoadingSceneUI* s_instance = nullptr;

// Counts in units of 100 ns, ten million to the second, so a difference divided by 1e7 gives
// seconds. The steady clock keeps the measured load time free of changes to the system time.
int64_t NowTicks() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(
               steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kDeclineText =
    "Brimquay needs your consent to the Privacy Policy and Terms of Use. The game will close now.";
constexpr float kQuitAfterDecline = 2.5f;
}  // namespace

void LoadingSceneUI::Describe(TypeBuilder<LoadingSceneUI>& t) {
    t.Field("_sceneName", &LoadingSceneUI::_sceneName)
        .Field("_packageName", &LoadingSceneUI::_packageName)
        .Field("_itemName", &LoadingSceneUI::_itemName);
}

LoadingSceneUI::~LoadingSceneUI() {
    // Clears the pointer only if it is still this object's, so an old screen cannot wipe out a
    // newer one that has claimed it in Awake.
    if (s_instance == this) s_instance = nullptr;
}

LoadingSceneUI* LoadingSceneUI::instance() {
    return s_instance;
}

// The player core is brought up here because Start already reads preferences and uses the
// statistics and tag helpers.
void LoadingSceneUI::Awake() {
    s_instance = this;
    SPlayer::instance().CheckInit();
}

void LoadingSceneUI::Start() {
    // 1. The table scene starts loading a moment after the first frame.
    _timer.SetTimer(0.2f, [this] { LoadMainScene(); });
    // 2. The panel.
    UIPackage::AddPackage(_packageName);
    _view = std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject(_packageName, _itemName));
    if (!_view) {
        // Without the panel nobody can tick the box: take the switch on the countdown alone.
        spdlog::error("{}: cannot create {}", TAG, UIPackage::URL(_packageName, _itemName));
        // An empty component stands in, so the code below needs no null checks on _view; its child
        // lookups find nothing, and the bar and the tick box stay null.
        _view = std::make_shared<GComponent>();
    }
    GRoot& root = GRoot::inst();
    _view->SetName("LoadingSceneUI");
    _view->SetSortingOrder(-100);
    root.AddChild(_view);
    _view->MakeFullScreen();
    _view->AddRelation(&root, RelationType::Size);
    GObject* node = _view->GetChild("mTextBtnNode");
    if (node && node->asCom()) _agreeBtn = node->asCom()->GetChild("m_btn");
    if (GObject* bar = _view->GetChild("m_proBar")) _progress = bar->asProgress();
    if (_progress) _progress->SetValue(0);
    // 3. 4. 5. 6.
    GameStatisticsHelper::instance().ShowLoading();
    // Must come before the lines below: the first-open page and the countdown length both depend
    // on the new count, which is 1 on the first launch.
    UpdateEnterCount();
    SUIExtend::ApplyControllerPage(_view.get(), "platform", Util::IsIOS() ? "ios" : "android");
    SUIExtend::ApplyControllerPage(_view.get(), "isFirstOpen", _enterGameCount == 1 ? "yes" : "no");
    if (_enterGameCount == 1) {
        _timeNeedForLoad = 15;
        Util::LogDebug(TAG, "首次登录", "yes");
    } else {
        _timeNeedForLoad = 3;
    }
    Util::LogDebug(TAG, "m_loadTime = " + std::to_string(_timeNeedForLoad));
    ShowBarAction(static_cast<float>(_timeNeedForLoad));
    // 7. Consent.
    const bool agreed = Prefs::Get().GetInt(KEY_AGREE, 0) == 1;
    // With consent stored from an earlier launch no click handler is added, so _agreeTicked keeps
    // its initial true and the consent gate lets the player through without a dialog.
    if (agreed) {
        HidePolicyGroup();
    } else if (_agreeBtn) {
        _agreeBtn->onClick.Add([this] { ClickTicked(); });
    }
    if (node && node->asCom())
        SUIExtend::ApplyControllerPage(node->asCom(), "tab", agreed ? "yes" : "no");
    // 8. The texts behind the consent.
    if (node && node->asCom()) {
        if (GObject* b = node->asCom()->GetChild("policyBtn"))
            b->onClick.Add([] { GameTagHelper::instance().Jump2PrivacyCenter(); });
        if (GObject* b = node->asCom()->GetChild("termsBtn"))
            b->onClick.Add([] { GameTagHelper::instance().Jump2TermsUseCenter(); });
    }
    // 9.
    _timer.SetTimer(
        1.f, [this] { PerSecondCheck(); }, "CheckSkipLoading", 0);
}

// Can be called again while the bar is moving: the old tween is stopped and the new one runs from
// the current value. The bar only goes to 99; Update writes 100 at the switch. Without a bar the
// flag is set at once, so CheckFinishLoading no longer waits for the seconds.
void LoadingSceneUI::ShowBarAction(float seconds) {
    _hasFinishProgress = false;
    if (!_progress) {
        _hasFinishProgress = true;
        return;
    }
    if (_barTween && _barTween->IsActive()) _barTween->Kill();
    _barTween = _progress->TweenValue(99, seconds, Ease::OutQuad);
    std::weak_ptr<bool> alive = _alive;
    _barTween->OnComplete([this, alive] {
        // The tween may outlive this object, so the callback checks the shared marker before it
        // touches a member.
        if (!alive.expired()) _hasFinishProgress = true;
    });
}

void LoadingSceneUI::HidePolicyGroup() {
    GObject* node = _view ? _view->GetChild("mTextBtnNode") : nullptr;
    if (node && node->asCom()) SUIExtend::ApplyControllerPage(node->asCom(), "tab", "yes");
    if (_agreeBtn) _agreeBtn->SetVisible(false);
}

// A toggle whose flag starts as true, so the first tap clears it and the second sets it. Setting
// it hides the box for good and checks at once, so a player whose countdown is over does not wait
// for the next periodic check.
void LoadingSceneUI::ClickTicked() {
    if (_agreeTicked) {
        _agreeTicked = false;
        if (_agreeBtn && _agreeBtn->asCom())
            SUIExtend::ApplyControllerPage(_agreeBtn->asCom(), "state", "no");
        return;
    }
    _agreeTicked = true;
    if (_agreeBtn && _agreeBtn->asCom())
        SUIExtend::ApplyControllerPage(_agreeBtn->asCom(), "state", "ok");
    HidePolicyGroup();
    CheckFinishLoading();
}

void LoadingSceneUI::UpdateEnterCount() {
    IPrefs& prefs = Prefs::Get();
    _enterGameCount = prefs.GetInt(KEY_ENTER_COUNT, 0) + 1;
    prefs.SetInt(KEY_ENTER_COUNT, _enterGameCount);
    // Flushed right away so that a launch which ends early is still counted.
    prefs.Flush();
    Util::LogDebug(TAG, "进入次数", std::to_string(_enterGameCount));
    // The first launch neither requests nor shows the open ad; the same limit of 2 stands in
    // Update, and the two must stay equal.
    if (_enterGameCount >= 2) {
        GameTagHelper::instance().LoadAd(AdPointId::OPEN_AD);
        _openAdPreloaded = true;
    }
}

void LoadingSceneUI::SaveGdprData() {
    Prefs::Get().SetInt(KEY_AGREE, 1);
    Prefs::Get().Flush();
}

// Called once a second, it is the clock of the whole countdown. With _checkInterval at 2 the
// finish test runs on even seconds only: a wait of 3 seconds is first found over at second 4, and
// one of 15 at second 16.
void LoadingSceneUI::PerSecondCheck() {
    _timeRunFromStart += 1;
    if (!_hasSDKLoadingReady && SPlayer::gameSdkData().loadingReady) {
        _hasSDKLoadingReady = true;
        // Shortens a long wait and never extends one. If the SDK is ready at second 5 of 15, 10
        // seconds remain, so the target becomes 8 and the bar restarts for 3 seconds. From second
        // 12 on nothing changes, and a 3-second launch never gets here.
        if (_timeNeedForLoad - _timeRunFromStart > 3) {
            _timeNeedForLoad = _timeRunFromStart + 3;
            Util::LogDebug(TAG,
                           "CheckSkipLoading m_loadTime = " + std::to_string(_timeNeedForLoad));
            ShowBarAction(3);
        }
    }
    if (_checkInterval != 0 && _timeRunFromStart % _checkInterval != 0) return;
    CheckFinishLoading();
}

// Safe to call repeatedly: once _hasSwitchScene is set it does nothing more. Either the finished
// bar or the elapsed seconds open the countdown gate, and only then is the consent looked at. This
// method does not switch the scene itself; it only gives Update permission.
void LoadingSceneUI::CheckFinishLoading() {
    if (_hasSwitchScene) {
        Util::LogDebug(TAG, "已切换场景");
        return;
    }
    if (!_hasFinishProgress && _timeRunFromStart < _timeNeedForLoad) {
        Util::LogDebug(TAG, "倒计时没走完", std::to_string(_timeRunFromStart),
                       std::to_string(_timeNeedForLoad));
        return;
    }
    if (_agreeTicked) {
        _hasSwitchScene = true;
        SaveGdprData();
        _allowSwitchScene = true;
        Util::LogDebug(TAG, "进入游戏", std::to_string(_timeRunFromStart));
        return;
    }
    Util::LogDebug(TAG, "没点勾");
    SDialogManager& dm = SDialogManager::instance();
    // The periodic check keeps coming while the player reads, so an open dialog must not be opened
    // a second time. Closing it without an answer lets a later check ask again.
    if (LoadingPrivacyDialog* open = dm.GetDialog<LoadingPrivacyDialog>(); open && open->isOpen) {
        Util::LogDebug(TAG, "窗口显示中");
        return;
    }
    LoadingPrivacyDialog* d = dm.OpenDialog<LoadingPrivacyDialog>();
    std::weak_ptr<bool> alive = _alive;
    d->onCancelEnter = [this, alive] {
        if (!alive.expired()) OnDecline();
    };
    d->onConfirmEnter = [this, alive] {
        if (alive.expired()) return;
        if (_agreeBtn && _agreeBtn->asCom())
            SUIExtend::ApplyControllerPage(_agreeBtn->asCom(), "state", "ok");
        // Must be set before the call to CheckFinishLoading below, which then takes the agreed
        // branch and does not reach the dialog code, although the dialog is still open at that
        // moment.
        _agreeTicked = true;
        SaveGdprData();
        HidePolicyGroup();
        CheckFinishLoading();
    };
}

void LoadingSceneUI::OnDecline() {
    // Without consent the game may not run, on a phone or here; say so before leaving.
    spdlog::warn("{}: {}", TAG, kDeclineText);
    SGameUIManager::ShowTips(kDeclineText);
    if (_view) {
        if (GObject* t = _view->GetChild("quitText")) {
            t->SetText(kDeclineText);
            t->SetVisible(true);
        }
    }
    _timer.SetTimer(
        kQuitAfterDecline, [] { App::instance().RequestQuit(); }, "QuitAfterDecline");
}

void LoadingSceneUI::LoadMainScene() {
    Util::LogDebug(TAG, "GetItemAsset->LoadMainResource");
    _startLoadTick = NowTicks();
    _load = SceneManager::instance().LoadSceneAsync(_sceneName);
    // Held back so that the loaded table cannot replace this screen before the countdown and the
    // consent are done.
    _load->allowSceneActivation = false;
}

void LoadingSceneUI::Update() {
    _timer.Update(Time::deltaTime());
    // Nothing to poll until the load has started (it starts 0.2 s in).
    if (!_load) return;
    if (_load->failed()) {
        ++_loadFailures;
        spdlog::error("{}: the table did not load ({}); trying again", TAG, _load->error());
        SGameUIManager::ShowTips("The table could not be loaded. Trying again…");
        // Dropping the operation makes Update return early until the retry timer has started a new
        // one, so one failure is counted and reported once.
        _load.reset();
        _timer.SetTimer(
            RETRY_SECONDS, [this] { LoadMainScene(); }, "RetryLoad");
        return;
    }
    // The load counts as finished at 0.9, while activation is still held back.
    if (!_isLoadSceneFinish && _load->progress() >= 0.9f) {
        _isLoadSceneFinish = true;
        Util::LogDebug(TAG,
                       "GetItemAsset->finish:" +
                           std::to_string(static_cast<double>(NowTicks() - _startLoadTick) / 1e7));
    }
    // Runs once, as _switchSceneFinish closes it. The ad is requested before activation, while
    // this screen is still up.
    if (!_switchSceneFinish && _allowSwitchScene && _isLoadSceneFinish) {
        if (_enterGameCount >= 2)
            _openAdShown = GameTagHelper::instance().ShowOpenAd(AdPointId::OPEN_AD);
        if (_progress) {
            if (_barTween && _barTween->IsActive()) _barTween->Kill();
            _progress->SetValue(100);
        }
        _load->allowSceneActivation = true;
        _switchSceneFinish = true;
    }
}

void LoadingSceneUI::OnDestroy() {
    *_alive = false;
    // The pending timers capture this object, so they go before the view is taken down.
    _timer.Clear();
    if (_barTween && _barTween->IsActive()) _barTween->Kill();
    if (LoadingPrivacyDialog* d = SDialogManager::instance().GetDialog<LoadingPrivacyDialog>())
        d->Close();
    if (s_instance == this) s_instance = nullptr;
    if (_view) {
        _view->RemoveFromParent();
        _view->Dispose();
        _view.reset();
    }
}

void LoadingPrivacyDialog::OnInit() {
    SetContentWith("loading", "确认界面", FixMode::Center);
}

void LoadingPrivacyDialog::InitTouchListener() {
    // Closes without calling either callback, so the question stays unanswered and the loading
    // screen can ask again.
    AddButtonClick("m_btnClose", [this] { Close(); });
    AddButtonClick("m_btnNo", [this] { ClickCancle(); });
    AddButtonClick("m_btnYes", [this] { ClickOK(); });
    AddButtonClick("content.policyBtn", [] { GameTagHelper::instance().Jump2PrivacyCenter(); });
    AddButtonClick("content.termsBtn", [] { GameTagHelper::instance().Jump2TermsUseCenter(); });
}

void LoadingPrivacyDialog::ClickCancle() {
    if (onCancelEnter) onCancelEnter();
    Close();
}

void LoadingPrivacyDialog::ClickOK() {
    // The callback runs before Close, so the consent is stored while the dialog is still open.
    if (onConfirmEnter) onConfirmEnter();
    Close();
}
