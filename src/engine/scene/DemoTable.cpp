/*
 * Runs the demo pusher in three cooperating behaviours. The plate steps through a four-state cycle
 * in fixed steps, while the table spawns coins and tallies how they leave. The table publishes
 * itself in a static pointer from Awake, and the reward area looks it up there when a coin enters.
 * Coins are told apart by tag alone, so the prefabs must carry GoldCoin or GreenCoin.
 */
#include "engine/scene/DemoTable.h"

#include <algorithm>

#include "engine/physics/Physics.h"
#include "engine/platform/Random.h"
#include "engine/scene/SceneLoader.h"

namespace engine {

void DemoPlate::Describe(TypeBuilder<DemoPlate>& t) {
    t.Field("_backZ", &DemoPlate::_backZ)
        .Field("_frontZ", &DemoPlate::_frontZ)
        .Field("_speed", &DemoPlate::_speed)
        .Field("_rest", &DemoPlate::_rest)
        .AfterRead([](DemoPlate& p) {
            if (!(p._speed > 0.f)) throw FieldError("_speed must be positive");
            if (p._rest < 0.f) throw FieldError("_rest must not be negative");
        });
}

void DemoPlate::Start() {
    _body = gameObject().GetComponent<RigidBody>();
    _z = _backZ;
    glm::vec3 p = transform().position();
    p.z = _z;
    transform().SetPosition(p);
}

void DemoPlate::FixedUpdate() {
    if (!_body) return;
    float dt = gameObject().scene()->fixedDeltaTime;
    // The sign lets one set of tests serve either layout; the defaults, -3.5 to -2, give +1.
    float dir = _frontZ > _backZ ? 1.f : -1.f;
    switch (_state) {
        case 0:
        case 2:
            _restTime += dt;
            if (_restTime >= _rest) {
                _restTime = 0.f;
                _state = _state == 0 ? 1 : 3;
            }
            // Resting steps leave the body alone; travel begins on the step after the state
            // changes.
            return;
        case 1:
            _z += dir * _speed * dt;
            // Overshoot snaps to the end so error cannot build up: at speed 2 and a step of 0.02,
            // step 38 reaches -1.98 and is set to -2.
            if ((_z - _frontZ) * dir >= 0.f) {
                _z = _frontZ;
                _state = 2;
            }
            break;
        case 3:
            _z -= dir * _speed * dt;
            if ((_z - _backZ) * dir <= 0.f) {
                _z = _backZ;
                _state = 0;
            }
            break;
    }
    glm::vec3 p = _body->position();
    p.z = _z;
    _body->MovePosition(p);
}

void DemoTable::Describe(TypeBuilder<DemoTable>& t) {
    t.Field("_goldCoin", &DemoTable::_goldCoin)
        .Field("_greenCoin", &DemoTable::_greenCoin)
        .Field("_dropMin", &DemoTable::_dropMin)
        .Field("_dropMax", &DemoTable::_dropMax)
        .Field("_lostBelowY", &DemoTable::_lostBelowY)
        .AfterRead([](DemoTable& d) {
            if (!d._goldCoin || !d._greenCoin) throw FieldError("both coin prefabs are needed");
            // DropCoin clamps between these corners, which needs min <= max on each axis; equal
            // values pass, like the default y of 2.
            if (glm::any(glm::greaterThan(d._dropMin, d._dropMax)))
                throw FieldError("_dropMin must not exceed _dropMax");
        });
}

void DemoTable::Awake() {
    s_instance = this;
}

void DemoTable::OnDestroy() {
    // A newer table may have taken the pointer before this one is torn down, so only the current
    // holder clears it.
    if (s_instance == this) s_instance = nullptr;
}

GameObject* DemoTable::DropCoin(const glm::vec3& worldPoint, bool green) {
    const PrefabRef& prefab = green ? _greenCoin : _goldCoin;
    if (!prefab) return nullptr;
    glm::vec3 p = glm::clamp(worldPoint, _dropMin, _dropMax);
    // The caller's height is ignored: with the defaults, (5, 0, 1) drops from (2.6, 2, 1).
    p.y = _dropMax.y;
    // A small tilt so stacked drops do not land perfectly flat on each other.
    glm::vec3 tilt(Random::Range(-8.f, 8.f), Random::Range(0.f, 360.f), Random::Range(-8.f, 8.f));
    GameObject& coin = gameObject().scene()->Instantiate(*prefab, p, EulerToQuat(tilt), nullptr);
    return &coin;
}

int DemoTable::coinCount() const {
    Scene* s = gameObject().scene();
    return static_cast<int>(s->FindGameObjectsWithTag("GoldCoin").size() +
                            s->FindGameObjectsWithTag("GreenCoin").size());
}

void DemoTable::Collect(GameObject& coin) {
    // Destruction waits for the end of the frame, so a coin can arrive here twice; this counts it
    // once.
    if (coin.isDestroyed()) return;
    if (coin.CompareTag("GreenCoin")) {
        ++_greenCollected;
    } else {
        ++_goldCollected;
    }
    Destroy(&coin);
}

void DemoTable::Update() {
    Scene* s = gameObject().scene();
    for (const char* tag : {"GoldCoin", "GreenCoin"}) {
        for (GameObject* g : s->FindGameObjectsWithTag(tag)) {
            // Destroyed coins stay valid until the frame ends, so the list can be walked while
            // destroying.
            if (g->transform().position().y < _lostBelowY) {
                ++_lost;
                Destroy(g);
            }
        }
    }
}

void DemoRewardArea::OnTriggerEnter(Collider& other) {
    GameObject& g = other.gameObject();
    if (!g.CompareTag("GoldCoin") && !g.CompareTag("GreenCoin")) return;
    if (DemoTable* t = DemoTable::instance()) {
        t->Collect(g);
    } else {
        // With no live table the coin still goes, uncounted.
        Destroy(&g);
    }
}

void RegisterDemoComponents() {
    ComponentRegistry::Register<DemoPlate>("DemoPlate");
    ComponentRegistry::Register<DemoTable>("DemoTable");
    ComponentRegistry::Register<DemoRewardArea>("DemoRewardArea");
}

}  // namespace engine
