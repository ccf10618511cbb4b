#pragma once
// Coin kinds and crazy-mode showers ("pusher_reward_config"). Field names are the JSON keys.
#include <cstdint>
#include <vector>

class RewardConfig {
  public:
    // One coin kind: `id` is the face value a spawned coin carries; `weights` has one draw
    // weight per step of the matching step list.
    class SpawnEntry {
      public:
        int32_t id = 0;
        int32_t value = 0;
        std::vector<int32_t> weights;
        template <class V>
        void Visit(V& v) {
            v("id", id);
            v("value", value);
            v("weights", weights);
        }
    };
    // Coins of the three waves of one crazy-mode shower.
    class CrazyCoinEntry {
      public:
        int32_t goldCoin1 = 0;
        int32_t greenCoin = 0;
        int32_t goldCoin2 = 0;
        template <class V>
        void Visit(V& v) {
            v("goldCoin1", goldCoin1);
            v("greenCoin", greenCoin);
            v("goldCoin2", goldCoin2);
        }
    };

    std::vector<SpawnEntry> gold;
    std::vector<SpawnEntry> green;
    std::vector<SpawnEntry> gold300;
    std::vector<SpawnEntry> green300;
    std::vector<SpawnEntry> green1000;
    std::vector<CrazyCoinEntry> crazyCoinList;
    std::vector<int32_t> greenValue;  // cash per unit of green face value, one per green step
    std::vector<int32_t> mystery;     // weights indexed by MysteryItemType

    // Profile selection (any version but 300 and 1000 reads the 150 column).
    const std::vector<SpawnEntry>& Gold(int version) const;
    const std::vector<SpawnEntry>& Green(int version) const;

    template <class V>
    void Visit(V& v) {
        v("gold", gold);
        v("green", green);
        v("gold300", gold300);
        v("green300", green300);
        v("green1000", green1000);
        v("crazyCoinList", crazyCoinList);
        v("greenValue", greenValue);
        v("mystery", mystery);
    }
};
