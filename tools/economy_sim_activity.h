#pragma once
// The real-prize activity's part of the economy simulation: the real activity rules and tables
// over an in-memory save, a player who spends a daily budget of activity videos, and the table
// simulation for the days it takes to reach each start condition's cash.
#include <cstdio>
#include <functional>
#include <vector>

#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"

namespace activity_sim {

// What one player does in the activity each day.
struct Player {
    int spinsPerDay = 12;    // spin videos
    int bubblesPerDay = 6;   // bubble videos
    int packagesPerDay = 4;  // packages tapped (they fly every 3 minutes on the table)
    int maxDays = 720;
};

struct PrizeDays {
    int firstLow = -1, firstHigh = -1, allLow = -1, allHigh = -1;
    int ballExchanges = 0;
    int videos = 0;
};

// Days of activity play until the first and the last low- and high-value prize are complete.
inline PrizeDays RunRound(const Player& p, uint64_t seed) {
    engine::Random::Seed(seed);
    engine::Prefs::ResetInMemory();
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    SPlayer::gameSdkData().auditModeSwitch = false;
    JsonMeta::instance();
    SDataManager::instance().CheckInit();
    for (SPresenter* pr : SPlayer::instance().presenters())
        pr->Init();
    int64_t now = 1798761600 + 12 * 3600;
    RealUtil::SetNtpSourceForTests([&now] { return now * 1000; });
    RealMgr& m = RealMgr::Instance();
    m.CheckInit();
    PrizeDays out;
    if (!m.isInit()) {
        std::printf("activity tables refused: %s\n", m.configError().c_str());
        RealUtil::SetNtpSourceForTests(nullptr);
        return out;
    }
    RealData& d = m.saveData();
    d.fun_switch = 1;
    d.isInActivity = true;
    m.ResetActivityData();
    std::vector<int> done(12, -1);
    auto complete = [&](int id) {
        return m.DataMgr.GetCurPrizeHundredths(id) >=
               static_cast<int64_t>(m.DataMgr.GetTargetPrizeCount(id)) * 100;
    };
    for (int day = 1; day <= p.maxDays; ++day) {
        m.OnNewDay();
        for (int i = 0; i < p.spinsPerDay; ++i) {
            if (m.SpinMgr.RequestSpinVideo())
                m.SpinMgr.OnVideoReward(RealSdkHelper::VIDEO_REAL_SPIN);
            m.SpinMgr.CheckRefreshSpinData();
            ++out.videos;
        }
        for (int i = 0; i < p.bubblesPerDay; ++i) {
            if (m.BubbleMgr.RequestBubbleVideo(engine::Random::Range(1, 7)))
                m.BubbleMgr.OnVideoReward(RealSdkHelper::VIDEO_REAL_BUBBLE);
            ++out.videos;
        }
        for (int i = 0; i < p.packagesPerDay; ++i) {
            m.LuckyPackageMgr.OpenOffer();
            if (!m.LuckyPackageMgr.ClaimFree() && m.LuckyPackageMgr.RequestVideo()) {
                m.LuckyPackageMgr.OnVideoReward(RealSdkHelper::VIDEO_REAL_PACKAGE);
                ++out.videos;
            }
        }
        while (m.OnClickRedeem(RealMgr::PrizeId_Ball))
            ++out.ballExchanges;
        for (int id = 1; id <= 10; ++id)
            if (done[id] < 0 && complete(id)) done[id] = day;
        now += 86400;
    }
    auto first = [&](int a, int b) {
        int best = -1;
        for (int id = a; id <= b; ++id)
            if (done[id] > 0 && (best < 0 || done[id] < best)) best = done[id];
        return best;
    };
    auto last = [&](int a, int b) {
        int worst = 0;
        for (int id = a; id <= b; ++id) {
            if (done[id] < 0) return -1;
            worst = std::max(worst, done[id]);
        }
        return worst;
    };
    out.firstHigh = first(1, 3);
    out.firstLow = first(4, 10);
    out.allHigh = last(1, 3);
    out.allLow = last(4, 10);
    RealMgr::ResetForTests();
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    RealUtil::SetNtpSourceForTests(nullptr);
    return out;
}

inline std::string Days(int d) {
    return d < 0 ? std::string("never") : std::to_string(d);
}

// `cashDay(profile, dollars)`: the day of table play on which the cash balance first reaches
// that many dollars (-1 when not within the table simulation's horizon).
inline void Report(const std::vector<int>& profiles, const Player& p, uint64_t seed,
                   const std::function<double(int, int)>& cashDay) {
    std::printf("# real-prize activity: %d spins, %d bubbles, %d packages a day\n", p.spinsPerDay,
                p.bubblesPerDay, p.packagesPerDay);
    const PrizeDays r = RunRound(p, seed);
    std::printf(
        "round days to prize: first low-value %s, all low-value %s, first high-value %s, "
        "all high-value %s; %d ball exchanges and %d videos in %d days\n",
        Days(r.firstLow).c_str(), Days(r.allLow).c_str(), Days(r.firstHigh).c_str(),
        Days(r.allHigh).c_str(), r.ballExchanges, r.videos, p.maxDays);
    std::printf("profile condition  start(day)  first-low  first-high  (days of play)\n");
    for (int profile : profiles) {
        for (int c = 1; c <= 3; ++c) {
            const int dollars = RealFuncController::GetConditionValue(c);
            const double start = dollars == 0 ? 0.0 : cashDay(profile, dollars);
            if (start < 0) {
                std::printf("%7d %9d  %10s  %9s  %10s\n", profile, c, "not-reached", "-", "-");
                continue;
            }
            auto total = [&](int days) {
                return days < 0 ? std::string("never")
                                : std::to_string(static_cast<int>(start) + days);
            };
            std::printf("%7d %9d  %10.1f  %9s  %10s\n", profile, c, start,
                        total(r.firstLow).c_str(), total(r.firstHigh).c_str());
        }
    }
}

}  // namespace activity_sim
