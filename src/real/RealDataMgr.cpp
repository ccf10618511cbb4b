/*
 * Does the chip arithmetic and the prize draws shared by the bubbles and the lucky package. A draw
 * works out each prize's progress, including chips still on offer, turns it into a weight and
 * returns an id or the random marker, which ResolvePrizeId makes payable. RewardPrizeChip then
 * draws a chip size, adds it in whole hundredths, saves the balance and announces it. Each payment
 * moves the progress that later draws read, and the first payment after which some prize has
 * reached the target also fixes the special prize.
 */
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>

#include "core/SPlayer.h"
#include "real/RealMgr.h"
#include "real/RealUtil.h"

namespace {
constexpr const char* TAG = RealMgr::TAG;

bool AuditMode() {
    return SPlayer::auditModeSwitch();  // the per-second copy of the audit decision
}
}  // namespace

int64_t RealDataMgr::ToHundredths(float count) {
    // NaN and infinity count as no chips, because llround gives no meaningful result for them.
    if (!std::isfinite(count)) return 0;
    // Rounds instead of truncating: 0.01f is stored slightly below 0.01, so times 100 it is just
    // under 1, and truncation would lose the chip.
    return std::llround(static_cast<double>(count) * 100.0);
}

const RealPrizeItem* RealDataMgr::GetPrizeConfigById(int32_t prizeId) const {
    const auto& list = _presenter->prizeConfig().config;
    // Ids start at 1, so zero and negative ids get null, as do ids past the end of the table.
    if (prizeId < 1 || prizeId > static_cast<int32_t>(list.size())) return nullptr;
    return &list[static_cast<size_t>(prizeId - 1)];
}

int32_t RealDataMgr::PrizeCount() const {
    return static_cast<int32_t>(_presenter->prizeConfig().config.size());
}

float RealDataMgr::GetCurPrizeCount(int32_t prizeId) const {
    auto it = _saveData->rewardDatas.find(prizeId);
    // Uses find, not the index operator, so asking about a prize never adds an entry to the save.
    return it == _saveData->rewardDatas.end() ? 0.f : it->second;
}

int64_t RealDataMgr::GetCurPrizeHundredths(int32_t prizeId) const {
    return ToHundredths(GetCurPrizeCount(prizeId));
}

int32_t RealDataMgr::GetTargetPrizeCount(int32_t prizeId) const {
    const RealPrizeItem* c = GetPrizeConfigById(prizeId);
    return c ? c->needChip : 0;
}

double RealDataMgr::CalcCurRewardProgress(int32_t prizeId) const {
    const int32_t need = GetTargetPrizeCount(prizeId);
    if (need <= 0) return 0.0;
    // The 0.0001 lifts a value that sits on a boundary just over it: 250 hundredths of 10 chips
    // gives 0.2501. It also means that a prize with no chips has progress 0.0001, not 0.
    return static_cast<double>(GetCurPrizeHundredths(prizeId)) / (need * 100.0) + 0.0001;
}

double RealDataMgr::CalcRewardProgressWithNotObtained(int32_t prizeId) const {
    const int32_t need = GetTargetPrizeCount(prizeId);
    if (need <= 0) return 0.0;
    const int64_t cur = GetCurPrizeHundredths(prizeId);
    // Chips on offer are counted at their largest possible size.
    const int64_t pendingSize = ToHundredths(CalcRewardChipCount(prizeId, true));
    int bubbleCount = 0, spinCount = 0;
    // Only offers naming this exact prize count; a random bubble or slot adds to no prize's
    // progress.
    for (const auto& [i, b] : _saveData->bubbleDatas)
        if (b.prizeId == prizeId) ++bubbleCount;
    for (const PrizeData& s : _saveData->spinList)
        if (!s.isClaimed && s.prizeId == prizeId) ++spinCount;
    // With 240 hundredths held, a largest size of 50, one bubble and two open slots, the total is
    // 240 + 50 * 3 = 390. For a target of 10 chips that is progress 0.3901.
    const int64_t total = cur + pendingSize * (bubbleCount + spinCount);
    const double progress = static_cast<double>(total) / (need * 100.0) + 0.0001;
    if (Util::IsLog) {
        const RealPrizeItem* c = GetPrizeConfigById(prizeId);
        RealUtil::Log(
            TAG, fmt::format("{},id={},progress={}", c ? c->cnName : "", prizeId, progress),
            fmt::format("cur={}", cur / 100.0), fmt::format("total={}", total / 100.0),
            fmt::format("target={}", need),
            fmt::format("bubble=[{}-->{}]", bubbleCount, bubbleCount * pendingSize / 100.0),
            fmt::format("spin=[{}-->{}]", spinCount, spinCount * pendingSize / 100.0));
    }
    return progress;
}

const CountWeightItem& RealDataMgr::CountRowFor(double progress) const {
    const auto& rows = _presenter->countConfig().config;
    const CountWeightItem* found = &rows.front();
    // Rows ascend, so the last one not above the progress wins: with rows at 0, 0.5 and 0.8,
    // progress 0.6 takes the 0.5 row. Progress below the first row still gets the first row.
    for (const CountWeightItem& r : rows)
        if (r.progress <= progress) found = &r;
    return *found;
}

float RealDataMgr::CalcRewardChipCount(int32_t prizeId, bool isNotObtained) const {
    // Audit mode fixes the size for payments and for the projection of chips on offer alike,
    // before any table row is read.
    if (AuditMode()) {
        RealUtil::Log(TAG, "AuditMode:**real 碎片值固定0.1");
        return 0.1f;
    }
    const double progress = CalcCurRewardProgress(prizeId);
    const CountWeightItem& row = CountRowFor(progress);
    int index = -1;
    // Two uses: a projection takes the first size with a non-zero weight, a payment draws by
    // weight. For weights 0, 0, 3, 5, 2 the projection gives index 2, while a payment can land on
    // 2, 3 or 4.
    if (isNotObtained) {
        // The largest size that can still come (the table lists sizes from largest down).
        for (size_t i = 0; i < row.weight.size() && i < 5; ++i) {
            if (row.weight[i] != 0) {
                index = static_cast<int>(i);
                break;
            }
        }
    } else {
        index = RealUtil::GetRandomWeightIndex(row.weight, "calcRewardChipCount");
    }
    if (index < 0 || index >= 5) {
        // The tables refuse rows without a weight; keep a safe size anyway.
        spdlog::error("{}: no chip size drawable for prize {}", TAG, prizeId);
        index = 4;
    }
    const float result = RewardCountList[index];
    if (Util::IsLog) {
        RealUtil::Log(TAG, "CalcRewardChipCount", fmt::format("prizeId={}", prizeId),
                      fmt::format("progress={}", progress),
                      fmt::format("weights=[{}]", fmt::join(row.weight, ", ")),
                      "counList=[1, 0.5, 0.2, 0.1, 0.01]", fmt::format("randomIndex={}", index),
                      fmt::format("Result Count={}", result),
                      fmt::format("isNotObtained={}", isNotObtained));
    }
    return result;
}

// Returns one weight per prize, prize p at position p - 1. Prizes left out by the filters keep
// weight 0, so positions still map to ids.
std::vector<int32_t> RealDataMgr::GetPrizeWeights(bool isHighValue, bool isLowValue,
                                                  bool isExceptDice) const {
    const int32_t n = PrizeCount();
    std::vector<int32_t> weights(static_cast<size_t>(n), 0);
    std::vector<double> progress(static_cast<size_t>(n), 0.0);
    std::vector<bool> takes(static_cast<size_t>(n), false);
    for (int32_t p = 1; p <= n; ++p) {
        const double pr = CalcRewardProgressWithNotObtained(p);
        progress[static_cast<size_t>(p - 1)] = pr;
        // The filters combine: high value leaves 1 to 3, low value leaves 4 to 10, and the last
        // one removes just the ball. Setting both high and low leaves nothing to draw.
        const bool takesPart = (p <= 3 || !isHighValue) && ((p >= 4 && p <= 10) || !isLowValue) &&
                               (p != RealMgr::PrizeId_Ball || !isExceptDice);
        if (!takesPart) continue;
        takes[static_cast<size_t>(p - 1)] = true;
        int32_t w = 0;
        // The special prize gets this fixed weight in place of its table weight until its
        // progress, offers included, reaches the second threshold.
        if (p == _saveData->specialPrizeId && pr < ProgressList[1]) {
            w = 500;
        } else {
            const RealPrizeItem* c = GetPrizeConfigById(p);
            size_t band = 0;
            // Keeps the last threshold reached: if the first three are met and the fourth is not,
            // the band is 2.
            for (size_t b = 0; b < 4; ++b)
                if (ProgressList[b] <= pr) band = b;
            w = c->weight[band];
        }
        weights[static_cast<size_t>(p - 1)] = w;
    }
    bool any = false;
    for (int32_t w : weights)
        any = any || w > 0;
    // Weights that are all zero stay so in audit mode, and the draw still ends in the random
    // marker.
    if (any && AuditMode()) {
        RealUtil::Log(TAG, "AuditMode:**real 权重固定");
        for (int32_t p = 1; p <= n; ++p) {
            int32_t& w = weights[static_cast<size_t>(p - 1)];
            if (!takes[static_cast<size_t>(p - 1)]) continue;  // left out by the draw kind
            // The last prize gets 10 and the others 1 until they reach the fourth threshold, then
            // 0. In an unfiltered draw over 11 prizes, all below it, the last one holds 10 of 20,
            // half the total.
            w = p == n ? 10 : (progress[static_cast<size_t>(p - 1)] < ProgressList[3] ? 1 : 0);
            RealUtil::Log(TAG, fmt::format("Audit PrizeId={},weight={}", p, w));
        }
    }
    return weights;
}

int32_t RealDataMgr::GetRandomPrizeId(bool isHighValue, bool isLowValue, bool isExceptDice) const {
    const std::vector<int32_t> weights = GetPrizeWeights(isHighValue, isLowValue, isExceptDice);
    const char* kind = isHighValue    ? "type = High"
                       : isLowValue   ? "type = Low"
                       : isExceptDice ? "type = Random Except Dice"
                                      : "type = Random";
    int32_t result = RealMgr::PrizeId_Random;
    const int index = RealUtil::GetRandomWeightIndex(weights, "RealRewardWeight");
    if (index < 0) {
        RealUtil::Log(TAG, "All Weights == 0，result prizeId = Random");
    } else {
        // Weight positions start at 0 and prize ids at 1, so position 0 is prize 1.
        result = index + 1;
    }
    if (Util::IsLog) {
        std::string lines;
        for (size_t i = 0; i < weights.size(); ++i)
            lines += fmt::format("\nPrizeId={},weight={}", i + 1, weights[i]);
        RealUtil::Log(TAG, std::string("GetRandomPrizeId：") + kind + lines,
                      "Random Result PrizeId = " + std::to_string(result));
    }
    return result;
}

int32_t RealDataMgr::ResolvePrizeId(int32_t drawn, const char* source) const {
    if (IsValidPrizeId(drawn)) return drawn;
    // The filters may be what left the first draw empty: the high-value prizes can all have weight
    // 0 while a low-value one can still be drawn. If this draw is empty too, the ball is the
    // fallback, so callers get an id they can pay.
    int32_t again = GetRandomPrizeId(false, false, false);
    if (IsValidPrizeId(again)) {
        spdlog::warn("{}: {}: the draw gave {}, drew again without filters: {}", TAG, source, drawn,
                     again);
        return again;
    }
    spdlog::warn("{}: {}: no prize can be drawn, the ball prize is given", TAG, source);
    return RealMgr::PrizeId_Ball;
}

float RealDataMgr::RewardPrizeChip(int32_t prizeId) {
    if (!IsValidPrizeId(prizeId)) {
        spdlog::error("{}: RewardPrizeChip for unknown prize {}", TAG, prizeId);
        return 0.f;
    }
    // The size is drawn from the progress before this payment, so the chip being paid does not
    // affect its own size.
    const float amount = CalcRewardChipCount(prizeId, false);
    // Added as integers so that float error cannot build up: 2.9 held plus 0.1 is 290 + 10 = 300,
    // stored as 3.
    const int64_t total = GetCurPrizeHundredths(prizeId) + ToHundredths(amount);
    _saveData->rewardDatas[prizeId] = static_cast<float>(total) / 100.f;
    SetDirty();
    // Has to follow the balance update, because it reads progress from the saved record.
    SetSpecialPrizeId(prizeId);
    _presenter->PushEvent(RealEventType::OnProgressChanged, {prizeId});
    return amount;
}

void RealDataMgr::SetSpecialPrizeId(int32_t prizeId) {
    // Once chosen, the special prize is not replaced here. If several prizes have reached the
    // target, the lowest id wins because the scan starts at 1.
    if (_saveData->specialPrizeId != -1) return;
    for (int32_t p = 1; p <= PrizeCount(); ++p) {
        if (CalcCurRewardProgress(p) >= TARGET_PROGRESS) {
            _saveData->specialPrizeId = p;
            RealUtil::Log(TAG, "SpecialPrizeId=" + std::to_string(p));
            SetDirty();
            return;
        }
    }
}
