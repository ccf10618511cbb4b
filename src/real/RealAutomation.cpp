/*
 * Lets automation read the activity's state and press its buttons. Each command fetches the
 * manager singleton when it runs, so no reference is kept between calls, then forwards to the
 * spin, bubble or package manager and wraps the answer in a small JSON object. Bad arguments and
 * an activity that is not initialised are reported as AutomationError.
 */
#include "real/RealAutomation.h"

#include "engine/automation/Automation.h"
#include "real/RealMgr.h"

namespace {
using engine::AutomationError;
using Json = nlohmann::json;

RealMgr& Running() {
    RealMgr& m = RealMgr::Instance();
    // Every command below passes through this check, so none of them acts on a manager that is not
    // initialised.
    if (!m.isInit()) throw AutomationError("the activity is not running: " + m.configError());
    return m;
}
}  // namespace

void RegisterRealAutomation() {
    engine::Automation::AddStateProvider("real", [] {
        // Unlike the commands, the state query answers null when there is no manager instead of
        // raising an error.
        return RealMgr::hasInstance() ? RealMgr::Instance().StateJson() : Json(nullptr);
    });
    engine::Automation::AddCommand("realSpin", [](const Json&) {
        // True means only that the video was asked for; no prize has been paid at this point.
        return Json{{"requested", Running().SpinMgr.RequestSpinVideo()}};
    });
    engine::Automation::AddCommand("realBubble", [](const Json& cmd) {
        auto it = cmd.find("index");
        // A number written as 3.0 is refused too, since JSON stores it as a float.
        if (it == cmd.end() || !it->is_number_integer())
            throw AutomationError("\"index\" must be a bubble from 1 to 6");
        const int index = it->get<int>();
        if (index < 1 || index > RealBubbleMgr::BUBBLE_COUNT)
            throw AutomationError("\"index\" must be a bubble from 1 to 6");
        return Json{{"requested", Running().BubbleMgr.RequestBubbleVideo(index)}};
    });
    engine::Automation::AddCommand("realPackage", [](const Json& cmd) {
        LuckyPackageMgr& pkg = Running().LuckyPackageMgr;
        const std::string action = cmd.value("action", "");
        if (action == "open")
            return Json{{"prizeId", pkg.OpenOffer()}, {"free", pkg.AllowFreeClaim()}};
        // Gives false when no offer is open, so "open" has to be sent first.
        if (action == "free") return Json{{"claimed", pkg.ClaimFree()}};
        if (action == "video") return Json{{"requested", pkg.RequestVideo()}};
        if (action == "close") {
            pkg.CloseOffer();
            return Json::object();
        }
        throw AutomationError("\"action\" must be open, free, video or close");
    });
    engine::Automation::AddCommand("realRefresh", [](const Json&) {
        return Json{{"refreshed", Running().SpinMgr.OnClickRefreshBtn()}};
    });
    // What the HUD does when the table shows (lets lucky packages appear).
    engine::Automation::AddCommand("realEnterMainScene", [](const Json&) {
        Running().OnEnterMainScene();
        return Json::object();
    });
    engine::Automation::AddCommand("realRedeem", [](const Json&) {
        return Json{{"redeemed", Running().OnClickRedeem(RealMgr::PrizeId_Ball)}};
    });
}
