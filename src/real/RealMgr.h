#pragma once
// The real-prize activity's root: its saved record and tables, the five modules, rounds by
// network time, the event list the activity's screens listen to, the display data of the
// prizes and the odds the rules pages show. Created on first use; started once by the player
// root. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/SDataManager.h"
#include "real/RealData.h"
#include "real/RealEventMgr.h"
#include "real/RealModules.h"

struct PrizeInfoBean {
    int32_t id = 0;
    std::string name;
    std::string iconUrl;
    std::string iconUrl2;
    std::string chipIconUrl;
    float curCount = 0.f;
    std::string curCountStr;
    int32_t targetCount = 0;
    float curProgress = 0.f;  // percent
    std::string curProgressStr;
    int32_t iconCount = 1;
};

// What the rules need from the screens, set by the activity's UI at start-up. Unset hooks
// do nothing (tests, headless tools).
struct RealUiHooks {
    std::function<bool()> hasAnyDialog;
    std::function<void(const std::string& package)> addPackage;
    std::function<void()> showLuckyPackage;  // build and fly the package button
    std::function<void()> flyCoins;          // the ball prize's coin flight
};

class RealMgr {
  public:
    static constexpr int32_t PrizeId_Ball = 11;
    static constexpr int32_t PrizeId_Random = -1;
    static constexpr const char* UiPackageName = "real";
    static constexpr const char* UiPackageName2 = "real2";
    static constexpr const char* TAG = "RealReward";
    static constexpr const char* PRIZE_CONFIG = "real_prize_config";
    static constexpr const char* COUNT_CONFIG = "real_count_config";
    static constexpr int32_t ROUND_DAYS = 999;
    static constexpr int64_t BALL_COINS = 500;

    static RealMgr& Instance();
    static RealMgr& instance() { return Instance(); }
    static bool hasInstance();
    static void ResetForTests();

    // Once: record, tables, modules, subscriptions. Bad tables leave the activity off (logged).
    void CheckInit();
    bool isInit() const { return _isInit; }
    const std::string& configError() const { return _configError; }
    void OnSecondTick();
    void OnNewDay();
    void CheckActivityRoundCount();
    void CheckStartActivity();
    void ResetActivityData();

    void AddListener(const void* owner, RealEventType e, RealCallBack cb) {
        EventMgr.AddListener(owner, e, std::move(cb));
    }
    void AddListener(const void* owner, RealEventType e, RealCallBackArgs cb) {
        EventMgr.AddListener(owner, e, std::move(cb));
    }
    void RemoveListener(const void* owner) { EventMgr.RemoveListener(owner); }
    void PushEvent(RealEventType e, const RealEventArgs& args = {}) { EventMgr.PushEvent(e, args); }

    bool AllowRedeemPrize(int32_t prizeId) const;
    bool OnClickRedeem(int32_t prizeId);
    const std::map<int32_t, PrizeInfoBean>& GetPrizeInfos();
    PrizeInfoBean GetPrizeInfoById(int32_t id);
    static bool IsRandomPrize(int32_t prizeId) { return prizeId == PrizeId_Random; }
    std::string GetActivityRunTimeStr() const;
    void OnEnterMainScene();

    // Odds for the rules pages, from the tables and the player's progress now.
    // Chance of each prize id in a plain draw (sums to 1, empty when nothing can be drawn).
    std::map<int32_t, double> GetPrizeOdds() const;
    // Chance of each chip size (1, 0.5, 0.2, 0.1, 0.01) for a prize now.
    std::vector<std::pair<float, double>> GetChipSizeOdds(int32_t prizeId) const;
    // Chance of each unclaimed slot of the spin board (index -> chance).
    std::map<int32_t, double> GetSpinSlotOdds() const;

    const RealPrizeConfig& prizeConfig() const { return _prizeConfig; }
    const RealCountConfig& countConfig() const { return _countConfig; }
    // Tests and tools install tables directly; they are checked like the packaged ones.
    bool SetTables(RealPrizeConfig prize, RealCountConfig count, std::string* error);
    RealData& saveData() { return *_saveData; }
    const RealData& saveData() const { return *_saveData; }
    SDataOption<RealData>& dataOption() { return *_dtaOption; }
    RealUiHooks& uiHooks() { return _uiHooks; }

    nlohmann::json StateJson();

    RealEventMgr EventMgr;
    RealDataMgr DataMgr;
    RealFuncController FuncController;
    RealBubbleMgr BubbleMgr;
    RealSpinMgr SpinMgr;
    ::LuckyPackageMgr LuckyPackageMgr;

  private:
    RealMgr() = default;
    // Drops what the tables cannot index (logged).
    void ValidateSaveData();

    RealData* _saveData = nullptr;
    std::vector<RealModuleMgr*> _moduleMgrList;
    std::map<int32_t, PrizeInfoBean> _prizeInfos;
    bool _isInit = false;
    bool _started = false;
    std::string _configError;
    RealPrizeConfig _prizeConfig;
    RealCountConfig _countConfig;
    SDataOption<RealData>* _dtaOption = nullptr;
    RealUiHooks _uiHooks;
};
