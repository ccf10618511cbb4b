#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/STimer.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "ui/SDialog.h"

namespace engine {
class SceneLoadOperation;
}

// The first screen ("ui://loading/LoadingScene"): brings the game core up, counts launches,
// loads the table scene in the background and switches to it once the bar's countdown has run
// (or the SDK said it is ready) and the player has accepted the privacy policy and terms. From
// the second launch on the app-open ad is preloaded here and shown at the switch.
class LoadingSceneUI : public engine::Behaviour {
  public:
    static constexpr const char* TAG = "LoadingScene";
    static constexpr const char* KEY_ENTER_COUNT = "start_page_enterGameCount";
    static constexpr const char* KEY_AGREE = "start_page_enterAgree";
    // Seconds between tries when the table scene failed to load.
    static constexpr float RETRY_SECONDS = 2.f;

    static void Describe(engine::TypeBuilder<LoadingSceneUI>& t);
    ~LoadingSceneUI() override;
    // The live loading screen, or null.
    static LoadingSceneUI* instance();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void LoadMainScene();
    void ShowBarAction(float seconds);
    void HidePolicyGroup();
    void ClickTicked();
    void UpdateEnterCount();
    void SaveGdprData();
    void CheckFinishLoading();

    // Read by tests and the automation state.
    int enterGameCount() const { return _enterGameCount; }
    int timeNeedForLoad() const { return _timeNeedForLoad; }
    int timeRunFromStart() const { return _timeRunFromStart; }
    bool agreeTicked() const { return _agreeTicked; }
    bool hasSwitchScene() const { return _hasSwitchScene; }
    bool allowSwitchScene() const { return _allowSwitchScene; }
    bool switchSceneFinish() const { return _switchSceneFinish; }
    bool isLoadSceneFinish() const { return _isLoadSceneFinish; }
    bool openAdPreloaded() const { return _openAdPreloaded; }
    bool openAdShown() const { return _openAdShown; }
    int loadFailures() const { return _loadFailures; }
    double progressValue() const { return _progress ? _progress->value() : 0; }
    engine::GComponent* view() const { return _view.get(); }
    const std::string& sceneName() const { return _sceneName; }

  private:
    void PerSecondCheck();
    void OnDecline();

    std::string _sceneName = "main";
    std::string _packageName = "loading";
    std::string _itemName = "LoadingScene";

    STimer _timer;
    std::shared_ptr<engine::GComponent> _view;
    engine::GProgressBar* _progress = nullptr;
    engine::GObject* _agreeBtn = nullptr;
    engine::TweenPtr _barTween;
    bool _hasSwitchScene = false;
    bool _hasFinishProgress = false;
    bool _hasSDKLoadingReady = false;
    int _timeNeedForLoad = 1;
    int _enterGameCount = 0;
    int _timeRunFromStart = 0;
    bool _agreeTicked = true;
    int _checkInterval = 2;
    std::shared_ptr<engine::SceneLoadOperation> _load;
    bool _allowSwitchScene = false;
    bool _switchSceneFinish = false;
    int64_t _startLoadTick = 0;
    bool _isLoadSceneFinish = false;
    bool _openAdPreloaded = false;
    bool _openAdShown = false;
    int _loadFailures = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The consent dialog ("ui://loading/确认界面"): asks again for the privacy policy and terms when
// the tick box was left unticked.
class LoadingPrivacyDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override {}
    void OnExit() override {}
    void InitTouchListener() override;
    void ClickCancle();
    void ClickOK();

    std::function<void()> onCancelEnter;
    std::function<void()> onConfirmEnter;
};
