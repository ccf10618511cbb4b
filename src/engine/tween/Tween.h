#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/tween/Ease.h"

namespace engine {

// Which clock drives a tween. Manual tweens move only when their owner calls ManualUpdate.
enum class TweenUpdate { Scaled, Unscaled, Manual };

// A running animation: a value tween, a shake or a sequence. Created through the factories
// below, which register it with TweenManager; it stays alive there until it finishes or is
// killed. All callbacks run inside TweenManager::Update (Tweens phase) or inside the owner's
// ManualUpdate, on the main thread; they may start, kill or append other tweens.
class Tweener : public std::enable_shared_from_this<Tweener> {
  public:
    using Callback = std::function<void()>;
    virtual ~Tweener() = default;

    // Configuration; every setter returns the tweener so calls chain. Changing a tween that has
    // already started is allowed for callbacks, time scale and update mode only.
    Tweener& SetDelay(float seconds);
    // Extra plays after the first: 0 plays once, -1 repeats until killed.
    Tweener& SetLoops(int repeat, bool yoyo = false);
    Tweener& SetEase(Ease ease);
    Tweener& SetRelative(bool relative = true);
    Tweener& SetTarget(const void* target);
    // A small integer that tells apart groups of tweens on the same target.
    Tweener& SetTag(int tag);
    Tweener& SetTimeScale(float scale);
    Tweener& SetUpdate(TweenUpdate mode);
    Tweener& OnComplete(Callback cb);
    // Runs once when the tween ends for any reason: finished, killed or completed by Kill(true).
    Tweener& OnKill(Callback cb);
    Tweener& OnUpdate(Callback cb);
    Tweener& OnStart(Callback cb);

    // Ends the tween. complete = true jumps to the end values and runs the completion callback
    // first. Killing a finished or killed tween does nothing.
    void Kill(bool complete = false);
    // Advances this tween by dt seconds (times its own time scale). Meant for TweenUpdate::Manual.
    void ManualUpdate(float dt);

    bool IsActive() const { return !_dead; }
    bool IsComplete() const { return _completed; }
    bool HasStarted() const { return _started; }
    const void* target() const { return _target; }
    int tag() const { return _tag; }
    float delay() const { return _delay; }
    int loops() const { return _loops; }
    Ease ease() const { return _ease; }
    bool relative() const { return _relative; }
    TweenUpdate updateMode() const { return _update; }
    float duration() const { return _duration; }
    // Delay plus every play; infinity for endless loops.
    float TotalDuration() const;
    // Seconds advanced so far, delay included.
    float elapsed() const { return _elapsed; }
    bool inSequence() const { return _inSequence; }

  protected:
    explicit Tweener(float duration) : _duration(duration < 0.f ? 0.f : duration) {}
    // Called once, when the delay has first passed: capture start values here.
    virtual void Begin() {}
    // Shows the animation at play `cycle`, eased-free local progress `t` in [0, 1].
    virtual void Apply(float t, int cycle) = 0;
    // A sequence re-arms its steps for every loop of its own.
    virtual void Rewind();

    void Advance(float dt);
    void Finish();
    friend class Sequence;
    friend class TweenManager;

    float _duration;
    float _delay = 0.f;
    int _loops = 0;
    bool _yoyo = false;
    Ease _ease = Ease::Linear;
    bool _relative = false;
    const void* _target = nullptr;
    int _tag = 0;
    float _timeScale = 1.f;
    TweenUpdate _update = TweenUpdate::Scaled;
    Callback _onComplete, _onKill, _onUpdate, _onStart;

    float _elapsed = 0.f;
    int _cycle = 0;
    bool _started = false;
    bool _captured = false;  // start values are read once, not again for every loop
    bool _completed = false;
    bool _dead = false;
    bool _inSequence = false;
};

using TweenPtr = std::shared_ptr<Tweener>;

// A value tween between a getter and a setter. Relative: the end value is added to the value
// read when the tween starts. Integers are rounded to the nearest value.
template <typename T>
class ValueTween final : public Tweener {
  public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;
    ValueTween(Getter get, Setter set, T end, float duration)
        : Tweener(duration), _get(std::move(get)), _set(std::move(set)), _end(end) {}
    // Start from `from` instead of the getter's value.
    ValueTween& From(T from) {
        _hasFrom = true;
        _from = from;
        return *this;
    }
    T startValue() const { return _start; }
    T endValue() const { return _target; }

  protected:
    void Begin() override {
        _start = _hasFrom ? _from : (_get ? _get() : T{});
        _target = _relative ? _start + _end : _end;
    }
    void Apply(float t, int cycle) override;

  private:
    Getter _get;
    Setter _set;
    T _end;
    T _from{};
    bool _hasFrom = false;
    T _start{};
    T _target{};
};

// Shakes a position around the value it had when the shake started and returns it there.
// Strength per axis; vibrato = shakes per second; randomness in degrees (0..180) of how far
// each shake may turn from the opposite of the last one.
class ShakeTween final : public Tweener {
  public:
    using Getter = std::function<glm::vec3()>;
    using Setter = std::function<void(glm::vec3)>;
    ShakeTween(Getter get, Setter set, float duration, glm::vec3 strength, int vibrato,
               float randomness, bool fadeOut);

  protected:
    void Begin() override;
    void Apply(float t, int cycle) override;

  private:
    Getter _get;
    Setter _set;
    glm::vec3 _strength;
    int _vibrato;
    float _randomness;
    bool _fadeOut;
    glm::vec3 _origin{0.f};
    std::vector<glm::vec3> _points;  // offsets, the last one is zero
};

// Steps played one after another (Append) or at fixed times (Insert). A step's own delay is
// waited inside the sequence; its loops play inside its slot. The sequence owns its steps:
// they leave TweenManager and move only with the sequence.
class Sequence final : public Tweener {
  public:
    Sequence() : Tweener(0.f) {}
    Sequence& Append(const TweenPtr& step);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(Callback cb);
    // Starts `step` at `time` seconds into the sequence, alongside whatever plays then.
    Sequence& Insert(float time, const TweenPtr& step);
    // Starts `step` together with the step appended last.
    Sequence& Join(const TweenPtr& step);
    size_t stepCount() const { return _steps.size(); }

  protected:
    void Apply(float t, int cycle) override;
    void Rewind() override;

  private:
    struct Step {
        float at;
        TweenPtr tween;
    };
    void Place(float at, const TweenPtr& step);
    std::vector<Step> _steps;
    float _lastStart = 0.f;
};

namespace tween {
template <typename T>
std::shared_ptr<ValueTween<T>> To(typename ValueTween<T>::Getter get,
                                  typename ValueTween<T>::Setter set, T end, float duration);
std::shared_ptr<ValueTween<float>> To(std::function<float()> get, std::function<void(float)> set,
                                      float end, float duration);
std::shared_ptr<ShakeTween> ShakePosition(ShakeTween::Getter get, ShakeTween::Setter set,
                                          float duration, glm::vec3 strength, int vibrato = 10,
                                          float randomness = 90.f, bool fadeOut = true);
std::shared_ptr<Sequence> NewSequence();
// A tween of nothing that lasts `seconds`; the usual base of a delayed call.
TweenPtr Delay(float seconds);
TweenPtr DelayedCall(float seconds, Tweener::Callback cb);
}  // namespace tween

// Owner of every live tween. Update is called once per frame in the Tweens phase.
class TweenManager {
  public:
    static void Add(const TweenPtr& t);
    // Scaled tweens advance by `scaledDt`, unscaled ones by `unscaledDt`; manual ones not at all.
    static void Update(float scaledDt, float unscaledDt);
    // Steps with the frame clock of engine::Time.
    static void UpdateFromFrameTime();
    // Kills every tween with this target (and, when tag >= 0, this tag). Returns how many.
    static int KillTweensOf(const void* target, bool complete = false, int tag = -1);
    static bool IsTweening(const void* target, int tag = -1);
    static void KillAll(bool complete = false);
    static size_t Count();
    // Forgets everything without callbacks (tests).
    static void Reset();

  private:
    static std::vector<TweenPtr>& List();
    static void Remove(Tweener* t);
    friend class Sequence;
};

}  // namespace engine
