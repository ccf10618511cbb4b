#pragma once
// Ad accounting: saved counts of rewarded videos, purchases and free uses per placement and
// per day, what a feature dialog may still offer, the grant of a finished video, and the
// notice to every dialog that a reward arrived.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/GameTypes.h"
#include "core/SDataManager.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "records/AdData.h"

// An ad placement: the tag sent with every request and report, and the SDK position. The
// placements are constants; compare them by identity.
class AdPointId {
  public:
    static constexpr int32_t COM_VIDEO_PID = 1401;  // every rewarded placement
    static constexpr int32_t COM_FULL_PID = 1201;   // every interstitial placement
    static constexpr int32_t OPEN_AD_PID = 1001;

    constexpr AdPointId(const char* eventTag, int32_t position)
        : _eventTag(eventTag), _position(position) {}
    AdPointId(const AdPointId&) = delete;
    AdPointId& operator=(const AdPointId&) = delete;

    std::string_view eventTag() const { return _eventTag; }
    int32_t position() const { return _position; }
    // The name this placement is declared under here ("VIDEO_SHAKE"); empty for placements
    // declared elsewhere (the real-prize activity's).
    std::string_view name() const;
    std::string ToString() const { return std::string(name()); }

    static const AdPointId OPEN_AD;
    static const AdPointId VIDEO_SHAKE;
    static const AdPointId VIDEO_WALL;
    static const AdPointId VIDEO_OBTAIN_COIN;
    static const AdPointId VIDEO_SLOT_AGAIN;
    static const AdPointId VIDEO_CRAZY_DOUBLE;
    static const AdPointId FULL_SLOT_REWARD;
    static const AdPointId FULL_SLOT_AGAIN;
    static const AdPointId FULL_MYSTERY_OPEN;
    static const AdPointId FULL_CRAZY_REWARD;

  private:
    const char* _eventTag;
    int32_t _position;
};

inline constexpr AdPointId AdPointId::OPEN_AD{"fl_0", AdPointId::OPEN_AD_PID};
inline constexpr AdPointId AdPointId::VIDEO_SHAKE{"ji_1", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId AdPointId::VIDEO_WALL{"ji_2", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId AdPointId::VIDEO_OBTAIN_COIN{"ji_3", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId AdPointId::VIDEO_SLOT_AGAIN{"ji_4", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId AdPointId::VIDEO_CRAZY_DOUBLE{"ji_5", AdPointId::COM_VIDEO_PID};
inline constexpr AdPointId AdPointId::FULL_SLOT_REWARD{"fl_6", AdPointId::COM_FULL_PID};
inline constexpr AdPointId AdPointId::FULL_SLOT_AGAIN{"fl_4", AdPointId::COM_FULL_PID};
// The trailing space is part of the tag the reports have always carried.
inline constexpr AdPointId AdPointId::FULL_MYSTERY_OPEN{"fl_7 ", AdPointId::COM_FULL_PID};
inline constexpr AdPointId AdPointId::FULL_CRAZY_REWARD{"fl_5", AdPointId::COM_FULL_PID};

class AdPresenter : public SPresenter {
  public:
    enum class EventType { OnVideoAdReward = 0 };

    // Counts computed for one placement from today's counts and the remote limits.
    struct ValidAdCountResult {
        int32_t maxCount = 0;
        int32_t remainTotal = 0;
        int32_t useTotal = 0;
        int32_t validAdCount = 0;
        int32_t validBuyCount = 0;
        int32_t freeCount = 0;
    };

    using VideoAdCallback = std::function<void(const AdPointId&)>;

    // Besides the usual events, a keyed list of callbacks that receive the placement whose
    // rewarded video finished. Called on the main thread right after the reward was granted and
    // every record saved; a handler checks whether the placement is its own.
    class Listener : public SEventDispatch<EventType> {
      public:
        SLockList<EventType, VideoAdCallback> videoADItems;

        void OnVideoAdReward(const void* owner, VideoAdCallback cb) {
            videoADItems.Add(owner, EventType::OnVideoAdReward, std::move(cb));
        }
        void Remove(const void* owner) override {
            SEventDispatch<EventType>::Remove(owner);
            videoADItems.Remove(owner);
        }
        void EmitAdReward(const AdPointId& pointId) {
            videoADItems.Invoke(EventType::OnVideoAdReward, pointId);
        }
    };

    static constexpr const char* AD_PLAY_PREFIX = "AdPlay_";
    static constexpr const char* AD_BUY_PREFIX = "AdBuy_";
    static constexpr const char* AD_USE_FREE_PREFIX = "AdUseFree_";
    static constexpr int32_t OBTAIN_COIN_COUNT = 50;
    // Prices of one purchased use.
    static constexpr int64_t BUY_GOLD_PRICE = 50000;  // shake and walls
    static constexpr int64_t BUY_CASH_PRICE = 20000;  // coins ($2.00)

    void Init() override;
    void OnNewDay() override;
    nlohmann::json StateJson() const override;

    Listener listener;

    void AddAdPlayCount(const AdPointId& pointId, int32_t count);
    void AddAdBuyCount(const AdPointId& pointId, int32_t count);
    void AddAdUseFreeCount(const AdPointId& pointId, int32_t count);
    void AddPlayCount(const std::string& key, int32_t count);
    void AddDailyCount(const std::string& key, int32_t count);
    void AddUseFreeCount(const std::string& key, int32_t count);
    int32_t GetPlayCount(const std::string& key) const;
    int32_t GetDailyCount(const std::string& key) const;
    int32_t GetUseFreeCount(const std::string& key) const;
    int32_t GetDailyAdPlayCount(const AdPointId& pointId) const;
    int32_t GetDailyAdBuyCount(const AdPointId& pointId) const;
    int32_t GetAdUseFreeCount(const AdPointId& pointId) const;
    int32_t totalAdPlayCount() const { return _data->totalAdPlayCount; }
    int32_t dailyAdPlayCount() const { return _data->dailyAdPlayCount; }

    ValidAdCountResult GetValidAdCountResult(const AdPointId& pointId) const;
    ValidAdCountResult shakeValidAdCount() const;
    ValidAdCountResult wallValidAdCount() const;
    ValidAdCountResult obtainCoinValidAdCount() const;
    bool allowAdBuyShakeAd() const { return shakeValidAdCount().validBuyCount > 0; }
    bool allowAdBuyWallAd() const { return wallValidAdCount().validBuyCount > 0; }
    bool allowAdBuyObtainCoinAd() const { return obtainCoinValidAdCount().validBuyCount > 0; }

    // Grants the feature of a placement; Error for placements their dialogs reward themselves.
    ResultCode ReceiveVideoAdReward(const AdPointId& pointId);
    // A rewarded video was watched to the end (main thread).
    void OnVideoAdFinish(const AdPointId& pointId);
    // What the grant of the last finished video returned (Invalid before the first), so the
    // dialog told of the reward can show a refusal (a shake still cooling down) instead of
    // its success effect.
    ResultCode lastVideoRewardResult() const { return _lastVideoRewardResult; }
    // Free use of a feature dialog: grants and, when granted, spends the free use.
    ResultCode UseFree(const AdPointId& pointId);
    // Purchase of a feature use with gold (shake, walls) or cash (coins). The price is taken
    // only once the grant has gone through, so a refused grant (a shake still cooling down)
    // costs nothing.
    ResultCode BuyWithBalance(const AdPointId& pointId);

  private:
    static std::string Key(const char* prefix, const AdPointId& pointId);
    static int32_t Read(const std::map<std::string, int32_t>& m, const std::string& key);
    static void Raise(std::map<std::string, int32_t>& m, const std::string& key, int32_t count);

    SDataOption<AdData>* _option = nullptr;
    AdData* _data = nullptr;
    ResultCode _lastVideoRewardResult = ResultCode::Invalid;
};
