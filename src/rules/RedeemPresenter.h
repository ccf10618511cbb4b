#pragma once
// Redeem and cash-out: the view data of the redeem screen built from the redeem table and the
// player's balances, whether a goal can be redeemed, and the cash-out history kept on the
// device (nothing is sent anywhere).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "core/Util.h"
#include "records/RedeemData.h"

// A goal's id is its kind.
enum class RedeemType : int32_t {
    Gold = 1,
    Cash = 2,
    AmazonCard = 3,
    BundleDollar = 4,
    Animal = 5,
    Chip = 6,
};

// View data of one goal of the redeem screen.
struct RedeemShowEntity {
    int32_t redeemId = 0;
    RedeemType redeemType = RedeemType::Gold;
    int32_t index = 0;
    std::string showRewardVal;  // whole dollars
    std::string ctrlTabPay;     // "paypal" or "amazon"
    std::string ctrlCardStr;
    std::string showTitle;
    // Template variables of the title; none for goals whose title has no "val".
    std::optional<std::map<std::string, std::string>> showTitleVal;
    std::string ctrlTabCollectType;
    double showCurCollectProgress = 0;  // percent, may pass 100
    std::string showCurCollectValStr;
    std::string showTargetCollectValStr;
    std::string ctrlProgressIcon;  // "gold", "cash" or "none"
};

// View data of one cash-out record of the history.
struct CashOutShowEntry {
    std::string orderKey;  // left empty: the screen does not show it
    int32_t redeemId = 0;
    std::string showRewardVal;
    std::string ctrlTabPay;
    std::string ctrlCardStr;  // "lan" for the gold goal, else "lv"
    std::string showTitle;    // the payment address, shown to the player only
    std::string showTime;     // local time, "yyyy-MM-dd HH:mm:ss"
};

class RedeemPresenter : public SPresenter {
  public:
    enum class EventType {
        // A cash-out request was recorded; the balance has already been charged.
        OnCashOutOk = 0,
    };

    class Listener : public SEventDispatch<EventType> {
      public:
        void OnCashOutOk(const void* owner, Callback cb) {
            Add(owner, EventType::OnCashOutOk, std::move(cb));
        }
    };

    using ItemMeta = RedeemConfig::ItemMeta;

    static RedeemType RedeemIdToType(int32_t id) { return static_cast<RedeemType>(id); }
    static int32_t TypeToRedeemId(RedeemType type) { return static_cast<int32_t>(type); }

    void Init() override;
    nlohmann::json StateJson() const override;

    Listener listener;
    // Opens the redeem dialog; set by the UI, which owns the dialogs.
    std::function<void()> openRedeemPage;
    // Device time in Unix seconds, the time stamp of a request; tests fix it.
    std::function<int64_t()> deviceClock = [] { return Util::localTimeStamp(); };

    void ShowRedeemPage();
    // The goals of the table that applies to the player's numerical version.
    const std::map<std::string, ItemMeta>& redeemMeta() const;
    const ItemMeta* GetRedeemItem(int32_t redeemId) const;
    std::vector<RedeemShowEntity> GetRedeemShowList() const;
    // Nothing for an id without a goal.
    std::optional<RedeemShowEntity> GetRedeemShowEntity(int32_t redeemId) const;
    std::vector<CashOutShowEntry> GetCashOutShowList() const;
    ResultCode AllowDoRedeem(int32_t redeemId) const;
    // Records a cash-out request and charges the balance. Everything that can refuse is checked
    // before anything is taken, so a refused request costs nothing.
    ResultCode DoRedeem(int32_t redeemId, const std::string& mail);
    int32_t GetRedeemTargetByType(RedeemType type) const;

    const CashOutRecordMap& cashOutRecords() const { return _data->cashOutRecords; }

  private:
    static std::string OrderKey(int32_t id, int64_t now);
    bool DoCreatOrder(int32_t redeemId, const std::string& msg, int64_t now);

    SDataOption<RedeemData>* _option = nullptr;
    RedeemData* _data = nullptr;
};
