/*
 * Fills two lists with the chips and animals that can be collected and shows progress towards the
 * redeem goal of the selected tab. OnEnter looks up the widgets, builds both lists once and shows
 * tab 1. From then on a tab button changes the page of the tab node's controller, and that
 * controller's change event calls SelectedTabIndex, which reads fresh counts from the presenters
 * and updates the number, bar and title. The lists themselves are not rebuilt on a tab change.
 */
#include "ui/CollectInfoDialog.h"

#include <charconv>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RedeemPresenter.h"
#include "ui/SUIExtend.h"

using namespace engine;

namespace {

// Kinds of the valid list that are owned: a save may still count ids that are no longer
// collectable (the excluded one, or ids past the configured range), and those must not make
// a collection look closer to its goal than it can get.
int64_t OwnedKinds(const std::vector<int32_t>& validIds,
                   int32_t (MysteryItemPresenter::*count)(int32_t) const) {
    const MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    int64_t n = 0;
    // Counts ids with at least one piece, not the pieces: counts of 3, 0 and 1 give 2.
    for (int32_t id : validIds)
        if ((mystery.*count)(id) > 0) ++n;
    return n;
}

}  // namespace

// ---- CollectShowItem ----

void CollectShowItem::OnConstruct() {
    GObject* icon = GetChild("icon");
    _icon = icon ? icon->asLoader() : nullptr;
}

// List items come from a pool and may have shown another id before, so both the icon and the lock
// state are set again from the new data.
void CollectShowItem::Init(const CollectShowData& data) {
    _data = data;
    UpdateUi();
}

void CollectShowItem::UpdateUi() {
    if (_icon) _icon->SetURL(_data.iconUrl);
    SUIExtend::ApplyControllerPage(this, "state", _data.isUnlock ? "unlock" : "lock");
}

// ---- CollectInfoDialog ----

void CollectInfoDialog::OnInit() {
    SetContentWith("main", "弹窗_收集橱窗", FixMode::Center);
}

void CollectInfoDialog::OnEnter() {
    _tabNode = names()["tabNode"].asCom();
    _proBar = names()["m_proBar"].asProgress();
    _titleProNum = names()["m_titleProNum"].asTextField();
    _listAnimal = names()["mTabCon3"].asList();
    _listChip = names()["mTabCon2"].asList();
    _centerCount = names()["m_centerCount"].asTextField();
    const MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    BuildList(_listAnimal, _animalDic, mystery.animalIdList(), CollectShowData::TYPE::ANIMAL);
    BuildList(_listChip, _chipDic, mystery.chipIdList(), CollectShowData::TYPE::CHIP);
    // Fills the first tab directly, so the screen has its content even when the tab controller is
    // missing and the method returns below.
    SelectedTabIndex(1);
    Controller* tab = _tabNode ? _tabNode->GetController("tab") : nullptr;
    if (!tab) return;
    // The page is set before the handler is added, so this first selection does not run
    // SelectedTabIndex a second time.
    tab->SetSelectedPage("1");
    tab->onChanged.Add(this, [this](EventContext& ctx) {
        Util::LogDebug("CollectInfoDialog", "selectedPage:" + ctx.data);
        int index = 0;
        const char* b = ctx.data.data();
        const char* e = b + ctx.data.size();
        // Parsing must succeed and use up the whole page name: "3" selects tab 3, while "3a" stops
        // early and is ignored.
        auto res = std::from_chars(b, e, index);
        // A page that is not a tab number is not a tab: leave the screen as it is.
        if (res.ec == std::errc() && res.ptr == e) SelectedTabIndex(index);
    });
}

void CollectInfoDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
    // _tabNode is looked up in OnEnter, so the tab buttons can be wired only after that has run.
    if (!_tabNode) return;
    for (int i = 1; i <= 4; ++i) {
        std::string page = std::to_string(i);
        AddButtonClick("tabNode.tab" + page, [this, page] {
            // Changes the controller page alone; the handler added in OnEnter does the rest, so
            // buttons and content follow one path.
            if (Controller* c = _tabNode->GetController("tab")) c->SetSelectedPage(page);
        });
    }
}

// Rebuilds the data from the ids first and then the list from the data. The map sorts by id and
// merges duplicates, so ids 5, 2, 5 give two items, 2 and then 5. The map is filled even when the
// list widget is missing.
void CollectInfoDialog::BuildList(GList* list, std::map<int32_t, CollectShowData>& dic,
                                  const std::vector<int32_t>& ids, CollectShowData::TYPE type) {
    const MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    const bool animal = type == CollectShowData::TYPE::ANIMAL;
    dic.clear();
    for (int32_t id : ids) {
        CollectShowData d;
        d.type = type;
        d.iconUrl = (animal ? "ui://icon/animal_" : "ui://icon/chip_") + std::to_string(id);
        d.isUnlock = (animal ? mystery.GetAnimalCount(id) : mystery.GetChipCount(id)) > 0;
        dic[id] = d;
    }
    if (!list) return;
    list->RemoveChildrenToPool();
    for (const auto& [id, d] : dic) {
        GObject* obj = list->AddItemFromPool(CollectShowItem::UI_URL);
        // An item that was not created as a CollectShowItem stays in the list but gets no data.
        if (auto* item = dynamic_cast<CollectShowItem*>(obj)) item->Init(d);
    }
}

void CollectInfoDialog::SelectedTabIndex(int index) {
    if (index < 1 || index > 4) return;
    _selectedTab = index;
    // This controller belongs to the content pane; the one of the same name in _tabNode is where a
    // tab change starts.
    SUIExtend::ApplyControllerPage(contentPane(), "tab", std::to_string(index));
    const MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    const RedeemPresenter& redeem = SPlayer::redeem();
    int64_t held = 0;
    int64_t target = 0;
    bool bigCount = false;
    const char* page = nullptr;
    switch (index) {
        case 1:
            held = mystery.bundleDollarCount();
            target = redeem.GetRedeemTargetByType(RedeemType::BundleDollar);
            bigCount = true;
            page = "mTabCon1";
            break;
        case 2:
            // Chips and animals are measured in different kinds owned, whereas tabs 1 and 4 use
            // the total amount held. These two tabs also leave bigCount and page unset, so the
            // large number is hidden and no container is greyed.
            held = OwnedKinds(mystery.validChipIdList(), &MysteryItemPresenter::GetChipCount);
            target = redeem.GetRedeemTargetByType(RedeemType::Chip);
            break;
        case 3:
            held = OwnedKinds(mystery.validAnimalIdList(), &MysteryItemPresenter::GetAnimalCount);
            target = redeem.GetRedeemTargetByType(RedeemType::Animal);
            break;
        case 4:
            held = mystery.amazonCardCount();
            target = redeem.GetRedeemTargetByType(RedeemType::AmazonCard);
            bigCount = true;
            page = "mTabCon4";
            break;
    }
    _held = held;
    _target = target;
    if (_centerCount) {
        _centerCount->SetVisible(bigCount);
        if (bigCount) _centerCount->SetText(held <= 0 ? "X0" : "X" + std::to_string(held));
    }
    if (page) {
        if (GObject* con = contentPane()->GetChild(page)) con->SetGrayed(held == 0);
    }
    if (_proBar) {
        _proBar->SetMax(100);
        // A tween left from the previous tab would otherwise keep moving the bar towards the old
        // value.
        _proBar->StopToolkitTweens();
        // The value is a percentage, matching the maximum of 100: 3 held of 12 gives 25. A target
        // of zero or less gives 0 and avoids the division.
        double value = target > 0 ? static_cast<double>(held) * 100.0 / target : 0.0;
        _proBar->TweenValue(value, 0.1f);
    }
    if (_titleProNum) {
        _titleProNum->SetTemplateVars(true);
        _titleProNum->SetVar("count", std::to_string(held));
        _titleProNum->SetVar("sum", std::to_string(target));
        _titleProNum->FlushVars();
    }
}
