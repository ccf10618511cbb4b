#pragma once
// The data store: every saved record is held in memory by one option and written back to the
// preference store as Base64 of its JSON a short delay after it was marked dirty. At most one
// record is serialised per frame and the store is flushed at most once per frame.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "records/AdData.h"
#include "records/GameData.h"
#include "records/MysteryItemData.h"
#include "records/RedeemData.h"
#include "records/WorldData.h"

class ISDataOption {
  public:
    virtual ~ISDataOption() = default;

    bool isDirty = false;
    float saveInterval = 10.f;  // seconds from dirty to written
    float savePassTime = 0.f;   // time accumulated while dirty
    std::string name;           // preference key

    // The record as JSON.
    virtual nlohmann::json storeObject() const = 0;
    // Replaces the record from JSON; throws nlohmann::json::exception when it does not fit
    // the record's type (the record is then left at its defaults).
    virtual void storeObject(const nlohmann::json& j) = 0;
    virtual void ResetToDefault() = 0;

    // saveOnUpdate: write on the next frame (changes that must not be lost); otherwise after
    // saveInterval. Marking again does not restart the delay.
    void SetDirty(bool saveOnUpdate = false) {
        isDirty = true;
        if (saveOnUpdate) savePassTime = saveInterval;
    }
    void SaveNow();
    // Records too big to serialise within a frame's budget hand the store a job that builds
    // their JSON from a private copy taken now; the store runs it on a worker thread. Empty:
    // serialised in the frame.
    virtual std::function<nlohmann::json()> OffFrameJson() const { return {}; }
};

namespace savedjson {
// The JSON mapping converts numbers without a range check: a float too large for an integer
// field is undefined behaviour, a large integer wraps. Prepare turns big integral floats into
// integers (so any conversion is defined) and turns magnitudes no integer can hold into text
// (refused as a wrong type); after the
// mapping, CheckFits refuses a record whose numbers did not come back as they were saved.
// Both throw nlohmann::json::out_of_range.
nlohmann::json Prepare(const nlohmann::json& j);
void CheckFits(const nlohmann::json& in, const nlohmann::json& back);
}  // namespace savedjson

template <class T>
std::function<nlohmann::json()> OffFrameJsonOf(const T&) {
    return {};
}
// The table snapshot: up to a few thousand items, written every second while the pile moves.
inline std::function<nlohmann::json()> OffFrameJsonOf(const WorldData& d) {
    auto copy = std::make_shared<const WorldDataCopy>(WorldDataCopy::Of(d));
    return [copy] { return copy->ToJson(); };
}

template <class T>
class SDataOption final : public ISDataOption {
  public:
    T data{};

    nlohmann::json storeObject() const override { return data; }
    void storeObject(const nlohmann::json& j) override {
        try {
            const nlohmann::json in = savedjson::Prepare(j);
            data = in.get<T>();
            savedjson::CheckFits(in, storeObject());
        } catch (...) {
            data = T{};
            throw;
        }
    }
    void ResetToDefault() override { data = T{}; }
    std::function<nlohmann::json()> OffFrameJson() const override { return OffFrameJsonOf(data); }
};

class SDataManager {
  public:
    static constexpr const char* _projectName = "Kelpwick";

    static SDataManager& instance();
    // Drops the instance (and every option); the next instance() starts fresh.
    static void ResetForTests();

    // Registers a record holder under "Kelpwick_" + name. Does not load.
    template <class T>
    SDataOption<T>& AddOption(const std::string& optionName) {
        auto opt = std::make_unique<SDataOption<T>>();
        opt->name = optionName.empty() ? std::string(_projectName)
                                       : std::string(_projectName) + "_" + optionName;
        SDataOption<T>& ref = *opt;
        _options.push_back(std::move(opt));
        return ref;
    }

    // Once: loads every record; GameData and WorldData are then written 1 s after a change.
    void CheckInit();
    bool isInit() const { return _isInit; }
    void LoadAllData();
    // Reads one record. A value that is not Base64 or not JSON of the record's type is kept
    // under name + ".corrupt", logged, and the record starts from its defaults.
    void LoadData(ISDataOption& option);

    // Per frame, with the unscaled frame time.
    void Update();
    void Update(float unscaledDt);

    void SaveData(ISDataOption& option);
    void SaveDataNow(ISDataOption& option);
    // One money move: serialises every given record (dirty or not) and commits them, with
    // anything else already written, in one store transaction before returning. A kill keeps
    // all of them or none. Null entries are skipped.
    void CommitNow(std::initializer_list<ISDataOption*> options);
    void SaveAllDataNow();
    // Schedules every dirty record for the coming frames (return from the background).
    static void SaveAllDataOnFrame();
    void NeedFlushPrefs() { _needFlushPrefs = true; }
    // Quit and background: writes every dirty record at once and flushes the store.
    void SaveAllAndFlush();

    const std::vector<std::unique_ptr<ISDataOption>>& options() const { return _options; }

    // True while the last commit failed (a full disk, a lost store): the written records stay
    // pending in the store and the commit is retried every RETRY_SECONDS.
    bool isSaveFailing() const { return _saveFailing; }
    static constexpr float RETRY_SECONDS = 2.f;
    // Called once per run, on the first failed commit, to tell the player.
    std::function<void()> onSaveFailed;

    // Text form of a record value (Base64 of the JSON text) and back. Decode returns false
    // and fills `error` for bad Base64.
    static std::string Encode(const std::string& text);
    static bool Decode(const std::string& base64, std::string& text, std::string* error);

  private:
    SDataManager();

    std::vector<std::unique_ptr<ISDataOption>> _options;
    bool _isInit = false;
    bool _needFlushPrefs = false;
    bool _saveFailing = false;
    bool _toldSaveFailed = false;
    float _retryIn = 0.f;

    void Commit();
    // Records being serialised on a worker; their text is written to the store by a later
    // frame, or at once by any save that must not wait (quit, background, money moves).
    struct PendingSave {
        ISDataOption* option;
        std::future<std::string> text;
    };
    std::vector<PendingSave> _pending;
    // One long-lived worker: starting (and joining) a thread per save would cost the frame more
    // than the copy does.
    std::thread _worker;
    std::mutex _jobsMutex;
    std::condition_variable _jobsReady;
    std::deque<std::packaged_task<std::string()>> _jobs;
    bool _stopWorker = false;
    void WorkerLoop();
    void StartOffFrameSave(ISDataOption& option, std::function<nlohmann::json()> job);
    // Writes the finished texts (all of them, waiting, when `wait`; only `only` when given).
    void CollectPending(bool wait, const ISDataOption* only = nullptr);

  public:
    ~SDataManager();
    SDataOption<GameData>& gameDataOption;
    SDataOption<WorldData>& worldDataOption;
    SDataOption<MysteryItemData>& mysteryItemDataOption;
    SDataOption<RedeemData>& redeemDataOption;
    SDataOption<AdData>& adDtaOption;
};
