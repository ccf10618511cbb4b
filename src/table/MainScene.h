#pragma once
// The driver at the root of the pusher table: starts the table once the scene is loaded, turns
// taps into dropped coins, keeps the list of items on the table and the sums the reward rules
// need, pauses the table while a dialog is open, runs crazy-mode showers and slot payouts, and
// plays the fly-up effect of a payout. One instance, reachable through `instance`.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "core/STimer.h"
#include "engine/scene/Registry.h"
#include "table/GameEntity.h"
#include "table/SpawnManager.h"

namespace engine {
class GComponent;
class GObject;
class Transform;
}  // namespace engine

// A payout on its way to the balance: credited when its icon lands, or at once when the icon
// is killed, the scene ends or the game quits or goes to the background — exactly once.
struct PendingCredit {
    int coinType = 0;  // 0 gold, 1 green (cash)
    int64_t amount = 0;
    bool isFloatGold1 = false;
    bool isFloatGold5 = false;
    bool settled = false;
};

class MainScene : public engine::Behaviour {
  public:
    static constexpr const char* TOUCH_INTERVAL = "TouchInterval";
    static constexpr float TOUCH_INTERVAL_SECONDS = 0.2f;

    static void Describe(engine::TypeBuilder<MainScene>& t);

    static inline MainScene* instance = nullptr;
    static inline bool isInitValid = false;
    static inline float sceneScale = 3.f;

    void OnGameEntityAdd(GameEntity* e);
    void OnGameEntityRemove(GameEntity* e);
    void ShowCoinFlyEffect(engine::GameObject* obj, int coinType, int64_t coinCount,
                           bool isFloatGold1, bool isFloatGold5);
    void EnterCrazyMode();
    void ExitCrazyMode();
    void SlotSpinReward();
    void UpdateTotalGreenCoinCashCount();
    void OnSlotRewardTowerFinish();
    void OnSpawnCrazyModeGoldCoinFinish();
    void OnSpawnCrazyModeGreenCoinFinish();
    // A tap on the table at a window point.
    void OnTouch(glm::vec2 point);
    static bool IsUseTouch();
    void InitTouchListener();

    // Credits every payout still in flight (quit, background, scene end).
    void SettleAllPendingCredits();
    // Writes the table snapshot now.
    void SaveSnapshot();

    SpawnManager& spawnManager() { return _spawnManager; }
    const GameEntityList& entities() const { return _entities; }
    const GameEntityList& greenCoinEntities() const { return _greenCoinEntities; }
    engine::Transform* sceneRoot() const { return _scene; }
    bool started() const { return _tableStarted; }
    // Sums of payouts credited to the balances by this table (gold includes the 0.1 and 0.5
    // coins as tenths), and those still in flight.
    static int64_t creditedGold() { return s_creditedGold; }
    static int64_t creditedCash() { return s_creditedCash; }
    static int64_t creditedGoldTenths() { return s_creditedGoldTenths; }
    size_t pendingCreditCount() const;
    // Sums still in flight: whole gold, tenths of gold (the 0.1 and 0.5 coins), cash.
    int64_t pendingGold() const;
    int64_t pendingGoldTenths() const;
    int64_t pendingCash() const;
    int64_t tapsDropped() const { return _tapsDropped; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    // Settles one payout; works after the driver is gone too (callbacks of the fly effect).
    static void Credit(PendingCredit& c);
    void CrazyWave(EntityType type, int count, bool gold);

    engine::Transform* _scene = nullptr;
    STimer _timer;
    STimer _lateTimer;
    SpawnManager _spawnManager;
    GameEntityList _entities;
    GameEntityList _greenCoinEntities;
    bool _isUseTouch = false;
    bool _tableStarted = false;
    std::vector<std::shared_ptr<PendingCredit>> _pending;
    static inline int64_t s_creditedGold = 0;
    static inline int64_t s_creditedCash = 0;
    static inline int64_t s_creditedGoldTenths = 0;
    int64_t _tapsDropped = 0;
    int _pointerHandle = 0;
    engine::GComponent* _touchView = nullptr;
    // The HUD's view may be disposed before the table: unsubscribe only while it lives.
    std::weak_ptr<engine::GObject> _touchViewAlive;
    void DropTouchView();
    int _generation = 0;
};
