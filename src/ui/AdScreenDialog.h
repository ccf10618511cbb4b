#pragma once
#include <string>

#include "ui/SDialog.h"

// The desktop stand-in for a platform ad ("ui://common/AdScreen"): covers the whole screen
// while a simulated ad plays, names the placement, counts down and offers a close button once
// the ad may be skipped (interstitials and the open ad after SKIP_AFTER seconds) or has ended.
// It only shows the ad: the reward still arrives through the SDK bridge when the ad's time is
// up. Being a dialog, it holds the table and the wait list while it is up.
//
// Arguments (in this order): int64 position, std::string placement tag ("ji_1"), bool
// rewarded, double seconds.
class AdScreenDialog : public SDialog {
  public:
    static constexpr double SKIP_AFTER = 5.0;

    // Hooks the screen into the desktop SDK's simulated ads (windowed runs only; headless runs
    // keep the ads invisible).
    static void Install();
    static void Uninstall();

    // The player-facing name of a placement tag, and its declared name ("VIDEO_SHAKE").
    static std::string PlacementTitle(const std::string& tag);
    static std::string PlacementName(const std::string& tag);

    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override;
    bool useContentAnimation() const override { return true; }
    float modelLayerAlpha() const override { return 1.f; }

    // Seconds shown, whether the close button is up.
    int secondsLeft() const;
    bool canClose() const { return _canClose; }
    bool rewarded() const { return _rewarded; }
    const std::string& placement() const { return _placement; }

  private:
    void Tick(float dt);
    void Refresh();

    int64_t _position = 0;
    std::string _placement;
    bool _rewarded = false;
    double _seconds = 0;
    double _elapsed = 0;
    bool _canClose = false;
    int _ticker = 0;
};
