#pragma once
#include <cstdint>
#include <memory>

class MainSceneUI;
namespace engine {
class GObject;
}

// The HUD's gold and cash numbers: they roll to a new balance over half a second, and during a
// fly effect (20 coins from the screen centre to the balance icon) they wait for the first
// coin to land. Every coin that leaves the air, landed or lost, counts down the in-flight
// number, so the labels always return to the balance.
class RewardRefreshAnimation {
  public:
    enum class AnimationType { Gold = 0, Cash = 1, Fission = 2 };
    static constexpr int FLY_COIN_COUNT = 20;

    // One rolling number: idle → rolling (duration) → idle; a new target while rolling starts
    // again from the value shown.
    struct AnimationEntry {
        double passTime = 0;
        int64_t targetValue = 0, startValue = 0, deltaValue = 0;
        bool running = false;
        double duration = 0.5;
        int64_t curValue = 0;
        bool isValueChange = false;

        void RollTo(int64_t target);
        void Update(double dt);
    };

    explicit RewardRefreshAnimation(MainSceneUI* sceneUI);
    ~RewardRefreshAnimation();
    RewardRefreshAnimation(const RewardRefreshAnimation&) = delete;
    RewardRefreshAnimation& operator=(const RewardRefreshAnimation&) = delete;

    void Update(float dt);
    void SyncGoldCount();
    void SyncCashCount();

    const AnimationEntry& goldAnimation() const { return _goldAnimation; }
    const AnimationEntry& cashAnimation() const { return _cashAnimation; }
    int flyGoldCount() const { return _flyGoldCount; }
    int flyCashCount() const { return _flyCashCount; }

    static const char* TypeName(AnimationType type);

  private:
    void ShowFlyEffect(AnimationType type);
    void FlyOneCoin(AnimationType type, float startX, float startY, float innerDelay);
    void OnCoinArrive(AnimationType type);
    // A coin that will never land (not created, or removed on the way).
    void OnCoinLost(AnimationType type);
    void ApplyLabels();

    MainSceneUI* _sceneUI;
    AnimationEntry _goldAnimation, _cashAnimation;
    int _flyGoldCount = 0, _flyCashCount = 0;
    // Coins in the air outlive this object (they fly on the top layer); they check this first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
