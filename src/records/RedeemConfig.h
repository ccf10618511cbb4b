/*
 * Keeps the cash-out goals of all three profiles; Visit is the one list of keys for both reading
 * and writing, and Config picks a profile's map.
 */
#pragma once
// Cash-out goals ("pusher_redeem_config"), one map per profile keyed by the decimal text of
// each goal's id.
#include <cstdint>
#include <map>
#include <string>

class RedeemConfig {
  public:
    class ItemMeta {
      public:
        int32_t id = 0;
        int32_t index = 0;
        std::string cardStr;
        std::string title;
        int32_t rewardType = 0;
        int64_t rewardVal = 0;
        int32_t collectType = 0;
        int32_t collectTarget = 0;
        template <class V>
        void Visit(V& v) {
            v("id", id);
            v("index", index);
            v("cardStr", cardStr);
            v("title", title);
            v("rewardType", rewardType);
            v("rewardVal", rewardVal);
            v("collectType", collectType);
            v("collectTarget", collectTarget);
        }
    };

    std::map<std::string, ItemMeta> config;
    std::map<std::string, ItemMeta> config300;
    std::map<std::string, ItemMeta> config1000;

    // Returns a reference into this object, so it must not outlive it.
    const std::map<std::string, ItemMeta>& Config(int version) const;

    // Reading a key that is present replaces its whole map, so pointers to old ItemMeta entries do
    // not survive a reload.
    template <class V>
    void Visit(V& v) {
        v("config", config);
        v("config300", config300);
        v("config1000", config1000);
    }
};
