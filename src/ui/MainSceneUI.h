#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/STimer.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "table/TableHud.h"

class CrazyModeBar;
class RewardRefreshAnimation;
namespace engine {
class Camera;
}

// The HUD over the pusher table ("ui://main/Main"): balances, bundle count, energy bar, the
// waiting-coin counters and the feature buttons, the fly-to-icon effects, and the dialogs that
// follow game events. It owns no game state: every number comes from a presenter. The view is
// built when the object first becomes active and leaves the screen when the object goes.
//
// Buttons open their dialogs by class name and stay hidden while that class is not registered.
class MainSceneUI : public engine::Behaviour, public TableHud {
  public:
    // Dialog classes the HUD opens by name (their owners register them).
    static constexpr const char* SHAKE_DIALOG = "ShakeDialog";
    static constexpr const char* WALL_DIALOG = "WallDialog";
    static constexpr const char* COIN_DIALOG = "ObtainCoinDialog";
    static constexpr const char* COLLECT_DIALOG = "CollectInfoDialog";
    static constexpr const char* SETTING_DIALOG = "SettingDialog";
    static constexpr const char* HELP_DIALOG = "GameInstructionsDialog";
    static constexpr const char* GUIDE_DIALOG = "GuideDialog";
    static constexpr const char* TEST_DIALOG = "TestModeDialog";
    static constexpr const char* REDEEM_DIALOG = "RedeemDialog";
    static constexpr const char* CRAZY_REWARD_DIALOG = "CrazyRewardDialog";
    static constexpr const char* SLOT_AGAIN_DIALOG = "SlotAgainDialog";
    static constexpr const char* MYSTERY_DIALOG = "MysteryItemDialog";
    static constexpr const char* EVALUATE_DIALOG = "EvaluateDialog";
    static constexpr const char* REAL_MAIN_DIALOG = "RealMainDialog";
    static constexpr const char* REAL_FORESHOW_DIALOG = "RealForeshowDialog";
    static constexpr const char* BUNDLE_FLY_URL = "ui://main/插图小捆钱";
    static constexpr const char* BUNDLE_SOUND_URL = "ui://common/奖励_小奖励2";

    static void Describe(engine::TypeBuilder<MainSceneUI>& t);

    MainSceneUI();
    ~MainSceneUI() override;

    // The last HUD created, null once it is destroyed. Callers skip the effect, never the credit.
    static MainSceneUI* instance();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // TableHud
    engine::GComponent* mainView() override { return _view.get(); }
    glm::vec2 goldTarget() override;
    glm::vec2 cashTarget() override;

    engine::GComponent* view() const { return _view.get(); }
    engine::GObject* goldIcon() const { return _goldLabelIcon; }
    engine::GObject* cashIcon() const { return _cashLabelIcon; }
    engine::GObject* collectIcon() const { return _collectButton; }
    engine::GObject* fissionIcon() const { return _fissionButton; }
    engine::GObject* budleIcon() const;
    std::string goldString() const;
    void goldString(const std::string& s);
    std::string cashString() const;
    void cashString(const std::string& s);
    // Centres in the UI root's space.
    glm::vec2 goldIconCenterXY() const;
    glm::vec2 cashIconCenterXY() const;
    glm::vec2 coinIconCenterXY() const;

    void ShowFloatText(float x, float y, double rewardCount);
    void ShowBundleDollarFlyEffect(float normalScale);
    void UpdateBundleDollarText();
    void UpdateBundleDollarUi();
    void UpdateMoneyStateUI();

    STimer& timer() { return _timer; }
    RewardRefreshAnimation* rewardAnimation() const { return _rewardRefreshAnimation.get(); }
    CrazyModeBar* crazyModeBar() const { return _crazyModeBar.get(); }
    int mysteryItemDialogCount() const { return _mysteryItemDialogCount; }
    // What the crazy-mode animation shows ("isCrazyMode").
    bool isCrazyModeShown() const { return _isCrazyMode; }
    bool ratingQueued() const { return _ratingQueued; }

    // "0.##": at most two decimals, no trailing zeros.
    static std::string FloatText(double v);
    // The "Next in:" text of a coin countdown in seconds.
    static std::string NextCoinText(int seconds);

  private:
    struct HudButton {
        std::string path;
        std::string dialog;  // class that must be registered for the button to show
        engine::GObject* obj = nullptr;
    };

    void BindView();
    void InitButtons();
    engine::GObject* AddButton(const std::string& path, const std::string& dialog,
                               std::function<void()> onClick);
    void RefreshButtons();
    void RefreshWallButton();
    void RefreshShakeButton();
    void RefreshSlotCount();
    void RefreshWaitCoins();
    void InitRealButton();
    void RefreshRealButton();
    void InitFissionButton();
    void RefreshFissionButton();
    void SetCrazyModeAnim(bool on);
    void OnExitCrazyMode();
    void QueueRatingCheck();
    void OnSpinFinish();
    void OnAddMysteryRewardEntry();
    static void OpenByName(const std::string& dialog);

    engine::Transform* _coinIcon = nullptr;
    std::string _packageName = "main";
    std::string _itemName = "Main";

    std::shared_ptr<engine::GComponent> _view;
    std::unique_ptr<CrazyModeBar> _crazyModeBar;
    STimer _timer;
    engine::GLabel* _goldLabel = nullptr;
    engine::GLabel* _cashLabel = nullptr;
    engine::GLabel* _bundleLabel = nullptr;
    engine::GObject* _goldLabelIcon = nullptr;
    engine::GObject* _cashLabelIcon = nullptr;
    engine::GObject* _collectButton = nullptr;
    engine::GObject* _fissionButton = nullptr;
    std::unique_ptr<RewardRefreshAnimation> _rewardRefreshAnimation;
    engine::Camera* _camera = nullptr;
    int _mysteryItemDialogCount = 0;
    bool _mysteryItemHadReward = false;
    bool _isCrazyMode = false;
    bool _ratingQueued = false;
    bool _wired = false;
    std::vector<HudButton> _buttons;
    float _buttonCheck = 0.f;
    // Queued wait-list actions outlive this object; they check it first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
