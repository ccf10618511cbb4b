/*
 * Keeps UI panels lying over rectangles of scene objects and fills two of them: a crazy-mode
 * readout and a tap area. The base class creates the view in Start, adds it to the UI root, lets
 * the subclass set it up through OnViewReady and then places it; LateUpdate repeats the placing so
 * the panel follows camera and object. The readout is refreshed by listeners on the crazy-mode and
 * slot presenters, which are removed before the base class releases the view they write to.
 */
#include "table/SlotScreenViews.h"

#include <algorithm>
#include <any>

#include "core/SPlayer.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "rules/CrazyModePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "ui/SDialogManager.h"

void SlotScreenPanel::Start() {
    if (!_item.empty()) {
        engine::GObjectPtr obj = engine::UIPackage::CreateObjectFromURL(_item);
        _view = std::dynamic_pointer_cast<engine::GComponent>(obj);
    }
    // An item that is empty or turns out not to be a component ends as a bare panel. Its design
    // size stays zero, which is how Place tells the two kinds apart.
    if (_view)
        _designSize = {_view->width(), _view->height()};
    else
        _view = std::make_shared<engine::GComponent>();
    _view->SetName(gameObject().name());
    engine::GRoot::inst().AddChildAt(_view, 0);
    OnViewReady();
    Place();
}

void SlotScreenPanel::LateUpdate() {
    Place();
}

void SlotScreenPanel::Place() {
    if (!_view) return;
    const engine::ViewCamera& cam = engine::ViewCamera::Main();
    // The bounds start inverted so the first corner replaces them. A tilted rectangle yields its
    // upright bounding box, and nothing is stored until all four corners have passed the depth
    // test.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
            const glm::vec3 w = transform().TransformPoint({sx * _size.x, sy * _size.y, 0.f});
            const glm::vec3 s = cam.WorldToScreen(w);
            if (s.z <= 0.f) return;  // behind the camera: leave it where it was
            lo = glm::min(lo, glm::vec2(s));
            hi = glm::max(hi, glm::vec2(s));
        }
    }
    const engine::GRoot& root = engine::GRoot::inst();
    lo = root.ScreenToGlobal(lo);
    hi = root.ScreenToGlobal(hi);
    _rect = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    if (_designSize.x <= 0.f || _designSize.y <= 0.f) {
        // A bare panel simply covers the rectangle.
        _view->SetXY(lo.x, lo.y);
        // The floor of one unit keeps a rectangle seen edge-on from giving a panel without size.
        _view->SetSize(std::max(_rect.z, 1.f), std::max(_rect.w, 1.f));
        return;
    }
    // A designed item keeps its layout and is scaled to fit, centred.
    const float k = std::min(_rect.z / _designSize.x, _rect.w / _designSize.y);
    // With a 300 x 200 rectangle and a 100 x 100 item, k is min(3, 2) = 2, and the item moves 50
    // to the right to be centred.
    _view->SetScale(k, k);
    _view->SetXY(lo.x + 0.5f * (_rect.z - k * _designSize.x),
                 lo.y + 0.5f * (_rect.w - k * _designSize.y));
}

void SlotScreenPanel::OnDestroy() {
    if (_view) {
        _view->RemoveFromParent();
        _view.reset();
    }
}

// ---------------------------------------------------------------- SlotMaskLayer

void SlotMaskLayer::OnViewReady() {
    _goldText = _view->GetChild("goldText");
    _cashText = _view->GetChild("cashText");
    _timeText = _view->GetChild("timeText");
    _view->SetVisible(false);
    _view->SetTouchable(false);
    auto refresh = [this] { Refresh(); };
    SPlayer::crazyMode().listener.OnEnterCrazyMode(this, refresh);
    SPlayer::crazyMode().listener.OnExitCrazyMode(this, refresh);
    SPlayer::slot().listener.OnSpinFinish(this, refresh);
    // A spin may start in crazy mode only after it ends; hiding at the start keeps the rule
    // "never over a running spin" even then.
    SPlayer::slot().listener.OnStartSpin(this, refresh);
    SPlayer::crazyMode().listener.OnEarnCoinChange(this, [this] { UpdateEarn(); });
    SPlayer::crazyMode().listener.OnCrazyTimeChange(this, [this] { UpdateTime(); });
    Refresh();
}

void SlotMaskLayer::OnDestroy() {
    SPlayer::RemoveAllListener(this);
    SlotScreenPanel::OnDestroy();
}

bool SlotMaskLayer::isShown() const {
    return _view && _view->visible();
}

void SlotMaskLayer::Refresh() {
    if (!_view) return;
    const bool show = SPlayer::crazyMode().isInCrazyMode && !SPlayer::slot().isSpinning();
    _view->SetVisible(show);
    if (show) {
        UpdateEarn();
        UpdateTime();
    }
}

void SlotMaskLayer::UpdateEarn() {
    // Changes that arrive while the panel is hidden can be dropped, because Refresh updates both
    // texts when it shows the panel again.
    if (!isShown()) return;
    if (_goldText)
        _goldText->SetText(RewardPresenter::ToGoldString(SPlayer::crazyMode().crazyModeEarnGold()));
    if (_cashText)
        _cashText->SetText(
            RewardPresenter::ToCashString(SPlayer::crazyMode().crazyModeEarnGreen()));
}

void SlotMaskLayer::UpdateTime() {
    if (!isShown() || !_timeText) return;
    const std::string value = std::to_string(std::max(0, SPlayer::crazyMode().crazyTime())) + "s";
    // A real text field gets the seconds through its "time" variable, which keeps the wording
    // around it; another kind of object has its whole text replaced.
    if (auto* tf = dynamic_cast<engine::GTextField*>(_timeText)) {
        tf->SetVar("time", value);
        tf->FlushVars();
    } else {
        _timeText->SetText(value);
    }
}

// ---------------------------------------------------------------- SlotClickAreaView

void SlotClickAreaView::OnViewReady() {
    // The item's own children are removed, so the view itself has to be opaque to catch taps on
    // its empty area.
    _view->RemoveChildren(true);
    _view->SetOpaque(true);
    _view->SetTouchable(true);
    _view->onClick.Add([] {
        SDialogManager::instance().OpenDialogByName("GameInstructionsDialog",
                                                    {std::any(GAME_SLOT)});
    });
}
