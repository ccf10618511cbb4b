/*
 * Puts coins, towers and prizes on the pusher table and restores the saved ones. Init measures
 * marker objects to get the drop line and the tower's place, and the spawn methods compute
 * positions from these values, so it has to run first. Single objects are created at once or after
 * a timer, while towers wait in a queue until the pusher head stops, then are built one layer per
 * frame and lifted by a tween. Timers and tower tweens advance in Update while the game runs, so
 * both stand still with it. The first-play layout and the landing effect of dropped coins are
 * separate components that use the same scene data.
 */
#include "table/SpawnManager.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <cmath>

#include "core/AudioConfig.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "engine/gfx/SceneDraw.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Random.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "table/GameEntity.h"
#include "table/MainScene.h"
#include "table/SpawnTemplateConfig.h"
#include "table/TableSnapshot.h"

namespace {
glm::quat TemplateRotation(const engine::Prefab& p) {
    auto it = p.data().find("rotation");
    // A template without a stored rotation is placed unrotated.
    if (it == p.data().end()) return glm::quat(1.f, 0.f, 0.f, 0.f);
    return engine::detail::ReadQuat(*it);
}

// Gives the centre and half size of the first renderer found under the object. On failure it
// returns false and leaves both outputs as they were.
bool RendererBounds(const engine::GameObject* g, glm::vec3* c, glm::vec3* e) {
    if (!g) return false;
    auto* r = g->GetComponentInChildren<engine::MeshRenderer>(true);
    if (!r) return false;
    glm::vec3 mn, mx;
    r->GetWorldBounds(&mn, &mx);
    *c = (mn + mx) * 0.5f;
    *e = (mx - mn) * 0.5f;
    return true;
}
}  // namespace

// Reads the coin places of two alternating layers, named "1" and "2". They are taken in the
// template's own space, without its scale and rotation, because BuildTowerLayer puts both back on
// the finished container. The height of layer "2" becomes the layer pitch and stays 0 if that
// layer is missing.
void TowerConfig::SetWithTarget(const engine::GameObject& tmpl) {
    const engine::Transform& t = tmpl.transform();
    scale = t.localScale();
    rotation = t.localRotation();
    positionList1.clear();
    positionList2.clear();
    height = 0.f;
    auto read = [&](const char* name, std::vector<glm::vec3>& out) -> engine::Transform* {
        engine::Transform* layer = t.Find(name);
        if (!layer) return nullptr;
        for (engine::Transform* c : layer->children())
            out.push_back(t.InverseTransformPoint(c->position()));
        return layer;
    };
    read("1", positionList1);
    if (engine::Transform* two = read("2", positionList2)) height = two->localPosition().y;
}

// Collects the coins of all the template's groups in one list. The offsets are plain world
// differences with the template's scale already in them, so the container scale is set to 1.
void TowerConfig::SetWithBigTower(const engine::GameObject& tmpl) {
    const engine::Transform& t = tmpl.transform();
    scale = glm::vec3(1.f);
    rotation = t.localRotation();
    positionList1.clear();
    for (engine::Transform* c : t.children()) {
        for (engine::Transform* cc : c->children())
            positionList1.push_back(cc->position() - t.position());
    }
}

// Fast drop -----------------------------------------------------------------------------------

void DropAndShakeGround::SetBig(bool big) {
    _isBig = big;
    if (big) {
        // The big coin is heavy only during its fall; Update lowers the mass again on landing.
        if (auto* b = gameObject().GetComponent<engine::RigidBody>()) b->SetMass(500.f);
    }
}

// Reads _isBig to choose the fall speed, so SetBig has to be called straight after the component
// is added, before Start runs.
void DropAndShakeGround::Start() {
    _body = gameObject().GetComponent<engine::RigidBody>();
    if (!_body) return;
    float speed = MainScene::sceneScale * (_isBig ? 4.f : 1.f);
    _body->SetVelocity({0.f, -speed, 0.f});
    _lastVy = -speed;
    // Landing is not looked for during the first 0.1 s of the fall.
    _checkTimer = 0.1f;
}

void DropAndShakeGround::Update() {
    float dt = engine::Time::deltaTime();
    if (_landed) {
        _removeTimer -= dt;
        // Removes this component alone; the coin stays on the table.
        if (_removeTimer <= 0.f) engine::Destroy(this);
        return;
    }
    if (!_body || !SPlayer::isRunning()) return;
    if (_checkTimer > 0.f) {
        _checkTimer -= dt;
        if (_checkTimer > 0.f) return;
        _checkTimer = 0.f;
    }
    float vy = _body->velocity().y;
    // A falling body gains speed, so the first loss of speed counts as the landing. After -3.0 a
    // reading of -3.2 goes on falling, while -0.4 means that it has hit something. Squares are
    // compared so the direction does not matter.
    if (vy * vy < _lastVy * _lastVy) {
        _landed = true;
        if (_isBig) {
            _body->SetMass(50.f);
            SPlayer::pusherHand().BigCoinDropOnGround();
            SAudioManager::PlaySound(AudioConfig::coinDropMany());
            SVibrationManager::LongVibrate();
            if (engine::Camera* cam = engine::Camera::main()) {
                engine::Transform* t = &cam->transform();
                engine::tween::ShakePosition([t] { return t->localPosition(); },
                                             [t](glm::vec3 p) { t->SetLocalPosition(p); }, 0.3f,
                                             glm::vec3(8.f * 0.01f), 20, 90.f, true)
                    ->SetTarget(t);
            }
        } else {
            // Many small coins can land together, so their sound goes through the limited call.
            SAudioManager::PlaySoundLimit(AudioConfig::coinDropOnGround(), "CoinDropOnGround", 0.2f,
                                          1);
        }
        return;
    }
    _lastVy = vy;
}

// First-play coins ----------------------------------------------------------------------------

void FirstPlayCoinSpawn::Awake() {
    // The marker is hidden in play, but its renderer is still needed in Spawn for its bounds.
    if (auto* r = gameObject().GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
}

void FirstPlayCoinSpawn::Start() {
    // Spawn reads player data and the table, so it waits for the end of game initialisation.
    SPlayer::listener().OnGameInitFinish(this, [this] { Spawn(); });
}

void FirstPlayCoinSpawn::OnDestroy() {
    SPlayer::RemoveAllListener(this);
}

void FirstPlayCoinSpawn::Spawn() {
    // The object destroys itself at the end of this method, so a repeated event must not lay the
    // coins again.
    if (gameObject().isDestroyed()) return;
    GamePresenter& game = SPlayer::game();
    MainScene* scene = MainScene::instance;
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!game.hadFinishFirstPlayCoin() && scene && config) {
        int v = 10;
        bool big = SPlayer::gameSdkData().big_initial_switch;
        // Chooses the value of each coin. Audit mode wins over the rest and gives 1; otherwise the
        // number version and the switch decide, for example 500 or 20 in the 1000 version.
        if (SPlayer::auditModeSwitch()) {
            v = 1;
        } else if (game.isNumVersion1000()) {
            v = big ? 500 : 20;
        } else if (game.isNumVersion300()) {
            v = big ? 100 : 20;
        } else {
            v = big ? 50 : 10;
        }
        glm::vec3 c, e;
        // The bundle lies on the carpet's middle, over both layers.
        glm::vec3 bundleOn = transform().position();
        auto* r = gameObject().GetComponent<engine::MeshRenderer>();
        if (r && RendererBounds(&gameObject(), &c, &e)) {
            glm::vec3 w = config->coinSizeWorld() + glm::vec3(0.0000001f);
            glm::vec3 corner(c.x - e.x, c.y + e.y, c.z + e.z);
            // Two layers of six by six make 72 coins, starting from the marker's top edge at its
            // low x and high z side.
            for (int layer = 0; layer < 2; ++layer) {
                for (int row = 0; row < 6; ++row) {
                    for (int col = 0; col < 6; ++col) {
                        glm::vec3 p;
                        // Half of the unused width goes on each side. A marker 6 wide with coins
                        // 0.9 wide leaves 0.6, so the centres run from 0.75 to 5.25 measured from
                        // the corner.
                        p.x = corner.x + w.x * 0.5f + (2.f * e.x - 6.f * w.x) * 0.5f + col * w.x;
                        // Rows advance towards lower z, and the second layer is moved by 0.02 so
                        // that it does not sit exactly on the first.
                        p.z = corner.z - w.z * 0.5f - row * w.z + (layer == 1 ? 0.02f : 0.f);
                        p.y = corner.y + w.y * 0.5f + layer * w.y;
                        scene->spawnManager().SpawnObject(EntityType::GreenCoin, v, p, 0.f,
                                                          nullptr);
                    }
                }
            }
            // The top of the second coin layer, above the marker's middle.
            bundleOn = {c.x, corner.y + 2.f * w.y, c.z};
        }
        if (!SPlayer::auditModeSwitch() && SPlayer::gameSdkData().big_bundle_switch &&
            config->bundleDollar15 && scene->sceneRoot()) {
            // Registers itself when it first becomes active. Its prefab has no place of its
            // own: at the table's origin it stood half sunk into the felt among the coins.
            engine::GameObject& bundle = scene->gameObject().scene()->Instantiate(
                *config->bundleDollar15, scene->sceneRoot());
            glm::vec3 bc, be;
            // Adding position minus bounds centre corrects for a pivot that is not in the middle,
            // so the bundle's underside ends 0.01 above the coins.
            if (RendererBounds(&bundle, &bc, &be))
                bundle.transform().SetPosition(bundleOn + glm::vec3(0.f, be.y + 0.01f, 0.f) +
                                               bundle.transform().position() - bc);
        }
        // Recorded only when scene and templates were there and the coins had been requested.
        game.hadFinishFirstPlayCoin(true);
    }
    engine::Destroy(&gameObject());
}

// Spawner -------------------------------------------------------------------------------------

SpawnManager::~SpawnManager() {
    Destroy();
}

// Measures the markers and connects the listeners. Without a table root or templates it clears
// _scene, and the methods that create objects test that pointer and do nothing.
void SpawnManager::Init(engine::Transform* scene) {
    _scene = scene;
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!scene || !config) {
        spdlog::error("SpawnManager: the scene has no table root or no SpawnTemplateConfig");
        _scene = nullptr;
        return;
    }
    if (config->coinTower) _towerConfig.SetWithTarget(*config->coinTower->Build());
    if (config->bigGreenTower) _bigTowerConfig.SetWithBigTower(*config->bigGreenTower->Build());
    if (!RendererBounds(config->coinDropPoint, &_dropCenter, &_dropExtents))
        spdlog::error("SpawnManager: the coin drop marker has no renderer");
    const glm::vec3 c = _dropCenter, e = _dropExtents;
    // The drop line runs along the top of the marker at its centre z, from the left end to the
    // right end.
    _leftBound = {c.x - e.x, c.y + e.y, c.z};
    _rightBound = {c.x + e.x, c.y + e.y, c.z};
    _deltaBound = _rightBound - _leftBound;
    glm::vec3 tc, te;
    if (RendererBounds(config->towerSpawnPoint, &tc, &te)) {
        _towerSpawnPoint = config->towerSpawnPoint->transform().position() - glm::vec3(0, te.y, 0);
        // The marker's world height is turned into table units: a half height of 0.5 at scene
        // scale 2 gives 0.5. A scale of 0 is replaced by 1 to avoid the division.
        _towerSpawnHeight =
            te.y * 2.f / (MainScene::sceneScale != 0.f ? MainScene::sceneScale : 1.f);
    } else {
        spdlog::error("SpawnManager: the tower marker has no renderer");
    }
    // A second Init must not register the same listeners twice.
    if (!_listening) {
        _listening = true;
        SPlayer::pusherHand().listener.OnStopHead(this, [this] { OnStopHead(); });
        SPlayer::pusherHand().listener.OnShakeWorld(this, [this] { SpawnBigCoin(); });
        SPlayer::mysteryItem().listener.OnSpawnMysteryEntity(this,
                                                             [this] { OnSpawnMysteryEntity(); });
    }
    // The key lets OnStopHead pause this check while a tower is being built and resume it
    // afterwards.
    _timer.SetTimer(
        0.8f, [this] { CheckWaitSpawnCoin(); }, CHECK_WAIT_SPAWN_COIN, 0);
}

// May be called more than once, since the destructor calls it too. The player object can be gone
// before this manager, hence the test before the listeners are removed.
void SpawnManager::Destroy() {
    if (_listening && SPlayer::hasInstance()) SPlayer::RemoveAllListener(this);
    _listening = false;
    // The tower tweens hold plain pointers to scene objects and must not run on after the table is
    // closed.
    for (auto& t : _tweenList)
        t->Kill();
    _tweenList.clear();
    _timer.Clear();
}

void SpawnManager::Update(float deltaTime) {
    if (!SPlayer::isRunning()) return;
    _timer.Update(deltaTime);
    if (_tweenList.empty()) return;
    // Completion callbacks may add tweens: walk a copy, then drop the finished ones.
    std::vector<engine::TweenPtr> walk = _tweenList;
    for (auto& t : walk) {
        if (t->IsActive()) t->ManualUpdate(deltaTime);
        // A tween that has completed but is still active is killed here, so that the clean-up
        // below drops it from the list.
        if (t->IsComplete() && t->IsActive()) t->Kill();
    }
    std::erase_if(_tweenList, [](const engine::TweenPtr& t) { return !t->IsActive(); });
}

int SpawnManager::RandomSign() const {
    return engine::Random::Range(0, 1) == 0 ? -1 : 1;
}

glm::vec3 SpawnManager::GetDropPoint(float ratio) const {
    float r = std::clamp(ratio, 0.f, 1.f);
    glm::vec3 p = _leftBound + _deltaBound * r;
    int k = engine::Random::Range(0, 10);
    // The depth is the marker's centre plus one half depth, varied by k tenths of a half depth.
    // With half depth 1 and k = 5 the object lands 0.5 or 1.5 beyond the centre.
    p.z += _dropExtents.z + _dropExtents.z * (RandomSign() * k / 10.f);
    return p;
}

glm::vec3 SpawnManager::GetDropPoint(float xRatio, float zRatio) const {
    glm::vec3 p = _leftBound + _deltaBound * std::clamp(xRatio, 0.f, 1.f);
    // Here the depth is chosen by the caller: 0 is the far edge of the marker, -1 its centre, and
    // -2.5 lies one and a half half-depths in front of the centre.
    p.z += _dropExtents.z * zRatio + _dropExtents.z;
    return p;
}

// The result 0 means that the type has no drawn value, and CreateEntity then keeps what the
// template set.
int32_t SpawnManager::GetFlagIndexWith(EntityType type) const {
    if (type == EntityType::GreenCoin) return SPlayer::reward().CalcGreenCoinSpawnValue();
    if (type == EntityType::GoldCoin) return SPlayer::reward().CalcGoldCoinSpawnValue();
    return 0;
}

// Creates one object under the table root. A flagIndex of 0 asks for the value to be drawn by
// type, and another number is used as it is. The value is set before the entity joins the scene.
// Returns null if the table, the template or its GameEntity is missing.
GameEntity* SpawnManager::CreateEntity(EntityType type, int32_t flagIndex,
                                       const glm::vec3& position) {
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!_scene || !config) return nullptr;
    const engine::PrefabRef& tmpl = config->GetTemplateWithType(type, 0);
    if (!tmpl) return nullptr;
    engine::GameObject& g =
        _scene->gameObject().scene()->Instantiate(*tmpl, position, TemplateRotation(*tmpl), _scene);
    auto* e = g.GetComponent<GameEntity>();
    if (!e) {
        spdlog::error("SpawnManager: template {} has no GameEntity", tmpl->name());
        // The object is already in the scene at this point, so it has to be removed before giving
        // up.
        engine::Destroy(&g);
        return nullptr;
    }
    if (flagIndex != 0) {
        e->flagIndex(flagIndex);
    } else if (int32_t v = GetFlagIndexWith(type); v != 0) {
        e->flagIndex(v);
    }
    e->AttachToScene();
    return e;
}

void SpawnManager::SpawnObject(EntityType type, int32_t flagIndex, float ratio, float delayTime,
                               std::function<void()> onSpawnFinish) {
    SpawnObject(type, flagIndex, GetDropPoint(ratio), delayTime, std::move(onSpawnFinish));
}

void SpawnManager::SpawnObject(EntityType type, int32_t flagIndex, glm::vec3 position,
                               float delayTime, std::function<void()> onSpawnFinish) {
    // Objects other than the two coin types start 2.5 lower in z. The overload with a ratio ends
    // here as well, so the shift applies to both, and it is made once, before the delayed call
    // copies the position.
    if (type != EntityType::GoldCoin && type != EntityType::GreenCoin) position.z -= 2.5f;
    if (delayTime > 0.f) {
        _timer.SetTimer(delayTime, [this, type, flagIndex, position, onSpawnFinish] {
            CreateEntity(type, flagIndex, position);
            // The callback runs even if no object could be created, so a caller waiting for it is
            // not left hanging.
            if (onSpawnFinish) onSpawnFinish();
        });
        return;
    }
    CreateEntity(type, flagIndex, position);
    if (onSpawnFinish) onSpawnFinish();
}

GameEntity* SpawnManager::SpawnObjectWithTouchPoint(EntityType type, glm::vec2 touchPoint,
                                                    bool fallbackToRatio) {
    if (!_scene) return nullptr;
    // The view camera is brought in line with the scene first, or the ray could start from an
    // outdated view.
    engine::SyncViewWithScene();
    engine::Ray ray = engine::ViewCamera::Main().ScreenPointToRay(touchPoint.x, touchPoint.y);
    int ground = engine::Layers::NameToLayer("Ground");
    engine::RaycastHit hit;
    glm::vec3 p;
    engine::Scene* scene = _scene->gameObject().scene();
    // A missing "Ground" layer gives a negative number, which must not be used as a shift count.
    if (ground >= 0 && scene &&
        scene->physics().Raycast(ray.origin, ray.direction, 200.f, &hit, 1u << ground)) {
        // Only x follows the finger, limited to the drop line; height and depth come from the line
        // itself.
        p = {std::clamp(hit.point.x, _leftBound.x, _rightBound.x), _leftBound.y, _leftBound.z};
    } else {
        float w = engine::Screen::width();
        if (!fallbackToRatio || !(w > 0.f)) return nullptr;
        // Without a hit on the ground the share of the screen width picks the place: a touch at
        // 540 of 1080 falls in the middle.
        p = _leftBound + _deltaBound * std::clamp(touchPoint.x / w, 0.f, 1.f);
    }
    int k = engine::Random::Range(0, 10);
    // A small scatter in depth, leaning to the positive side: with half depth 1 and k = 5 it is
    // 0.24 or -0.06.
    p.z += _dropExtents.z * (RandomSign() * k / 10.f + 0.3f) * 0.3f;
    GameEntity* e = CreateEntity(type, 0, p);
    if (e) e->gameObject().AddComponent<DropAndShakeGround>();
    return e;
}

// Pays out at most one portion of the waiting slot coins per call, gold before green and fives
// before single coins. Twelve gold coins go as 5, 5, 1 and 1, and green coins wait until the gold
// ones are out.
void SpawnManager::CheckWaitSpawnCoin() {
    SlotPresenter& slot = SPlayer::slot();
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    auto row = [&](EntityType type) {
        glm::vec3 w = config ? config->coinSizeWorld() : glm::vec3(0.9f);
        // Centre of the first of five touching coins: with width 0.9 they stand at -1.8, -0.9, 0,
        // 0.9 and 1.8 from the middle.
        float x = _leftBound.x + _deltaBound.x * 0.5f - w.x * 5.f * 0.5f + w.x * 0.5f;
        for (int i = 0; i < 5; ++i) {
            SpawnObject(type, 0, glm::vec3(x + i * w.x, _leftBound.y, _leftBound.z - w.z * 0.6f),
                        0.f, nullptr);
        }
    };
    if (slot.waitSlotGoldCoin() >= 5) {
        SVibrationManager::ShortVibrate();
        SAudioManager::PlaySound(AudioConfig::coinDropMany());
        slot.SpawnSlotGoldCoin(5);
        row(EntityType::GoldCoin);
    } else if (slot.waitSlotGoldCoin() >= 1) {
        SVibrationManager::ShortVibrate();
        SAudioManager::PlaySound(AudioConfig::coinDropMany());
        slot.SpawnSlotGoldCoin(1);
        SpawnObject(EntityType::GoldCoin, 0, engine::Random::Value(), 0.f, nullptr);
    } else if (slot.waitSlotGreenCoin() >= 5) {
        SVibrationManager::ShortVibrate();
        SAudioManager::PlaySound(AudioConfig::coinDropMany());
        slot.SpawnSlotCashCoin(5);
        row(EntityType::GreenCoin);
    } else if (slot.waitSlotGreenCoin() >= 1) {
        SVibrationManager::ShortVibrate();
        SAudioManager::PlaySound(AudioConfig::coinDropMany());
        slot.SpawnSlotCashCoin(1);
        SpawnObject(EntityType::GreenCoin, 0, engine::Random::Value(), 0.f, nullptr);
    }
}

void SpawnManager::AddTowerShapeToSpawnList(EntityType type, int32_t level, float delayTime,
                                            std::function<void()> onSpawnFinish, bool isBigTower) {
    TowerShaperInfo info;
    info._type = type;
    info._level = level;
    info._delayTime = delayTime;
    info._isBigTower = isBigTower;
    info.onSpawnFinish = std::move(onSpawnFinish);
    _towerShapeToSpawnList.push_back(std::move(info));
    // A green tower is taken from the queue only in a full-push round, so one is requested
    // together with it.
    if (type == EntityType::GreenCoin) SPlayer::pusherHand().FullPushOneTime();
    StoreTowerQueue();
}

// Saves type, level and the big flag of each waiting tower; the delay and the callback are not
// kept.
void SpawnManager::StoreTowerQueue() {
    if (!SPlayer::hasInstance() || !SPlayer::instance().isInitAllPresenter()) return;
    std::vector<std::vector<int32_t>> towers;
    auto entry = [](const TowerShaperInfo& t) {
        return std::vector<int32_t>{static_cast<int32_t>(t._type), t._level, t._isBigTower ? 1 : 0};
    };
    // The tower under construction has left the queue but is not finished, so it is saved in front
    // of the others and is not lost if the game ends now.
    if (_building) towers.push_back(entry(*_building));
    for (const TowerShaperInfo& t : _towerShapeToSpawnList)
        towers.push_back(entry(t));
    SPlayer::world().towerQueue(towers);
}

// Takes at most one tower per stop, and none while another is being built. Only the front of the
// queue is considered, so a green tower waiting for its full-push round also holds back gold
// towers behind it.
void SpawnManager::OnStopHead() {
    if (_towerShapeToSpawnList.empty() || _building) return;
    const TowerShaperInfo& first = _towerShapeToSpawnList.front();
    bool take =
        first.isGoldCoin() || (first.isGreenCoin() && SPlayer::pusherHand().isFullPushRound);
    if (!take) return;
    PusherHandPresenter& pusher = SPlayer::pusherHand();
    pusher.SpawnTower();
    // The pusher and the slot coin payout stand still during construction; the callback below
    // resumes both.
    pusher.PauseForward();
    _timer.PauseTimerByKey(CHECK_WAIT_SPAWN_COIN);
    // From here on the tower lives in _building. The reference to the queue's front is invalid
    // after the pop and must not be used again.
    _building = std::move(_towerShapeToSpawnList.front());
    _towerShapeToSpawnList.pop_front();
    SAudioManager::PlaySoundLimit(AudioConfig::goldTowerSpawnSound(), 0.3f, 2);
    SVibrationManager::ShortVibrate();
    TowerShaperInfo& t = *_building;
    SpawnTowerShape(t._type, t._level, t._delayTime, t._isBigTower, [this] {
        SAudioManager::PlaySound(AudioConfig::coinDropLot());
        // The callback is copied out because the reset destroys its holder. The queue is saved
        // after the reset so that the finished tower is no longer in it, and before the callback,
        // which may add another one.
        std::function<void()> finish = _building ? _building->onSpawnFinish : nullptr;
        _building.reset();
        StoreTowerQueue();
        if (finish) finish();
        _timer.ResumeTimerByKey(CHECK_WAIT_SPAWN_COIN);
        SPlayer::pusherHand().ResumeForward();
    });
}

void SpawnManager::SpawnTowerShape(EntityType type, int32_t level, float delayTime, bool isBigTower,
                                   std::function<void()> onSpawnFinish) {
    if (!_scene) return;
    glm::vec3 base = _scene->InverseTransformPoint(_towerSpawnPoint);
    engine::Scene* scene = _scene->gameObject().scene();
    // The container stays outside the table until the last layer is done, and BuildTowerLayer then
    // attaches it.
    engine::GameObject* container = &scene->CreateGameObject("CoinTower");
    if (isBigTower) {
        // The big tower has its own place and is built in a single pass, whatever level was asked
        // for.
        base = {0.15f, base.y - 0.9f, base.z - 0.5f};
        level = 1;
    }
    // Level 0 or less still builds one layer.
    level = std::max(1, level);
    // The values are captured by copy, because the callback runs after this method has returned.
    _timer.SetTimer(std::max(0.f, delayTime), [=, this] {
        BuildTowerLayer(container, type, level, isBigTower, 0, base, onSpawnFinish);
    });
}

// Builds layer i and schedules the next one, or, after the last layer, attaches the container to
// the table and starts the lift. The coins stay children of the container until the lift ends.
void SpawnManager::BuildTowerLayer(engine::GameObject* container, EntityType type, int32_t level,
                                   bool isBigTower, int i, glm::vec3 base,
                                   std::function<void()> done) {
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!config || !_scene) return;
    const TowerConfig& layout = isBigTower ? _bigTowerConfig : _towerConfig;
    // Even layers use the first list and odd layers the second, so neighbouring layers are offset;
    // the big tower takes its coins from the first list alone.
    const std::vector<glm::vec3>& positions =
        isBigTower || i % 2 == 0 ? layout.positionList1 : layout.positionList2;
    float a = isBigTower ? config->coinSize().y * 24.f : layout.height * level;
    const engine::PrefabRef& tmpl = config->GetTemplateWithType(type, 0);
    int32_t bigValue = SPlayer::game().isNumVersion1000()  ? 100
                       : SPlayer::game().isNumVersion300() ? 20
                                                           : 10;
    engine::Scene* scene = _scene->gameObject().scene();
    for (const glm::vec3& p : positions) {
        engine::GameObject& g = scene->Instantiate(*tmpl, &container->transform());
        g.transform().SetLocalRotation(TemplateRotation(*tmpl));
        // Layers are placed below the container's origin. With pitch 0.2 and five levels a is 1.0,
        // and the layers lie at -1.0, -0.8, -0.6, -0.4 and -0.2.
        float y = isBigTower ? p.y : layout.height * i - a;
        g.transform().SetLocalPosition({p.x, y, p.z});
        if (auto* body = g.GetComponent<engine::RigidBody>()) {
            // Without gravity and kinematic, the coins keep their places while the tower is built
            // and carried up.
            body->SetUseGravity(false);
            body->SetKinematic(true);
        }
        auto* e = g.GetComponent<GameEntity>();
        if (!e) continue;
        // The tower mark and the value are set before the entity joins the scene.
        e->inTower = true;
        // Coins of the big tower share one fixed value; in an ordinary tower each coin gets its
        // own draw.
        e->flagIndex(isBigTower ? bigValue : GetFlagIndexWith(type));
        OnEntitySpawn(e);
    }
    if (i < level - 1) {
        // One layer per frame spreads the cost of a tall tower.
        _timer.SetTimer(0.f, [=, this] {
            BuildTowerLayer(container, type, level, isBigTower, i + 1, base, done);
        });
        return;
    }
    engine::Transform* ct = &container->transform();
    // Attached without keeping the world placement, since position, scale and rotation are set in
    // table space right after.
    ct->SetParent(_scene, false);
    ct->SetLocalPosition(base);
    ct->SetLocalScale(layout.scale);
    ct->SetLocalRotation(layout.rotation);
    // The lift makes up for the depth a and adds the marker's height, so at container scale 1 the
    // lowest layer ends that height above the base.
    float rise = a + _towerSpawnHeight;
    engine::Transform* sceneRoot = _scene;
    auto seq = engine::tween::NewSequence();
    seq->Append(engine::tween::To<glm::vec3>([ct] { return ct->localPosition(); },
                                             [ct](glm::vec3 v) { ct->SetLocalPosition(v); },
                                             glm::vec3(0.f, rise, 0.f), 1.f)
                    ->SetRelative()
                    .shared_from_this());
    seq->AppendCallback([ct, sceneRoot] {
        // A copy of the list is walked, because changing a coin's parent alters the container's
        // children.
        std::vector<engine::Transform*> coins = ct->children();
        for (engine::Transform* c : coins) {
            if (auto* body = c->gameObject().GetComponent<engine::RigidBody>()) {
                // At the top the coins become ordinary physics objects. They leave the container
                // with their world position kept, so nothing jumps.
                body->SetUseGravity(true);
                body->SetKinematic(false);
            }
            if (auto* e = c->gameObject().GetComponent<GameEntity>()) e->inTower = false;
            c->SetParent(sceneRoot, true);
        }
    });
    seq->AppendInterval(0.35f);
    seq->AppendCallback([container, done] {
        // The container is empty by now, so removing it does not take the coins along.
        engine::Destroy(container);
        if (done) done();
    });
    // The lift and the pause after it last 1.35 s together; in crazy mode they take about 0.34 s.
    if (SPlayer::crazyMode().isInCrazyMode) seq->SetTimeScale(4.f);
    // Manual tweens move only when this manager's Update advances them, which ties the lift to the
    // running state of the game.
    seq->SetUpdate(engine::TweenUpdate::Manual);
    _tweenList.push_back(seq);
}

// Spreads the items over the drop area by their number: one in the middle, two side by side, three
// as a triangle, four as a square. The small height differences keep neighbours from starting at
// the same level.
void SpawnManager::SpawnMysteryItem(
    const std::vector<MysteryItemPresenter::SpawnItem>& spawnItems) {
    size_t n = spawnItems.size();
    auto drop = [&](size_t i, glm::vec3 p) {
        SpawnObject(spawnItems[i].entityType(), spawnItems[i].flagIndex, p, 0.f, nullptr);
    };
    if (n == 0) return;
    if (n == 1) {
        SpawnObject(spawnItems[0].entityType(), spawnItems[0].flagIndex, 0.5f, 0.f, nullptr);
        return;
    }
    if (n == 2) {
        drop(0, GetDropPoint(0.3f));
        drop(1, GetDropPoint(0.7f) + glm::vec3(0, 0.3f, 0));
        return;
    }
    drop(0, GetDropPoint(0.3f, 0.f));
    drop(1, GetDropPoint(0.7f, 0.f) + glm::vec3(0, 0.3f, 0));
    if (n == 3) {
        drop(2, GetDropPoint(0.5f, -2.5f) + glm::vec3(0, 0.15f, 0));
        return;
    }
    drop(2, GetDropPoint(0.3f, -2.5f) + glm::vec3(0, 0.15f, 0));
    drop(3, GetDropPoint(0.7f, -2.5f) + glm::vec3(0, 0.45f, 0));
    // Any further items follow in a row of their own, never dropped on the floor of the list.
    for (size_t i = 4; i < n; ++i) {
        // With six items the last two get ratios 0.1 and 0.9. With five the divisor would be 0 and
        // is raised to 1, so the single extra item gets 0.1.
        float ratio = 0.1f + 0.8f * static_cast<float>(i - 4) / std::max<size_t>(1, n - 5);
        drop(i, GetDropPoint(ratio, -1.f) + glm::vec3(0, 0.6f + 0.15f * (i - 4), 0));
    }
}

void SpawnManager::OnSpawnMysteryEntity() {
    float ratio = 0.3f;
    for (const auto& item : SPlayer::mysteryItem().CalcTwoSpawnItem()) {
        SpawnObject(item.entityType(), item.flagIndex, ratio, 0.f, nullptr);
        // Alternates between the two sides. The exact comparison works because ratio only holds
        // these same two literals.
        ratio = ratio == 0.3f ? 0.7f : 0.3f;
    }
}

void SpawnManager::SpawnBigCoin() {
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!config || !config->bigGoldCoin || !_scene) return;
    glm::vec3 p = GetDropPoint(0.5f) - glm::vec3(0.f, 0.f, 1.f);
    engine::GameObject& g = _scene->gameObject().scene()->Instantiate(
        *config->bigGoldCoin, p, TemplateRotation(*config->bigGoldCoin), _scene);
    auto* e = g.GetComponent<GameEntity>();
    if (e) {
        e->flagIndex(GetFlagIndexWith(EntityType::GoldCoin));
        // LoadEntityFromData chooses the template by this index together with the type.
        e->scaleIndex(1);
    }
    // The flag is set right after adding the component, because its Start uses it for the fall
    // speed.
    g.AddComponent<DropAndShakeGround>().SetBig(true);
    if (e) OnEntitySpawn(e);
    SAudioManager::PlaySound(AudioConfig::bigCoinShake());
}

// Rebuilds the saved table from a cleaned copy of the list, limited to MAX_RESTORED_ITEMS. The
// saved rotation is used instead of the template's, and an item without a template is passed over.
void SpawnManager::LoadEntityFromData() {
    SpawnTemplateConfig* config = SpawnTemplateConfig::instance();
    if (!_scene || !config) return;
    size_t dropped = 0;
    std::vector<EntityShowInfo> list =
        TableSnapshot::Sanitize(SPlayer::world().entityShowList(), MAX_RESTORED_ITEMS, &dropped);
    if (dropped > 0)
        spdlog::warn("SpawnManager: the saved table had {} unusable items; they were left out",
                     dropped);
    engine::Scene* scene = _scene->gameObject().scene();
    for (EntityShowInfo& info : list) {
        const engine::PrefabRef& tmpl =
            config->GetTemplateWithType(info.entityType, info.scaleIndex);
        if (!tmpl) continue;
        engine::GameObject& g = scene->Instantiate(*tmpl, info.position, info.rotation, _scene);
        auto* e = g.GetComponent<GameEntity>();
        if (!e) continue;
        bool coin =
            info.entityType == EntityType::GoldCoin || info.entityType == EntityType::GreenCoin;
        // Values are not drawn anew here as they are in CreateEntity, so a coin saved without one
        // gets 1.
        if (coin && info.flagIndex == 0) info.flagIndex = 1;
        e->flagIndex(info.flagIndex);
        e->scaleIndex(info.scaleIndex);
        e->is15Boundle = info.is15Boundle;
        // Joins the scene last, after the saved values have been put on the entity.
        OnEntitySpawn(e);
    }
}

void SpawnManager::OnEntitySpawn(GameEntity* entity) {
    if (entity) entity->AttachToScene();
}
