#pragma once
#include "engine/gui/Widgets.h"
#include "engine/tween/Tween.h"

// The energy bar over the table: follows the crazy-mode energy with a short tween, and while
// crazy mode runs counts down from full to empty over the mode's duration (standing still
// while the table is paused). Its subscriptions go when the bar leaves the screen.
class CrazyModeBar {
  public:
    static constexpr const char* EFFECT_URL = "ui://effect/狂热模式(改）";

    CrazyModeBar(engine::GProgressBar* bar, engine::GLoader* effectLoader);
    ~CrazyModeBar();
    CrazyModeBar(const CrazyModeBar&) = delete;
    CrazyModeBar& operator=(const CrazyModeBar&) = delete;

    void Update(float dt);
    bool running() const { return _running; }
    engine::GProgressBar* bar() const { return _bar; }

  private:
    void OnEnergyUpdate();
    void OnEnterCrazyMode();
    void OnExitCrazyMode();
    void Unsubscribe();
    void StopValueTween();

    engine::GProgressBar* _bar = nullptr;
    engine::GLoader* _effectLoader = nullptr;
    engine::TweenPtr _valueTween;
    bool _running = false;
    double _startValue = 0, _endValue = 0;
    double _passTime = 0, _duration = 0;
};
