/*
 * Answers the platform interface from a settings struct: JSON settings are checked and merged in
 * ApplyConfig, a proxy takes its own copy at construction, and later calls work on that copy. A
 * simulated ad starts on the main thread, waits on a worker thread and reports its end through
 * SdkAdCallbackImp, which queues the reward. The destructor cancels and joins the workers still
 * waiting. Analytics events go to an optional file and then to a bounded list in memory. Settings,
 * events and the worker list have no lock, so they belong to the main thread.
 */
#include "sdk/SdkDesktopProxy.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>

#include "sdk/SdkCallbacks.h"

using nlohmann::json;

namespace {
// Both hooks are shared by all proxies and may be empty; they are tested before each use.
SdkDesktopProxy::AdOverlayHook g_overlayHook;
SdkDesktopProxy::LinkOpener g_linkOpener;

const char* const kRemoteNames[] = {"eid", "fun_rate_switch", "ab_ad_interval", "audit_mode",
                                    "real_reward"};

bool IsRemoteName(const std::string& k) {
    for (const char* n : kRemoteNames)
        if (k == n) return true;
    return false;
}

// A whole number within [lo, hi]; a large unsigned value must not pass as negative.
bool FitsInt(const json& v, int64_t lo, int64_t hi) {
    // The parser stores non-negative whole numbers as unsigned, so 4294967295 is compared as such
    // and fails against 2147483647 instead of wrapping to -1. This branch ignores lo and casts hi,
    // so callers must pass a lo of at most 0 and a hi that is not negative.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(hi);
    return v.is_number_integer() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
}

// Writes one switch value of `j` into `d` when the key names a GameSdkData field. Returns
// false when the key is not a field; fills `error` when the value has the wrong type.
bool ApplyTestField(GameSdkData& d, const std::string& key, const json& v, std::string* error) {
    // The struct's own JSON form serves as the list of fields and their types, so a field that is
    // part of that conversion can be set here without further code.
    json current = d;
    auto it = current.find(key);
    if (it == current.end()) return false;
    if (it->is_boolean()) {
        if (!v.is_boolean()) {
            *error = "\"" + key + "\" must be true or false";
            return true;
        }
    } else {
        // Every field that is not a boolean is taken as a 32-bit whole number; 1.5 or 3000000000
        // is refused.
        if (!FitsInt(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
            *error = "\"" + key + "\" must be a whole number";
            return true;
        }
    }
    *it = v;
    d = current.get<GameSdkData>();
    return true;
}

bool RemoteText(const std::string& name, const json& v, std::string& out, std::string* error) {
    if (v.is_object()) {
        // Contents are kept as text because GetAbContent hands out text; an object is turned back
        // into its JSON form.
        out = v.dump();
        return true;
    }
    if (v.is_string()) {
        // A text is passed on as it stands: testers use it to try malformed contents.
        out = v.get<std::string>();
        return true;
    }
    *error = "remote content \"" + name + "\" must be an object or a text";
    return false;
}
}  // namespace

GameSdkData DesktopSdkSettings::DefaultTestData() {
    GameSdkData d;
    d.openMoney = true;
    d.openRate = true;
    d.loadingReady = true;
    d.big_bundle_switch = true;
    d.big_initial_switch = true;
    d.numerical_version = 1000;
    d.auditModeSwitch = false;
    return d;
}

std::map<std::string, std::string> DesktopSdkSettings::DefaultRemote() {
    return {{"real_reward", R"({"lucky_gift_switch":1,"lucky_gift_open":3})"}};
}

bool DesktopSdkSettings::ApplyConfig(const json& config, std::string* error) {
    std::string err;
    if (!config.is_object()) {
        if (error) *error = "the SDK settings must be a JSON object";
        return false;
    }
    // All changes go into a copy that replaces *this only when every key was accepted, so a bad
    // key late in the object leaves the earlier ones without effect.
    DesktopSdkSettings next = *this;
    auto needBool = [&](const std::string& k, const json& v, bool& out) {
        if (!v.is_boolean()) {
            err = "\"" + k + "\" must be true or false";
            return;
        }
        out = v.get<bool>();
    };
    // The loop ends at the first error. Keys arrive in sorted order, so "remote" comes after the
    // five names that may also stand alone, and its entry wins when both give the same content.
    for (auto it = config.begin(); it != config.end() && err.empty(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "log") {
            needBool(k, v, next.log);
        } else if (k == "testmode") {
            needBool(k, v, next.testmode);
        } else if (k == "adtest") {
            needBool(k, v, next.adtest);
        } else if (k == "ntpAvailable") {
            needBool(k, v, next.ntpAvailable);
        } else if (k == "updateUser") {
            needBool(k, v, next.updateUser);
        } else if (k == "interstitialFill") {
            needBool(k, v, next.interstitialFill);
        } else if (k == "remoteSwitches") {
            needBool(k, v, next.remoteSwitches);
        } else if (k == "crashReportAppId") {
            if (!v.is_string()) {
                err = "\"crashReportAppId\" must be a text";
            } else {
                next.crashReportAppId = v.get<std::string>();
            }
        } else if (k == "adSeconds") {
            // The type test must come first: get<double>() throws on a value that is not a number.
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 600) {
                err = "\"adSeconds\" must be a number from 0 to 600";
            } else {
                next.adSeconds = v.get<double>();
            }
        } else if (k == "ntpOffsetSeconds") {
            // The limit is 3,153,600,000 seconds, beyond 32 bits, hence the 64-bit constant. Times
            // 1000 it still fits easily into the millisecond offset.
            constexpr int64_t kLimit = int64_t{100} * 365 * 86400;
            if (!FitsInt(v, -kLimit, kLimit)) {
                err = "\"ntpOffsetSeconds\" must be a whole number of seconds (at most 100 years)";
            } else {
                next.ntpOffsetMs = v.get<int64_t>() * 1000;
            }
        } else if (k == "remote") {
            if (!v.is_object()) {
                err = "\"remote\" must be an object of contents by name";
            } else {
                for (auto r = v.begin(); r != v.end() && err.empty(); ++r) {
                    std::string text;
                    // Entries are merged by name: contents that the object does not mention keep
                    // their present text.
                    if (RemoteText(r.key(), r.value(), text, &err)) next.remote[r.key()] = text;
                }
            }
        } else if (IsRemoteName(k)) {
            std::string text;
            if (RemoteText(k, v, text, &err)) next.remote[k] = text;
        } else if (!ApplyTestField(next.testData, k, v, &err)) {
            err = "unknown setting \"" + k + "\"";
        }
    }
    if (!err.empty()) {
        if (error) *error = err;
        return false;
    }
    *this = std::move(next);
    return true;
}

bool DesktopSdkSettings::ApplyConfigText(const std::string& text, std::string* error) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return false;
    }
    return ApplyConfig(j, error);
}

bool DesktopSdkSettings::ApplyConfigFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    // A settings file is a few lines; a device or a runaway file must not be read without end.
    constexpr size_t kMaxBytes = 1 << 20;
    // The buffer holds one byte more than the limit, which tells a file of exactly 1,048,576 bytes
    // (accepted) from a longer one (1,048,577 bytes read, refused) without asking for the file's
    // size.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early; gcount is what was really read, and the padding behind it
    // must go or the JSON would not parse.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxBytes) {
        if (error) *error = path + ": larger than 1 MiB, not a settings file";
        return false;
    }
    std::string err;
    if (!ApplyConfigText(text, &err)) {
        if (error) *error = path + ": " + err;
        return false;
    }
    return true;
}

json AnalyticsEvent::ToJson() const {
    // A JSON object sorts its keys, so the order in which the parameters were sent does not show
    // in "params".
    json params = json::object();
    for (const auto& [k, v] : expands)
        params[k] = v;
    return json{{"class", eventClass}, {"name", name},     {"ebk1", ebk1},
                {"ebk2", ebk2},        {"params", params}, {"text", text}};
}

// Lives for the whole run and is copied by the default constructor, so a change made here later
// does not reach a proxy that already exists.
DesktopSdkSettings& SdkDesktopProxy::startSettings() {
    static DesktopSdkSettings s;
    return s;
}

void SdkDesktopProxy::SetAdOverlayHook(AdOverlayHook hook) {
    g_overlayHook = std::move(hook);
}

void SdkDesktopProxy::SetLinkOpener(LinkOpener opener) {
    g_linkOpener = std::move(opener);
}

void SdkDesktopProxy::OpenLink(const std::string& url) {
    // Recorded before any attempt to open, so openedLinks also holds links that failed or were not
    // opened.
    _links.push_back(url);
    if (!g_linkOpener) {
        spdlog::info("Desktop SDK: link {} (not opened in this run)", url);
        return;
    }
    if (g_linkOpener(url))
        spdlog::info("Desktop SDK: opened {} in the system's browser or mail client", url);
    else
        spdlog::warn("Desktop SDK: could not open {}", url);
}

SdkDesktopProxy::SdkDesktopProxy() : SdkDesktopProxy(startSettings()) {}

SdkDesktopProxy::SdkDesktopProxy(DesktopSdkSettings settings) : _settings(std::move(settings)) {
    if (!_settings.analyticsLog.empty()) {
        // Append mode keeps the events of earlier runs. When opening fails the stream stays
        // closed, and Record then skips the file.
        _analyticsFile.open(_settings.analyticsLog, std::ios::app);
        if (!_analyticsFile)
            spdlog::error("analytics log {} cannot be opened; events stay in memory only",
                          _settings.analyticsLog);
    }
}

SdkDesktopProxy::~SdkDesktopProxy() {
    {
        // The flag is set under the lock so that a worker cannot test it, miss the notification
        // and then sleep out its full ad time.
        std::lock_guard lock(_cancelLock);
        _cancel = true;
    }
    _cancelCv.notify_all();
    // The workers use members of this object and must end before those are destroyed. A thread
    // that is still joinable when destroyed would also terminate the program.
    for (Worker& w : _workers)
        if (w.thread.joinable()) w.thread.join();
}

void SdkDesktopProxy::SetRemoteContent(const std::string& name, const std::string& content) {
    // An empty text removes the entry; GetAbContent answers empty for it either way, but StateJson
    // then no longer lists the name.
    if (content.empty()) {
        _settings.remote.erase(name);
    } else {
        _settings.remote[name] = content;
    }
}

bool SdkDesktopProxy::Apply(const json& patch, std::string* error) {
    return _settings.ApplyConfig(patch, error);
}

std::string SdkDesktopProxy::GetInitConfig() {
    return json{
        {"log", _settings.log}, {"testmode", _settings.testmode}, {"adtest", _settings.adtest}}
        .dump();
}

bool SdkDesktopProxy::ShowOpenAd(int position, const SdkStaticsBean* bean, Action sdkCallback) {
    // Without fill no ad starts and no overlay appears. With adSeconds at 0 the ad counts as shown
    // at once, without a worker.
    if (!_settings.interstitialFill) return false;
    if (_settings.adSeconds > 0) PlaySimulatedAd(position, bean, false, nullptr);
    return true;
}

bool SdkDesktopProxy::ShowAd(int position, const SdkStaticsBean* bean, Action) {
    // Unlike Load2ShowAd, this neither looks at interstitialFill nor counts the ad.
    if (_settings.adSeconds > 0) PlaySimulatedAd(position, bean, false, nullptr);
    return true;
}

bool SdkDesktopProxy::Load2ShowAd(int position, const SdkStaticsBean* bean, Action) {
    if (!_settings.interstitialFill) return false;
    // Counted after the fill test, so a refused request does not raise the number; an ad of zero
    // length does.
    ++_fullAdsPlayed;
    if (_settings.adSeconds > 0) PlaySimulatedAd(position, bean, false, nullptr);
    return true;
}

void SdkDesktopProxy::Load2ShowRewardAd(int position, const SdkStaticsBean* bean,
                                        Action sdkCallback) {
    // Counts requests, not grants: an ad cancelled by the destructor is included although its
    // reward never comes.
    ++_rewardAdsPlayed;
    if (_settings.adSeconds > 0) {
        PlaySimulatedAd(position, bean, true, std::move(sdkCallback));
        return;
    }
    // No ad to watch: the reward is granted at once, on the calling (main) thread.
    if (sdkCallback) sdkCallback();
}

bool SdkDesktopProxy::ShowRewardAd(int position, const SdkStaticsBean* bean, Action sdkCallback) {
    Load2ShowRewardAd(position, bean, std::move(sdkCallback));
    return true;
}

void SdkDesktopProxy::JoinFinished() {
    for (auto it = _workers.begin(); it != _workers.end();) {
        // Only workers that have set their flag are joined, and setting it is their last step, so
        // the main thread does not wait here for an ad that is still playing.
        if (it->done->load()) {
            it->thread.join();
            // erase returns the element after the removed one, so the iterator moves forward only
            // in the other branch.
            it = _workers.erase(it);
        } else {
            ++it;
        }
    }
}

void SdkDesktopProxy::PlaySimulatedAd(int position, const SdkStaticsBean* bean, bool rewarded,
                                      Action sdkCallback) {
    // Finished workers are collected when the next ad starts; until then, or until the destructor,
    // their entries stay in the list.
    JoinFinished();
    // Copied on the main thread: the worker must not read _settings, which may change meanwhile,
    // and an ad already playing keeps its length.
    const double seconds = _settings.adSeconds;
    if (g_overlayHook)
        g_overlayHook(position, bean ? bean->GetEbk1() : std::string(), rewarded, seconds);
    // Each ad gets a new callback object, so its guard against a second reward covers this ad
    // alone.
    auto callback = std::make_shared<SdkAdCallbackImp>(std::move(sdkCallback));
    // Shared by the worker and its list entry, so the flag exists for as long as either needs it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Raised before the thread starts; a very short ad could otherwise lower the count first and
    // leave it at -1 for a moment.
    ++_pendingAds;
    // Like a phone platform, the end of the ad is reported from a thread of its own; the
    // callback only queues the reward for the main thread.
    std::thread t([this, position, rewarded, seconds, callback, done] {
        bool cancelled = false;
        {
            std::unique_lock lock(_cancelLock);
            // wait_for returns the predicate's value: false once the time is up, true as soon as
            // the destructor cancels. With 2.5 seconds the reward is reported after 2.5 seconds,
            // and a wake-up without cause goes back to waiting.
            cancelled = _cancelCv.wait_for(lock, std::chrono::duration<double>(seconds),
                                           [this] { return _cancel; });
        }
        // A cancelled ad reports neither a reward nor its closing, so no work is queued for a game
        // that is shutting down.
        if (!cancelled) {
            if (rewarded) callback->OnRewarded(position);
            callback->OnAdClosed(position);
        }
        // Lowered after the callback, so once pendingAds reads 0 the rewards of the finished ads
        // are already queued, though perhaps not yet run.
        --_pendingAds;
        done->store(true);
    });
    _workers.push_back({std::move(t), done});
}

void SdkDesktopProxy::EnterShare(int from) {
    // The temporary object may go at once, because the task it queues holds copies of the values.
    // The event thus reaches the receiver later, not during this call.
    SdkFissionCallbackImp().ShowShareReward(1, 7.36);
}

void SdkDesktopProxy::SetShareListener(Action) {
    // The action is not kept; registering a listener queues one switch event with both switches
    // open.
    SdkFissionCallbackImp().OnShareSwitchStateChange(true, true, 1, 60.0);
}

std::string SdkDesktopProxy::GetAbContent(const std::string& serverIdName) {
    auto it = _settings.remote.find(serverIdName);
    return it == _settings.remote.end() ? std::string() : it->second;
}

int64_t SdkDesktopProxy::GetCurrentNtpTime() {
    using namespace std::chrono;
    const int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The offset is read at each call, so a shift acts at once: 86,400,000 ms puts the answer one
    // day ahead of the machine's clock.
    return now + _settings.ntpOffsetMs;
}

void SdkDesktopProxy::Statics512(const std::string& eventName, const std::string& ebk1,
                                 const std::string& ebk2, const Expands& expands) {
    Record(512, eventName, ebk1, ebk2, expands);
}

void SdkDesktopProxy::Statics513(const std::string& eventName, const std::string& ebk1,
                                 const std::string& ebk2, const Expands& expands) {
    Record(513, eventName, ebk1, ebk2, expands);
}

void SdkDesktopProxy::Record(int eventClass, const std::string& eventName, const std::string& ebk1,
                             const std::string& ebk2, const Expands& expands) {
    AnalyticsEvent e{eventClass, eventName,
                     ebk1,       ebk2,
                     expands,    SdkStaticsBean::Convert2StaticsString(ebk1, ebk2, &expands)};
    // The file is written first because the event is moved into the list at the end and is empty
    // after that.
    if (_analyticsFile.is_open()) {
        // One line per event, flushed, so a crash loses at most the event in flight.
        _analyticsFile << e.ToJson().dump() << '\n';
        _analyticsFile.flush();
        if (!_analyticsFile) {
            // Said once; the events stay in memory and the log is not tried again.
            spdlog::error(
                "analytics log {} cannot be written (full or gone); events stay in "
                "memory only",
                _settings.analyticsLog);
            _analyticsFile.close();
        }
    }
    // The sink keeps the recent past; a long session must not grow without bound.
    constexpr size_t kKeep = 10000;
    // At 10000 events the oldest 5000 are dropped and the new one makes 5001. Removing half at a
    // time avoids shifting the whole list on every event, but the event count can fall between two
    // readings.
    if (_events.size() >= kKeep) _events.erase(_events.begin(), _events.begin() + kKeep / 2);
    _events.push_back(std::move(e));
}

json SdkDesktopProxy::StateJson() const {
    // The contents are shown as texts and not parsed, so malformed ones appear just as they were
    // set.
    json remote = json::object();
    for (const auto& [k, v] : _settings.remote)
        remote[k] = v;
    return json{{"log", _settings.log},
                {"testmode", _settings.testmode},
                {"adtest", _settings.adtest},
                {"testData", _settings.testData},
                {"remote", remote},
                {"adSeconds", _settings.adSeconds},
                {"pendingAds", _pendingAds.load()},
                {"rewardAdsPlayed", _rewardAdsPlayed},
                {"fullAdsPlayed", _fullAdsPlayed},
                {"ntpAvailable", _settings.ntpAvailable},
                {"interstitialFill", _settings.interstitialFill},
                {"remoteSwitches", _settings.remoteSwitches},
                {"ntpOffsetMs", _settings.ntpOffsetMs},
                {"analyticsEvents", _events.size()},
                {"links", _links}};
}
