/*
 * Connects the automation interface to the SDK layer by registering command handlers and state
 * providers. The commands need the desktop SDK and throw an AutomationError without it, while the
 * "sdk" state simply leaves out its "desktop" part. Nothing is cached here: handlers and providers
 * look up the singletons when they are asked.
 */
#include "sdk/SdkAutomation.h"

#include <nlohmann/json.hpp>

#include "core/SDateManager.h"
#include "engine/automation/Automation.h"
#include "engine/platform/CrashReporter.h"
#include "sdk/GameTagHelper.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"

using nlohmann::json;

namespace {
SdkDesktopProxy& Desktop() {
    SdkDesktopProxy* d = SdkMgr::Instance().desktop();
    if (!d) throw engine::AutomationError("the desktop SDK is not running");
    return *d;
}

// {"cmd":"sdk", ...}: the keys of --sdk-config, plus "addNtpSeconds" (shift the network time
// by that much more, e.g. 86400 for a day away) and "sync" (refresh the switches now; the
// default after a change).
json SdkCommand(const json& cmd) {
    SdkDesktopProxy& d = Desktop();
    json patch = cmd;
    // ApplyConfig rejects keys it does not know, so the command's own keys must be taken out
    // before the rest is applied.
    patch.erase("cmd");
    patch.erase("id");
    bool sync = true;
    if (auto it = patch.find("sync"); it != patch.end()) {
        if (!it->is_boolean()) throw engine::AutomationError("\"sync\" must be true or false");
        sync = it->get<bool>();
        patch.erase(it);
    }
    if (auto it = patch.find("addNtpSeconds"); it != patch.end()) {
        constexpr int64_t kTenYears = int64_t{3650} * 86400;
        const int64_t add = engine::WholeNumberField(*it, "addNtpSeconds", -kTenYears, kTenYears);
        // The shift adds to the current offset: 86400 given twice moves the time by 172,800,000
        // ms. It runs before Apply, so an "ntpOffsetSeconds" in the same command replaces the sum.
        d.SetNtpOffsetMs(d.settings().ntpOffsetMs + add * 1000);
        patch.erase(it);
    }
    std::string error;
    if (!patch.empty() && !d.Apply(patch, &error)) throw engine::AutomationError(error);
    // Skipped until the helper is initialised; the new settings are stored in the SDK either way.
    if (sync && GameTagHelper::instance().isInit()) GameTagHelper::instance().SyncSDKGameData();
    return json{{"ntpTime", GameTagHelper::instance().GetCurrentNtpTime()}, {"sdk", d.StateJson()}};
}

// {"cmd":"analytics"} lists the recorded events; "clear": true empties the list afterwards.
json AnalyticsCommand(const json& cmd) {
    SdkDesktopProxy& d = Desktop();
    json events = json::array();
    for (const AnalyticsEvent& e : d.events())
        events.push_back(e.ToJson());
    // The events are already copied into the answer, so clearing does not empty what is returned.
    if (cmd.value("clear", false)) d.ClearEvents();
    return json{{"events", events}};
}
}  // namespace

void SdkAutomation::Install() {
    engine::Automation::SetSdkHandler(SdkCommand);
    engine::Automation::AddCommand(
        "analytics", AnalyticsCommand,
        "clear (optional, true empties the list afterwards): answers the recorded events");
    engine::Automation::AddStateProvider("sdk", []() -> json {
        SdkMgr& mgr = SdkMgr::Instance();
        json j{{"needLog", mgr.needLog},
               {"testMode", mgr.testMode},
               {"adTestMode", mgr.adTestMode},
               {"curRunTime", GameTagHelper::instance().curRunTime()},
               {"ntpTime", GameTagHelper::instance().GetCurrentNtpTime()}};
        if (SdkDesktopProxy* d = mgr.desktop()) j["desktop"] = d->StateJson();
        return j;
    });
    engine::Automation::AddStateProvider("clock", []() -> json {
        // Answers JSON null rather than creating the date manager just because its state was asked
        // for.
        if (!SDateManager::hasInstance()) return nullptr;
        return SDateManager::instance().StateJson();
    });
    engine::Automation::AddStateProvider("crash", []() -> json {
        json reports = json::array();
        for (const auto& p : engine::CrashReporter::announcedReports())
            reports.push_back(p.string());
        return json{{"started", engine::CrashReporter::started()},
                    {"dir", engine::CrashReporter::reportDir().string()},
                    {"previousReports", reports}};
    });
}
