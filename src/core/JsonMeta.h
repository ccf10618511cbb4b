#pragma once
// The packaged tuning tables under resources/jsonmeta/, loaded once at start-up and kept for
// the whole run. Tables are checked when they load: a table the rules could index out of
// range, divide by zero with or read from an empty list is refused with one message naming
// the resource and the JSON path.
#include <concepts>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "records/ConfigJson.h"
#include "records/GlobalSetting.h"
#include "records/RedeemConfig.h"
#include "records/RewardConfig.h"
#include "records/SlotConfig.h"

// A table that is missing, is not valid JSON or does not fit the rules.
class JsonMetaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JsonMeta {
  public:
    static constexpr const char* GLOBAL_SETTING = "pusher_global_setting";
    static constexpr const char* REWARD_CONFIG = "pusher_reward_config";
    static constexpr const char* SLOT_CONFIG = "pusher_slot_config";
    static constexpr const char* REDEEM_CONFIG = "pusher_redeem_config";

    // Created and initialised on first use.
    static JsonMeta& instance();
    // Loads the four tables once; later calls do nothing. Throws JsonMetaError when a table
    // is bad (start-up checks them first with TryLoad, so in the game this never throws).
    void CheckInit();
    // Loads and checks the four tables unless that was done already. On failure nothing is
    // kept, `error` gets the one message and false is returned.
    static bool TryLoad(std::string* error);
    static bool isInit() { return _isInit; }

    // Set only by loading; `global` is writable because the reward rules rewrite the top cash
    // thresholds in memory.
    static SlotConfig& slotConfig();
    static RedeemConfig& redeemConfig();
    static RewardConfig& rewardConfig();
    static GlobalSetting& global();

    // "jsonmeta/" + name + ".json" as T. Throws JsonMetaError naming the resource and the JSON
    // path (or line and column) of the fault.
    template <class T>
    static T Load(const std::string& name) {
        nlohmann::json j = ReadTable(name);
        try {
            if constexpr (ConfigRecord<T>) {
                T out{};
                ConfigReader::Read(j, out, "");
                return out;
            } else {
                return j.get<T>();
            }
        } catch (const ConfigReadError& e) {
            throw JsonMetaError(ResourcePath(name) + ": " +
                                (e.path().empty() ? "" : e.path() + ": ") + e.problem());
        } catch (const nlohmann::json::exception& e) {
            throw JsonMetaError(ResourcePath(name) + ": " + e.what());
        }
    }

    // Checks the four tables against each other; returns "" when they fit, else the first
    // fault as "<resource>: <path>: <problem>".
    static std::string Validate(const GlobalSetting& global, const RewardConfig& reward,
                                const SlotConfig& slot, const RedeemConfig& redeem);

    static std::string ResourcePath(const std::string& name) {
        return "jsonmeta/" + name + ".json";
    }
    // How many table files have been read (each should be read once per run).
    static int readCount() { return s_readCount; }
    static void ResetForTests();

  private:
    JsonMeta() = default;
    static nlohmann::json ReadTable(const std::string& name);

    static inline JsonMeta* _sInstance = nullptr;
    static inline bool _isInit = false;
    static inline int s_readCount = 0;
};
