/*
 * Registers the reel and table effect behaviours by name and gives the automation interface a view
 * of them and two commands. ReelsState reads the current reels and bucket without changing them,
 * while the commands act through the rules' presenters, so the scene reacts as it does to the
 * presenters' own events. Both commands call RequireRules first, and bad arguments are reported by
 * throwing AutomationError.
 */
#include "table/ReelsComponents.h"

#include <nlohmann/json.hpp>

#include "core/SPlayer.h"
#include "engine/automation/Automation.h"
#include "engine/scene/Registry.h"
#include "rules/CrazyModePresenter.h"
#include "rules/SlotPresenter.h"
#include "table/ParticleEffect.h"
#include "table/SlotBucket.h"
#include "table/SlotScreenViews.h"
#include "table/SlotSpinBody.h"
#include "table/TableEffects.h"

namespace {

nlohmann::json ReelsState() {
    nlohmann::json j = nlohmann::json::object();
    // Without a current reel body its keys are left out rather than filled with defaults, and the
    // same goes for the bucket below. A caller must test for the key first.
    if (SlotSpinBody* body = SlotSpinBody::current()) {
        nlohmann::json reels = nlohmann::json::array();
        for (const auto& e : body->entries()) {
            reels.push_back({{"spinning", e->spinning()},
                             {"readyEnd", e->isReadyEnd()},
                             {"step", static_cast<int>(e->velocityStep())},
                             {"target", e->targetSpinId()},
                             {"shown", e->ShownId()}});
        }
        j["playing"] = body->isPlaying();
        j["valid"] = body->isValid();
        j["reels"] = std::move(reels);
    }
    if (SlotBucket* bucket = SlotBucket::current()) {
        j["bucket"] = {{"elapsed", bucket->elapsed()},
                       {"cycle", bucket->CycleDuration()},
                       {"x", bucket->transform().position().x},
                       {"rotationX", bucket->rotationX()},
                       {"shown", bucket->isShown()}};
    }
    return j;
}

using engine::AutomationError;

// Must come before any presenter is used in a command, so that an early call ends in a readable
// error.
void RequireRules() {
    if (!SPlayer::instance().isInitAllPresenter())
        throw AutomationError("the rules are not running yet");
}

// An item falling into the slot opening, with the result forced when asked: "result" is a
// reward-table position (0..13) to win, or -1 for a loss.
nlohmann::json SlotEntryCommand(const nlohmann::json& cmd) {
    RequireRules();
    SlotPresenter& slot = SPlayer::slot();
    // Scenes without the scene driver (fixtures) never told the rules the table is up.
    if (slot.bonusIdList().empty()) slot.EnterMainScene();
    if (auto it = cmd.find("result"); it != cmd.end()) {
        // A JSON number such as 2.0 is a float and is refused here, as is the string "2".
        if (!it->is_number_integer()) throw AutomationError("\"result\" must be a whole number");
        const int pos = it->get<int>();
        const int size = static_cast<int>(slot.slotRewardsConfig().size());
        if (pos < -1 || pos >= size)
            throw AutomationError("\"result\" must be -1 (a loss) or a table position 0 to " +
                                  std::to_string(size - 1));
        // Table positions count from 0 and the bonus ids used here from 1, so position 0 becomes 1
        // and 13 becomes 14, while -1 stays -1. It is set before the entry below so that it is in
        // place when the item arrives. Without "result" the field is left as it was.
        slot.nextSlotBonusId = pos < 0 ? -1 : pos + 1;
    }
    slot.EntityEnterSlotArea(0);
    return {{"spinning", slot.isSpinning()},
            {"queued", slot.entityEnterSlotCount()},
            {"targets", slot.bonusResult().targetIdList}};
}

// Fills the energy bar and starts crazy mode ("on": true, the default) or ends it.
nlohmann::json CrazyModeCommand(const nlohmann::json& cmd) {
    RequireRules();
    bool on = true;
    if (auto it = cmd.find("on"); it != cmd.end()) {
        // Only a JSON boolean passes; 1 or "true" is refused before the mode is touched.
        if (!it->is_boolean()) throw AutomationError("\"on\" must be true or false");
        on = it->get<bool>();
    }
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    if (on) {
        // The bar is filled before the mode is entered, so the mode starts with full energy.
        crazy.energy(CrazyModePresenter::MAX_ENERGY());
        crazy.EnterCrazyMode();
    } else {
        crazy.ExitCrazyMode();
    }
    // Reports the state the presenter ended up in, not the one that was asked for.
    return {{"crazy", crazy.isInCrazyMode}};
}

}  // namespace

void RegisterReelsComponents() {
    using engine::ComponentRegistry;
    // A second call registers the components again but adds the state provider and the commands
    // just once.
    static bool done = false;
    ComponentRegistry::Register<ParticleEffect>("ParticleEffect");
    ComponentRegistry::Register<SlotSpinBody>("SlotSpinBody");
    ComponentRegistry::Register<SlotBucket>("SlotBucket");
    ComponentRegistry::Register<SlotMaskLayer>("SlotMaskLayer");
    ComponentRegistry::Register<SlotClickAreaView>("SlotClickAreaView");
    ComponentRegistry::Register<ShakeEntity>("ShakeEntity");
    ComponentRegistry::Register<TowerSpawnEffect>("TowerSpawnEffect");
    ComponentRegistry::Register<CrazySpeedLineEffect>("CrazySpeedLineEffect");
    ComponentRegistry::Register<SpeedLineStreaks>("SpeedLineStreaks");
    ComponentRegistry::Register<CameraAdjust>("CameraAdjust");
    if (!done) {
        engine::Automation::AddStateProvider("reels", ReelsState);
        engine::Automation::AddCommand("slotEntry", SlotEntryCommand);
        engine::Automation::AddCommand("crazyMode", CrazyModeCommand);
    }
    done = true;
}
