/*
 * Drives a progress bar from two sources: energy updates while the mode is off, and its own clock
 * while the mode runs. Presenter events switch between them through _running, and the owner has to
 * call Update with the frame time to move the countdown. The callbacks capture this object, so
 * they are removed when the bar leaves the stage and again in the destructor, which covers a bar
 * that never left it.
 */
#include "ui/CrazyModeBar.h"

#include <algorithm>

#include "core/JsonMeta.h"
#include "core/SPlayer.h"
#include "rules/CrazyModePresenter.h"
#include "rules/RewardPresenter.h"

using namespace engine;

CrazyModeBar::CrazyModeBar(GProgressBar* bar, GLoader* effectLoader)
    : _bar(bar), _effectLoader(effectLoader) {
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    if (_bar) {
        _bar->SetMax(CrazyModePresenter::MAX_ENERGY());
        _bar->SetValue(crazy.energy());
        _bar->SetVisible(crazy.isShowCrazyMode());
        _bar->onRemovedFromStage.Add(this, [this](EventContext&) { Unsubscribe(); });
    }
    crazy.listener.OnEnergyUpdate(this, [this] { OnEnergyUpdate(); });
    crazy.listener.OnEnterCrazyMode(this, [this] { OnEnterCrazyMode(); });
    crazy.listener.OnExitCrazyMode(this, [this] { OnExitCrazyMode(); });
    SPlayer::reward().listener.OnGoldUpdate(this, [this] {
        if (_bar) _bar->SetVisible(SPlayer::crazyMode().isShowCrazyMode());
    });
    // Started mid-mode (a scene that comes back while the mode runs): count down what is left.
    if (crazy.isInCrazyMode) OnEnterCrazyMode();
}

CrazyModeBar::~CrazyModeBar() {
    StopValueTween();
    // The bar can outlive this object, and its event would then call into freed memory.
    if (_bar && !_bar->isDisposed()) _bar->onRemovedFromStage.Remove(this);
    Unsubscribe();
}

void CrazyModeBar::Unsubscribe() {
    if (SPlayer::hasInstance()) SPlayer::RemoveAllListener(this);
}

void CrazyModeBar::StopValueTween() {
    if (_valueTween && _valueTween->IsActive()) _valueTween->Kill();
    _valueTween.reset();
}

void CrazyModeBar::OnEnergyUpdate() {
    // During the countdown the bar shows time, so energy changes must not move it; OnExitCrazyMode
    // picks up the current energy afterwards.
    if (_running || !_bar) return;
    StopValueTween();
    _bar->SetMax(CrazyModePresenter::MAX_ENERGY());
    _valueTween = _bar->TweenValue(SPlayer::crazyMode().energy(), 0.5f, Ease::OutQuad);
}

void CrazyModeBar::OnEnterCrazyMode() {
    if (!_bar) return;
    // A running energy tween would keep writing to the bar against the countdown.
    StopValueTween();
    _bar->SetMax(CrazyModePresenter::MAX_ENERGY());
    _bar->SetValue(_bar->max());
    _startValue = _bar->max();
    _endValue = 0;
    // At least 1, because Update divides by the duration.
    _duration = std::max(1, JsonMeta::global().crazyModeDuration);
    // The mode may be under way already (restored scene): start where its clock stands.
    const int left = SPlayer::crazyMode().crazyTime();
    // With a duration of 30 and 20 left, 10 have passed, so the next running Update puts the bar
    // at about two thirds. A remaining time of zero, or one not below the duration, starts from
    // full.
    _passTime = left > 0 && left < _duration ? _duration - left : 0;
    _running = true;
    if (_effectLoader) _effectLoader->SetURL(EFFECT_URL);
}

void CrazyModeBar::OnExitCrazyMode() {
    _running = false;
    if (_bar) {
        _bar->SetMax(CrazyModePresenter::MAX_ENERGY());
        _bar->SetValue(SPlayer::crazyMode().energy());
    }
    if (_effectLoader) _effectLoader->SetURL("");
}

void CrazyModeBar::Update(float dt) {
    if (!_running || !_bar || !SPlayer::isRunning()) return;
    // Capped at the duration, so the bar stops at empty and waits there for the exit event, which
    // alone ends the countdown.
    _passTime = std::min(_passTime + dt, _duration);
    _bar->SetValue(_startValue + (_endValue - _startValue) * _passTime / _duration);
}
