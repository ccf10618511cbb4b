/*
 * Waits for the game core to be ready, then opens a notice if crash reports were announced. The
 * frame callback passes the notice text and the path of the last report in the list as dialog
 * arguments; OnEnter shows them in separate boxes, and the copy button puts the path on the
 * clipboard.
 */
#include "ui/CrashNoticeDialog.h"

#include <memory>

#include "core/SPlayer.h"
#include "engine/app/App.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/CrashReporter.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

using namespace engine;

void CrashNoticeDialog::InstallStartCheck() {
    // The callback needs its own handle to remove itself, but the handle exists only once
    // AddCallback returns; the shared int is captured first and filled in afterwards.
    auto handle = std::make_shared<int>(0);
    *handle = App::instance().AddCallback(FramePhase::Update, [handle] {
        if (!SPlayer::hasInstance() || !SPlayer::instance().isInitValid()) return;
        // Removed before the reports are looked at, so the check ends after one pass whether or
        // not there is anything to show.
        App::instance().RemoveCallback(*handle);
        const auto& reports = CrashReporter::announcedReports();
        if (reports.empty()) return;
        SDialogManager::instance().OpenDialog<CrashNoticeDialog>(
            {CrashReporter::NoticeText(reports), reports.back().string()});
    });
}

void CrashNoticeDialog::InitData(const DialogArgs& args) {
    _text = TryGetArgs<std::string>(args, 0, "");
    _path = TryGetArgs<std::string>(args, 1, "");
}

void CrashNoticeDialog::OnInit() {
    SetContentWith("common", "CrashNotice", FixMode::Center);
}

void CrashNoticeDialog::OnEnter() {
    std::string text = _text;
    // The path has a box of its own; the sentence need not carry it as well.
    if (!_path.empty() && text.size() > _path.size() &&
        text.compare(text.size() - _path.size(), _path.size(), _path) == 0) {
        // Cuts the path off the end, then the spaces before it: "Saved at /a/b" with path "/a/b"
        // becomes "Saved at:".
        text.resize(text.size() - _path.size());
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        text += ":";
    }
    if (!text.empty()) names()["message"].text(text);
    names()["pathText"].text(_path);
}

void CrashNoticeDialog::InitTouchListener() {
    AddButtonClick("okBtn", [this] { Close(); });
    AddButtonClick("copyBtn", [this] {
        Clipboard::Set(_path);
        SGameUIManager::ShowTips("Report path copied");
    });
}
