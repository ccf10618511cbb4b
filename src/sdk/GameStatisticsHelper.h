#pragma once
// Analytics events: the event forms (BaseStatisticsHelper) and every event the game sends,
// named by what happened (GameStatisticsHelper for the main game, RealStatisHelper for the
// real-prize activity). Events leave through GameTagHelper; main thread only.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "sdk/SdkStaticsBean.h"

class BaseStatisticsHelper {
  public:
    static constexpr int TYPE_512 = 512;
    static constexpr int TYPE_513 = 513;

    // Further parameters by key, each value kept as its text form.
    class EventArg {
      public:
        template <class V>
        EventArg& addKey1(const V& v) {
            return add(SdkStaticsBean::EB_KEY1, v);
        }
        template <class V>
        EventArg& addKey2(const V& v) {
            return add(SdkStaticsBean::EB_KEY2, v);
        }
        // A key given again keeps its place and takes the new value.
        template <class V>
        EventArg& add(const std::string& key, const V& v) {
            Put(key, Text(v));
            return *this;
        }
        EventArg& total() { return *this; }
        const StaticsParams& map() const { return _map; }

        template <class V>
        static std::string Text(const V& v) {
            if constexpr (std::is_same_v<V, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_convertible_v<V, std::string>) {
                return std::string(v);
            } else {
                return fmt::format("{}", v);
            }
        }

      private:
        void Put(const std::string& key, std::string value);
        StaticsParams _map;
    };

    virtual ~BaseStatisticsHelper() = default;

    void trackEvent(int type, const std::string& eventName, const std::string& ebk1,
                    const std::string& ebk2, const StaticsParams* expands);

    void trackEvent512(const std::string& eventName);
    void trackEvent512(const std::string& eventName, int64_t p1);
    void trackEvent512(const std::string& eventName, int64_t p1, int64_t p2);
    void trackEvent512(const std::string& eventName, int32_t p1);
    void trackEvent512(const std::string& eventName, int32_t p1, int32_t p2);
    void trackEvent512(const std::string& eventName, const std::string& p1);
    void trackEvent512(const std::string& eventName, const char* p1) {
        trackEvent512(eventName, std::string(p1 ? p1 : ""));
    }
    void trackEvent512(const std::string& eventName, const std::string& p1, const std::string& p2);
    void trackEvent512(const std::string& eventName, const std::string& p1, const std::string& p2,
                       const StaticsParams& map);
    void trackEvent512(const std::string& eventName, int32_t p1, const EventArg& arg);
    void trackEvent512(const std::string& eventName, const EventArg& arg);
    void trackEvent512(const std::string& eventName, int32_t p1, int32_t p2, const EventArg& arg);

    void trackEvent513(const std::string& eventName);
    void trackEvent513(const std::string& eventName, const std::string& p1);
    void trackEvent513(const std::string& eventName, const std::string& p1, const std::string& p2);
    void trackEvent513(const std::string& eventName, const std::string& p1,
                       const StaticsParams& map);
    void trackEvent513(const std::string& eventName, const std::string& p1, const std::string& p2,
                       const StaticsParams& map);
    void trackEvent513(const std::string& eventName, int32_t p1);
    void trackEvent513(const std::string& eventName, int32_t p1, int32_t p2);
    void trackEvent513(const std::string& eventName, int32_t p1, int32_t p2,
                       const StaticsParams& map);
    void trackEvent513(const std::string& eventName, int32_t p1, const StaticsParams& map);
    void trackEvent513(const std::string& eventName, const EventArg& arg);
};

class GameStatisticsHelper : public BaseStatisticsHelper {
  public:
    static constexpr int EVALUATE_TYPE_NEW_MYSTERY = 1;
    static constexpr int EVALUATE_TYPE_CASH = 2;

    static GameStatisticsHelper& instance();
    // Last reported cash bucket (whole dollars, at most 100).
    static inline int64_t _lastRewardCashNum = 0;
    static void ResetForTests() { _lastRewardCashNum = 0; }

    // Whole dollars of a cash amount in 1/10,000 dollar, 100 from $101 on.
    static int64_t CashBucket(int64_t cash);

    void ShowLoading();
    void ShowMain();
    // 1 settings, 2 tutorial replay, 3 gold, 4 cash, 5 collection, 6 shake, 7 wall, 9 bundles.
    void ClickMainSceneButton(int32_t button);
    // 1 sound or music, 2 vibration, 3 language list, 4 privacy policy, 5 terms of use.
    void ClickSettingButton(int32_t button);
    void ClickLanguage(const std::string& language);
    void ShowGuide(int32_t guideId);
    void ShowEvaluate(int32_t enterType);
    void ClickEvaluateRate(int32_t enterType, int32_t stars);
    void ClickEvaluateClose(int32_t enterType, bool starChosen);
    void ClickEvaluateUs(int32_t enterType);
    void ClickEvaluateFeedback(int32_t enterType);
    // On every change of the cash balance: "get_dollar" when the whole-dollar bucket changed.
    void GetRewardCash(int64_t nowCash);
    // When play starts: takes the current bucket without sending anything.
    void OnRewardPresenterEnter(int64_t nowCash);
    void ClickCollectBundleDollar(int64_t countBefore);
    void ClickCollectAmazon(int64_t countBefore);
    void ClickCollectAnimal(int64_t kindsBefore);
    void ClickCollectChip(int64_t kindsBefore);
    void EnterCrazyMode();
    void ExitCrazyMode(int32_t rewardedAds, int32_t interstitials);
    // 1 video button, 2 purchase with cash.
    void ClickToBuyCoin(int32_t way);
    // `way` 1 is a repeated spin.
    void StartSlotSpin(int32_t slotToday, int32_t way);
    void ClickRedeem(int32_t redeemId, bool refused);
    void ShowRedeemMailInput();
    void ShowRedeemOk();
    void ShowRedeem();
    void ShowRedeemRecord();
    void ShowCashOutInfo();
    void ShowShareIcon();
    void ClickShareIcon();
};

class RealStatisHelper : public BaseStatisticsHelper {
  public:
    static RealStatisHelper& instance();

    // Prize counts travel with at most two decimals, trailing zeros dropped ("0.##").
    static std::string FormatCount(double count);

    void OnForeshowDialogShow();
    void OnRealRewardMainDialogShow(int32_t openType);
    void OnClickPrizeItem(int32_t prizeId, double prizeCount);
    void OnRuleDialogShow(int32_t openType);
    void OnLuckyPackageShow();
    void OnLuckyPackageDialogClose(int32_t prizeId, int32_t closeType);
    void OnClickRefreshBtn();
};
