/*
 * Takes a per-install decision in Init, stores it in the preferences, and answers IsOpen from it
 * together with the remote configuration. Init must run before IsOpen means anything, because it
 * supplies the two configuration names and loads the decision; until then _openFun is 0 and the
 * answer is false.
 */
#include "sdk/RiskControllerMgr.h"

#include <fmt/format.h>

#include <memory>

#include "core/Util.h"
#include "engine/platform/Prefs.h"
#include "sdk/SdkMgr.h"

namespace {
std::unique_ptr<RiskControllerMgr>& Slot() {
    static std::unique_ptr<RiskControllerMgr> s;
    return s;
}
}  // namespace

RiskControllerMgr& RiskControllerMgr::instance() {
    auto& s = Slot();
    if (!s) s.reset(new RiskControllerMgr());
    return *s;
}

void RiskControllerMgr::ResetForTests() {
    Slot().reset();
}

void RiskControllerMgr::Init(const std::string& abKey, const std::string& contentKey) {
    _abKey = abKey;
    _contentKey = contentKey;
    engine::IPrefs& prefs = engine::Prefs::Get();
    // The separate marker is needed because a stored 0 and a missing flag read the same.
    if (prefs.GetInt(HAD_SET_KEY, 0) != 0) {
        _openFun = prefs.GetInt(FLAG_KEY, 0);
        return;
    }
    _openFun = SdkMgr::Instance().IsUpdateUser() ? 0 : 1;
    prefs.SetInt(HAD_SET_KEY, 1);
    // Committed with the store's next flush; a run killed before that takes the same decision
    // again at its next start.
    prefs.SetInt(FLAG_KEY, _openFun);
}

bool RiskControllerMgr::IsOpen() {
    int verdict;
    int32_t value = 1;
    if (_openFun == 0) {
        verdict = -1;
    } else {
        value = SdkMgr::Instance().GetAB<int32_t>(_abKey, _contentKey, 1);
        verdict = value == 1 ? 1 : 0;
    }
    // _lastLogged starts at -2, which no verdict equals, so the first answer is logged and later
    // ones only on a change.
    if (Util::IsLog && verdict != _lastLogged) {
        if (verdict == -1) {
            Util::WriteDebug("AuditMode:fun-hide");
        } else if (verdict == 1) {
            Util::WriteDebug("AuditMode:fun-open");
        } else {
            Util::WriteDebug(fmt::format("AuditMode:fun-ab-closehide--result:{}", value));
        }
    }
    _lastLogged = verdict;
    return verdict == 1;
}
