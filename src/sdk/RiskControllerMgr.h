#pragma once
// Audit mode: a reduced economy, allowed once per install (a fresh install may enter it, an
// update of an older version never does) and then switched by the remote configuration.
// The per-install decision is taken at the first start and kept in the preferences.
#include <cstdint>
#include <string>

class RiskControllerMgr {
  public:
    static constexpr const char* HAD_SET_KEY = "had_set_risk";
    static constexpr const char* FLAG_KEY = "risk_flag";

    static RiskControllerMgr& instance();
    static void ResetForTests();

    void Init(const std::string& abKey, const std::string& contentKey);
    // Audit mode is on now.
    bool IsOpen();
    int32_t openFun() const { return _openFun; }

  private:
    RiskControllerMgr() = default;
    std::string _abKey;
    std::string _contentKey;
    int32_t _openFun = 0;
    int _lastLogged = -2;  // the last verdict written to the log (it is asked every second)
};
