/*
 * Turns small action objects into tweens on UI objects or 3D nodes and tracks the running ones by
 * target so they can be stopped together. The factories only fill in an action; RunTween makes it
 * live through ApplyTween, and a sequence does the same for its members, each adding itself
 * through ApplySequence. Two maps, one for UI objects and one for 3D nodes, hold the tweens, and a
 * kill handler on each takes it out again. Tweens keep plain pointers to their targets, so a
 * target must outlive them: leaving the stage stops a UI object's tweens, while StopAllTween does
 * so for a node.
 */
#include "ui/tw.h"

#include <algorithm>
#include <cmath>

#include "core/Util.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {
// Marks the removed-from-screen handler so it is added to an object only once.
const char kStageKey = 0;

// The easing curve used when an action brings none of its own.
constexpr Ease kDefaultEase = Ease::OutQuad;
}  // namespace

const std::function<float()> tw::s_emptyFloatGetter = [] { return 0.f; };
const std::function<void(float)> tw::s_emptyFloatSetter = [](float) {};

// ---- TWAction ----

void TWAction::ApplySequence(engine::Sequence& seq, const TweenPtr& anim) {
    // An action that produced no tween adds nothing to the sequence.
    if (anim) seq.Append(anim);
}

TWActionPtr TWAction::SetLoop(int32_t n) {
    // Only stored here and read when ApplyTween runs, so changing it later does not touch a tween
    // already started. shared_from_this requires the action to be owned by a shared_ptr, as the
    // factories make it.
    _loop = n;
    return shared_from_this();
}

TWActionPtr TWAction::SetDelay(float seconds) {
    _delay = seconds;
    return shared_from_this();
}

// The common last step of the ApplyTween methods. Pass withEase as false where the tween sets its
// own curve or animates nothing visible; otherwise _ease would overwrite that curve.
TweenPtr TWAction::Setup(const TweenPtr& t, const void* target, bool withEase) const {
    if (withEase) t->SetEase(_ease);
    t->SetLoops(_loop).SetDelay(_delay).SetTarget(target);
    return t;
}

namespace {
// A tween that changes nothing and serves only as a timer: its completion marks the end of
// `duration`.
TweenPtr Dummy(float duration) {
    return tween::To<float>(tw::s_emptyFloatGetter, tw::s_emptyFloatSetter, 1.f, duration);
}
}  // namespace

TweenPtr TWMoveTo::ApplyTween(GObject* obj) {
    auto t = tween::To<glm::vec2>([obj] { return obj->xy(); },
                                  [obj](glm::vec2 v) { obj->SetXY(v.x, v.y); },
                                  glm::vec2(_position.x, _position.y), _duration);
    // relative() decides whether _position is read as an end point or as an offset, so one body
    // serves both kinds of move.
    t->SetRelative(relative());
    return Setup(t, obj);
}

TweenPtr TWMoveTo::ApplyTween(Transform* node) {
    // All three axes are animated. The factories set z to 0, so an absolute move also brings the
    // node's local z to 0, while a relative one leaves it alone.
    auto t = tween::To<glm::vec3>([node] { return node->localPosition(); },
                                  [node](glm::vec3 v) { node->SetLocalPosition(v); }, _position,
                                  _duration);
    t->SetRelative(relative());
    return Setup(t, node);
}

TweenPtr TWScaleTo::ApplyTween(GObject* obj) {
    auto t =
        tween::To<glm::vec2>([obj] { return obj->scale(); },
                             [obj](glm::vec2 v) { obj->SetScale(v.x, v.y); }, _scale, _duration);
    t->SetRelative(relative());
    return Setup(t, obj);
}

TweenPtr TWScaleTo::ApplyTween(Transform* node) {
    auto t = tween::To<glm::vec2>([node] { return glm::vec2(node->localScale()); },
                                  [node](glm::vec2 v) {
                                      // Only x and y are animated; z is read afresh at each step
                                      // so that the tween does not overwrite it.
                                      node->SetLocalScale({v.x, v.y, node->localScale().z});
                                  },
                                  _scale, _duration);
    t->SetRelative(relative());
    return Setup(t, node);
}

TweenPtr TWAlphaTo::ApplyTween(GObject* obj) {
    auto t = tween::To<float>([obj] { return obj->alpha(); }, [obj](float a) { obj->SetAlpha(a); },
                              _alpha, _duration);
    return Setup(t, obj);
}

TweenPtr TWAlphaTo::ApplyTween(Transform* node) {
    return Setup(Dummy(_duration), node);  // 3D nodes have no alpha: the step only takes its time
}

TweenPtr TWShake::ApplyTween(GObject* obj) {
    // UI positions have two axes, so z goes in as 0 with zero strength and is dropped by the
    // setter.
    auto t =
        tween::ShakePosition([obj] { return glm::vec3(obj->x(), obj->y(), 0.f); },
                             [obj](glm::vec3 v) { obj->SetXY(v.x, v.y); }, _duration,
                             glm::vec3(_strength, _strength, 0.f), _vibrato, _randomness, true);
    return Setup(t, obj);
}

TweenPtr TWShake::ApplyTween(Transform* node) {
    auto t =
        tween::ShakePosition([node] { return node->localPosition(); },
                             [node](glm::vec3 v) { node->SetLocalPosition(v); }, _duration,
                             glm::vec3(_strength, _strength, 0.f), _vibrato, _randomness, true);
    return Setup(t, node);
}

TweenPtr TWBezierFromTo::ApplyTween(GObject* obj) {
    // The points are copied into locals so that the setter captures values and does not depend on
    // the action staying alive.
    double sx = _startX, sy = _startY, ex = _endX, ey = _endY;
    double c1x = _control1X, c1y = _control1Y, c2x = _control2X, c2y = _control2Y;
    // The tween runs a plain progress value p from 0 to 1, and the setter computes the point on
    // the curve for it. Easing therefore changes the speed along the path, never its shape.
    auto t = tween::To<float>(
        tw::s_emptyFloatGetter,
        [=](float p) {
            obj->SetXY(static_cast<float>(tw::BezierRat(sx, c1x, c2x, ex, p)),
                       static_cast<float>(tw::BezierRat(sy, c1y, c2y, ey, p)));
        },
        1.f, _duration);
    t->From(0.f);
    t->SetEase(kDefaultEase);
    // The curve was set just above; letting Setup apply _ease would replace it with the factory's
    // Linear.
    return Setup(t, obj, false);
}

TweenPtr TWTextIntFromTo::ApplyTween(GObject* obj) {
    int32_t mode = _numberMode;
    std::string prefix = _prefix, suffix = _suffix;
    // There is no getter because a text has no number to read back; From supplies the start value
    // instead, so it must stay.
    auto t = tween::To<int64_t>(
        nullptr,
        [=](int64_t v) {
            std::string s = tw::FormatNumber(v, mode);
            // An unknown number mode formats as an empty string, and the text is then left blank,
            // without prefix or suffix.
            obj->SetText(s.empty() ? s : prefix + s + suffix);
        },
        _toV, _duration);
    t->From(_fromV);
    return Setup(t, obj);
}

TweenPtr TWRemoveSelf::ApplyTween(GObject* obj) {
    auto t = Dummy(_duration);
    t->OnComplete([obj] {
        // Something else may have disposed the object while the timer ran, so it is not disposed
        // twice.
        if (!obj->isDisposed()) obj->Dispose();
    });
    return Setup(t, obj, false);
}

TweenPtr TWRemoveSelf::ApplyTween(Transform* node) {
    auto t = Dummy(_duration);
    // Destroys the whole game object that owns the node, not just the transform.
    t->OnComplete([node] { engine::Destroy(&node->gameObject()); });
    return Setup(t, node, false);
}

TweenPtr TWCallback::ApplyTween(GObject* obj) {
    auto t = Dummy(_duration);
    // The callback fires when the timer completes, so inside a sequence it runs after the earlier
    // steps have finished.
    if (_callback) t->OnComplete(_callback);
    return Setup(t, obj, false);
}

TweenPtr TWCallback::ApplyTween(Transform* node) {
    auto t = Dummy(_duration);
    if (_callback) t->OnComplete(_callback);
    return Setup(t, node, false);
}

void TWDelay::ApplySequence(engine::Sequence& seq, const TweenPtr&) {
    // The tween argument is ignored: a delay is a gap in the sequence, not a tween.
    seq.AppendInterval(_duration);
}

template <class Target>
TweenPtr TWSequence::Build(Target* target) {
    auto seq = tween::NewSequence();
    for (const auto& a : _actionList) {
        // Null entries are skipped, so callers may leave out optional steps.
        if (!a) continue;
        TweenPtr anim = a->ApplyTween(target);
        a->ApplySequence(*seq, anim);
    }
    // Delay and loops here belong to the sequence as a whole; those of the members were set by
    // their own Setup. The sequence's _ease is not used.
    seq->SetDelay(_delay).SetLoops(_loop).SetTarget(target);
    return seq;
}

TweenPtr TWSequence::ApplyTween(GObject* obj) {
    return Build(obj);
}
TweenPtr TWSequence::ApplyTween(Transform* node) {
    return Build(node);
}

// ---- factories ----

namespace {
template <class T>
std::shared_ptr<T> Make(float duration, Ease ease = Ease::Linear) {
    // Creates the action in a shared_ptr, which SetLoop and SetDelay rely on.
    auto a = std::make_shared<T>();
    a->_duration = duration;
    a->_ease = ease;
    return a;
}
}  // namespace

std::shared_ptr<TWMoveTo> tw::MoveTo(float duration, float x, float y, Ease ease) {
    auto a = Make<TWMoveTo>(duration, ease);
    a->_position = {x, y, 0.f};
    return a;
}
std::shared_ptr<TWMoveBy> tw::MoveBy(float duration, float x, float y, Ease ease) {
    auto a = Make<TWMoveBy>(duration, ease);
    a->_position = {x, y, 0.f};
    return a;
}
std::shared_ptr<TWMoveBy> tw::MoveBy(float duration, glm::vec2 by, Ease ease) {
    return MoveBy(duration, by.x, by.y, ease);
}
std::shared_ptr<TWScaleTo> tw::ScaleTo(float duration, float scale, Ease ease) {
    return ScaleTo(duration, scale, scale, ease);
}
std::shared_ptr<TWScaleTo> tw::ScaleTo(float duration, float sx, float sy, Ease ease) {
    auto a = Make<TWScaleTo>(duration, ease);
    a->_scale = {sx, sy};
    return a;
}
std::shared_ptr<TWScaleBy> tw::ScaleBy(float duration, float scale, Ease ease) {
    return ScaleBy(duration, scale, scale, ease);
}
std::shared_ptr<TWScaleBy> tw::ScaleBy(float duration, float sx, float sy, Ease ease) {
    auto a = Make<TWScaleBy>(duration, ease);
    a->_scale = {sx, sy};
    return a;
}
std::shared_ptr<TWAlphaTo> tw::AlphaTo(float duration, float alpha) {
    auto a = Make<TWAlphaTo>(duration);
    a->_alpha = alpha;
    return a;
}
std::shared_ptr<TWShake> tw::Shake(float duration, float strength, Ease ease) {
    auto a = Make<TWShake>(duration, ease);
    a->_strength = strength;
    return a;
}
std::shared_ptr<TWBezierFromTo> tw::BezierFromTo(float duration, double fromX, double fromY,
                                                 double toX, double toY, double len1, double h1,
                                                 double len2, double h2, int dir) {
    // Control points are given as fractions of the straight line: len along it, h sideways from
    // it, with dir choosing the side. From (0, 0) to (100, 0) with len 0.2 and 0.8, h 0.2 and dir
    // -1, the sideways vector is (0, -100), giving controls (20, -20) and (80, -20); halfway the
    // path is at (50, -15).
    auto a = Make<TWBezierFromTo>(duration);
    double dx = toX - fromX, dy = toY - fromY;
    // The direction turned by a quarter, one way or the other. Its length equals the distance, so
    // the bulge grows with the flight.
    double nx = dir < 0 ? dy : -dy, ny = dir < 0 ? -dx : dx;
    a->_startX = fromX;
    a->_startY = fromY;
    a->_endX = toX;
    a->_endY = toY;
    a->_control1X = fromX + len1 * dx + h1 * nx;
    a->_control1Y = fromY + len1 * dy + h1 * ny;
    a->_control2X = fromX + len2 * dx + h2 * nx;
    a->_control2Y = fromY + len2 * dy + h2 * ny;
    return a;
}
std::shared_ptr<TWTextIntFromTo> tw::TextIntFromTo(float duration, int64_t from, int64_t to,
                                                   int32_t numberMode, const std::string& prefix,
                                                   const std::string& suffix, Ease ease) {
    auto a = Make<TWTextIntFromTo>(duration, ease);
    a->_fromV = from;
    a->_toV = to;
    a->_numberMode = numberMode;
    a->_prefix = prefix;
    a->_suffix = suffix;
    return a;
}
std::shared_ptr<TWRemoveSelf> tw::RemoveSelf(float duration) {
    return Make<TWRemoveSelf>(duration);
}
std::shared_ptr<TWDelay> tw::Delay(float duration) {
    return Make<TWDelay>(duration);
}
std::shared_ptr<TWCallback> tw::Callback(std::function<void()> callback) {
    return Callback(0.f, std::move(callback));
}
std::shared_ptr<TWCallback> tw::Callback(float duration, std::function<void()> callback) {
    auto a = Make<TWCallback>(duration);
    a->_callback = std::move(callback);
    return a;
}
std::shared_ptr<TWSequence> tw::Sequence(std::vector<TWActionPtr> actions) {
    auto a = Make<TWSequence>(0.f);
    a->_actionList = std::move(actions);
    return a;
}

// ---- running ----

std::unordered_map<const GObject*, std::vector<TweenPtr>>& tw::s_allTweenA() {
    // Never destroyed, so kill handlers that run during shutdown still find the map.
    static auto* m = new std::unordered_map<const GObject*, std::vector<TweenPtr>>();
    return *m;
}

std::unordered_map<const void*, std::vector<TweenPtr>>& tw::s_allTweenB() {
    static auto* m = new std::unordered_map<const void*, std::vector<TweenPtr>>();
    return *m;
}

TweenPtr tw::RunTween(GObject* obj, const TWActionPtr& action) {
    if (!obj || !action) return nullptr;
    // Creates the entry if there is none. The reference stays good if ApplyTween adds other
    // targets, since unordered_map does not move its elements when it grows.
    auto& list = s_allTweenA()[obj];
    TweenPtr anim = action->ApplyTween(obj);
    if (!anim) {
        spdlog::error("tw.RunTween: this action has no animation of its own for a UI object");
        return nullptr;
    }
    list.push_back(anim);
    obj->onRemovedFromStage.Add(&kStageKey, OnTargetRemovedFromStage);
    Tweener* raw = anim.get();
    // The handler keeps only a raw pointer, used for comparison; a shared one would make the tween
    // own itself. It looks the list up again because the entry may be gone by then. An emptied
    // list stays in the map, unlike for 3D nodes.
    anim->OnKill([obj, raw] {
        auto it = s_allTweenA().find(obj);
        if (it == s_allTweenA().end()) return;
        auto& l = it->second;
        l.erase(
            std::remove_if(l.begin(), l.end(), [raw](const TweenPtr& t) { return t.get() == raw; }),
            l.end());
    });
    return anim;
}

TweenPtr tw::RunTween(Transform* node, const TWActionPtr& action) {
    if (!node || !action) return nullptr;
    const void* key = node;
    auto& list = s_allTweenB()[key];
    TweenPtr anim = action->ApplyTween(node);
    if (!anim) {
        // Drops the entry that was created above for nothing, but keeps one that holds earlier
        // tweens.
        if (list.empty()) s_allTweenB().erase(key);
        spdlog::error("tw.RunTween: this action has no animation of its own for a 3D node");
        return nullptr;
    }
    list.push_back(anim);
    Tweener* raw = anim.get();
    anim->OnKill([key, raw] {
        auto it = s_allTweenB().find(key);
        if (it == s_allTweenB().end()) return;
        auto& l = it->second;
        l.erase(
            std::remove_if(l.begin(), l.end(), [raw](const TweenPtr& t) { return t.get() == raw; }),
            l.end());
        // Must come last, since it ends the life of the list that `l` refers to.
        if (l.empty()) s_allTweenB().erase(it);
    });
    return anim;
}

void tw::KillList(std::vector<TweenPtr>& list) {
    // The tweens are moved to a local list first, so nothing the kills set off can disturb the
    // loop.
    std::vector<TweenPtr> doomed;
    doomed.swap(list);
    // Newest first. Each kill handler is cleared beforehand, because the bookkeeping it does has
    // already been done here.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        (*it)->OnKill(nullptr);
        (*it)->Kill(false);
    }
}

void tw::StopAllTween(GObject* obj) {
    if (!obj) return;
    // Tweens the object runs by itself are not in the map, so they are stopped separately.
    obj->StopToolkitTweens();
    auto& m = s_allTweenA();
    if (auto it = m.find(obj); it != m.end()) {
        // The entry is taken out before the killing starts, so a tween started on the same object
        // meanwhile gets a fresh list.
        std::vector<TweenPtr> list = std::move(it->second);
        m.erase(it);
        KillList(list);
    }
    // The next RunTween on this object adds the handler again.
    obj->onRemovedFromStage.Remove(&kStageKey);
}

void tw::StopAllTween(Transform* node) {
    auto& m = s_allTweenB();
    // A null node needs no check: RunTween never stores one, so the lookup finds nothing.
    if (auto it = m.find(node); it != m.end()) {
        std::vector<TweenPtr> list = std::move(it->second);
        m.erase(it);
        KillList(list);
    }
}

// Unlike StopAllTween, this leaves the object's own toolkit tweens and the stage handler in place,
// so tweens started after a return to the stage are covered too.
void tw::OnTargetRemovedFromStage(EventContext& ctx) {
    auto& m = s_allTweenA();
    if (auto it = m.find(ctx.sender); it != m.end()) {
        std::vector<TweenPtr> list = std::move(it->second);
        m.erase(it);
        KillList(list);
    }
}

size_t tw::CountOf(const GObject* obj) {
    auto it = s_allTweenA().find(obj);
    return it == s_allTweenA().end() ? 0 : it->second.size();
}
size_t tw::CountOf(const Transform* node) {
    auto it = s_allTweenB().find(node);
    return it == s_allTweenB().end() ? 0 : it->second.size();
}
bool tw::HasList(const GObject* obj) {
    // Can be true while CountOf gives 0: a UI object's entry remains after its last tween is
    // killed on its own. For a 3D node the entry goes with the last tween.
    return s_allTweenA().count(obj) > 0;
}
bool tw::HasList(const Transform* node) {
    return s_allTweenB().count(node) > 0;
}

std::string tw::FormatNumber(int64_t v, int32_t numberMode) {
    switch (numberMode) {
        case 0:
            return std::to_string(v);
        case 1:
            return Util::ToKMBTUnitString(v);
        case 2:
            // The value counts ten-thousandths: 12345 is passed on as 1.2345.
            return Util::NumberToString(static_cast<double>(v) * 0.0001, 3);
        default:
            return {};
    }
}

double tw::BezierRat(double p0, double p1, double p2, double p3, double t) {
    // The cubic Bezier formula for one axis, called once for x and once for y. At t = 0 it gives
    // p0 and at t = 1 it gives p3, so a flight starts and ends exactly on its end points.
    double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * t * u * u * p1 + 3.0 * t * t * u * p2 + t * t * t * p3;
}

// ---- TweenTool ----

void TweenTool::DelayShow(GObject* node, float delay) {
    // Hidden at once, before the tween's first step. With delay 1 the node becomes visible at 1.0
    // s, still at alpha 0, and is opaque at 1.3 s, so it fades in without a flash.
    node->SetAlpha(0.f);
    node->SetVisible(false);
    tw::RunTween(node,
                 tw::Sequence(tw::Delay(delay), tw::Callback([node] { node->SetVisible(true); }),
                              tw::AlphaTo(0.3f, 1.f)));
}

void TweenTool::RunNumber(GObject* node, int64_t from, int64_t to, bool isGold,
                          const std::string& prefix, const std::string& suffix, float duration) {
    int32_t mode = isGold ? 1 : 2;
    // The count passes through 20% and 80% of the way: from 0 to 1000 the stops are 200 and 800.
    // Fractions are cut off, but the last part ends on `to` itself. The three shares of the time,
    // 0.117, 0.181 and 0.702, add up to 1, so a new split must keep that sum.
    auto a = static_cast<int64_t>(static_cast<double>(from) + static_cast<double>(to - from) * 0.2);
    auto b = static_cast<int64_t>(static_cast<double>(from) + static_cast<double>(to - from) * 0.8);
    tw::RunTween(
        node,
        tw::Sequence(
            tw::TextIntFromTo(0.117f * duration, from, a, mode, prefix, suffix, Ease::Linear),
            tw::TextIntFromTo(0.181f * duration, a, b, mode, prefix, suffix, Ease::Linear),
            tw::TextIntFromTo(0.702f * duration, b, to, mode, prefix, suffix, Ease::OutQuart)));
    // Runs beside the counting: the node swells and is back at scale 1 after a quarter of the
    // duration.
    tw::RunTween(node, tw::Sequence(tw::Delay(0.05f * duration),
                                    tw::ScaleTo(0.1f * duration, 1.2f, Ease::Linear),
                                    tw::ScaleTo(0.1f * duration, 1.f, Ease::Linear)));
    // Shows the start value right away instead of leaving the old text until the first tween step.
    std::string s = tw::FormatNumber(from, mode);
    node->SetText(s.empty() ? s : prefix + s + suffix);
}

void TweenTool::RunBezierJump(GObject* node, float normalScale, float toX, float toY,
                              std::function<void()> onFinish) {
    // Read at the call and not at take-off, so the flight starts from here even if the node is
    // moved during the 0.32 s wait.
    float fromX = node->x(), fromY = node->y();
    // Settles at normalScale in 0.3 s, just before the callback at 0.32 s starts the next scaling.
    tw::RunTween(node, tw::ScaleTo(0.3f, normalScale, Ease::Linear));
    tw::RunTween(
        node, tw::Callback(0.32f, [=] {
            tw::RunTween(node, tw::Sequence(tw::ScaleTo(0.4f, 1.5f * normalScale, Ease::InQuad),
                                            tw::ScaleTo(0.5f, 0.7f * normalScale, Ease::OutQuad)));
            TweenPtr flight = tw::RunTween(
                node, tw::BezierFromTo(0.6f, fromX, fromY, toX, toY, 0.2, 0.2, 0.8, 0.2, -1));
            // onFinish runs when the flight lands, about 0.92 s after the call (0.32 + 0.6). The
            // node is still there then, as its removal follows 0.2 s later.
            if (flight && onFinish) flight->OnComplete(onFinish);
            tw::RunTween(node, tw::AlphaTo(0.25f, 0.f)->SetDelay(0.65f));
            tw::RunTween(node, tw::Sequence(tw::Delay(0.65f),
                                            tw::ScaleTo(0.15f, 1.3f * normalScale, Ease::Linear),
                                            tw::RemoveSelf(0.f)));
        }));
}
