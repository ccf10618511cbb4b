/*
 * Keeps a saved board of six prize slots and pays one slot for a rewarded video. A request makes
 * sure an open slot exists, sets a pending flag and asks for the ad; the reward callback clears
 * the flag, draws a slot by weight, credits the chip and pushes the result for the screen to
 * animate. The board is rebuilt on a new day, once all its slots are claimed, or by the refresh
 * button, which then locks for 3600 seconds of network time. Init has to come first, because the
 * methods work on the saved record it hands over.
 */
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/SPlayer.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "sdk/GameStatisticsHelper.h"

namespace {
constexpr const char* TAG = RealMgr::TAG;

PrizeData Slot(int32_t prize, const char* type) {
    PrizeData d;
    d.prizeId = prize;
    d.type = type;
    return d;
}
}  // namespace

void RealSpinMgr::Init(RealMgr* mgr, SDataOption<RealData>* dataOption) {
    RealModuleMgr::Init(mgr, dataOption);
    // Registered under this, which is the key the destructor removes it by. The callback may also
    // hear of other placements' videos, so OnVideoReward filters them.
    SPlayer::ad().listener.OnVideoAdReward(this, [this](const AdPointId& p) { OnVideoReward(p); });
}

RealSpinMgr::~RealSpinMgr() {
    // A null _presenter means Init never ran and nothing was registered; the player singleton may
    // already be gone at shutdown.
    if (_presenter && SPlayer::hasInstance()) SPlayer::ad().listener.Remove(this);
}

bool RealSpinMgr::IsValidBoard() const {
    const auto& list = _saveData->spinList;
    if (list.size() != static_cast<size_t>(SLOT_COUNT)) return false;
    const RealDataMgr& data = _presenter->DataMgr;
    for (const PrizeData& s : list) {
        if (s.type == spin_type_dice) {
            if (s.prizeId != RealMgr::PrizeId_Ball) return false;
        } else if (s.type == spin_type_random) {
            // A random slot may also hold a real prize id: RandomSpinRewardIndex writes the drawn
            // prize into the slot and leaves its type as random.
            if (s.prizeId != RealMgr::PrizeId_Random && !data.IsValidPrizeId(s.prizeId))
                return false;
        } else if (s.type == spin_type_high_value || s.type == spin_type_low_value) {
            if (!data.IsValidPrizeId(s.prizeId)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Both mixes add up to six slots. Up to a round count of 10 they are 1 ball, 2 random, 1 high and
// 2 low; from 11 on they are 2 ball, 3 random and a single high or low one.
void RealSpinMgr::RefreshSpinData() {
    const int32_t n = _saveData->spinRoundCount;
    RealDataMgr& data = _presenter->DataMgr;
    std::vector<PrizeData> list;
    const bool late = n > 10;
    for (int i = 0; i < (late ? 2 : 1); ++i)
        list.push_back(Slot(RealMgr::PrizeId_Ball, spin_type_dice));
    for (int i = 0; i < (late ? 3 : 2); ++i)
        list.push_back(Slot(RealMgr::PrizeId_Random, spin_type_random));
    int highs = 1, lows = 2;
    if (late) {
        // This draw only decides the kind of the last slot and is not itself put on the board.
        // With the ball excluded, an id up to 3 gives a high slot and a larger one gives a low
        // slot.
        const int32_t ref = data.GetRandomPrizeId(false, false, true);
        RealUtil::Log(TAG, "重置抽奖区数据 随机非骰子【指定碎片】 result = " + std::to_string(ref));
        highs = ref <= 3 ? 1 : 0;
        lows = ref <= 3 ? 0 : 1;
    }
    for (int i = 0; i < highs; ++i) {
        const int32_t p = data.GetRandomPrizeId(true, false, false);
        // A filtered draw that yields the random id is stored as a random slot, so it weighs 100
        // instead of 10 and gets its prize when it is won.
        list.push_back(
            Slot(p, p == RealMgr::PrizeId_Random ? spin_type_random : spin_type_high_value));
    }
    for (int i = 0; i < lows; ++i) {
        const int32_t p = data.GetRandomPrizeId(false, true, false);
        list.push_back(
            Slot(p, p == RealMgr::PrizeId_Random ? spin_type_random : spin_type_low_value));
    }
    // Up to here the slots stand grouped by kind.
    RealUtil::Shuffle(list);
    _saveData->spinList = std::move(list);
    if (Util::IsLog) {
        std::string text = "当前抽奖轮次=" + std::to_string(n);
        for (size_t i = 0; i < _saveData->spinList.size(); ++i)
            text += fmt::format("\nindex={}，prizeId={}，type={}", i + 1,
                                _saveData->spinList[i].prizeId, _saveData->spinList[i].type);
        RealUtil::Log(TAG, "Reset Spin Data：" + text);
    }
    // The first claim on the new board sets this again and counts the round, so a board refreshed
    // without a spin does not move the round count.
    _saveData->hasObtainedSpinReward = false;
    SetDirty();
    _presenter->PushEvent(RealEventType::RefreshSpin);
}

// A new day also lifts the button lock. The rebuilt board has open slots, so the second check does
// not build it twice; an empty list has no open slots either and gets its first board there.
void RealSpinMgr::CheckRefreshSpinData() {
    if (_saveData->isSpinNewDay) {
        RealUtil::Log(TAG, "Refresh Spin Data, Cause: On New Day");
        RefreshSpinData();
        _saveData->spinRefreshTime = 0;
        _saveData->allowClickRefresh = true;
        _saveData->isSpinNewDay = false;
        SetDirty();
    }
    if (GetNotClaimedSpinIndexList().empty()) {
        RealUtil::Log(TAG, "Refresh Spin Data, Cause: Spin All Prize");
        RefreshSpinData();
    }
}

std::vector<int32_t> RealSpinMgr::GetNotClaimedSpinIndexList() const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < _saveData->spinList.size(); ++i)
        if (!_saveData->spinList[i].isClaimed) out.push_back(static_cast<int32_t>(i));
    return out;
}

bool RealSpinMgr::OnClickRefreshBtn() {
    if (!AllowClickRefreshBtn()) return false;
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    if (now == 0) return false;  // the lock could never open again without network time
    RealStatisHelper::instance().OnClickRefreshBtn();
    RefreshSpinData();
    _saveData->allowClickRefresh = false;
    // The end of the lock is saved, not its length: pressed at second 1000, it ends at 4600, even
    // if the game is closed in between.
    _saveData->spinRefreshTime = now + SPIN_REFRESH_CD;
    SetDirty();
    return true;
}

std::string RealSpinMgr::GetRefreshCdStr() const {
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    if (now == 0) return "time error";
    // A lock that has already ended shows 0 instead of a negative time, and the upper bound keeps
    // the cast to 32 bits in range. 3599 seconds left reads "59m59s".
    const int64_t left = std::clamp<int64_t>(_saveData->spinRefreshTime - now, 0, INT32_MAX);
    return RealUtil::FormatSeconds(static_cast<int32_t>(left), "{m}m{s}s");
}

void RealSpinMgr::OnNewDay() {
    RealUtil::Log(TAG, "OnNewDay, isSpinNewDay = true");
    // Only a flag is set. The board stays as it is until CheckRefreshSpinData next runs, for
    // example on a spin request.
    _saveData->isSpinNewDay = true;
    SetDirty();
}

void RealSpinMgr::OnSecondTick() {
    CheckSpinRefreshBtnCd();
}

void RealSpinMgr::CheckSpinRefreshBtnCd() {
    if (!_saveData->isInActivity || _saveData->allowClickRefresh) return;
    const int64_t now = RealUtil::GetCurrentNtpTimeSecond();
    // Without network time the lock stays closed and is checked again on the next tick.
    if (now == 0) return;
    if (now >= _saveData->spinRefreshTime) {
        _saveData->allowClickRefresh = true;
        SetDirty();
        RealUtil::Log(TAG, "Spin Refresh Btn CD");
    }
}

RealSpinMgr::SpinInfoBean RealSpinMgr::GetSpinShowInfo(int32_t index) const {
    SpinInfoBean b;
    // An index outside the board gets the default bean: a white, unclaimed random chip.
    if (index < 0 || index >= static_cast<int32_t>(_saveData->spinList.size())) return b;
    const PrizeData& s = _saveData->spinList[static_cast<size_t>(index)];
    b.prizeId = s.prizeId;
    b.isRandomChip = RealMgr::IsRandomPrize(s.prizeId);
    b.typePageName = b.isRandomChip ? "random" : "fixed";
    b.isClaimPageName = s.isClaimed ? "yes" : "no";
    b.colorPageName = s.isClaimed ? "yellow" : "white";
    return b;
}

// A fresh early board with one ball, two random, one high and two low slots totals 80 + 200 + 10 +
// 100 = 390, so its high slot is drawn about 2.6% of the time. An unknown kind weighs 0.
int32_t RealSpinMgr::GetSpinWeight(const std::string& type) {
    if (type == spin_type_random) return 100;
    if (type == spin_type_dice) return 80;
    if (type == spin_type_low_value) return 50;
    if (type == spin_type_high_value) return 10;
    return 0;
}

int32_t RealSpinMgr::RandomSpinRewardIndex() {
    if (GetNotClaimedSpinIndexList().empty()) {
        RealUtil::Log(TAG, "Spin Failed，has spined all prizes");
        CheckRefreshSpinData();
    }
    // Claimed slots stay in the list with weight 0, so the drawn index is also the index on the
    // board.
    std::vector<int32_t> weights;
    for (const PrizeData& s : _saveData->spinList)
        weights.push_back(s.isClaimed ? 0 : GetSpinWeight(s.type));
    const int index = RealUtil::GetRandomWeightIndex(weights, "randomSpinResult");
    if (index < 0) {
        spdlog::error("{}: no spin slot can be drawn", TAG);
        return -1;
    }
    PrizeData& slot = _saveData->spinList[static_cast<size_t>(index)];
    if (RealMgr::IsRandomPrize(slot.prizeId)) {
        RealDataMgr& data = _presenter->DataMgr;
        // The prize is fixed in the saved slot before it is paid, so the payout, the event and the
        // board all show the same one.
        slot.prizeId = data.ResolvePrizeId(data.GetRandomPrizeId(false, false, false), "spin");
        SetDirty();
    }
    if (Util::IsLog) {
        std::string pairs;
        for (size_t i = 0; i < weights.size(); ++i)
            pairs += fmt::format("{}={},", i, weights[i]);
        RealUtil::Log(TAG, "Spin Random Result --> weightList = {" + pairs +
                               " }\nindex=" + std::to_string(index) +
                               " ,prizeId=" + std::to_string(slot.prizeId) + " ,type=" + slot.type);
    }
    return index;
}

float RealSpinMgr::RewardSpin(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(_saveData->spinList.size())) return 0.f;
    PrizeData& slot = _saveData->spinList[static_cast<size_t>(index)];
    if (slot.isClaimed) return 0.f;  // a slot is never paid twice
    RealUtil::Log(TAG, "发放抽奖奖励，index=" + std::to_string(index),
                  " ,prizeId=" + std::to_string(slot.prizeId), " ,type=" + slot.type);
    const int32_t prize = slot.prizeId;
    slot.isClaimed = true;
    // Only the first claim on a board counts the round; its later claims leave the count alone.
    if (!_saveData->hasObtainedSpinReward) {
        _saveData->hasObtainedSpinReward = true;
        _saveData->spinRoundCount += 1;
    }
    SetDirty();
    return _presenter->DataMgr.RewardPrizeChip(prize);
}

bool RealSpinMgr::RequestSpinVideo() {
    if (!_presenter->isInit()) return false;
    // Runs first so that a fully claimed or outdated board is replaced before the check for an
    // open slot.
    CheckRefreshSpinData();
    bool any = false;
    for (const PrizeData& s : _saveData->spinList)
        any = any || (!s.isClaimed && GetSpinWeight(s.type) > 0);
    if (!any) return false;  // no video for a spin that could not pay
    // Set before the ad is asked for, so a reward arriving from within that call is still
    // accepted.
    _videoPending = true;
    RealSdkHelper::Load2ShowRewardAd(RealSdkHelper::VIDEO_REAL_SPIN);
    return true;
}

void RealSpinMgr::OnVideoReward(const AdPointId& point) {
    // Placements are told apart by address, so the shared constant itself has to be passed along;
    // a copy with equal ids would not match.
    if (&point != &RealSdkHelper::VIDEO_REAL_SPIN) return;
    if (!_videoPending) {
        spdlog::warn("{}: a spin video reward arrived with no spin asked for", TAG);
        return;
    }
    // Cleared before the draw, so a second reward for the same request is dropped above.
    _videoPending = false;
    // The draw and the chip happen now, so a closed dialog or a quit cannot lose them; the
    // board's light animation only shows what was already won.
    const int32_t index = RandomSpinRewardIndex();
    if (index < 0) return;
    // Read after the draw, which may have replaced a random id with a real prize.
    const int32_t prize = _saveData->spinList[static_cast<size_t>(index)].prizeId;
    const float amount = RewardSpin(index);
    // Listeners unpack these by position and exact type: an int32_t index, then the
    // PrizeRewardBean.
    _presenter->PushEvent(RealEventType::OnSpinReward, {index, PrizeRewardBean{prize, amount}});
}
