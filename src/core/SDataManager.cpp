/*
 * Keeps the game's records in the preferences as Base64 of their JSON text. After loading, Update
 * writes at most one dirty record per frame, either on the spot or, when the record supplies an
 * off-frame job, through a worker thread that builds the text. Finished texts come back as futures
 * in _pending, and the worker itself never touches the preferences. Storing a record there and
 * committing the preferences are separate steps linked by _needFlushPrefs, and a failed commit is
 * retried from Update.
 */
#include "core/SDataManager.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Util.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"

namespace {
std::unique_ptr<SDataManager> s_instance;
}

namespace savedjson {
namespace {

using Json = nlohmann::json;
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;

[[noreturn]] void Misfit(const std::string& what) {
    throw Json::out_of_range::create(406, what + " does not fit its field", nullptr);
}

// Compares as integers, since a double holds them exactly only up to 2^53 and a plain
// signed-to-unsigned comparison would turn -1 into a huge number. A negative value therefore never
// equals an unsigned one.
bool SameIntegral(const Json& in, const Json& back) {
    if (in.is_number_float()) {
        const double d = in.get<double>();
        return back.get<double>() == d;  // only |d| < 2^31 gets here
    }
    if (in.is_number_unsigned()) {
        const uint64_t u = in.get<uint64_t>();
        if (back.is_number_unsigned()) return back.get<uint64_t>() == u;
        const int64_t b = back.get<int64_t>();
        return b >= 0 && static_cast<uint64_t>(b) == u;
    }
    const int64_t i = in.get<int64_t>();
    if (back.is_number_unsigned())
        return i >= 0 && static_cast<uint64_t>(i) == back.get<uint64_t>();
    return back.get<int64_t>() == i;
}

}  // namespace

// Rewrites floating-point numbers, going down through arrays and objects: 1.5 stays as it is, 3e9
// becomes the integer 3000000000 and 1e19 becomes text. The negated comparison with 2^63 sends NaN
// to the text branch too, so the integer cast sees only values it can hold.
Json Prepare(const Json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::fabs(d) < kTwo31) return j;
        // No integer field holds it; as text it is refused like any value of the wrong type
        // (and records that drop bad entries one by one drop just this one).
        if (!(std::fabs(d) < kTwo63)) return Json(j.dump());
        return Json(static_cast<int64_t>(d));
    }
    if (!j.is_structured()) return j;
    Json out = j;
    for (auto& v : out)
        v = Prepare(v);
    return out;
}

// Walks the input and the written-back value side by side and throws at the first number that
// changed. Keys absent from `back`, surplus array elements and pairs of unlike type are passed
// over.
void CheckFits(const Json& in, const Json& back) {
    if (in.is_number() && back.is_number()) {
        bool same;
        if (back.is_number_float()) {
            const double a = in.get<double>(), b = back.get<double>();
            // Leaves room for the rounding of float fields: the tolerance is relative above 1 and
            // absolute below, so 1000 may come back off by 0.001. An infinity, as from a number
            // too large for the field, is refused.
            same = std::isfinite(b) && std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
        } else {
            same = SameIntegral(in, back);
        }
        if (!same) Misfit(in.dump());
    } else if (in.is_object() && back.is_object()) {
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto b = back.find(it.key());
            if (b != back.end()) CheckFits(it.value(), *b);
        }
    } else if (in.is_array() && back.is_array()) {
        for (size_t i = 0; i < in.size() && i < back.size(); ++i)
            CheckFits(in[i], back[i]);
    }
}

}  // namespace savedjson

void ISDataOption::SaveNow() {
    SDataManager::instance().SaveDataNow(*this);
}

SDataManager& SDataManager::instance() {
    if (!s_instance) s_instance.reset(new SDataManager());
    return *s_instance;
}

void SDataManager::ResetForTests() {
    s_instance.reset();
}

SDataManager::SDataManager()
    : gameDataOption(AddOption<GameData>("GameData")),
      worldDataOption(AddOption<WorldData>("WorldData")),
      mysteryItemDataOption(AddOption<MysteryItemData>("MysteryItemData")),
      redeemDataOption(AddOption<RedeemData>("RedeemData")),
      adDtaOption(AddOption<AdData>("AdData")) {}

// Queued worker saves run to the end before the records go.
SDataManager::~SDataManager() {
    if (!_worker.joinable()) return;
    {
        std::lock_guard lock(_jobsMutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        _stopWorker = true;
    }
    _jobsReady.notify_one();
    _worker.join();
}

void SDataManager::WorkerLoop() {
    for (;;) {
        std::packaged_task<std::string()> job;
        {
            std::unique_lock lock(_jobsMutex);
            _jobsReady.wait(lock, [this] { return _stopWorker || !_jobs.empty(); });
            // Tests the queue and not the stop flag, so jobs still waiting at shutdown run first.
            if (_jobs.empty()) return;  // stopping, nothing left
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs outside the lock so more saves can be queued meanwhile; an exception is kept in the
        // task's future and does not end this thread.
        job();
    }
}

void SDataManager::CheckInit() {
    if (_isInit) return;
    _isInit = true;
    LoadAllData();
    gameDataOption.saveInterval = 1.f;
    worldDataOption.saveInterval = 1.f;
}

void SDataManager::LoadAllData() {
    for (auto& o : _options)
        LoadData(*o);
}

std::string SDataManager::Encode(const std::string& text) {
    // The length counts the terminating zero that sodium writes: 3 bytes of text give a cap of 5
    // and 4 characters of output.
    const size_t cap = sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(cap, '\0');
    sodium_bin2base64(out.data(), cap, reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(cap - 1);  // drop the terminator
    return out;
}

bool SDataManager::Decode(const std::string& base64, std::string& text, std::string* error) {
    // Four characters carry at most three bytes, so 8 need 6; the extra 3 covers lengths that are
    // not a multiple of four.
    std::string bin(base64.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    // No ignore set and no end pointer: any character outside the alphabet, missing padding
    // or trailing text fails.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), bin.size(), base64.data(),
                          base64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        if (error) *error = "not valid Base64";
        return false;
    }
    bin.resize(len);
    text = std::move(bin);
    return true;
}

void SDataManager::LoadData(ISDataOption& option) {
    engine::IPrefs& prefs = engine::Prefs::Get();
    const std::string stored = prefs.GetString(option.name);
    if (stored.empty()) {
        option.ResetToDefault();
        return;
    }
    std::string why;
    std::string text;
    bool ok = Decode(stored, text, &why);
    if (ok) {
        try {
            // A JSON exception from the parse or from the record's own reading leads to the backup
            // below, and the reset then replaces whatever was half read.
            option.storeObject(nlohmann::json::parse(text));
        } catch (const nlohmann::json::exception& e) {
            ok = false;
            why = e.what();
        }
    }
    if (ok) return;
    // Keep the unreadable text for a later look instead of losing it with the next write.
    const std::string backup = option.name + ".corrupt";
    prefs.SetString(backup, stored);
    _needFlushPrefs = true;
    option.ResetToDefault();
    spdlog::warn("saved record {} is unreadable ({}); kept it as {} and started from defaults",
                 option.name, why, backup);
}

void SDataManager::Update() {
    Update(engine::Time::unscaledDeltaTime());
}

void SDataManager::Update(float dt) {
    // A big record's text landing in the store is a frame's worth of work: its commit waits
    // for the next frame.
    const size_t pendingBefore = _pending.size();
    if (pendingBefore) CollectPending(false);
    const bool landed = _pending.size() < pendingBefore;
    for (auto& o : _options) {
        ISDataOption& opt = *o;
        if (!opt.isDirty) continue;
        opt.savePassTime += dt;
        if (opt.savePassTime >= opt.saveInterval) {
            opt.savePassTime = 0.f;
            opt.isDirty = false;
            // With logging on the save runs on this thread and the worker path is not taken, so
            // the measured time includes the encoding.
            if (Util::IsLog) {
                auto t0 = std::chrono::steady_clock::now();
                SaveData(opt);
                double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
                Util::LogDebug("SDataManager", "save", opt.name, fmt::format("{:.3f}ms", ms));
            } else if (auto job = opt.OffFrameJson()) {
                StartOffFrameSave(opt, std::move(job));
            } else {
                SaveData(opt);
            }
            // Records later in the list also gain no waiting time in this frame.
            break;  // one record per frame
        }
    }
    if (_saveFailing) {
        _retryIn -= dt;
        if (_retryIn > 0.f) return;
    }
    // _saveFailing is tested as well because Commit clears _needFlushPrefs before it tries.
    // Records stored during the retry wait go out with the next attempt.
    if ((_needFlushPrefs || _saveFailing) && !landed) Commit();
}

void SDataManager::Commit() {
    _needFlushPrefs = false;
    if (engine::Prefs::Get().Commit()) {
        if (_saveFailing) spdlog::info("saved records are being written again");
        _saveFailing = false;
        return;
    }
    _retryIn = RETRY_SECONDS;
    // Further failures in a row stay quiet, and onSaveFailed is called at most once in this
    // object's life, even if saving recovers and fails again.
    if (_saveFailing) return;
    _saveFailing = true;
    spdlog::error("progress cannot be saved; retrying every {} s", RETRY_SECONDS);
    if (!_toldSaveFailed) {
        _toldSaveFailed = true;
        if (onSaveFailed) onSaveFailed();
    }
}

namespace {
// JSON has no text for NaN or infinity and would write null, which no float field reads back:
// the whole record would be refused at the next start. Such a value is saved as 0 instead.
void ZeroNonFinite(nlohmann::json& j) {
    if (j.is_number_float()) {
        if (!std::isfinite(j.get<double>())) j = 0.0;
    } else if (j.is_structured()) {
        for (auto& v : j)
            ZeroNonFinite(v);
    }
}
}  // namespace

static std::string EncodeRecord(nlohmann::json j) {
    ZeroNonFinite(j);
    // Invalid UTF-8 in a string is replaced, because the default handler would throw and the
    // record would not be saved.
    return SDataManager::Encode(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void SDataManager::StartOffFrameSave(ISDataOption& option, std::function<nlohmann::json()> job) {
    CollectPending(true, &option);  // an older text of this record must not land after this one
    std::packaged_task<std::string()> task([job = std::move(job)] { return EncodeRecord(job()); });
    _pending.push_back({&option, task.get_future()});
    {
        std::lock_guard lock(_jobsMutex);
        _jobs.push_back(std::move(task));
        if (!_worker.joinable()) _worker = std::thread([this] { WorkerLoop(); });
    }
    _jobsReady.notify_one();
}

// Moves worker texts into the preferences. Without `wait` it takes just those that are ready; with
// it, it blocks until they are. `only` restricts this to one record, though the worker runs jobs
// in queue order, so earlier jobs of other records still finish first.
void SDataManager::CollectPending(bool wait, const ISDataOption* only) {
    for (auto it = _pending.begin(); it != _pending.end();) {
        const bool mine = !only || it->option == only;
        if (!mine ||
            (!wait && it->text.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
            ++it;
            continue;
        }
        engine::Prefs::Get().SetString(it->option->name, it->text.get());
        _needFlushPrefs = true;
        it = _pending.erase(it);
    }
}

void SDataManager::SaveData(ISDataOption& option) {
    // A worker's text of this record is older than what is written now: it lands first.
    if (!_pending.empty()) CollectPending(true, &option);
    nlohmann::json j = option.storeObject();
    ZeroNonFinite(j);
    engine::Prefs::Get().SetString(
        option.name, Encode(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    _needFlushPrefs = true;
}

void SDataManager::SaveDataNow(ISDataOption& option) {
    if (!option.isDirty) return;
    option.isDirty = false;
    option.savePassTime = 0.f;
    SaveData(option);
}

// Writes the given records whether dirty or not and commits at once, without regard to the retry
// wait. Null entries are skipped.
void SDataManager::CommitNow(std::initializer_list<ISDataOption*> options) {
    for (ISDataOption* o : options) {
        if (!o) continue;
        o->isDirty = false;
        o->savePassTime = 0.f;
        SaveData(*o);
    }
    Commit();
}

void SDataManager::SaveAllDataNow() {
    // Needed because Update clears the dirty flag when it queues a job, so the loop below would
    // pass over a record whose text is still with the worker.
    CollectPending(true);
    for (auto& o : _options)
        SaveDataNow(*o);
}

void SDataManager::SaveAllDataOnFrame() {
    for (auto& o : instance()._options) {
        // A filled clock makes the record due, but Update still writes one per frame, so three
        // dirty records take three frames.
        if (o->isDirty) o->savePassTime = o->saveInterval;
    }
}

void SDataManager::SaveAllAndFlush() {
    SaveAllDataNow();
    Commit();
}
