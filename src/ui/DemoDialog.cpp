/*
 * Shows the message from its first argument, keeping the layout's own text when that is empty, and
 * counts the OK click before closing.
 */
#include "ui/DemoDialog.h"

void DemoDialog::InitData(const DialogArgs& args) {
    _message = TryGetArgs<std::string>(args, 0, "");
}

void DemoDialog::OnInit() {
    SetContentWith("common", "DemoDialog", FixMode::Center);
}

void DemoDialog::OnEnter() {
    if (!_message.empty()) names()["message"].text(_message);
}

void DemoDialog::InitTouchListener() {
    AddButtonClick("okBtn", [this] {
        ++okClicks;
        Close();
    });
}
