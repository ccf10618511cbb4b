#pragma once
// Ad placements of the real-prize activity. They are declared here rather than in AdPointId,
// so they have no name and their plays count under the bare "AdPlay_" key they share.
#include "rules/AdPresenter.h"

class RealSdkHelper {
  public:
    static const AdPointId VIDEO_REAL_PACKAGE;  // lucky package
    static const AdPointId VIDEO_REAL_BUBBLE;   // bubble
    static const AdPointId VIDEO_REAL_SPIN;     // lucky spin
};

inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_PACKAGE{"ji_7", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_BUBBLE{"ji_8", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId RealSdkHelper::VIDEO_REAL_SPIN{"ji_9", AdPointId::COM_VIDEO_PID};
