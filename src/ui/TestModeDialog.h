#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/SDialog.h"

// The developer panel: a list of shortcut buttons that call the rules' own operations
// (balances, coin supply, slot results, crazy mode, mystery items, ad counters, offline time,
// the activity). Built only in test mode; outside it the list stays empty. No arguments.
class TestModeDialog : public SDialog {
  public:
    struct Button {
        std::string title;
        std::function<void()> action;  // empty: a label only
    };
    // The buttons in panel order; `close` closes the panel after the actions that ask for it.
    // Extra rows (the activity's) are appended by SetExtraButtons.
    static std::vector<Button> BuildButtons(const std::function<void()>& close);
    using ExtraButtons = std::function<std::vector<Button>(const std::function<void()>& close)>;
    static void SetExtraButtons(ExtraButtons extra);

    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override {}

    void AddTestBtn(const std::string& title, std::function<void()> callback);
    engine::GList* listView() const { return _listView; }

  private:
    engine::GList* _listView = nullptr;
};
