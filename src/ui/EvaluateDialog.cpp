/*
 * Asks for a star rating and offers a next step that depends on it. InitData keeps the entry type,
 * which goes along with each statistics call, and OnEnter reports the display and resets the
 * stars. The first star tapped fixes the rating and switches the content pane to the store or
 * feedback page, whose buttons report the choice, make the jump and close the dialog.
 */
#include "ui/EvaluateDialog.h"

#include "core/SPlayer.h"
#include "rules/GamePresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"

using namespace engine;

namespace {
void SelectPage(GComponent* com, const char* controller, const std::string& page) {
    if (!com) return;
    if (Controller* c = com->GetController(controller)) c->SetSelectedPage(page);
}
}  // namespace

void EvaluateDialog::InitData(const DialogArgs& args) {
    _enterType = TryGetArgs<int>(args, 0, 0);
    // Other entry types leave the evaluate guide value as it is.
    if (_enterType == GameStatisticsHelper::EVALUATE_TYPE_CASH)
        SPlayer::game().SetEvaluateGuide(2);
    else if (_enterType == GameStatisticsHelper::EVALUATE_TYPE_NEW_MYSTERY)
        SPlayer::game().SetEvaluateGuide(3);
}

void EvaluateDialog::OnInit() {
    SetContentWith("evaluate", "评分引导界面", FixMode::Center);
}

// Returns null when the star list or the node is missing, so callers have to check each star.
GComponent* EvaluateDialog::Star(int index) const {
    if (!m_star_node) return nullptr;
    GObject* o = m_star_node->GetChild("node" + std::to_string(index));
    return o ? o->asCom() : nullptr;
}

void EvaluateDialog::OnEnter() {
    GameStatisticsHelper::instance().ShowEvaluate(_enterType);
    m_star_node = names()["starList"].asCom();
    for (int i = 0; i < STAR_COUNT; ++i) {
        GComponent* star = Star(i);
        if (!star) continue;
        SelectPage(star, "c1", "off");
        // Removes handlers already on the star, so one tap leads to a single OnStar call.
        star->onClick.Clear();
        star->onClick.Add([this, i] { OnStar(i); });
    }
}

void EvaluateDialog::OnStar(int index) {
    // Only the first tap counts; later ones must not report a second rating.
    if (m_hasClickStar) return;
    SPlayer::game().SetEvaluateGuide(1);
    m_hasClickStar = true;
    _rateStartCount = index + 1;
    GameStatisticsHelper::instance().ClickEvaluateRate(_enterType, index + 1);
    for (int i = 0; i < STAR_COUNT; ++i) {
        GComponent* star = Star(i);
        if (!star) continue;
        // Lights the tapped star and those before it. Index 2 turns on stars 0 to 2, is reported
        // as a rating of 3 and leads to the feedback page; only index 4 leads to "jumpGp".
        if (i <= index) SelectPage(star, "c1", "on");
        star->SetTouchable(false);
    }
    SelectPage(m_star_node, "showFinger", "no");
    SelectPage(contentPane(), "state", index == STAR_COUNT - 1 ? "jumpGp" : "feedback");
}

void EvaluateDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] {
        // Also reports whether a star had been chosen, which separates closing without an answer
        // from closing after rating.
        GameStatisticsHelper::instance().ClickEvaluateClose(_enterType, m_hasClickStar);
        Close();
    });
    AddButtonClick("goGpBtn", [this] {
        SPlayer::game().SetEvaluateGuide(1);
        GameStatisticsHelper::instance().ClickEvaluateUs(_enterType);
        GameTagHelper::instance().Jump2GpMark();
        Close();
    });
    AddButtonClick("feedbackBtn", [this] {
        GameStatisticsHelper::instance().ClickEvaluateFeedback(_enterType);
        GameTagHelper::instance().Jump2Email();
        Close();
    });
}
