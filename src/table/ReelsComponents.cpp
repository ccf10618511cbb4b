#include "table/ReelsComponents.h"

#include <nlohmann/json.hpp>

#include "engine/automation/Automation.h"
#include "engine/scene/Registry.h"
#include "table/ParticleEffect.h"
#include "table/SlotBucket.h"
#include "table/SlotScreenViews.h"
#include "table/SlotSpinBody.h"
#include "table/TableEffects.h"

namespace {

nlohmann::json ReelsState() {
    nlohmann::json j = nlohmann::json::object();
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

}  // namespace

void RegisterReelsComponents() {
    using engine::ComponentRegistry;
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
    if (!done) engine::Automation::AddStateProvider("reels", ReelsState);
    done = true;
}
