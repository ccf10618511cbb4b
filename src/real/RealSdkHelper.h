#pragma once
// Ads and remote switches of the real-prize activity, all through the ad-pacing front. The
// placements are declared here rather than in AdPointId, so they have no name and their plays
// count under the bare "AdPlay_" key they share.
#include <cstdint>

#include "rules/AdPresenter.h"

class RealSdkHelper {
  public:
    static constexpr int32_t VIDEO_POSITION_REAL = 1401;
    static constexpr const char* AB_KEY_REAL_REWARD = "real_reward";
    static constexpr int32_t lucky_gift_open_default = 3;

    static const AdPointId VIDEO_REAL_PACKAGE;  // lucky package
    static const AdPointId VIDEO_REAL_BUBBLE;   // bubble
    static const AdPointId VIDEO_REAL_SPIN;     // lucky spin

    // Remote "lucky_gift_switch" of "real_reward" (default 0).
    static int32_t ab_fun_switch();
    // Remote "lucky_gift_open" of "real_reward" (default -1).
    static int32_t ab_lucky_gift_open();
    static void LoadRewardAd();
    static void Load2ShowRewardAd(const AdPointId& point);
    static void OnAdPageShow(const AdPointId& point);
    static void OnAdPageClick(const AdPointId& point);
};

inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_PACKAGE{"ji_7", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_BUBBLE{"ji_8", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_SPIN{"ji_9", AdPointId::COM_VIDEO_PID};
