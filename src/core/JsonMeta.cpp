/*
 * Loads the four configuration tables from JSON resources, checks them against each other and
 * hands them out by reference. The first call of instance() runs CheckInit, whose TryLoad reads
 * all four into a private set, passes them to Validate and publishes them in s_tables once no
 * fault is found. A missing file, malformed JSON or a broken rule becomes one line of text, which
 * TryLoad returns and CheckInit logs and throws. Nothing here locks, so finish the first load
 * before other threads read the tables.
 */
#include "core/JsonMeta.h"

#include <memory>
#include <optional>
#include <set>

#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"

namespace {

// The loaded tables live here so a failed load leaves the previous state untouched.
struct Tables {
    SlotConfig slot;
    RedeemConfig redeem;
    RewardConfig reward;
    GlobalSetting global;
};
// Null until a load succeeds, and again after ResetForTests.
std::unique_ptr<Tables> s_tables;

Tables& tables() {
    // The assert disappears in builds with NDEBUG, so loading first is the caller's duty.
    assert(s_tables && "JsonMeta tables read before JsonMeta::CheckInit");
    return *s_tables;
}

// 1-based line and column of a byte offset, for parse errors.
std::pair<size_t, size_t> LineColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < text.size() && i + 1 < byte; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

// Collects the first fault; later checks are skipped once one is found.
class Checker {
  public:
    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }

    // Keeps the first fault and ignores later ones, so the order of the checks decides which
    // problem is reported.
    void Fail(const char* table, const std::string& path, const std::string& problem) {
        if (_error.empty()) _error = JsonMeta::ResourcePath(table) + ": " + path + ": " + problem;
    }
    void AtLeast(const char* table, const std::string& path, int64_t value, int64_t min) {
        if (value < min) {
            Fail(table, path,
                 "is " + std::to_string(value) + ", must be at least " + std::to_string(min));
        }
    }
    void Steps(const std::string& path, const std::vector<int64_t>& steps) {
        const char* table = JsonMeta::GLOBAL_SETTING;
        if (steps.empty()) return Fail(table, path, "must not be empty");
        // Equal neighbours pass: 0, 100, 100 is accepted, while 0, 200, 100 fails at index 2.
        for (size_t i = 1; i < steps.size(); ++i) {
            if (steps[i] < steps[i - 1]) {
                return Fail(table, path + "[" + std::to_string(i) + "]",
                            "thresholds must be ascending (" + std::to_string(steps[i]) +
                                " follows " + std::to_string(steps[i - 1]) + ")");
            }
        }
    }
    // A list indexed by a step index of `steps` (named `stepsPath` in the global settings).
    void PerStep(const char* table, const std::string& path, size_t size,
                 const std::string& stepsPath, size_t steps) {
        // A longer list is accepted; its surplus entries are simply not needed by these steps.
        if (size < steps) {
            Fail(table, path,
                 "has " + std::to_string(size) + " entries but " + stepsPath + " in " +
                     JsonMeta::ResourcePath(JsonMeta::GLOBAL_SETTING) + " has " +
                     std::to_string(steps) + " steps");
        }
    }
    void NonNegative(const char* table, const std::string& path,
                     const std::vector<int32_t>& weights) {
        for (size_t i = 0; i < weights.size(); ++i) {
            if (weights[i] < 0) {
                return Fail(table, path + "[" + std::to_string(i) + "]",
                            "weight " + std::to_string(weights[i]) + " is negative");
            }
        }
    }
    // Coin kinds drawn by weight at every step of their step list.
    void SpawnEntries(const std::string& path, const std::vector<RewardConfig::SpawnEntry>& entries,
                      const std::string& stepsPath, size_t steps) {
        const char* table = JsonMeta::REWARD_CONFIG;
        if (entries.empty()) return Fail(table, path, "must not be empty");
        // This loop must come first: it proves that each weight list covers all the steps, which
        // makes the indexing by `k` below stay in range. After a fault, ok() keeps the second loop
        // from running.
        for (size_t i = 0; i < entries.size() && ok(); ++i) {
            std::string p = path + "[" + std::to_string(i) + "].weights";
            PerStep(table, p, entries[i].weights.size(), stepsPath, steps);
            NonNegative(table, p, entries[i].weights);
        }
        for (size_t k = 0; k < steps && ok(); ++k) {
            // Summed in 64 bits so that large 32-bit weights cannot overflow. With weights 5, 0, 0
            // and 1, 0, 2 the totals are 6, 0 and 2, so step 1 is reported.
            int64_t total = 0;
            for (const auto& e : entries)
                total += e.weights[k];
            if (total < 1) {
                Fail(table, path + "[*].weights[" + std::to_string(k) + "]",
                     "step " + std::to_string(k) + " has no positive weight");
            }
        }
    }

  private:
    std::string _error;
};

// The suffix serves the wording of the messages; the lists themselves are chosen by passing the
// version to the accessors.
struct ProfileNames {
    int version;
    const char* suffix;  // of the lists this profile reads
};

}  // namespace

JsonMeta& JsonMeta::instance() {
    if (!_sInstance) {
        _sInstance = new JsonMeta();
        _sInstance->CheckInit();
    }
    return *_sInstance;
}

// Does nothing more once a load has succeeded.
void JsonMeta::CheckInit() {
    std::string error;
    if (!TryLoad(&error)) {
        engine::Log::Init();
        spdlog::error("{}", error);
        throw JsonMetaError(error);
    }
}

// After a successful load this returns true at once, without rereading files or touching `error`.
// On failure the half-filled set is dropped and s_tables stays as it was; `error` may be null when
// the caller does not want the text.
bool JsonMeta::TryLoad(std::string* error) {
    if (_isInit) return true;
    auto t = std::make_unique<Tables>();
    std::string fault;
    try {
        t->slot = Load<SlotConfig>(SLOT_CONFIG);
        t->redeem = Load<RedeemConfig>(REDEEM_CONFIG);
        t->reward = Load<RewardConfig>(REWARD_CONFIG);
        t->global = Load<GlobalSetting>(GLOBAL_SETTING);
        fault = Validate(t->global, t->reward, t->slot, t->redeem);
    } catch (const JsonMetaError& e) {
        fault = e.what();
    }
    if (!fault.empty()) {
        if (error) *error = "bad configuration table " + fault;
        return false;
    }
    s_tables = std::move(t);
    _isInit = true;
    return true;
}

// This reference and those of the next three accessors point into s_tables and dangle after
// ResetForTests.
SlotConfig& JsonMeta::slotConfig() {
    return tables().slot;
}
RedeemConfig& JsonMeta::redeemConfig() {
    return tables().redeem;
}
RewardConfig& JsonMeta::rewardConfig() {
    return tables().reward;
}
GlobalSetting& JsonMeta::global() {
    return tables().global;
}

nlohmann::json JsonMeta::ReadTable(const std::string& name) {
    const std::string rel = ResourcePath(name);
    std::optional<std::string> text = engine::Resources::ReadText(rel);
    // Counted before the test below, so an attempt on a missing file is included.
    ++s_readCount;
    if (!text) {
        throw JsonMetaError(rel + ": not found in " + engine::Resources::Root().string());
    }
    // parse_error derives from the library's general exception, so its handler has to stand first,
    // or the line and column would be lost.
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        auto [line, col] = LineColumn(*text, e.byte);
        std::string what = e.what();
        // Drops the library's own prefix, which repeats the position; if the phrase is absent, the
        // whole message is kept.
        size_t p = what.find("syntax error");
        throw JsonMetaError(rel + ": line " + std::to_string(line) + ", column " +
                            std::to_string(col) + ": " +
                            (p == std::string::npos ? what : what.substr(p)));
    } catch (const nlohmann::json::exception& e) {  // a number too large for any type
        throw JsonMetaError(rel + ": " + e.what());
    }
}

// Returns an empty string when all is well, otherwise the first fault. Step lists are checked
// before the lists indexed by them, because their sizes are the yardstick for the rest.
std::string JsonMeta::Validate(const GlobalSetting& g, const RewardConfig& r, const SlotConfig& s,
                               const RedeemConfig& d) {
    Checker c;
    const char* G = GLOBAL_SETTING;
    const char* R = REWARD_CONFIG;
    const char* S = SLOT_CONFIG;
    const char* D = REDEEM_CONFIG;

    // Sizes of collections and periods are divisors and random ranges.
    c.AtLeast(G, "animalCount", g.animalCount, 1);
    c.AtLeast(G, "chipCount", g.chipCount, 1);
    c.AtLeast(G, "maxCoinCount", g.maxCoinCount, 1);
    c.AtLeast(G, "crazyModeDuration", g.crazyModeDuration, 1);
    // Zero is allowed for these two, unlike the values above.
    c.AtLeast(G, "shakeWorldCD", g.shakeWorldCD, 0);
    c.AtLeast(G, "wallRaiseUpDuration", g.wallRaiseUpDuration, 0);

    const ProfileNames profiles[] = {{150, ""}, {300, "300"}, {1000, "1000"}};
    for (const auto& p : profiles) {
        if (!c.ok()) break;
        const int v = p.version;
        // Builds the list name for messages. At version 1000, "cashStepList" becomes
        // cashStepList1000, but a list without a 1000 variant, such as "goldStepList", is named
        // goldStepList300.
        auto name = [&](const char* base, bool has1000 = true) {
            std::string suffix = p.suffix;
            if (suffix == "1000" && !has1000) suffix = "300";
            return std::string(base) + suffix;
        };
        const std::string cashSteps = name("cashStepList");
        const std::string greenSteps = name("greenWeightStepList");
        const std::string goldSteps = name("goldStepList", false);
        const std::string crazySteps = name("crazyCashStepList");
        c.Steps(cashSteps, g.CashStepList(v));
        c.Steps(greenSteps, g.GreenWeightStepList(v));
        c.Steps(goldSteps, g.GoldStepList(v));
        c.Steps(crazySteps, g.CrazyCashStepList(v));
        if (!c.ok()) break;

        c.SpawnEntries(name("gold", false), r.Gold(v), goldSteps, g.GoldStepList(v).size());
        c.SpawnEntries(name("green"), r.Green(v), greenSteps, g.GreenWeightStepList(v).size());
        // greenValue and crazyCoinList are shared by the three profiles, so each must be long
        // enough for the longest matching step list.
        c.PerStep(R, "greenValue", r.greenValue.size(), greenSteps,
                  g.GreenWeightStepList(v).size());
        c.PerStep(R, "crazyCoinList", r.crazyCoinList.size(), crazySteps,
                  g.CrazyCashStepList(v).size());

        const std::string rewards = v == 1000 ? "rewards1000" : "rewards";
        const auto& entries = s.Rewards(v);
        // The count must match exactly, not just reach a minimum.
        if (c.ok() && entries.size() != SlotConfig::REWARD_COUNT) {
            c.Fail(S, rewards,
                   "has " + std::to_string(entries.size()) + " entries, the slot machine needs " +
                       std::to_string(SlotConfig::REWARD_COUNT));
        }
        for (size_t i = 0; i < entries.size() && c.ok(); ++i) {
            std::string path = rewards + "[" + std::to_string(i) + "].weights";
            c.PerStep(S, path, entries[i].weights.size(), cashSteps, g.CashStepList(v).size());
            c.NonNegative(S, path, entries[i].weights);
        }
        for (size_t i = 0; i < g.slotFirstBonusIdList.size() && c.ok(); ++i) {
            // Ids are positions counted from 1, so 0 is refused and the last entry's id equals the
            // list size. Each profile's rewards are checked, since one id list serves them all.
            int32_t id = g.slotFirstBonusIdList[i];
            if (id < 1 || id > static_cast<int32_t>(entries.size())) {
                c.Fail(G, "slotFirstBonusIdList[" + std::to_string(i) + "]",
                       "id " + std::to_string(id) + " is not a position of " + rewards + " in " +
                           ResourcePath(S) + " (1 to " + std::to_string(entries.size()) + ")");
            }
        }

        const std::string config = v == 150 ? "config" : "config" + std::to_string(v);
        for (const auto& [key, item] : d.Config(v)) {
            if (!c.ok()) break;
            std::string path = config + "[\"" + key + "\"]";
            // The key must be the plain decimal form of the id: "7" matches id 7, "07" does not.
            if (key != std::to_string(item.id)) {
                c.Fail(D, path + ".id",
                       "is " + std::to_string(item.id) + " but the goal is stored under \"" + key +
                           "\"");
            }
            c.AtLeast(D, path + ".collectTarget", item.collectTarget, 1);
            c.AtLeast(D, path + ".rewardVal", item.rewardVal, 0);
        }
    }
    // Four weights match the MysteryItemType values 0 to 3; Invalid, at 4, needs none.
    if (c.ok() && r.mystery.size() < 4) {
        c.Fail(R, "mystery",
               "has " + std::to_string(r.mystery.size()) +
                   " weights, one per mystery item kind (4) is needed");
    }
    if (c.ok()) c.NonNegative(R, "mystery", r.mystery);
    return c.error();
}

// Puts the state back to before the first load, so the next instance() reads the files anew.
// Pointers and references obtained earlier become invalid.
void JsonMeta::ResetForTests() {
    delete _sInstance;
    _sInstance = nullptr;
    s_tables.reset();
    _isInit = false;
    s_readCount = 0;
}
