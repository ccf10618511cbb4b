/*
 * Fills a list with developer buttons that change the player's state, force game events or open
 * dialogs. BuildButtons produces plain title and action pairs without needing a dialog, given a
 * callback that closes one; OnEnter turns each pair into a list item through AddTestBtn. Most
 * actions read the player's state when pressed, not when the list is built. Further buttons can
 * come from a provider kept in a static, which is asked on each build.
 */
#include "ui/TestModeDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/gui/UIPackage.h"
#include "rules/AdPresenter.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "ui/SDialogManager.h"

using namespace engine;

namespace {
TestModeDialog::ExtraButtons& Extra() {
    static TestModeDialog::ExtraButtons e;
    return e;
}

// Only the upper end is guarded, as the callers here add positive amounts: adding 10 to a value 5
// below the maximum gives the maximum.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
        return std::numeric_limits<int64_t>::max();
    return a + b;
}

std::string DollarText(double v) {
    // 0.05 → "0.05", 10 → "10"
    std::string s = std::to_string(v);
    // to_string writes six decimals, so "0.050000" becomes "0.05" and "10.000000" becomes "10."
    // before the dot is dropped. The dot stops the trimming, so zeros of the whole part survive.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void OpenDialog(const char* name, DialogArgs args = {}) {
    SDialogManager::instance().OpenDialogByName(name, args);
}
}  // namespace

// Replaces any earlier provider and affects lists built afterwards, so it must be set before the
// dialog is entered. An empty function adds nothing.
void TestModeDialog::SetExtraButtons(ExtraButtons extra) {
    Extra() = std::move(extra);
}

std::vector<TestModeDialog::Button> TestModeDialog::BuildButtons(
    const std::function<void()>& close) {
    std::vector<Button> b;
    // A button without an action is just a label, as with the version entry below.
    auto add = [&b](std::string title, std::function<void()> action = {}) {
        b.push_back({std::move(title), std::move(action)});
    };
    // Wraps an action so that the panel closes after it, letting the effect or dialog be seen.
    // `close` is copied because the actions run after this function has returned, and it may be
    // empty.
    auto then = [close](std::function<void()> f) {
        return [f, close] {
            f();
            if (close) close();
        };
    };
    add("NumVersion=" + std::to_string(SPlayer::game().GetNumVersion()));
    for (int64_t v : {100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL})
        add("+Gold: " + std::to_string(v),
            [v] { SPlayer::reward().gold(SaturatingAdd(SPlayer::reward().gold(), v)); });
    add("ClearGold", [] { SPlayer::reward().CostGold(SPlayer::reward().gold()); });
    for (double v : {0.05, 0.5, 10.0, 50.0, 100.0, 10000.0}) {
        // Cash is held in units of 1/10000, so 0.05 becomes 500. The small addend keeps a product
        // that lands just under a whole number from being truncated to 499.
        int64_t units = static_cast<int64_t>(std::trunc(v * 10000.0 + 1e-6));
        add("+Cash: " + DollarText(v),
            [units] { SPlayer::reward().cash(SaturatingAdd(SPlayer::reward().cash(), units)); });
    }
    add("ClearCash", [] { SPlayer::reward().CostCashCoin(SPlayer::reward().cash()); });
    for (int v : {1, 10})
        add("+Coin: " + std::to_string(v), [v] { SPlayer::game().AddCoinCount(v); });
    add("ClearCoin", [] {
        int n = SPlayer::game().coinCount();
        // An empty balance is left alone, so CostCoinCount is not called with zero.
        if (n > 0) SPlayer::game().CostCoinCount(n);
    });
    add("Slot-NoWin", [] {
        // Set before the slot is triggered, so the value is in place when the slot reads it.
        SPlayer::slot().nextSlotBonusId = -1;
        SPlayer::slot().EntityEnterSlotArea(0);
    });
    add("NextCoinTime-1Min", [] { SPlayer::game().ReduceNextCoinTime(60); });
    add("FullPush+10", [] {
        for (int i = 0; i < 10; ++i)
            SPlayer::pusherHand().FullPushOneTime();
    });
    add("ClearShakeCD",
        [] { SPlayer::pusherHand().ReduceShakeWorldCD(SPlayer::pusherHand().shakeWorldCD()); });
    add("ClearWallTime", [] {
        SPlayer::pusherHand().ReduceWallRaiseUpTime(SPlayer::pusherHand().wallRaiseUpTime());
    });
    add("StartSlot", [] { SPlayer::slot().EntityEnterSlotArea(0); });
    const char* results[] = {"GreenTower", "GreenX10", "GreenX20", "GreenX50", "GreenX100",
                             "GoldTower",  "GoldX10",  "GoldX20",  "GoldX50",  "GoldX100",
                             "GoldX200",   "GoldX300", "Mystery"};
    for (int k = 0; k < static_cast<int>(std::size(results)); ++k)
        add(std::string("StartSlot-") + results[k], [k] {
            // The bonus id follows from the position in `results`: GreenTower is 2, GreenX10 is 3
            // and Mystery, the last, is 14. Reordering the names or inserting one shifts the ids.
            SPlayer::slot().nextSlotBonusId = k + 2;
            SPlayer::slot().StartSpin(0);
        });
    add("SpawnMysteryItem", [] { SPlayer::mysteryItem().SpawnMysteryEntity(); });
    add("EnterCrazyMode", [] { SPlayer::crazyMode().EnterCrazyMode(); });
    add("Slot-EntityEnterArea", [] { SPlayer::slot().EntityEnterSlotArea(0); });
    add("ShowCashAnimation",
        then([] { SPlayer::reward().AddCashWithFlyEffect(SPlayer::reward().cash()); }));
    add("ShowFissionRewardAnimation", then([] { SPlayer::reward().AddFissionRewardEffect(); }));
    // Leaves the panel open, unlike the ObtainCoinDialog button further down, which closes it.
    add("ShowObtainCoinDialog", [] { OpenDialog("ObtainCoinDialog"); });
    struct Mystery {
        const char* title;
        MysteryItemType type;
    };
    for (const Mystery& m : {Mystery{"Mystery-Animal", MysteryItemType::Animal},
                             Mystery{"Mystery-AmazonCard", MysteryItemType::AmazonCard},
                             Mystery{"Mystery-BundleDollar", MysteryItemType::BundleDollar},
                             Mystery{"Mystery-Chip", MysteryItemType::Chip}}) {
        // Copied out of the loop element, since the temporary list is gone by the time the button
        // is pressed.
        MysteryItemType type = m.type;
        add(m.title, then([type] { SPlayer::mysteryItem().RewardFromEntityItem(type, 0, false); }));
    }
    add("ObtainCoinDialog", then([] { OpenDialog("ObtainCoinDialog"); }));
    add("CrazyModeRewardDialog", then([] {
            // std::any keeps the exact type, so the numbers are cast to int64_t; a plain int would
            // fail an any_cast to int64_t.
            OpenDialog("CrazyRewardDialog", {std::any(static_cast<int64_t>(1000)),
                                             std::any(static_cast<int64_t>(2000))});
        }));
    add("SlotAgainDialog", then([] { OpenDialog("SlotAgainDialog"); }));
    add("EvaluateDialog", then([] { OpenDialog("EvaluateDialog"); }));
    add("AddSlotGoldCoin+100",
        [] { SPlayer::slot().waitSlotGoldCoin(SPlayer::slot().waitSlotGoldCoin() + 100); });
    add("AddSlotGreenCoin+100",
        [] { SPlayer::slot().waitSlotGreenCoin(SPlayer::slot().waitSlotGreenCoin() + 100); });
    add("UseAllAdCount", [] {
        AdPresenter& ad = SPlayer::ad();
        for (const AdPointId* p :
             {&AdPointId::VIDEO_SHAKE, &AdPointId::VIDEO_WALL, &AdPointId::VIDEO_OBTAIN_COIN}) {
            // Each press adds 50 plays and 10 purchases to the day's counts of each of the three
            // ad points, on top of what is already there.
            ad.AddDailyCount(AdPresenter::AD_PLAY_PREFIX + p->ToString(), 50);
            ad.AddDailyCount(AdPresenter::AD_BUY_PREFIX + p->ToString(), 10);
        }
    });
    // Twenty minutes of offline regeneration; the label says what it adds.
    add("OfflineTime+1200s", [] { SPlayer::game().OnOfflineTimeTick(1200); });
    // The provider receives the same close callback, so its buttons can close the panel too.
    if (const ExtraButtons& extra = Extra())
        for (Button& e : extra(close))
            b.push_back(std::move(e));
    return b;
}

void TestModeDialog::OnInit() {
    SetContentWith("common", "测试界面弹窗", FixMode::Full);
}

void TestModeDialog::AddTestBtn(const std::string& title, std::function<void()> callback) {
    if (!_listView) return;
    auto obj = UIPackage::CreateObject("common", "测试按钮");
    if (!obj) return;
    obj->SetText(title);
    // Named after its label so tools can press it ("." would split a dotted path).
    std::string name = title;
    // "+Cash: 0.05" is thus named "+Cash: 0_05", while the visible text keeps its dot.
    std::replace(name.begin(), name.end(), '.', '_');
    obj->SetName(name);
    if (callback) obj->onClick.Add(std::move(callback));
    _listView->AddChild(obj);
}

void TestModeDialog::OnEnter() {
    _listView = names()["list"].asList();
    // Checked here as well as at the settings button, so the list stays empty outside test mode
    // even if the dialog is opened by name.
    if (!Util::IsTestMode || !_listView) return;
    for (Button& b : BuildButtons([this] { Close(); }))
        AddTestBtn(b.title, std::move(b.action));
}
