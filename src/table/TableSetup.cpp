#include "table/TableSetup.h"

#include "core/AudioConfig.h"
#include "core/SPlayer.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "rules/PusherHandPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/GameEntity.h"
#include "table/MainScene.h"
#include "table/PusherHand.h"
#include "table/SpawnManager.h"
#include "table/SpawnTemplateConfig.h"

void RegisterTableComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    AudioConfig::Register();
    engine::ComponentRegistry::Register<MainScene>("MainScene");
    engine::ComponentRegistry::Register<GameEntity>("GameEntity");
    engine::ComponentRegistry::Register<MaterialConfig>("MaterialConfig");
    engine::ComponentRegistry::Register<SpawnTemplateConfig>("SpawnTemplateConfig");
    engine::ComponentRegistry::Register<PusherHand>("PusherHand");
    engine::ComponentRegistry::Register<Rail>("Rail");
    engine::ComponentRegistry::Register<DropAndShakeGround>("DropAndShakeGround");
    engine::ComponentRegistry::Register<FirstPlayCoinSpawn>("FirstPlayCoinSpawn");
}

namespace {
const char* MoveStateName(MoveState s) {
    switch (s) {
        case MoveState::StopOnHead:
            return "StopOnHead";
        case MoveState::MoveForward:
            return "MoveForward";
        case MoveState::StopOnTail:
            return "StopOnTail";
        case MoveState::MoveBack:
            return "MoveBack";
    }
    return "?";
}

const char* RaiseStateName(RaiseState s) {
    switch (s) {
        case RaiseState::Down:
            return "Down";
        case RaiseState::OnDowning:
            return "OnDowning";
        case RaiseState::Up:
            return "Up";
        case RaiseState::OnUpping:
            return "OnUpping";
    }
    return "?";
}

nlohmann::json Vec(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
}  // namespace

nlohmann::json TableState() {
    MainScene* scene = MainScene::instance;
    if (!scene || !MainScene::isInitValid) return nullptr;
    nlohmann::json onTable = nlohmann::json::object();
    for (const auto& [t, name] : engine::EnumNames<EntityType>::list)
        onTable[name] = 0;
    nlohmann::json items = nlohmann::json::array();
    int inTower = 0;
    for (GameEntity* e : scene->entities()) {
        const char* name = ToString(e->entityType());
        onTable[name] = onTable[name].get<int>() + 1;
        if (e->inTower) ++inTower;
        glm::quat q = e->transform().rotation();
        items.push_back({{"kind", name},
                         {"value", e->flagIndex()},
                         {"scale", e->scaleIndex()},
                         {"inTower", e->inTower},
                         {"pos", Vec(e->transform().position())},
                         {"rot", {q.x, q.y, q.z, q.w}}});
    }
    nlohmann::json j = {
        {"scene", "main"},
        {"started", scene->started()},
        {"items", scene->entities().size()},
        {"onTable", onTable},
        {"itemList", items},
        {"inTower", inTower},
        {"taps", scene->tapsDropped()},
        {"creditedGold", MainScene::creditedGold()},
        {"creditedGoldTenths", MainScene::creditedGoldTenths()},
        {"creditedCash", MainScene::creditedCash()},
        {"pendingCredits", scene->pendingCreditCount()},
        {"towerQueue", scene->spawnManager().towerQueue().size()},
        {"buildingTower", scene->spawnManager().isBuildingTower()},
    };
    if (PusherHand* p = PusherHand::current()) {
        j["plate"] = {{"state", MoveStateName(p->moveState())},
                      {"z", p->position().z},
                      {"velocity", p->velocity()},
                      {"paused", p->isPaused()},
                      {"running", p->running()},
                      {"fullPushMode", p->fullPushMode()},
                      {"fullPushCount", p->fullPushCount()},
                      {"isFullPushRound", p->isFullPushRound()},
                      {"crazy", p->isCrazyMode()}};
    }
    nlohmann::json walls = nlohmann::json::array();
    if (engine::Scene* s = scene->gameObject().scene()) {
        s->ForEach([&](engine::GameObject& g) {
            if (auto* r = g.GetComponent<Rail>())
                walls.push_back({{"name", g.name()},
                                 {"state", RaiseStateName(r->raiseState())},
                                 {"pos", Vec(g.transform().position())}});
        });
    }
    j["walls"] = walls;
    j["wallTweenPos"] = SPlayer::world().wallTweenPos();
    j["slotBucketTweenPos"] = SPlayer::world().slotBucketTweenPos();
    return j;
}
