/*
 * Static forwarders to the shared GameTagHelper instance: two read integer remote values with
 * fallbacks of 0 and -1, and the others load or show a rewarded video or report a placement's page
 * show or click by its address.
 */
#include "real/RealSdkHelper.h"

#include "sdk/GameTagHelper.h"

int32_t RealSdkHelper::ab_fun_switch() {
    return GameTagHelper::instance().getAB<int32_t>(AB_KEY_REAL_REWARD, "lucky_gift_switch", 0);
}

int32_t RealSdkHelper::ab_lucky_gift_open() {
    return GameTagHelper::instance().getAB<int32_t>(AB_KEY_REAL_REWARD, "lucky_gift_open", -1);
}

void RealSdkHelper::LoadRewardAd() {
    GameTagHelper::instance().LoadVideo(VIDEO_POSITION_REAL);
}

void RealSdkHelper::Load2ShowRewardAd(const AdPointId& point) {
    GameTagHelper::instance().ClickVideoButton(point);
}

void RealSdkHelper::OnAdPageShow(const AdPointId& point) {
    GameTagHelper::instance().AdPageShow(&point);
}

void RealSdkHelper::OnAdPageClick(const AdPointId& point) {
    GameTagHelper::instance().AdPageClick(&point);
}
