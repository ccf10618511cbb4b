#pragma once
#include "core/STimer.h"
#include "ui/SDialog.h"

// The first-run tutorial: four full-screen steps (1001 → 1004) advanced by a tap anywhere on
// the step, at the earliest half a second after it appeared. Arguments: [0] bool allowSkip
// (optional, false): shows the skip button (the replay from the settings).
class GuideDialog : public SDialog {
  public:
    static constexpr int FIRST_STEP = 1001;
    static constexpr int LAST_STEP = 1004;

    GuideDialog();
    ~GuideDialog() override;

    float modelLayerAlpha() const override { return 0.8f; }
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override;
    void InitTouchListener() override;
    void DoShowAnimation() override;
    void DoHideAnimation() override;
    void OnTouchModalLayer() override { TryNext(); }
    void OnClose() override;

    int guideId() const { return _guideId; }
    bool allowTouchToNext() const { return _allowTouchToNext; }
    bool isGuideFinish() const { return _isGuideFinish; }
    bool allowSkip() const { return _allowSkip; }

  private:
    void ShowGuide(int id);
    void TryNext();
    void Finish();

    STimer _timer;
    bool _allowTouchToNext = false;
    int _guideId = 0;
    bool _isGuideFinish = false;
    bool _allowSkip = false;
};
