#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gui/GObject.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}

class TWAction;
using TWActionPtr = std::shared_ptr<TWAction>;

// What an animation does, before it runs: built by the tw factories, started by tw::RunTween
// on a UI object or a 3D node. An action is run once.
class TWAction : public std::enable_shared_from_this<TWAction> {
  public:
    virtual ~TWAction() = default;
    // The running animation, or null for actions without one of their own.
    virtual engine::TweenPtr ApplyTween(engine::GObject* obj) = 0;
    virtual engine::TweenPtr ApplyTween(engine::Transform* node) = 0;
    // Appends the animation as the next step of `seq`.
    virtual void ApplySequence(engine::Sequence& seq, const engine::TweenPtr& anim);
    TWActionPtr SetLoop(int32_t n);
    TWActionPtr SetDelay(float seconds);

    float _duration = 0.f;
    engine::Ease _ease = engine::Ease::Linear;
    int32_t _loop = 0;
    float _delay = 0.f;

  protected:
    // Applies duration-independent settings (ease, repeat count, delay, target).
    engine::TweenPtr Setup(const engine::TweenPtr& t, const void* target,
                           bool withEase = true) const;
};

class TWMoveTo : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    glm::vec3 _position{0.f};

  protected:
    virtual bool relative() const { return false; }
};
class TWMoveBy : public TWMoveTo {
  protected:
    bool relative() const override { return true; }
};
class TWScaleTo : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    glm::vec2 _scale{1.f};

  protected:
    virtual bool relative() const { return false; }
};
class TWScaleBy : public TWScaleTo {
  protected:
    bool relative() const override { return true; }
};
class TWAlphaTo : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    float _alpha = 1.f;
};
class TWShake : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    float _strength = 0.f;
    int32_t _vibrato = 10;
    float _randomness = 90.f;
};
class TWBezierFromTo : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform*) override { return nullptr; }
    double _startX = 0, _startY = 0, _endX = 0, _endY = 0;
    double _control1X = 0, _control1Y = 0, _control2X = 0, _control2Y = 0;
};
class TWTextIntFromTo : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform*) override { return nullptr; }
    int64_t _fromV = 0, _toV = 0;
    std::string _prefix, _suffix;
    int32_t _numberMode = 0;
};
class TWRemoveSelf : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
};
class TWCallback : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    std::function<void()> _callback;
};
class TWDelay : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject*) override { return nullptr; }
    engine::TweenPtr ApplyTween(engine::Transform*) override { return nullptr; }
    void ApplySequence(engine::Sequence& seq, const engine::TweenPtr& anim) override;
};
class TWSequence : public TWAction {
  public:
    engine::TweenPtr ApplyTween(engine::GObject* obj) override;
    engine::TweenPtr ApplyTween(engine::Transform* node) override;
    std::vector<TWActionPtr> _actionList;

  private:
    template <class Target>
    engine::TweenPtr Build(Target* t);
};

// The animation actions of the game's screens and the table, and the registry of what runs on
// each target: StopAllTween stops everything started on one object, and a UI object that leaves
// the screen loses its animations by itself.
class tw {
  public:
    static std::shared_ptr<TWMoveTo> MoveTo(float duration, float x, float y,
                                            engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWMoveBy> MoveBy(float duration, float x, float y,
                                            engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWMoveBy> MoveBy(float duration, glm::vec2 by,
                                            engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWScaleTo> ScaleTo(float duration, float scale,
                                              engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWScaleTo> ScaleTo(float duration, float sx, float sy,
                                              engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWScaleBy> ScaleBy(float duration, float scale,
                                              engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWScaleBy> ScaleBy(float duration, float sx, float sy,
                                              engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWAlphaTo> AlphaTo(float duration, float alpha);
    static std::shared_ptr<TWShake> Shake(float duration, float strength,
                                          engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWBezierFromTo> BezierFromTo(float duration, double fromX, double fromY,
                                                        double toX, double toY, double len1,
                                                        double h1, double len2, double h2, int dir);
    static std::shared_ptr<TWTextIntFromTo> TextIntFromTo(float duration, int64_t from, int64_t to,
                                                          int32_t numberMode,
                                                          const std::string& prefix = "",
                                                          const std::string& suffix = "",
                                                          engine::Ease ease = engine::Ease::Linear);
    static std::shared_ptr<TWRemoveSelf> RemoveSelf(float duration);
    static std::shared_ptr<TWDelay> Delay(float duration);
    static std::shared_ptr<TWCallback> Callback(std::function<void()> callback);
    static std::shared_ptr<TWCallback> Callback(float duration, std::function<void()> callback);
    static std::shared_ptr<TWSequence> Sequence(std::vector<TWActionPtr> actions);
    template <class... A>
    static std::shared_ptr<TWSequence> Sequence(A... actions) {
        return Sequence(std::vector<TWActionPtr>{TWActionPtr(std::move(actions))...});
    }

    // Starts the action on the object; null (logged) for an action without an animation.
    static engine::TweenPtr RunTween(engine::GObject* obj, const TWActionPtr& action);
    static engine::TweenPtr RunTween(engine::Transform* node, const TWActionPtr& action);
    // Kills without completing everything RunTween started on the target (and, for UI objects,
    // the toolkit's own tweens on it). No completion or kill callbacks run.
    static void StopAllTween(engine::GObject* obj);
    static void StopAllTween(engine::Transform* node);
    static void OnTargetRemovedFromStage(engine::EventContext& ctx);

    // Counting text: the text of value v in a number mode (0 decimal, 1 gold units, 2 cash).
    static std::string FormatNumber(int64_t v, int32_t numberMode);
    static double BezierRat(double p0, double p1, double p2, double p3, double t);
    // Animations listed under a target (tests, diagnostics).
    static size_t CountOf(const engine::GObject* obj);
    static size_t CountOf(const engine::Transform* node);
    static bool HasList(const engine::GObject* obj);
    static bool HasList(const engine::Transform* node);

    static const std::function<float()> s_emptyFloatGetter;
    static const std::function<void(float)> s_emptyFloatSetter;

  private:
    static void KillList(std::vector<engine::TweenPtr>& list);
    static std::unordered_map<const engine::GObject*, std::vector<engine::TweenPtr>>& s_allTweenA();
    static std::unordered_map<const void*, std::vector<engine::TweenPtr>>& s_allTweenB();
};

// The ready-made effects built from tw actions.
class TweenTool {
  public:
    // Hidden and transparent, then after `delay` visible and faded in over 0.3 s.
    static void DelayShow(engine::GObject* node, float delay);
    // Counts the node's text from `from` to `to` (gold or cash format) with a scale pulse.
    static void RunNumber(engine::GObject* node, int64_t from, int64_t to, bool isGold,
                          const std::string& prefix, const std::string& suffix, float duration);
    // The jump-to-target flight: grows, flies along a curve to (toX, toY), fades and removes
    // itself; onFinish runs when the flight arrives.
    static void RunBezierJump(engine::GObject* node, float normalScale, float toX, float toY,
                              std::function<void()> onFinish);
};
