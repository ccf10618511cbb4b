/*
 * Runs the tutorial as a small state machine over _guideId. ShowGuide enters a step, a tap reaches
 * TryNext from the content or from the dimming layer, and leaving the last step enters id 0, which
 * hands over to Finish. One timer, driven from the player's update, reopens the tap gate after
 * each step and at the end closes the dialog.
 */
#include "ui/GuideDialog.h"

#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Time.h"
#include "rules/GamePresenter.h"
#include "sdk/GameStatisticsHelper.h"

using namespace engine;

namespace {
constexpr const char* CONFIRM_SOUND = "ui://common/音效_按钮_确认";
}

GuideDialog::GuideDialog() = default;

GuideDialog::~GuideDialog() {
    if (SPlayer::hasInstance()) SPlayer::instance().RemoveUpdate(this);
}

void GuideDialog::InitData(const DialogArgs& args) {
    _allowSkip = TryGetArgs<bool>(args, 0, false);
}

void GuideDialog::OnInit() {
    SetContentWith("main", "指引弹窗", FixMode::Full);
    // Unscaled time keeps the half-second waits running while the game's time scale is 0.
    SPlayer::instance().AddUpdate(this, [this] { _timer.Update(Time::unscaledDeltaTime()); });
}

void GuideDialog::OnEnter() {
    ShowGuide(FIRST_STEP);
    SetTouchable(false);
    SetFocusable(false);
    SPlayer::game().OnGuideShow();
    names()["skipBtn"].visible(_allowSkip);
    names()["skipBtn"].touchable(_allowSkip);
}

void GuideDialog::InitTouchListener() {
    AddButtonClick("skipBtn", [this] { Close(); });
    // A step's own pictures cover the screen and take the touch before the dimming layer
    // would, so a tap anywhere on the content advances too (the skip button excepted).
    if (GComponent* content = contentPane()) {
        GObject* skip = content->GetChild("skipBtn");
        content->onTouchEnd.Add([this, skip](EventContext& ctx) {
            // Climbs from the touched object through its parents, so a tap on a child of the skip
            // button counts as the button. If the layout has no skip button, nothing matches and
            // the tap advances.
            for (GObject* o = ctx.initiator; o; o = o->parent())
                if (o == skip) return;
            TryNext();
        });
    }
}

void GuideDialog::DoShowAnimation() {
    SetAlpha(0.f);
    TweenFade(1.f, 0.4f, Ease::Linear)->OnComplete([this] { OnShowAnimationFinish(); });
}

void GuideDialog::DoHideAnimation() {
    TweenFade(0.f, 0.2f, Ease::Linear)->OnComplete([this] { OnCloseAnimationFinish(); });
}

void GuideDialog::TryNext() {
    if (!_allowTouchToNext || !isOpen) return;
    int next = -1;
    if (_guideId >= FIRST_STEP && _guideId < LAST_STEP)
        next = _guideId + 1;
    else if (_guideId == LAST_STEP)
        next = 0;
    // After the end _guideId is 0, which is outside the step range, so late taps stop here.
    if (next < 0) return;
    SAudioManager::PlayUIPackageSound(CONFIRM_SOUND);
    ShowGuide(next);
}

// Id 0 is both the idle value and the end: 1001 to 1004 select the page of that name, then 0
// finishes. The game is told of each change, 0 included, before the branch.
void GuideDialog::ShowGuide(int id) {
    if (id == _guideId) return;
    _guideId = id;
    SPlayer::game().showingGuideId(id);
    _allowTouchToNext = false;
    if (id == 0) {
        Finish();
        return;
    }
    GameStatisticsHelper::instance().ShowGuide(id);
    if (GComponent* content = contentPane())
        if (Controller* step = content->GetController("step"))
            step->SetSelectedPage(std::to_string(id));
    _timer.SetTimer(0.5f, [this] { _allowTouchToNext = true; });
}

void GuideDialog::Finish() {
    if (_isGuideFinish) return;
    _allowTouchToNext = false;
    _isGuideFinish = true;
    _timer.SetTimer(0.5f, [this] { Close(); });
    // The main scene opens the tutorial by itself only while guideState is 0, so this stops it
    // from coming back.
    SPlayer::game().guideState(1);
}

void GuideDialog::OnClose() {
    SPlayer::game().OnGuideClose();
}

void GuideDialog::OnExit() {
    SPlayer::instance().RemoveUpdate(this);
}
