#include "ui/MenuDialogs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/SDataManager.h"
#include "real/RealMgr.h"
#include "ui/EvaluateDialog.h"
#include "ui/GameInstructionsDialog.h"
#include "ui/GuideDialog.h"
#include "ui/SDialogManager.h"
#include "ui/SettingDialog.h"
#include "ui/TestModeDialog.h"

namespace {
std::string Percent(double chance) {
    double p = chance * 100.0;
    if (p <= 0.0) return "0%";
    char buf[32];
    // Small chances keep two decimals so a real chance never reads as 0 %.
    std::snprintf(buf, sizeof buf, p < 1.0 ? "%.2f%%" : "%.1f%%", p);
    return buf;
}

// The activity pages show the chances the draws use now, for the player's progress: the
// plain prize draw (packages and bubbles, a refreshed spin board) and the current board.
std::vector<RuleOddsRow> ActivityOdds(RuleIndex page) {
    std::vector<RuleOddsRow> rows;
    if (!RealMgr::hasInstance()) return rows;
    RealMgr& mgr = RealMgr::Instance();
    if (!mgr.isInit() || !mgr.FuncController.IsFunOpen()) return rows;
    const auto& prizes = mgr.GetPrizeInfos();
    if (prizes.empty()) return rows;
    std::map<int32_t, double> draw = mgr.GetPrizeOdds();
    std::map<int32_t, double> board;
    if (page == RuleIndex::REAL_SPIN) {
        for (const auto& [slot, chance] : mgr.GetSpinSlotOdds())
            board[mgr.SpinMgr.GetSpinShowInfo(slot).prizeId] += chance;
    }
    for (const auto& [id, info] : prizes) {
        RuleOddsRow r;
        // Names carry line breaks for the prize cards; a table row keeps them on one line.
        r.name = info.name;
        std::replace(r.name.begin(), r.name.end(), '\n', ' ');
        if (page == RuleIndex::REAL_SPIN) {
            // Before the first board is dealt there is nothing to win from it yet.
            r.odds = board.empty() ? "-" : Percent(board.count(id) ? board[id] : 0.0);
            r.odds2 = Percent(draw.count(id) ? draw[id] : 0.0);
        } else {
            r.odds = Percent(draw.count(id) ? draw[id] : 0.0);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// The activity's rows of the developer panel: they set the saved chips and package time
// directly (there is no play action for that) and save at once.
std::vector<TestModeDialog::Button> ActivityTestButtons(const std::function<void()>&) {
    auto edit = [](std::function<void(RealMgr&, RealData&)> f) {
        return [f] {
            if (!RealMgr::hasInstance() || !RealMgr::Instance().isInit()) return;
            RealMgr& mgr = RealMgr::Instance();
            f(mgr, mgr.saveData());
            SDataManager::instance().CommitNow({&mgr.dataOption()});
            for (const auto& [id, info] : mgr.GetPrizeInfos())
                mgr.PushEvent(RealEventType::OnProgressChanged, {std::any(id)});
        };
    };
    auto fill = [edit](double share) {
        return edit([share](RealMgr& mgr, RealData& d) {
            for (int32_t id = 1; id <= RealMgr::PrizeId_Ball; ++id) {
                int32_t need = mgr.DataMgr.GetTargetPrizeCount(id);
                if (need > 0)
                    d.rewardDatas[id] =
                        static_cast<float>(std::floor(need * share * 100.0) / 100.0);
            }
        });
    };
    return {
        {"real-package", edit([](RealMgr&, RealData& d) { d.luckyPackageCd = 0; })},
        {"real-99", fill(0.99)},
        {"real-90", fill(0.9)},
        {"real-0", edit([](RealMgr&, RealData& d) { d.rewardDatas.clear(); })},
        {"real-prize",
         edit([](RealMgr&, RealData& d) { d.rewardDatas[RealMgr::PrizeId_Ball] = 100.f; })},
    };
}
}  // namespace

void RegisterMenuDialogs() {
    SDialogManager& m = SDialogManager::instance();
    m.RegisterClass<GuideDialog>();
    m.RegisterClass<EvaluateDialog>();
    m.RegisterClass<SettingDialog>();
    m.RegisterClass<GameInstructionsDialog>();
    m.RegisterClass<TestModeDialog>();
    GameInstructionsDialog::SetActivityOdds(ActivityOdds);
    TestModeDialog::SetExtraButtons(ActivityTestButtons);
}
