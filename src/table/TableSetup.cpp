/*
 * Makes the table known to the scene loader and opens it to automation, both for commands and for
 * reading its state. Registration runs once and installs the commands along with the behaviours.
 * Each command first makes sure a table is running, then acts through the spawn manager or the
 * presenters, and reports bad input by throwing AutomationError. TableState only reads: it gathers
 * the live items, the plate, the walls and the credit totals into one JSON object.
 */
#include "table/TableSetup.h"

#include <algorithm>
#include <cmath>

#include "core/AudioConfig.h"
#include "core/SPlayer.h"
#include "engine/automation/Automation.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "rules/CrazyModePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/GameEntity.h"
#include "table/MainScene.h"
#include "table/PusherHand.h"
#include "table/SpawnManager.h"
#include "table/SpawnTemplateConfig.h"

// The static flag turns every later call into a no-op, so neither the behaviours nor the commands
// are registered twice.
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
    InstallTableAutomation();
}

namespace {
using Json = nlohmann::json;
using engine::AutomationError;

// Commands call this before anything else, so a missing or not yet initialised table becomes an
// error answer instead of a null dereference.
MainScene& RequireTable() {
    if (!MainScene::instance || !MainScene::isInitValid)
        throw AutomationError("no table is running");
    return *MainScene::instance;
}

// The name must match an entry of the enum's name list exactly, including case. A missing or
// non-string argument gets a different error from an unknown name.
EntityType KindArg(const Json& cmd) {
    auto it = cmd.find("kind");
    if (it == cmd.end() || !it->is_string()) throw AutomationError("\"kind\" must be a kind name");
    for (const auto& [t, name] : engine::EnumNames<EntityType>::list) {
        if (*it == name) return t;
    }
    throw AutomationError("unknown kind " + it->get<std::string>());
}

// Only an absent key gives the fallback. A key that is present with the wrong type, null included,
// is an error, so a mistyped command does not quietly run with defaults.
float Num(const Json& cmd, const char* key, float fallback) {
    auto it = cmd.find(key);
    if (it == cmd.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()))
        throw AutomationError(std::string("\"") + key + "\" must be a number");
    return it->get<float>();
}
}  // namespace

void InstallTableAutomation() {
    using engine::Automation;
    // Tester commands: they put the table into a situation; payouts still go through the rules.
    Automation::AddCommand(
        "tableSpawn",
        [](const Json& cmd) {
            MainScene& scene = RequireTable();
            EntityType kind = KindArg(cmd);
            // The cast drops fractions, so 2.9 becomes 2. The same happens to count below, where
            // 0.5 becomes 0 and is then raised to 1 by the clamp.
            int value = static_cast<int>(Num(cmd, "value", 0));
            glm::vec3 p(Num(cmd, "x", 0), Num(cmd, "y", 1.5f), Num(cmd, "z", 0));
            int count = std::clamp(static_cast<int>(Num(cmd, "count", 1)), 1, 500);
            for (int i = 0; i < count; ++i) {
                // Items fill a grid of six along x, six rows towards -z, then a new layer 0.15
                // higher after every 36. Item 43 has column 1, layer 1 and row 7 % 6 = 1, so its
                // offset is (0.95, 0.15, -0.95).
                glm::vec3 q =
                    p + glm::vec3((i % 6) * 0.95f, (i / 36) * 0.15f, ((i / 6) % 6) * -0.95f);
                // Items made before a failure stay on the table; the error only stops the rest.
                if (!scene.spawnManager().CreateEntity(kind, value, q))
                    throw AutomationError("the table cannot make that item");
            }
            return Json{{"items", scene.entities().size()}};
        },
        "kind (item kind name), value, x, y, z, count (1..500): puts items on the table; answers "
        "items");
    Automation::AddCommand(
        "slotSpin",
        [](const Json& cmd) {
            RequireTable();
            SlotPresenter& slot = SPlayer::slot();
            // The id has to be in place before StartSpin so that this spin can use it. A refused
            // start is no error here: the answer then says started is false.
            slot.nextSlotBonusId = static_cast<int32_t>(Num(cmd, "id", 0));
            bool started = slot.StartSpin(0);
            return Json{{"started", started}, {"result", slot.bonusResult().ToJson()}};
        },
        "id (forced reward id, 0 none): starts a spin at once; answers started, result");
    Automation::AddCommand(
        "slotFinish",
        [](const Json&) {
            RequireTable();
            SlotPresenter& slot = SPlayer::slot();
            // Finishing is only allowed for a spin in progress. The result is read after
            // OnSpinFinish, so it shows the state the finish left behind.
            if (!slot.isSpinning()) throw AutomationError("the slot machine is not spinning");
            slot.OnSpinFinish();
            return Json{{"result", slot.bonusResult().ToJson()}};
        },
        "ends the running spin now; answers result");
    Automation::AddCommand(
        "wallRaise",
        [](const Json&) {
            RequireTable();
            // Whatever the rules answer is returned as text, so a refusal reaches the tester as a
            // result and not as an error. The shake command below works the same way.
            return Json{{"result", ToString(SPlayer::pusherHand().WallRaiseUp())}};
        },
        "raises the side walls through the rules; answers result");
    Automation::AddCommand(
        "tableShake",
        [](const Json&) {
            RequireTable();
            return Json{{"result", ToString(SPlayer::pusherHand().ShakeWorld())}};
        },
        "shakes the table through the rules; answers result");
}

namespace {
// These names are part of the state answer, so renaming one changes what automation scripts read.
// With no default case a compiler can warn about a state left out, and the final return covers
// values outside the enum.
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

// Gives JSON null when no table is ready, so callers can tell that apart from an empty table,
// which still has every count at zero.
nlohmann::json TableState() {
    MainScene* scene = MainScene::instance;
    if (!scene || !MainScene::isInitValid) return nullptr;
    nlohmann::json onTable = nlohmann::json::object();
    // Every kind starts at zero, so a kind with no items on the table still shows up in the
    // answer.
    for (const auto& [t, name] : engine::EnumNames<EntityType>::list)
        onTable[name] = 0;
    nlohmann::json items = nlohmann::json::array();
    int inTower = 0;
    for (GameEntity* e : scene->entities()) {
        const char* name = ToString(e->entityType());
        // Relies on ToString giving a name seeded by the loop above: a new key would hold null,
        // and get<int> on null throws.
        onTable[name] = onTable[name].get<int>() + 1;
        // Tower coins are counted here in addition to the totals, not instead of them. With 40
        // items and 12 in a tower, 28 lie loose.
        if (e->inTower) ++inTower;
        // Written in x, y, z, w order, while glm's quaternion constructor takes w first; a reader
        // that rebuilds the rotation must reorder.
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
        {"left", GameEntity::LeftCounts()},
    };
    // Without a plate the key is left out altogether, so readers must check for it.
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
    // Walls are found by visiting the scene's objects and picking those with a Rail. With no scene
    // the array stays empty, but the key is still written.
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
