/*
 * Registers named commands that let a test or tool drive the ad, mystery-item and redeem
 * presenters with JSON input. Each handler first checks that the presenters are initialised, then
 * validates its arguments, calls the presenter and answers with a small JSON object. Bad input and
 * calls that come too early end in an AutomationError, while a refusal by the rules comes back as
 * a result code. The handlers keep no state between calls, so what one command changes is seen by
 * the next through the presenters.
 */
#include "rules/RulesAutomation.h"

#include <array>
#include <limits>
#include <string>

#include "core/GameTypes.h"
#include "core/SPlayer.h"
#include "engine/automation/Automation.h"
#include "real/RealSdkHelper.h"
#include "rules/AdPresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RedeemPresenter.h"
#include "sdk/GameTagHelper.h"

namespace {

using engine::AutomationError;
using Json = nlohmann::json;

// Resolves "point" to one of the listed placements and throws when the field is missing, is not a
// string or matches nothing. The first match in list order wins.
const AdPointId& PointArg(const Json& cmd) {
    auto it = cmd.find("point");
    if (it == cmd.end() || !it->is_string())
        throw AutomationError("\"point\" must name a placement");
    const std::string name = it->get<std::string>();
    // A placement can be reached by commands only if it is listed here; adding one also means
    // raising the array size.
    const std::array<const AdPointId*, 13> all = {&AdPointId::OPEN_AD,
                                                  &AdPointId::VIDEO_SHAKE,
                                                  &AdPointId::VIDEO_WALL,
                                                  &AdPointId::VIDEO_OBTAIN_COIN,
                                                  &AdPointId::VIDEO_SLOT_AGAIN,
                                                  &AdPointId::VIDEO_CRAZY_DOUBLE,
                                                  &AdPointId::FULL_SLOT_REWARD,
                                                  &AdPointId::FULL_SLOT_AGAIN,
                                                  &AdPointId::FULL_MYSTERY_OPEN,
                                                  &AdPointId::FULL_CRAZY_REWARD,
                                                  &RealSdkHelper::VIDEO_REAL_PACKAGE,
                                                  &RealSdkHelper::VIDEO_REAL_BUBBLE,
                                                  &RealSdkHelper::VIDEO_REAL_SPIN};
    for (const AdPointId* p : all) {
        // An empty placement name is left out of the comparison, so an unnamed placement is found
        // only through its event tag.
        if ((!p->name().empty() && p->name() == name) || p->eventTag() == name) return *p;
    }
    throw AutomationError("no placement \"" + name + "\"");
}

// The fallback applies only when the key is absent. A value that is present but unsuitable is not
// replaced by it.
int IntArg(const Json& cmd, const char* key, int fallback, bool required = false) {
    auto it = cmd.find(key);
    if (it == cmd.end()) {
        if (required) throw AutomationError(std::string("\"") + key + "\" is required");
        return fallback;
    }
    // The accepted range is that of int, which is what makes the narrowing cast keep the value.
    return static_cast<int>(engine::WholeNumberField(*it, key, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Sends the code both as text for people and as a number for scripts that compare it.
Json Result(ResultCode code) {
    return Json{{"result", ToString(code)}, {"code", static_cast<int32_t>(code)}};
}

// Has to come first in a handler, because the calls after it use presenters that may not be set up
// yet.
void RequireInit() {
    if (!SPlayer::instance().isInitAllPresenter())
        throw AutomationError("the rules are not running yet");
}

}  // namespace

void RegisterRulesAutomation() {
    using engine::Automation;
    Automation::AddCommand(
        "watchAd",
        [](const Json& cmd) {
            RequireInit();
            const AdPointId& p = PointArg(cmd);
            // The count is taken before the click so that a reward granted during the call shows
            // up: 4 before and 5 after answers true. A reward that arrives later leaves the count
            // at 4 and answers false.
            const int before = SPlayer::ad().totalAdPlayCount();
            GameTagHelper::instance().ClickVideoButton(p);
            // A simulated ad (--ad-seconds) rewards later, through the main-thread queue.
            return Json{{"point", p.ToString()},
                        {"rewarded", SPlayer::ad().totalAdPlayCount() > before}};
        },
        "point (placement name or event tag): plays a rewarded video; answers rewarded");
    Automation::AddCommand(
        "useFree",
        [](const Json& cmd) {
            RequireInit();
            return Result(SPlayer::ad().UseFree(PointArg(cmd)));
        },
        "point: the placement's one free use; answers result and code");
    Automation::AddCommand(
        "buyFeature",
        [](const Json& cmd) {
            RequireInit();
            // PointArg accepts any listed placement here, not just the three in the help text; the
            // answer for the others is whatever BuyWithBalance returns.
            return Result(SPlayer::ad().BuyWithBalance(PointArg(cmd)));
        },
        "point (VIDEO_SHAKE, VIDEO_WALL, VIDEO_OBTAIN_COIN): buys it with gold or cash");
    Automation::AddCommand(
        "mysteryReward",
        [](const Json& cmd) {
            RequireInit();
            const int type = IntArg(cmd, "type", 0, true);
            // The check must precede the cast to MysteryItemType below. The limit follows the
            // enum, but the error message and the help text spell out 3 and have to be changed
            // along with it.
            if (type < 0 || type > static_cast<int>(MysteryItemType::AmazonCard))
                throw AutomationError("\"type\" must be 0 to 3");
            bool big = false;
            // The flag may be left out and then counts as false; a number or string is rejected
            // rather than converted.
            if (auto it = cmd.find("is15Boundle"); it != cmd.end()) {
                if (!it->is_boolean())
                    throw AutomationError("\"is15Boundle\" must be true or false");
                big = it->get<bool>();
            }
            SPlayer::mysteryItem().RewardFromEntityItem(static_cast<MysteryItemType>(type),
                                                        IntArg(cmd, "flagIndex", 0), big);
            return Json{{"waiting", SPlayer::mysteryItem().waitForRewardList().size()}};
        },
        "type (0..3), flagIndex, is15Boundle: queues a mystery item; answers waiting");
    Automation::AddCommand(
        "collectMystery",
        [](const Json&) {
            RequireInit();
            auto& mystery = SPlayer::mysteryItem();
            // The queued entry supplies the type and flag index for the collect call, so it has to
            // be fetched first. With nothing waiting the command fails instead of answering an
            // empty result.
            auto entry = mystery.processWaitForRewardEntry();
            if (!entry) throw AutomationError("no mystery item is waiting");
            mystery.CollectRewardItem(entry->itemType, entry->flagIndex);
            return Json{{"itemType", static_cast<int32_t>(entry->itemType)},
                        {"waiting", mystery.waitForRewardList().size()}};
        },
        "collects the first queued mystery item; answers itemType and waiting");
    Automation::AddCommand(
        "redeem",
        [](const Json& cmd) {
            RequireInit();
            // Only the presence and string type of the address are checked here; its content goes
            // to DoRedeem as given.
            auto mail = cmd.find("mail");
            if (mail == cmd.end() || !mail->is_string())
                throw AutomationError("\"mail\" must be the payment address");
            return Result(
                SPlayer::redeem().DoRedeem(IntArg(cmd, "id", 0, true), mail->get<std::string>()));
        },
        "id (goal id), mail (payment address): a cash-out request; answers result and code");
}
