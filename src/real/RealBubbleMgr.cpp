/*
 * Keeps a prize on offer in each bubble and pays it after a rewarded video. A bubble's prize is
 * made when first read, stored in the saved record, and replaced once it is won.
 * RequestBubbleVideo remembers which bubble was tapped; OnVideoReward uses up that index, pays
 * through RewardBubble and pushes the event.
 */
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/SPlayer.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"

void RealBubbleMgr::Init(RealMgr* mgr, SDataOption<RealData>* dataOption) {
    RealModuleMgr::Init(mgr, dataOption);
    SPlayer::ad().listener.OnVideoAdReward(this, [this](const AdPointId& p) { OnVideoReward(p); });
}

RealBubbleMgr::~RealBubbleMgr() {
    if (_presenter && SPlayer::hasInstance()) SPlayer::ad().listener.Remove(this);
}

PrizeData RealBubbleMgr::ResetBubblePrize(int32_t index) {
    PrizeData d;
    const RealDataMgr& data = _presenter->DataMgr;
    // Bubbles 1 to 4 offer the prize with their own number while at most 3 chips of it are held:
    // 300 hundredths still passes, 301 turns the bubble random. Higher bubbles are random from the
    // start.
    d.prizeId = index <= 4 && data.IsValidPrizeId(index) && data.GetCurPrizeHundredths(index) <= 300
                    ? index
                    : RealMgr::PrizeId_Random;
    d.type = d.prizeId == RealMgr::PrizeId_Random ? "random" : "fixed";
    _saveData->bubbleDatas[index] = d;
    RealUtil::Log(RealMgr::TAG, "Reset Bubble Data index = " + std::to_string(index),
                  "prizeId=" + std::to_string(d.prizeId),
                  fmt::format("isRandomChip={}", d.prizeId == RealMgr::PrizeId_Random));
    SetDirty();
    return d;
}

PrizeData RealBubbleMgr::GetBubbleData(int32_t index) {
    auto it = _saveData->bubbleDatas.find(index);
    if (it != _saveData->bubbleDatas.end()) return it->second;
    return ResetBubblePrize(index);
}

RealBubbleMgr::BubbleInfoBean RealBubbleMgr::GetBubbleShowInfo(int32_t index) {
    BubbleInfoBean b;
    b.prizeId = GetBubbleData(index).prizeId;
    b.isRandomChip = RealMgr::IsRandomPrize(b.prizeId);
    b.typePageName = b.isRandomChip ? "random" : "fixed";
    b.hasPrizeInfo = !b.isRandomChip;
    return b;
}

PrizeRewardBean RealBubbleMgr::RewardBubble(int32_t index) {
    RealDataMgr& data = _presenter->DataMgr;
    int32_t prize = GetBubbleData(index).prizeId;
    if (RealMgr::IsRandomPrize(prize)) prize = data.GetRandomPrizeId(false, false, false);
    prize = data.ResolvePrizeId(prize, "bubble");
    PrizeRewardBean bean{prize, data.RewardPrizeChip(prize)};
    // Reset after paying, so the limit sees the new chips: 2.5 held plus 1 won is 350 hundredths,
    // and the bubble turns random.
    ResetBubblePrize(index);
    return bean;
}

bool RealBubbleMgr::RequestBubbleVideo(int32_t index) {
    if (index < 1 || index > BUBBLE_COUNT || !_presenter->isInit()) return false;
    // Stored before the ad call, so a reward delivered during that call still finds its bubble.
    _pendingIndex = index;
    RealSdkHelper::Load2ShowRewardAd(RealSdkHelper::VIDEO_REAL_BUBBLE);
    return true;
}

void RealBubbleMgr::OnVideoReward(const AdPointId& point) {
    if (&point != &RealSdkHelper::VIDEO_REAL_BUBBLE) return;
    if (_pendingIndex == 0) {
        // A repeated callback, or the panel was rebuilt: nothing was tapped for this video.
        spdlog::warn("{}: a bubble video reward arrived with no bubble tapped", RealMgr::TAG);
        return;
    }
    const int32_t index = _pendingIndex;
    // Cleared before paying, so a repeated callback is refused above. Zero can mean "none" because
    // bubbles are numbered from 1.
    _pendingIndex = 0;
    PrizeRewardBean bean = RewardBubble(index);
    _presenter->PushEvent(RealEventType::OnBubbleReward, {index, bean});
}
