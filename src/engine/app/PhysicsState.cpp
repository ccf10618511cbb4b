#include "engine/app/PhysicsState.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/app/App.h"
#include "engine/automation/Automation.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

namespace engine {
namespace {

struct Totals {
    const Scene* scene = nullptr;
    long steps = 0;
    double stepMs = 0, broadphaseMs = 0, ourMs = 0, generalMs = 0, solverMs = 0, otherMs = 0;
    double worstMs = 0;
    long ourPairs = 0, generalPairs = 0;
    long freezes = 0, thaws = 0, unjammed = 0, pushedOut = 0;
    long lastStep = 0;  // the world's step count when last seen: a paused frame leaves it
};

Totals g_totals;

double StepMs(const PhysicsStats& s) {
    return s.broadphaseMs + s.ourContactsMs + s.generalContactsMs + s.solverMs + s.otherMs;
}

// After the frame's fixed steps. With one fixed step a frame (the game's 1/60 s under
// --fixed-dt) every step is counted; with more only the last one's figures are seen.
void Accumulate() {
    Scene* scene = SceneManager::instance().activeScene();
    if (!scene) return;
    if (scene != g_totals.scene) g_totals = Totals{scene};
    if (!scene->hasPhysics()) return;
    PhysicsStats s = scene->physics().stats();
    // A paused frame runs no step and leaves the last one's figures.
    if (s.steps == g_totals.lastStep) return;
    g_totals.lastStep = s.steps;
    double ms = StepMs(s);
    ++g_totals.steps;
    g_totals.stepMs += ms;
    g_totals.broadphaseMs += s.broadphaseMs;
    g_totals.ourMs += s.ourContactsMs;
    g_totals.generalMs += s.generalContactsMs;
    g_totals.solverMs += s.solverMs;
    g_totals.otherMs += s.otherMs;
    if (ms > g_totals.worstMs) g_totals.worstMs = ms;
    g_totals.ourPairs += s.ourPairs;
    g_totals.generalPairs += s.generalPairs;
    g_totals.freezes += s.freezes;
    g_totals.thaws += s.thaws;
    g_totals.unjammed += s.unjammed;
    g_totals.pushedOut += s.pushedOut;
}

nlohmann::json State() {
    Scene* scene = SceneManager::instance().activeScene();
    if (!scene || !scene->hasPhysics()) return nullptr;
    PhysicsStats s = scene->physics().stats();
    const Totals& t = scene == g_totals.scene ? g_totals : Totals{};
    return {{"coinContactsAnyTilt", scene->physics().settings().coinContactsAnyTilt},
            {"pushOutOfFixedBodies", scene->physics().settings().pushOutOfFixedBodies},
            {"awake", s.awake},
            {"frozen", s.frozen},
            {"bodies", s.bodies},
            {"lastStepMs", StepMs(s)},
            {"steps", t.steps},
            {"stepMs", t.stepMs},
            {"worstStepMs", t.worstMs},
            {"broadphaseMs", t.broadphaseMs},
            {"ourContactsMs", t.ourMs},
            {"generalContactsMs", t.generalMs},
            {"solverMs", t.solverMs},
            {"otherMs", t.otherMs},
            {"ourPairs", t.ourPairs},
            {"generalPairs", t.generalPairs},
            {"freezes", t.freezes},
            {"thaws", t.thaws},
            {"unjammed", t.unjammed},
            {"pushedOut", t.pushedOut}};
}

// Benches compare settings on a table that starts the same way in every run; a nudge of a few
// micrometres makes each run a pile of its own.
nlohmann::json Nudge(const nlohmann::json& cmd) {
    Scene* scene = SceneManager::instance().activeScene();
    if (!scene || !scene->hasPhysics()) throw AutomationError("no physics world");
    glm::vec3 d{0.f};
    const char* keys[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        auto it = cmd.find(keys[i]);
        if (it == cmd.end()) continue;
        if (!it->is_number()) throw AutomationError(std::string(keys[i]) + " must be a number");
        double v = it->get<double>();
        if (!std::isfinite(v) || std::abs(v) > 0.01)
            throw AutomationError(std::string(keys[i]) + " must lie within -0.01..0.01");
        d[i] = static_cast<float>(v);
    }
    scene->physics().Nudge(d);
    return nlohmann::json::object();
}

}  // namespace

void InstallPhysicsState() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    App::instance().AddCallback(FramePhase::Physics, Accumulate, 1000);
    Automation::AddStateProvider("physics", State);
    Automation::AddCommand("physicsNudge", Nudge,
                           "x, y, z: move every awake moving body that far (at most 0.01 each)");
}

}  // namespace engine
