/*
 * Opens the collection dialog over the redeem fixture and checks what its four tabs show for items
 * put straight into the mystery-item presenter. Items are added before Open, which also runs the
 * show animation so that taps are accepted; tabs are then switched by clicking the children of
 * tabNode. Targets come from the fixture's redeem config: tab 1 reads goal 4, tab 2 goal 6, tab 3
 * goal 5 and tab 4 goal 3.
 */
#include <gtest/gtest.h>

#include <string>

#include "RedeemScreensFixture.h"
#include "rules/MysteryItemPresenter.h"
#include "ui/CollectInfoDialog.h"

using namespace engine;

namespace {

class CollectInfoDialogTest : public bqtest::RedeemScreensTest {
  protected:
    static MysteryItemPresenter& mystery() { return SPlayer::mysteryItem(); }
    static std::string Page(GComponent* c, const std::string& controller) {
        Controller* ctrl = c ? c->GetController(controller) : nullptr;
        return ctrl ? ctrl->selectedPage() : "<none>";
    }
    // A valid id other than the excluded one.
    static int32_t ValidChip(size_t i) { return mystery().validChipIdList().at(i); }
    static int32_t ValidAnimal(size_t i) { return mystery().validAnimalIdList().at(i); }
};

// Chips and animals count distinct valid ids, not pieces: two chip ids held 3 and 1 times make 2
// of 7, and one animal held twice beside the excluded one makes 1 of 9.
TEST_F(CollectInfoDialogTest, EachTabShowsTheHeldCountAgainstItsGoal) {
    mystery().AddBundleDollar(12);
    mystery().AddChip(ValidChip(0), 3);
    mystery().AddChip(ValidChip(4), 1);
    // Counts an older save may hold that can no longer be collected.
    mystery().AddChip(mystery().validChipIdList().size() + 5, 1);
    const int32_t excludedAnimal =
        SDataManager::instance().mysteryItemDataOption.data.invalidAnimalId;
    mystery().AddAnimal(excludedAnimal, 1);
    mystery().AddAnimal(ValidAnimal(2), 2);

    auto* d = Open<CollectInfoDialog>();
    ASSERT_NE(d, nullptr);
    auto* tabNode = Child(d, "tabNode")->asCom();
    auto* bar = Child(d, "m_proBar")->asProgress();
    auto* count = Child(d, "m_titleProNum")->asTextField();
    auto* big = Child(d, "m_centerCount");
    EXPECT_EQ(Page(tabNode, "tab"), "1");

    struct Case {
        int tab;
        int64_t held, target;
        double bar;
        bool bigShown;
        std::string bigText;
        const char* page;  // the tab's own page, greyed when nothing is held
        bool greyed;
    } cases[] = {
        {1, 12, 10, 120, true, "X12", "mTabCon1", false},  // past the goal: 120 of 100
        {2, 2, 7, 2 * 100.0 / 7, false, "", nullptr, false},
        {3, 1, 9, 100.0 / 9, false, "", nullptr, false},
        {4, 0, 20, 0, true, "X0", "mTabCon4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(Click(Child(d, "tabNode.tab" + std::to_string(c.tab))));
        Run(0.2f);
        EXPECT_EQ(Page(d->contentPane(), "tab"), std::to_string(c.tab));
        EXPECT_EQ(d->heldCount(), c.held);
        EXPECT_EQ(d->targetCount(), c.target);
        // The bar is held * 100 / target and is not capped at its maximum: 12 of 10 gives 120, 2
        // of 7 about 28.57.
        EXPECT_NEAR(bar->value(), c.bar, 1e-6);
        EXPECT_EQ(bar->max(), 100);
        EXPECT_EQ(count->displayText(), std::to_string(c.held) + " / " + std::to_string(c.target));
        EXPECT_EQ(big->visible(), c.bigShown);
        if (c.bigShown) {
            EXPECT_EQ(big->text(), c.bigText);
        }
        if (c.page) {
            EXPECT_EQ(Child(d, c.page)->grayed(), c.greyed);
        }
    }

    // Switching back reads the counts anew.
    mystery().AddAmazonCard(3);
    // The loop leaves tab 4 selected, so tab 1 is clicked first to make the next click a real
    // change.
    ASSERT_TRUE(Click(Child(d, "tabNode.tab1")));
    ASSERT_TRUE(Click(Child(d, "tabNode.tab4")));
    Run(0.2f);
    EXPECT_EQ(big->text(), "X3");
    EXPECT_FALSE(Child(d, "mTabCon4")->grayed());
    EXPECT_TRUE(UIPackage::errors().empty()) << UIPackage::errors().front();
}

// Rows follow the full id lists in their order, not the valid lists that the test above draws its
// ids from.
TEST_F(CollectInfoDialogTest, ListsShowEveryConfiguredIdLockedUntilOwned) {
    mystery().AddAnimal(ValidAnimal(0), 1);
    mystery().AddChip(ValidChip(1), 2);
    auto* d = Open<CollectInfoDialog>();
    struct Case {
        const char* list;
        const std::vector<int32_t>& ids;
        const char* icon;
        int32_t owned;
    } cases[] = {{"mTabCon3", mystery().animalIdList(), "ui://icon/animal_", ValidAnimal(0)},
                 {"mTabCon2", mystery().chipIdList(), "ui://icon/chip_", ValidChip(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        GList* list = Child(d, c.list)->asList();
        ASSERT_EQ(list->numChildren(), static_cast<int>(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) {
            auto* item = dynamic_cast<CollectShowItem*>(list->GetChildAt(static_cast<int>(i)));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->data().iconUrl, c.icon + std::to_string(c.ids[i]));
            EXPECT_EQ(item->GetChild("icon")->icon(), item->data().iconUrl);
            EXPECT_EQ(Page(item, "state"), c.ids[i] == c.owned ? "unlock" : "lock");
        }
    }
}

// Goal 6 sets the chip target, so without it tab 2 has a target of 0. The bar must read 0 instead
// of dividing by it, while the label still shows the held count.
TEST_F(CollectInfoDialogTest, AMissingGoalAndAnUnknownTabChangeNothingElse) {
    JsonMeta::redeemConfig().config.erase("6");
    mystery().AddChip(ValidChip(0), 1);
    auto* d = Open<CollectInfoDialog>();
    ASSERT_TRUE(Click(Child(d, "tabNode.tab2")));
    Run(0.2f);
    EXPECT_EQ(d->targetCount(), 0);
    EXPECT_EQ(Child(d, "m_proBar")->asProgress()->value(), 0);
    EXPECT_EQ(Child(d, "m_titleProNum")->asTextField()->displayText(), "1 / 0");

    // A page name that is not a tab number (a reworked tab strip) leaves the screen as it is.
    Controller* tab = Child(d, "tabNode")->asCom()->GetController("tab");
    EventContext ctx;
    ctx.data = "gifts";
    // Calls the change handlers directly with text that is no number; the controller itself stays
    // on tab 2.
    tab->onChanged.Call(ctx);
    // Tabs run from 1 to 4, so 7 is out of range and the earlier choice of 2 must survive.
    d->SelectedTabIndex(7);
    EXPECT_EQ(d->selectedTab(), 2);
    EXPECT_EQ(Page(d->contentPane(), "tab"), "2");
    ASSERT_TRUE(Click(Child(d, "m_btnClose")));
    Run(0.5f);
    EXPECT_FALSE(SDialogManager::instance().hasAnyDialog());
}

}  // namespace
