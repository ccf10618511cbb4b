#pragma once
// The slot machine's reward table ("pusher_slot_config"): 14 positions in a fixed layout
// (0 is the 777 result, 7 the smallest gold prize, 13 the mystery items).
#include <cstdint>
#include <vector>

class SlotConfig {
  public:
    static constexpr int REWARD_COUNT = 14;

    class RewardEntry {
      public:
        int32_t id = 0;
        int32_t rewardType = 0;
        int32_t rewardCount = 0;
        std::vector<int32_t> weights;  // one per cash step
        template <class V>
        void Visit(V& v) {
            v("id", id);
            v("rewardType", rewardType);
            v("rewardCount", rewardCount);
            v("weights", weights);
        }
    };

    std::vector<RewardEntry> rewards;      // profiles 150 and 300
    std::vector<RewardEntry> rewards1000;  // profile 1000

    const std::vector<RewardEntry>& Rewards(int version) const;

    template <class V>
    void Visit(V& v) {
        v("rewards", rewards);
        v("rewards1000", rewards1000);
    }
};
