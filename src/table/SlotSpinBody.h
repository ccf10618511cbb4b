#pragma once
// The slot machine's reels. The rules draw the three symbols before a spin (SlotPresenter's
// bonusResult); the body starts one reel per sample symbol on OnSpinStart, each reel scrolls
// its strip downwards, recycles symbols that leave the window at the bottom, slows down and
// settles on its target with a small overshoot, and the body reports back to the rules.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/STimer.h"
#include "engine/scene/Registry.h"
#include "engine/tween/Tween.h"

namespace engine {
class MeshRenderer;
}

// One symbol of a reel strip: the reward id it stands for and its template.
struct SpinItemConfig {
    int32_t id = 0;
    engine::PrefabRef prefab;
};

template <>
struct engine::StructFields<SpinItemConfig> {
    static constexpr bool defined = true;
    static void Describe(StructBuilder<SpinItemConfig>& b) {
        b.Field("id", &SpinItemConfig::id).Field("prefab", &SpinItemConfig::prefab);
    }
};

enum class VelocityStep : int32_t {
    Idle = 0,
    SpeedUpStart = 1,
    SpeedUpFinish = 2,
    SpeedDownStart = 3,
    SpeedDownFinish = 4,
};

class SlotSpinBody;

// One reel: a container whose local y scrolls, holding the strip's symbols bottom to top.
class SlotSpinEntry {
  public:
    struct ShowItem {
        engine::Transform* transform = nullptr;
        int32_t id = 0;
        std::vector<engine::MeshRenderer*> renderers;  // hidden outside the window
    };

    // Builds the strip from the body's symbol list around `sample` (destroyed afterwards).
    SlotSpinEntry(engine::Transform& sample, SlotSpinBody& body, int index);
    ~SlotSpinEntry();
    SlotSpinEntry(const SlotSpinEntry&) = delete;
    SlotSpinEntry& operator=(const SlotSpinEntry&) = delete;

    void StartSpin(int32_t targetId, float delay);
    void StopSpin(float delay, bool autoFixTime);
    void Update(float deltaTime);
    void Step(float deltaTime);
    bool CheckOutOfViewBottomItem();
    bool IsItemOutOfViewBottom(size_t index) const;
    void MoveBottomToTop();
    float CalcTargetShowItemY(const ShowItem& item) const;
    float CalcTargetShowItemY(int32_t targetId) const;
    void CheckFinishAction();
    static float EasingInApply(float k) { return k * k * k * k; }
    static float EasingOutApply(float k) { return (2.f - k) * k; }

    bool isReadyEnd() const { return _isReadyEnd; }
    bool spinning() const { return _spinning; }
    bool stopping() const { return _stopping; }
    VelocityStep velocityStep() const { return _velocityStep; }
    float velocity() const { return _velocity; }
    int32_t targetSpinId() const { return _targetSpinId; }
    int index() const { return _index; }
    const std::vector<ShowItem>& items() const { return _itemList; }
    // The id of the symbol nearest the window's centre.
    int32_t ShownId() const;
    bool HasSymbol(int32_t id) const;
    // Container height of the strip (for tests and the automation state).
    float positionY() const { return _position.y; }

  private:
    // Moves the container and shows only the symbols the window can show.
    void ApplyPosition();
    int FindFirst(int32_t id) const;
    // Puts the last symbol below the first (the strip runs out below a target placed low).
    void MoveTopToBottom();
    // Keeps the strip's numbers small between spins; nothing visible moves.
    void Rebase();

    SlotSpinBody* _spinBody;
    int _index;
    float _itemHeight;
    engine::Transform* _container = nullptr;
    glm::vec3 _position{0.f};
    glm::vec3 _centerPosition{0.f};
    float _containerScale = 1.f;
    float _viewBottom = 0.f;
    std::vector<ShowItem> _itemList;
    float _totalHeight = 0.f;
    VelocityStep _velocityStep = VelocityStep::Idle;
    float _accleTime = 0.f, _accleDuration = 0.f, _velocityStart = 0.f, _velocity = 0.f;
    bool _spinning = false;
    bool _stopping = false;
    bool _isSpeedUp = false;
    bool _allowFixDelta = false;
    bool _isReadyEnd = false;
    int32_t _targetSpinId = 0;
    STimer _timer;
    engine::TweenPtr _tween;
};

class SlotSpinBody : public engine::Behaviour {
  public:
    static constexpr int REEL_COUNT = 3;
    static void Describe(engine::TypeBuilder<SlotSpinBody>& t);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartSpin();
    void OnEntrySpinReadyEnd();
    void OnEntrySpinFinish(SlotSpinEntry& entry);
    void OnSpinFinish();

    bool isPlaying() const { return _isPlaying; }
    // The reels were built: exactly three, every reward id on every strip.
    bool isValid() const { return _isValid; }
    const std::vector<std::unique_ptr<SlotSpinEntry>>& entries() const { return _entries; }
    // The live machine of the running scene (automation state), or null.
    static SlotSpinBody* current() { return s_current; }

    // Scene values the reels read.
    const std::vector<SpinItemConfig>& itemConfigList() const { return _itemConfigList; }
    float itemHeight() const { return _itemHeight; }
    float spaceY() const { return _spaceY; }
    float speedUpDuration() const { return _speedUpDuration; }
    float speedUpVelocity() const { return _speedUpVelocity; }
    float speedDownDuration() const { return _speedDownDuration; }
    float speedDownVelocity() const { return _speedDownVelocity; }
    float stopInterval() const { return _stopInterval; }
    float autoStopTime() const { return _autoStopTime; }
    float maskHalfHeight() const { return _maskHalfHeight; }

  private:
    // Reward ids the rules can draw that a strip lacks (logged once at start).
    std::vector<int32_t> MissingRewardIds() const;

    std::vector<SpinItemConfig> _itemConfigList;
    std::vector<engine::Transform*> _spinList;
    float _itemHeight = 1.8f;
    float _spaceY = 0.f;
    float _speedUpDuration = 1.f;
    float _speedUpVelocity = -10.f;
    float _speedDownDuration = 1.f;
    float _speedDownVelocity = 10.f;
    float _stopInterval = 1.f;
    float _startDelay = 0.5f;
    float _startInterval = 0.5f;
    float _autoStopTime = 5.f;
    // Half height of the window in the container's parent units: symbols wholly outside it
    // are not drawn (the machine's frame hides the parts that stick out).
    float _maskHalfHeight = 1.f;
    std::vector<std::unique_ptr<SlotSpinEntry>> _entries;
    STimer _timer;
    bool _isPlaying = false;
    bool _isValid = false;
    bool _allEndQueued = false;
    static inline SlotSpinBody* s_current = nullptr;
};
