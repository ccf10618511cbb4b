/*
 * Turns game happenings into named analytics events. The game-facing methods choose an event name
 * and pass their values to a trackEvent512 overload; the overloads of both classes turn numbers
 * into text, fill unused parameters with empty strings and meet in trackEvent, which hands the
 * event to GameTagHelper. The methods simply forward what they are given, except that
 * GetRewardCash and OnRewardPresenterEnter share _lastRewardCashNum to hold back repeated cash
 * reports.
 */
#include "sdk/GameStatisticsHelper.h"

#include <cmath>

#include "sdk/GameTagHelper.h"

// Keys stay unique: putting an existing key replaces its value and keeps its place, while a new
// key goes to the end. The search is linear, which suits a handful of entries.
void BaseStatisticsHelper::EventArg::Put(const std::string& key, std::string value) {
    for (auto& [k, v] : _map) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    _map.emplace_back(key, std::move(value));
}

void BaseStatisticsHelper::trackEvent(int type, const std::string& eventName,
                                      const std::string& ebk1, const std::string& ebk2,
                                      const StaticsParams* expands) {
    // Stands in for a null expands, so GameTagHelper can be given a reference in either case.
    // Being static, it is built once.
    static const StaticsParams kEmpty;
    const StaticsParams& map = expands ? *expands : kEmpty;
    // Any type other than TYPE_513 is sent as class 512.
    if (type == TYPE_513) {
        GameTagHelper::instance().Statics513(eventName, ebk1, ebk2, map);
    } else {
        GameTagHelper::instance().Statics512(eventName, ebk1, ebk2, map);
    }
}

// --- class 512 ---
void BaseStatisticsHelper::trackEvent512(const std::string& n) {
    trackEvent(TYPE_512, n, "", "", nullptr);
}
// The integer overloads come in 64-bit and 32-bit forms. For two values both must have the same
// width, because one of each matches neither pair better and the call is ambiguous among these
// overloads.
void BaseStatisticsHelper::trackEvent512(const std::string& n, int64_t p1) {
    trackEvent(TYPE_512, n, std::to_string(p1), "", nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, int64_t p1, int64_t p2) {
    trackEvent(TYPE_512, n, std::to_string(p1), std::to_string(p2), nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, int32_t p1) {
    trackEvent(TYPE_512, n, std::to_string(p1), "", nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, int32_t p1, int32_t p2) {
    trackEvent(TYPE_512, n, std::to_string(p1), std::to_string(p2), nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, const std::string& p1) {
    trackEvent(TYPE_512, n, p1, "", nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, const std::string& p1,
                                         const std::string& p2) {
    trackEvent(TYPE_512, n, p1, p2, nullptr);
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, const std::string& p1,
                                         const std::string& p2, const StaticsParams& map) {
    trackEvent(TYPE_512, n, p1, p2, &map);
}
// The map is passed by address from inside arg, which outlives this call, so nothing is copied
// here. The second parameter goes out empty.
void BaseStatisticsHelper::trackEvent512(const std::string& n, int32_t p1, const EventArg& arg) {
    trackEvent(TYPE_512, n, std::to_string(p1), "", &arg.map());
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, const EventArg& arg) {
    trackEvent(TYPE_512, n, "", "", &arg.map());
}
void BaseStatisticsHelper::trackEvent512(const std::string& n, int32_t p1, int32_t p2,
                                         const EventArg& arg) {
    trackEvent(TYPE_512, n, std::to_string(p1), std::to_string(p2), &arg.map());
}

// --- class 513 ---
void BaseStatisticsHelper::trackEvent513(const std::string& n) {
    trackEvent(TYPE_513, n, "", "", nullptr);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, const std::string& p1) {
    trackEvent(TYPE_513, n, p1, "", nullptr);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, const std::string& p1,
                                         const std::string& p2) {
    trackEvent(TYPE_513, n, p1, p2, nullptr);
}
// With a map but only one value, the second parameter is still sent, as an empty string.
void BaseStatisticsHelper::trackEvent513(const std::string& n, const std::string& p1,
                                         const StaticsParams& map) {
    trackEvent(TYPE_513, n, p1, "", &map);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, const std::string& p1,
                                         const std::string& p2, const StaticsParams& map) {
    trackEvent(TYPE_513, n, p1, p2, &map);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, int32_t p1) {
    trackEvent(TYPE_513, n, std::to_string(p1), "", nullptr);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, int32_t p1, int32_t p2) {
    trackEvent(TYPE_513, n, std::to_string(p1), std::to_string(p2), nullptr);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, int32_t p1, int32_t p2,
                                         const StaticsParams& map) {
    trackEvent(TYPE_513, n, std::to_string(p1), std::to_string(p2), &map);
}
// Same shape as the string form above: the number becomes the first parameter and the second stays
// empty.
void BaseStatisticsHelper::trackEvent513(const std::string& n, int32_t p1,
                                         const StaticsParams& map) {
    trackEvent(TYPE_513, n, std::to_string(p1), "", &map);
}
void BaseStatisticsHelper::trackEvent513(const std::string& n, const EventArg& arg) {
    trackEvent(TYPE_513, n, "", "", &arg.map());
}

// --- the main game's events ---
GameStatisticsHelper& GameStatisticsHelper::instance() {
    // Built on the first call and kept until the program ends, so _lastRewardCashNum lasts across
    // scenes.
    static GameStatisticsHelper s;
    return s;
}

// Groups cash into steps of 10000 and stops at 100. Integer division drops the rest: 25000 gives
// 2, 1009999 gives 100, and everything from 1010000 up also gives 100.
int64_t GameStatisticsHelper::CashBucket(int64_t cash) {
    return cash < 1010000 ? cash / 10000 : 100;
}

void GameStatisticsHelper::ShowLoading() {
    trackEvent512("s_load");
}
void GameStatisticsHelper::ShowMain() {
    trackEvent512("s_index");
}
void GameStatisticsHelper::ClickMainSceneButton(int32_t button) {
    trackEvent512("c_index", button);
}
void GameStatisticsHelper::ClickSettingButton(int32_t button) {
    trackEvent512("c_setting", button);
}
void GameStatisticsHelper::ClickLanguage(const std::string& language) {
    trackEvent512("s_language", language);
}
void GameStatisticsHelper::ShowGuide(int32_t guideId) {
    trackEvent512("s_guide", guideId);
}
void GameStatisticsHelper::ShowEvaluate(int32_t enterType) {
    trackEvent512("rate_show", enterType);
}
void GameStatisticsHelper::ClickEvaluateRate(int32_t enterType, int32_t stars) {
    trackEvent512("rate_rate", enterType, stars);
}
void GameStatisticsHelper::ClickEvaluateClose(int32_t enterType, bool starChosen) {
    // Sends 1 when a star was chosen and 2 when not, unlike the 1 and 0 of ClickRedeem.
    trackEvent512("rate_close", enterType, starChosen ? 1 : 2);
}
void GameStatisticsHelper::ClickEvaluateUs(int32_t enterType) {
    trackEvent512("rate_evaluation", enterType);
}
void GameStatisticsHelper::ClickEvaluateFeedback(int32_t enterType) {
    trackEvent512("rate_feedback", enterType);
}

// Reports only when the cash moves into another bucket. After a last bucket of 1, a balance of
// 21000 sends 2, and 29000 then sends nothing. A fall into a lower bucket is reported too, and a
// jump over several buckets sends one event. Once the cap of 100 is reached, further gains stay
// silent.
void GameStatisticsHelper::GetRewardCash(int64_t nowCash) {
    const int64_t bucket = CashBucket(nowCash);
    if (bucket == _lastRewardCashNum) return;
    _lastRewardCashNum = bucket;
    trackEvent512("get_dollar", bucket);
}

// Sets the starting bucket without sending an event, so cash already owned on entry is not
// reported as newly earned. It has to run before the first GetRewardCash to have that effect.
void GameStatisticsHelper::OnRewardPresenterEnter(int64_t nowCash) {
    _lastRewardCashNum = CashBucket(nowCash);
}

// The count goes out exactly as passed; nothing is added here for the item being collected.
void GameStatisticsHelper::ClickCollectBundleDollar(int64_t countBefore) {
    trackEvent512("get_package", countBefore);
}
void GameStatisticsHelper::ClickCollectAmazon(int64_t countBefore) {
    trackEvent512("get_amazon", countBefore);
}
void GameStatisticsHelper::ClickCollectAnimal(int64_t kindsBefore) {
    trackEvent512("get_animals", kindsBefore);
}
void GameStatisticsHelper::ClickCollectChip(int64_t kindsBefore) {
    trackEvent512("get_counter", kindsBefore);
}
void GameStatisticsHelper::EnterCrazyMode() {
    trackEvent512("start_fever");
}
void GameStatisticsHelper::ExitCrazyMode(int32_t rewardedAds, int32_t interstitials) {
    trackEvent512("end_fever", rewardedAds, interstitials);
}
void GameStatisticsHelper::ClickToBuyCoin(int32_t way) {
    trackEvent512("s_no_token_buy", way);
}
void GameStatisticsHelper::StartSlotSpin(int32_t slotToday, int32_t way) {
    // A spin-again, way 1, is sent as 2 and any other way as 1, so an ordinary entry with way 0
    // arrives as 1.
    trackEvent512("slot_show", slotToday, way == 1 ? 2 : 1);
}
void GameStatisticsHelper::ClickRedeem(int32_t redeemId, bool refused) {
    trackEvent512("c_redeem", redeemId, refused ? 1 : 0);
}
void GameStatisticsHelper::ShowRedeemMailInput() {
    trackEvent512("s_enter_mail");
}
void GameStatisticsHelper::ShowRedeemOk() {
    trackEvent512("s_redeem_sus");
}
void GameStatisticsHelper::ShowRedeem() {
    trackEvent512("s_redeem");
}
void GameStatisticsHelper::ShowRedeemRecord() {
    trackEvent512("s_redeem_record");
}
void GameStatisticsHelper::ShowCashOutInfo() {
    trackEvent512("s_instructions");
}
void GameStatisticsHelper::ShowShareIcon() {
    trackEvent512("s_share_icon");
}
void GameStatisticsHelper::ClickShareIcon() {
    trackEvent512("c_share_icon");
}

// --- the real-prize activity's events ---
RealStatisHelper& RealStatisHelper::instance() {
    static RealStatisHelper s;
    return s;
}

// Writes a count with at most two decimals and no trailing zeros: 5.0 gives 5, 7.5 gives 7.5 and
// 7.361 gives 7.36.
std::string RealStatisHelper::FormatCount(double count) {
    // Infinity and NaN would otherwise be printed as words, so they are sent as 0.
    if (!std::isfinite(count)) return "0";
    std::string s = fmt::format("{:.2f}", count);
    if (s.find('.') != std::string::npos) {
        // The point stops this loop, so zeros of the whole part survive: 100.00 is cut to "100."
        // and then loses the point.
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.001 rounds to -0.00 and is trimmed to -0, so the sign is removed
    // here.
    if (s == "-0") s = "0";
    return s;
}

void RealStatisHelper::OnForeshowDialogShow() {
    trackEvent512("gift_lock_s");
}
void RealStatisHelper::OnRealRewardMainDialogShow(int32_t openType) {
    trackEvent512("gift_s", openType);
}
void RealStatisHelper::OnClickPrizeItem(int32_t prizeId, double prizeCount) {
    // The id is turned into text here because the count is text already, and the two-value
    // overloads take either two strings or two integers.
    trackEvent512("gift_c", std::to_string(prizeId), FormatCount(prizeCount));
}
void RealStatisHelper::OnRuleDialogShow(int32_t openType) {
    trackEvent512("rule_s", openType);
}
void RealStatisHelper::OnLuckyPackageShow() {
    trackEvent512("package_show");
}
void RealStatisHelper::OnLuckyPackageDialogClose(int32_t prizeId, int32_t closeType) {
    // The order matters to whoever reads the event: prize first, close type second.
    trackEvent512("package_s", prizeId, closeType);
}
void RealStatisHelper::OnClickRefreshBtn() {
    trackEvent512("refresh_c");
}
