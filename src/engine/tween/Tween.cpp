/*
 * Moves values over time: Tweener::Advance turns elapsed seconds into a play number and local
 * progress, and each kind of tween shows that progress in its own Apply. The factories register
 * new tweens with TweenManager, whose Update advances the live ones and then drops the finished. A
 * sequence takes over its steps by flagging them; the manager then skips them and the sequence
 * advances them from its Apply. Callbacks may start or kill tweens while this runs, so the code
 * holds references, copies callbacks before calling them and rechecks _dead afterwards.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Random.h"
#include "engine/platform/Time.h"

namespace engine {

namespace {
template <typename T>
T Lerp(T a, T b, float e) {
    return a + (b - a) * e;
}
// The product is taken in double, as a float holds whole numbers exactly only up to 2^24. Halves
// round away from zero: from 10 to 15 at 0.5 gives 10 + 3 = 13.
template <>
int64_t Lerp<int64_t>(int64_t a, int64_t b, float e) {
    return a + static_cast<int64_t>(std::llround(static_cast<double>(b - a) * e));
}
template <>
double Lerp<double>(double a, double b, float e) {
    return a + (b - a) * static_cast<double>(e);
}
}  // namespace

// ---- Tweener ----

Tweener& Tweener::SetDelay(float seconds) {
    _delay = seconds < 0.f ? 0.f : seconds;
    return *this;
}
Tweener& Tweener::SetLoops(int repeat, bool yoyo) {
    _loops = repeat < -1 ? -1 : repeat;
    _yoyo = yoyo;
    return *this;
}
Tweener& Tweener::SetEase(Ease ease) {
    _ease = ease;
    return *this;
}
Tweener& Tweener::SetRelative(bool relative) {
    _relative = relative;
    return *this;
}
Tweener& Tweener::SetTarget(const void* target) {
    _target = target;
    return *this;
}
Tweener& Tweener::SetTag(int tag) {
    _tag = tag;
    return *this;
}
// 0 freezes the tween and a negative scale is treated as 0. TweenManager::Update and ManualUpdate
// apply the factor; a sequence advancing its steps does not.
Tweener& Tweener::SetTimeScale(float scale) {
    _timeScale = scale < 0.f ? 0.f : scale;
    return *this;
}
Tweener& Tweener::SetUpdate(TweenUpdate mode) {
    _update = mode;
    return *this;
}
Tweener& Tweener::OnComplete(Callback cb) {
    _onComplete = std::move(cb);
    return *this;
}
Tweener& Tweener::OnKill(Callback cb) {
    _onKill = std::move(cb);
    return *this;
}
Tweener& Tweener::OnUpdate(Callback cb) {
    _onUpdate = std::move(cb);
    return *this;
}
Tweener& Tweener::OnStart(Callback cb) {
    _onStart = std::move(cb);
    return *this;
}

float Tweener::TotalDuration() const {
    if (_loops < 0) return std::numeric_limits<float>::infinity();
    return _delay + _duration * static_cast<float>(_loops + 1);
}

void Tweener::ManualUpdate(float dt) {
    if (dt > 0.f) Advance(dt * _timeScale);
}

// _captured is left set, so a replay keeps the start values first read. Clearing _dead lets a
// finished step run again.
void Tweener::Rewind() {
    _elapsed = 0.f;
    _cycle = 0;
    _started = false;
    _completed = false;
    _dead = false;
}

// A dt of 0 still has an effect: it starts a tween whose delay is already over. The object must be
// owned by a shared_ptr, as shared_from_this relies on it.
void Tweener::Advance(float dt) {
    if (_dead) return;
    auto keep = shared_from_this();  // a callback may drop the last reference
    if (dt > 0.f) _elapsed += dt;
    if (!_started) {
        if (_elapsed < _delay) return;
        _started = true;
        if (!_captured) {
            _captured = true;
            Begin();
        }
        if (_onStart) {
            auto cb = _onStart;
            cb();
            if (_dead) return;
        }
    }
    float t = _elapsed - _delay;
    bool endless = _loops < 0;
    if (!endless && t >= _duration * static_cast<float>(_loops + 1)) {
        // A long step can jump over whole plays. With 1-second plays and _loops 2, going from 0.5
        // to 3.5 seconds closes play 0, re-arms and then shows the end of play 2; play 1 is not
        // shown.
        if (_cycle != _loops && _duration > 0.f) {
            Apply(_yoyo && (_cycle % 2 == 1) ? 0.f : 1.f, _cycle);
            if (_dead) return;
            Rewind();
            _started = true;
            _elapsed = _delay + t;
            _cycle = _loops;
        }
        Apply(_yoyo && (_loops % 2 == 1) ? 0.f : 1.f, _loops);
        if (_dead) return;
        if (_onUpdate) {
            auto cb = _onUpdate;
            cb();
            if (_dead) return;
        }
        Finish();
        return;
    }
    if (_duration <= 0.f) {  // endless loop of nothing
        Apply(1.f, _cycle);
        return;
    }
    // With 1-second plays, t = 1.25 gives cycle 1 and local 0.25, shown as 0.75 under yoyo.
    // _duration is above 0 here, so the division is defined.
    int cycle = static_cast<int>(t / _duration);
    if (cycle != _cycle) {
        // Close the play that just ended so its end values and callbacks are not skipped.
        Apply(_yoyo && (_cycle % 2 == 1) ? 0.f : 1.f, _cycle);
        if (_dead) return;
        float keepElapsed = _elapsed;
        Rewind();
        _started = true;
        _elapsed = keepElapsed;
        _cycle = cycle;
    }
    float local = (t - static_cast<float>(cycle) * _duration) / _duration;
    Apply(_yoyo && (cycle % 2 == 1) ? 1.f - local : local, cycle);
    if (_dead) return;
    if (_onUpdate) {
        auto cb = _onUpdate;
        cb();
    }
}

// Both flags are set before the callbacks, so a Kill from inside one returns at once. _onComplete
// is copied and can run again after a Rewind, while _onKill is moved out and does not repeat.
void Tweener::Finish() {
    if (_dead) return;
    _completed = true;
    _dead = true;
    if (_onComplete) {
        auto cb = _onComplete;
        cb();
    }
    if (_onKill) {
        auto cb = std::move(_onKill);
        _onKill = nullptr;
        cb();
    }
}

void Tweener::Kill(bool complete) {
    if (_dead) return;
    auto keep = shared_from_this();
    // Jumps to the end even if the delay has not passed: start values are captured if needed, but
    // the start callback is not run.
    if (complete) {
        _started = true;
        if (!_captured) {
            _captured = true;
            Begin();
        }
        if (_loops >= 0) {
            _cycle = _loops;
            Apply(_yoyo && (_loops % 2 == 1) ? 0.f : 1.f, _loops);
        } else {
            Apply(1.f, _cycle);
        }
        Finish();
        return;
    }
    _dead = true;
    if (_onKill) {
        auto cb = std::move(_onKill);
        _onKill = nullptr;
        cb();
    }
}

// ---- ValueTween ----

template <typename T>
void ValueTween<T>::Apply(float t, int) {
    // _target here is ValueTween's own end value, which hides the identity pointer of the same
    // name in Tweener. A null setter is allowed: Delay uses that to let time pass and nothing
    // else.
    if (_set) _set(Lerp<T>(_start, _target, EaseValue(_ease, t)));
}

// Apply is defined in this file, so each value type needs an explicit instantiation; a new type
// also needs one for tween::To.
template class ValueTween<float>;
template class ValueTween<double>;
template class ValueTween<int64_t>;
template class ValueTween<glm::vec2>;
template class ValueTween<glm::vec3>;

// ---- ShakeTween ----

ShakeTween::ShakeTween(Getter get, Setter set, float duration, glm::vec3 strength, int vibrato,
                       float randomness, bool fadeOut)
    : Tweener(duration),
      _get(std::move(get)),
      _set(std::move(set)),
      _strength(strength),
      _vibrato(vibrato < 1 ? 1 : vibrato),
      _randomness(std::clamp(randomness, 0.f, 180.f)),
      _fadeOut(fadeOut) {}

void ShakeTween::Begin() {
    _origin = _get ? _get() : glm::vec3(0.f);
    int n = std::max(2, static_cast<int>(std::lround(_vibrato * _duration)));
    _points.clear();
    float angle = Random::Range(0.f, 360.f);
    for (int i = 0; i < n - 1; ++i) {
        float k = _fadeOut ? 1.f - static_cast<float>(i) / static_cast<float>(n - 1) : 1.f;
        float rad = angle * 3.14159265f / 180.f;
        glm::vec3 off(std::cos(rad) * _strength.x, std::sin(rad) * _strength.y,
                      Random::Range(-1.f, 1.f) * _strength.z);
        _points.push_back(off * k);
        // Half a turn plus or minus the randomness: with 90 the next direction lies 90 to 270
        // degrees from this one.
        angle += 180.f + Random::Range(-_randomness, _randomness);
    }
    _points.emplace_back(0.f);
}

void ShakeTween::Apply(float t, int) {
    if (!_set || _points.empty()) return;
    // With 5 points and linear ease, t = 0.5 gives e = 2.5: halfway from _points[1] to _points[2].
    float e = EaseValue(_ease, t) * static_cast<float>(_points.size());
    size_t i = std::min(static_cast<size_t>(e), _points.size() - 1);
    float frac = std::clamp(e - static_cast<float>(i), 0.f, 1.f);
    if (t >= 1.f) {
        i = _points.size() - 1;
        frac = 1.f;
    }
    glm::vec3 from = i == 0 ? glm::vec3(0.f) : _points[i - 1];
    _set(_origin + from + (_points[i] - from) * frac);
}

// ---- Sequence ----

void Sequence::Place(float at, const TweenPtr& step) {
    if (!step) return;
    step->_inSequence = true;
    if (step->_loops < 0) step->_loops = 0;  // an endless step would never let the next one run
    _steps.push_back({at, step});
    // The step's length is read now, so its delay, its loops and a nested sequence's own steps
    // must be set before it is placed. A 1-second step at 1.5 stretches a 2-second sequence to
    // 2.5.
    _duration = std::max(_duration, at + step->TotalDuration());
}

Sequence& Sequence::Append(const TweenPtr& step) {
    _lastStart = _duration;
    Place(_duration, step);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    return Append(tween::Delay(seconds));
}

Sequence& Sequence::AppendCallback(Callback cb) {
    return Append(tween::DelayedCall(0.f, std::move(cb)));
}

Sequence& Sequence::Insert(float time, const TweenPtr& step) {
    Place(time < 0.f ? 0.f : time, step);
    return *this;
}

Sequence& Sequence::Join(const TweenPtr& step) {
    Place(_lastStart, step);
    return *this;
}

void Sequence::Apply(float t, int) {
    float now = t * _duration;
    if (t >= 1.f) now = std::numeric_limits<float>::max();
    // Steps are visited in order so that an earlier step ends before a later one begins.
    for (size_t i = 0; i < _steps.size() && !_dead; ++i) {
        // A copy, because a callback may append steps and reallocate _steps.
        Step s = _steps[i];
        if (s.tween->_dead || now < s.at) continue;
        float local = now - s.at;
        float total = s.tween->TotalDuration();
        if (local > total) local = total;
        // The step gets only the time it has not yet seen; a dt of 0 still starts one that is due
        // right now.
        float dt = local - s.tween->_elapsed;
        s.tween->Advance(dt > 0.f ? dt : 0.f);
        // Rounding in the summed dt can leave a step just short of its end.
        if (t >= 1.f && !s.tween->_dead) s.tween->Kill(true);
    }
}

void Sequence::Rewind() {
    Tweener::Rewind();
    for (auto& s : _steps)
        s.tween->Rewind();
}

// ---- factories ----

namespace tween {

// The manager holds a reference, so the result may be dropped. The tween first moves in a later
// Update, which leaves time to chain settings on it.
template <typename T>
std::shared_ptr<ValueTween<T>> To(typename ValueTween<T>::Getter get,
                                  typename ValueTween<T>::Setter set, T end, float duration) {
    auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
    TweenManager::Add(t);
    return t;
}

template std::shared_ptr<ValueTween<float>> To<float>(ValueTween<float>::Getter,
                                                      ValueTween<float>::Setter, float, float);
template std::shared_ptr<ValueTween<double>> To<double>(ValueTween<double>::Getter,
                                                        ValueTween<double>::Setter, double, float);
template std::shared_ptr<ValueTween<int64_t>> To<int64_t>(ValueTween<int64_t>::Getter,
                                                          ValueTween<int64_t>::Setter, int64_t,
                                                          float);
template std::shared_ptr<ValueTween<glm::vec2>> To<glm::vec2>(ValueTween<glm::vec2>::Getter,
                                                              ValueTween<glm::vec2>::Setter,
                                                              glm::vec2, float);
template std::shared_ptr<ValueTween<glm::vec3>> To<glm::vec3>(ValueTween<glm::vec3>::Getter,
                                                              ValueTween<glm::vec3>::Setter,
                                                              glm::vec3, float);

// To<float> is spelled out: a plain To would choose this overload again and recurse.
std::shared_ptr<ValueTween<float>> To(std::function<float()> get, std::function<void(float)> set,
                                      float end, float duration) {
    return To<float>(std::move(get), std::move(set), end, duration);
}

std::shared_ptr<ShakeTween> ShakePosition(ShakeTween::Getter get, ShakeTween::Setter set,
                                          float duration, glm::vec3 strength, int vibrato,
                                          float randomness, bool fadeOut) {
    auto t = std::make_shared<ShakeTween>(std::move(get), std::move(set), duration, strength,
                                          vibrato, randomness, fadeOut);
    TweenManager::Add(t);
    return t;
}

// An empty sequence has zero length and ends on its first advance, so its steps have to be added
// before the next Update.
std::shared_ptr<Sequence> NewSequence() {
    auto s = std::make_shared<Sequence>();
    TweenManager::Add(s);
    return s;
}

TweenPtr Delay(float seconds) {
    return To<float>(nullptr, nullptr, 0.f, seconds);
}

// The call is stored as the completion callback: Kill(true) runs it early, Kill(false) drops it,
// and another OnComplete replaces it.
TweenPtr DelayedCall(float seconds, Tweener::Callback cb) {
    auto t = Delay(seconds);
    t->OnComplete(std::move(cb));
    return t;
}

}  // namespace tween

// ---- TweenManager ----

std::vector<TweenPtr>& TweenManager::List() {
    // Never destroyed: UI objects that die at exit still unregister their tweens here.
    static auto* list = new std::vector<TweenPtr>();
    return *list;
}

void TweenManager::Add(const TweenPtr& t) {
    if (t) List().push_back(t);
}

void TweenManager::Update(float scaledDt, float unscaledDt) {
    auto& list = List();
    // Tweens created by callbacks during this pass start moving next frame.
    size_t n = list.size();
    // The second test matters when a callback empties the list through KillAll or Reset.
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        // The shared_ptr is copied because a callback that adds a tween may reallocate the list.
        TweenPtr t = list[i];
        if (t->_dead || t->_inSequence || t->_update == TweenUpdate::Manual) continue;
        float dt = t->_update == TweenUpdate::Unscaled ? unscaledDt : scaledDt;
        t->Advance(dt * t->_timeScale);
    }
    // Most frames finish nothing: no new list then.
    if (std::none_of(list.begin(), list.end(),
                     [](const TweenPtr& t) { return t->_dead || t->_inSequence; }))
        return;
    // Finished tweens may hold the last reference to a UI object whose destructor kills its
    // tweens: let them go only after the list is consistent again.
    std::vector<TweenPtr> alive;
    alive.reserve(list.size());
    for (auto& t : list)
        if (!t->_dead && !t->_inSequence) alive.push_back(t);
    std::vector<TweenPtr> old;
    old.swap(list);
    for (auto& t : alive)
        list.push_back(std::move(t));
    old.clear();
}

void TweenManager::UpdateFromFrameTime() {
    Update(Time::deltaTime(), Time::unscaledDeltaTime());
}

// Matches are collected first because Kill runs callbacks that may change the list. A null target
// matches the tweens that were given none, and steps inside a sequence are passed over.
int TweenManager::KillTweensOf(const void* target, bool complete, int tag) {
    std::vector<TweenPtr> hits;
    for (const auto& t : List()) {
        if (!t->_dead && !t->_inSequence && t->_target == target && (tag < 0 || t->_tag == tag))
            hits.push_back(t);
    }
    for (auto& t : hits)
        t->Kill(complete);
    return static_cast<int>(hits.size());
}

bool TweenManager::IsTweening(const void* target, int tag) {
    for (const auto& t : List()) {
        if (!t->_dead && !t->_inSequence && t->_target == target && (tag < 0 || t->_tag == tag))
            return true;
    }
    return false;
}

// The list is emptied before any callback runs, so tweens started by those callbacks go into the
// fresh list and survive.
void TweenManager::KillAll(bool complete) {
    std::vector<TweenPtr> all;
    all.swap(List());
    for (auto& t : all)
        if (!t->_inSequence) t->Kill(complete);
}

size_t TweenManager::Count() {
    size_t n = 0;
    for (const auto& t : List())
        if (!t->_dead && !t->_inSequence) ++n;
    return n;
}

void TweenManager::Reset() {
    std::vector<TweenPtr> all;
    all.swap(List());
}

void TweenManager::Remove(Tweener* t) {
    t->_inSequence = true;
}

}  // namespace engine
