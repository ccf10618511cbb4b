/*
 * Builds one long scrolling page of rule panels and scrolls to the section asked for. The page
 * list holds a single item, whose inner list receives the panels; _itemDic maps each section to
 * its panel for ScrollTo. Heights are settled from the inside out: panel, inner list, page item,
 * then the outer list, since the scroll range depends on all of them. Panels with odds appear only
 * when a provider has been set through SetActivityOdds before the dialog is entered.
 */
#include "ui/GameInstructionsDialog.h"

#include <algorithm>

#include "core/SPlayer.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {
GameInstructionsDialog::ActivityOdds& OddsProvider() {
    // A function-local static is created on first use, so a provider can be set at any point of
    // start-up.
    static GameInstructionsDialog::ActivityOdds p;
    return p;
}
}  // namespace

void GameInstructionsDialog::SetActivityOdds(ActivityOdds provider) {
    OddsProvider() = std::move(provider);
}

void GameInstructionsDialog::InitData(const DialogArgs& args) {
    int i = TryGetArgs<int>(args, 0, static_cast<int>(RuleIndex::GAME_COMMON));
    // An index outside the enum's range falls back to the common rules, so the cast below yields a
    // section within it.
    if (i < static_cast<int>(RuleIndex::GAME_COMMON) || i > static_cast<int>(RuleIndex::REAL_SPIN))
        i = static_cast<int>(RuleIndex::GAME_COMMON);
    _initIndex = static_cast<RuleIndex>(i);
}

void GameInstructionsDialog::OnInit() {
    SetContentWith(PKGName, "GamInstructionsDialog", FixMode::Full);
}

void GameInstructionsDialog::OnEnter() {
    _scorllList = names()["list"].asList();
    if (!_scorllList) return;
    // The panels need a page item to live in, so one is added if the layout brings none.
    if (_scorllList->numChildren() == 0) _scorllList->AddItemFromPool();
    GComponent* first = _scorllList->GetChildAt(0) ? _scorllList->GetChildAt(0)->asCom() : nullptr;
    GObject* rules = first ? first->GetChild("ruleList") : nullptr;
    _rulesList = rules ? rules->asList() : nullptr;
    if (!_rulesList) {
        spdlog::error("GameInstructionsDialog: no ruleList in the first item of the page list");
        return;
    }
    CreatePanels();
    _rulesList->Layout();
    // Makes the inner list as tall as all its panels, so that it needs no scrolling of its own and
    // the outer list scrolls the whole text.
    _rulesList->ResizeToFit(_rulesList->numChildren());
    // The page item grows with its panels, so the whole text scrolls.
    first->SetSize(first->width(), _rulesList->y() + _rulesList->height() + 40.f);
    _scorllList->Layout();
    ScrollTo(_initIndex, true);
}

// Creates a panel, appends it and records it under its section. The inner list keeps the panel
// alive, as _itemDic holds just a raw pointer. If creation fails, the section has no entry and
// ScrollTo ignores it.
GComponent* GameInstructionsDialog::AddPanel(RuleIndex index, const std::string& item) {
    auto obj = std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject(PKGName, item));
    if (!obj) return nullptr;
    // A text-only panel is as tall as its text.
    GObject* text = obj->GetChild("text1");
    if (text && !obj->GetChild("list"))
        obj->SetSize(obj->width(), text->y() + text->height() + 36.f);
    _rulesList->AddChild(obj);
    _itemDic[index] = obj.get();
    return obj.get();
}

// Adds one table row per entry and then fits the list and panel to them. A null panel is accepted,
// so the result of AddPanel can be passed straight in.
void GameInstructionsDialog::FillOdds(GComponent* panel, const std::vector<RuleOddsRow>& rows,
                                      bool twoColumns) {
    GObject* l = panel ? panel->GetChild("list") : nullptr;
    GList* list = l ? l->asList() : nullptr;
    if (!list) return;
    for (size_t i = 0; i < rows.size(); ++i) {
        GObject* row = list->AddItemFromPool();
        GComponent* com = row ? row->asCom() : nullptr;
        if (!com) continue;
        // Alternates the row colour: rows 0, 2, 4 take page "1" and rows 1, 3, 5 take page "2".
        if (Controller* c = com->GetController("color")) c->SetSelectedPage(i % 2 == 0 ? "1" : "2");
        if (GObject* t = com->GetChild("title1")) t->SetText(rows[i].name);
        if (GObject* t = com->GetChild("title2")) t->SetText(rows[i].odds);
        if (twoColumns)
            if (GObject* t = com->GetChild("title3")) t->SetText(rows[i].odds2);
    }
    list->ResizeToFit(list->numChildren());
    // The panel keeps its text above the table and grows with it.
    panel->SetSize(panel->width(), std::max(panel->height(), list->y() + list->height() + 30.f));
}

// The order of the AddPanel calls is the order of the sections on the page.
void GameInstructionsDialog::CreatePanels() {
    if (GComponent* common = AddPanel(RuleIndex::GAME_COMMON, "Rule_Common")) {
        if (GObject* t = common->GetChild("text1"); t && t->asTextField()) {
            t->asTextField()->SetVar("gold", "1");
            t->asTextField()->SetVar("cash", "0.001");
            t->asTextField()->FlushVars();
        }
    }
    // With openMoney off this section is left out, and a request to scroll to it leaves the page
    // at the top.
    if (SPlayer::gameSdkData().openMoney) AddPanel(RuleIndex::Mystery, "Rule_Mystery");
    AddPanel(RuleIndex::GAME_SLOT, "Rule_Slot");
    const auto& odds = OddsProvider();
    if (!odds) return;
    struct Page {
        RuleIndex index;
        const char* item;
        bool twoColumns;
    };
    for (const Page& p : {Page{RuleIndex::REAL_LUCKY, "Rule_LuckyPackage", false},
                          Page{RuleIndex::REAL_BUBBLE, "Rule_PuzzleBubbles", false},
                          Page{RuleIndex::REAL_SPIN, "Rule_LuckySpin", true}}) {
        std::vector<RuleOddsRow> rows = odds(p.index);
        // A section without odds gets no panel at all, rather than an empty table.
        if (rows.empty()) continue;
        FillOdds(AddPanel(p.index, p.item), rows, p.twoColumns);
    }
}

void GameInstructionsDialog::ScrollTo(RuleIndex index, bool animated) {
    auto it = _itemDic.find(index);
    if (!_scorllList || !_rulesList || it == _itemDic.end()) return;
    GComponent* panel = it->second;
    // The panel's position is relative to the inner list, so that list's offset in the page item
    // is added.
    float y = _rulesList->y() + panel->y();
    // With the pivot as anchor, y marks the pivot and not the top edge: y 300, height 200 and
    // pivot 0.5 give a top of 200.
    if (panel->pivotAsAnchor()) y -= panel->height() * panel->pivot().y;
    // Keeps the target within the scroll range: a panel at 900 with a maximum scroll of 700 stops
    // at 700, so the last sections may not reach the top edge.
    float target = std::clamp(y, 0.f, std::max(0.f, _scorllList->maxScroll().y));
    if (!animated) {
        _scorllList->SetScrollPos({_scorllList->scrollPos().x, target});
        return;
    }
    GList* list = _scorllList;
    auto tw = tween::To([list] { return list->scrollPos().y; },
                        [list](float v) {
                            // The horizontal position is read again at each step, so the tween
                            // changes the vertical one alone.
                            list->SetScrollPos({list->scrollPos().x, v});
                        },
                        target, 0.4f);
    // Unscaled time lets the scroll run even while the game's time scale is slowed or stopped.
    tw->SetEase(Ease::OutQuad).SetTarget(list).SetUpdate(TweenUpdate::Unscaled);
}

void GameInstructionsDialog::InitTouchListener() {
    AddButtonClick("closeBtn", [this] { Close(); });
}
