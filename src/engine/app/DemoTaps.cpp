/*
 * Turns presses on the demo table into dropped coins and reports the table's contents as JSON. The
 * pointer listener casts a ray from the main camera to the ground, drops a coin at the hit and
 * bursts particles there; DemoTableState reads the same table and its scene. Both look the table
 * up on each call, so it may come and go after installation.
 */
#include "engine/app/DemoTaps.h"

#include "engine/gfx/Particles.h"
#include "engine/gfx/SceneDraw.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/DemoTable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

void InstallDemoTaps() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Late in the chain: the UI hears presses first and keeps the ones on its buttons.
    Input::instance().AddPointerListener(
        [](const PointerEvent& e) {
            if (e.phase != PointerPhase::Began) return false;
            DemoTable* table = DemoTable::instance();
            if (!table || !table->gameObject().scene()) return false;
            // Input is dispatched before the frame's callbacks, so the view is synced here before
            // the ray is built from it.
            SyncViewWithScene();
            Ray ray = ViewCamera::Main().ScreenPointToRay(e.x, e.y);
            int ground = Layers::NameToLayer("Ground");
            // Shifting by a negative layer number below would be undefined.
            if (ground < 0) return false;
            RaycastHit hit;
            Scene& scene = *table->gameObject().scene();
            // The mask has a single bit, so layer 8 gives 256 and objects on other layers do not
            // stop the ray.
            if (!scene.physics().Raycast(ray.origin, ray.direction, 200.f, &hit, 1u << ground))
                return false;
            GameObject* coin = table->DropCoin(hit.point);
            // Without a coin the press is not claimed and no particles appear.
            if (!coin) return false;
            // A puff of sparkles where the coin appears, so the tap feels answered.
            ParticleBurst b;
            b.position = coin->transform().position();
            b.count = 18;
            b.speed = 2.2f;
            b.spread = 1.f;
            b.life = 0.45f;
            b.size = 0.18f;
            b.gravity = -2.f;
            Particles::instance().Burst(b);
            return true;
        },
        1000);
}

nlohmann::json DemoTableState() {
    DemoTable* table = DemoTable::instance();
    if (!table || !table->gameObject().scene()) return nullptr;
    Scene& scene = *table->gameObject().scene();
    nlohmann::json onTable = nlohmann::json::object();
    // Both keys are present even when a count is 0.
    for (const char* tag : {"GoldCoin", "GreenCoin"})
        onTable[tag] = scene.FindGameObjectsWithTag(tag).size();
    // Starts as an array so that a table without gold coins reports [] instead of null.
    nlohmann::json coins = nlohmann::json::array();
    for (GameObject* c : scene.FindGameObjectsWithTag("GoldCoin")) {
        glm::vec3 p = c->transform().position();
        coins.push_back({p.x, p.y, p.z});
    }
    return {{"onTable", onTable},
            {"goldCoinPositions", coins},
            {"goldCollected", table->goldCollected()},
            {"greenCollected", table->greenCollected()},
            {"lost", table->lost()}};
}

}  // namespace engine
