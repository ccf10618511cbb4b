#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/SDialog.h"

enum class RuleIndex {
    GAME_COMMON = 1,
    Mystery = 2,
    GAME_SLOT = 3,
    REAL_LUCKY = 4,
    REAL_BUBBLE = 5,
    REAL_SPIN = 6
};

// One row of an activity odds table: the prize's name and its chance as shown.
struct RuleOddsRow {
    std::string name;
    std::string odds;   // "title2"
    std::string odds2;  // "title3" (the lucky spin's second column)
};

// The rules pages in one scrolling list, opened scrolled to the page asked for. The activity's
// three pages exist only while the activity is on. Arguments: [0] int RuleIndex (optional,
// GAME_COMMON).
class GameInstructionsDialog : public SDialog {
  public:
    static constexpr const char* PKGName = "gameIns";

    // The activity's odds as the draw really uses them, one row per prize, or nothing while
    // the activity is off or has no prizes (its pages are then left out). Set by the activity.
    using ActivityOdds = std::function<std::vector<RuleOddsRow>(RuleIndex)>;
    static void SetActivityOdds(ActivityOdds provider);

    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override;

    void ScrollTo(RuleIndex index, bool animated = true);
    RuleIndex initIndex() const { return _initIndex; }
    const std::map<RuleIndex, engine::GComponent*>& itemDic() const { return _itemDic; }
    engine::GList* scorllList() const { return _scorllList; }

  private:
    void CreatePanels();
    engine::GComponent* AddPanel(RuleIndex index, const std::string& item);
    void FillOdds(engine::GComponent* panel, const std::vector<RuleOddsRow>& rows, bool twoColumns);

    engine::GList* _scorllList = nullptr;
    engine::GList* _rulesList = nullptr;
    std::map<RuleIndex, engine::GComponent*> _itemDic;
    RuleIndex _initIndex = RuleIndex::GAME_COMMON;
};
