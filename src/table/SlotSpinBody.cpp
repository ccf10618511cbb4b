/*
 * Spins the slot machine's reels and tells the rules when they have stopped. The body turns each
 * usable sample symbol into a reel, hands the reels their drawn targets when a spin starts, and
 * ticks them while a spin is playing. A reel speeds up, runs at full speed, is repositioned a
 * fixed distance before its target, slows down and hands its height over to a short settling
 * tween. It then reports twice, first when the settling starts and later when it counts as
 * finished, and the body forwards the combined result after a delay of its own.
 */
#include "table/SlotSpinBody.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "rules/SlotPresenter.h"

namespace {

constexpr const char* kTag = "SlotSpinBody";
// Ten sub-steps a frame keep fast reels from skipping symbols on long frames.
constexpr int kSubSteps = 10;
// The settling run never lasts longer than this, whatever speed the reel had left.
constexpr float kMaxSettleRun = 1.f;

void CollectRenderers(engine::Transform& t, std::vector<engine::MeshRenderer*>& out) {
    t.gameObject().GetComponentsInChildren<engine::MeshRenderer>(out, true);
}

}  // namespace

// ---------------------------------------------------------------- SlotSpinEntry

SlotSpinEntry::SlotSpinEntry(engine::Transform& sample, SlotSpinBody& body, int index)
    : _spinBody(&body), _index(index), _itemHeight(body.itemHeight()) {
    _container = sample.parent();
    assert(_container && "a reel's sample symbol must sit inside the reel's container");
    // The centre keeps the container's rest position for good, while _position.y scrolls. A symbol
    // is centred when container height plus scaled local height equals the centre.
    _position = _centerPosition = _container->localPosition();
    _containerScale = _container->localScale().y;
    // Half a scaled symbol below the centre: with height 1.8, scale 1 and centre 0 this is -0.9.
    _viewBottom = _position.y - 0.5f * _itemHeight * _containerScale;

    engine::Scene* scene = sample.gameObject().scene();
    const glm::vec3 at = sample.localPosition();
    // The strip is laid upwards from the sample's place, so _itemList runs from bottom to top. The
    // recycling methods rely on that order and keep it.
    float c = at.y;
    for (const SpinItemConfig& cfg : body.itemConfigList()) {
        if (!cfg.prefab || !scene) continue;
        engine::GameObject& obj = scene->Instantiate(*cfg.prefab, _container);
        obj.transform().SetLocalPosition({at.x, c, at.z});
        obj.transform().SetLocalScale(sample.localScale());
        obj.transform().SetLocalRotation(sample.localRotation());
        ShowItem item;
        item.transform = &obj.transform();
        item.id = cfg.id;
        CollectRenderers(obj.transform(), item.renderers);
        _itemList.push_back(std::move(item));
        c += _itemHeight + body.spaceY();
    }
    _totalHeight = c;
    // The sample can go only now, after its position, scale and rotation have been copied to the
    // symbols. Pointers to it are invalid from here on.
    engine::Destroy(&sample.gameObject());
    ApplyPosition();
}

// The tween and the timer callbacks capture this reel, so both are stopped before it goes away.
SlotSpinEntry::~SlotSpinEntry() {
    if (_tween) _tween->Kill();
    _timer.Clear();
}

bool SlotSpinEntry::HasSymbol(int32_t id) const {
    return FindFirst(id) >= 0;
}

int SlotSpinEntry::FindFirst(int32_t id) const {
    for (size_t i = 0; i < _itemList.size(); ++i) {
        if (_itemList[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// Compares heights in the container's parent space, as ApplyPosition does. An empty strip gives 0.
int32_t SlotSpinEntry::ShownId() const {
    int32_t best = 0;
    float bestDist = INFINITY;
    for (const ShowItem& it : _itemList) {
        const float y = _position.y + _containerScale * it.transform->localPosition().y;
        const float d = std::abs(y - _centerPosition.y);
        if (d < bestDist) {
            bestDist = d;
            best = it.id;
        }
    }
    return best;
}

void SlotSpinEntry::StartSpin(int32_t targetId, float delay) {
    if (_spinning) return;
    if (!HasSymbol(targetId)) {
        // Waiting for a symbol the strip does not hold would spin forever: stop on the first
        // symbol instead (the strips were checked at start; this is the last line of defence).
        spdlog::error("{}: reel {} has no symbol for reward id {}; it stops on another symbol",
                      kTag, _index, targetId);
        targetId = _itemList.empty() ? 0 : _itemList.front().id;
    }
    // A settling tween still running would write _position.y against the new spin. It also aims at
    // a height computed before Rebase, so it has to be gone before the strip's coordinates shift.
    if (_tween) {
        _tween->Kill();
        _tween.reset();
    }
    Rebase();
    _targetSpinId = targetId;
    _velocityStep = VelocityStep::Idle;
    // Set before the delay runs out, so a reel still waiting for its turn already counts as busy
    // in the body's finish check.
    _spinning = true;
    _stopping = false;
    _isSpeedUp = true;
    // Arms the single stop request that Update makes once full speed is reached.
    _allowFixDelta = true;
    _isReadyEnd = false;
    _timer.SetTimer(delay, [this] {
        _velocityStep = VelocityStep::SpeedUpStart;
        _accleTime = 0.f;
        _velocityStart = 0.f;
        _velocity = 0.f;
        _accleDuration = _spinBody->speedUpDuration();
    });
}

void SlotSpinEntry::StopSpin(float delay, bool autoFixTime) {
    if (!_spinning || _stopping) return;
    _stopping = true;
    _isReadyEnd = false;
    if (autoFixTime) {
        // Waits until the target would reach the centre at the present speed: 5 units to fall at
        // velocity -10 adds 0.5 s. Zero velocity gives an infinite or undefined result, which the
        // next test discards.
        const float extra = (CalcTargetShowItemY(_targetSpinId) - _position.y) / _velocity;
        // A reel standing still (or moving away) cannot make up any distance by waiting.
        if (std::isfinite(extra) && extra > 0.f) delay += extra;
    }
    _timer.SetTimer(delay, [this] {
        _velocityStep = VelocityStep::SpeedDownStart;
        _accleTime = 0.f;
        // Slowing down adds to the speed the reel has at this moment, not to its nominal full
        // speed.
        _velocityStart = _velocity;
        _accleDuration = _spinBody->speedDownDuration();
    });
}

void SlotSpinEntry::Update(float deltaTime) {
    _timer.Update(deltaTime);
    // A 0.5 s frame at speed 10 moves the strip 5 units, almost three symbols of height 1.8; cut
    // into ten parts it moves 0.5 at a time, and recycling is checked after each part.
    const float sub = deltaTime / kSubSteps;
    for (int i = 0; i < kSubSteps; ++i)
        Step(sub);
    // Runs once per spin, after the speed-up has ended. With the default values the reels wait 5,
    // 6 and 7 seconds from their own full speed, so they stop one after another.
    if (_spinning && !_isSpeedUp && _allowFixDelta) {
        _allowFixDelta = false;
        const float wait = _spinBody->autoStopTime() + _spinBody->stopInterval() * _index;
        _timer.SetTimer(wait, [this] {
            int target = FindFirst(_targetSpinId);
            // Two symbols must lie below the target for the run-in to show a full strip.
            while (target >= 0 && target < 2 && _itemList.size() > 3) {
                // Each move raises the indices of the other symbols by one, so a target at index 0
                // normally needs two moves to reach index 2.
                MoveTopToBottom();
                target = FindFirst(_targetSpinId);
            }
            // The strip jumps so that the target is two symbol heights above the centre. With the
            // defaults that is 3.6 units, and slowing from -10 to 0 within a second covers about
            // 3.3 of them, which leaves a short rest for the settling tween.
            _position.y = CalcTargetShowItemY(_targetSpinId) + 2.f * _itemHeight;
            // The jump can leave symbols below the window, so they are recycled before the strip
            // is drawn again.
            CheckOutOfViewBottomItem();
            StopSpin(0.f, false);
        });
    }
    ApplyPosition();
}

void SlotSpinEntry::Step(float deltaTime) {
    if (_velocityStep == VelocityStep::SpeedUpStart) {
        _accleTime += deltaTime;
        if (_accleTime >= _accleDuration) {
            _accleTime = _accleDuration;
            _velocityStep = VelocityStep::SpeedUpFinish;
            _isSpeedUp = false;
        }
        // A duration of zero counts as finished at once instead of dividing by zero.
        const float k = _accleDuration > 0.f ? _accleTime / _accleDuration : 1.f;
        // The fourth power makes a soft start: halfway through, the factor is 0.0625, so a full
        // speed of -10 gives only -0.625.
        _velocity = _velocityStart + _spinBody->speedUpVelocity() * EasingInApply(k);
    } else if (_velocityStep == VelocityStep::SpeedDownStart) {
        _accleTime += deltaTime;
        if (_accleTime >= _accleDuration) {
            _accleTime = _accleDuration;
            _velocityStep = VelocityStep::SpeedDownFinish;
        }
        const float k = _accleDuration > 0.f ? _accleTime / _accleDuration : 1.f;
        // The change is added to the starting speed, so it needs the opposite sign. From -10 with
        // a change of 10, halfway gives -10 + 7.5 = -2.5 and the end gives 0.
        _velocity = _velocityStart + _spinBody->speedDownVelocity() * EasingOutApply(k);
    }
    if (_velocityStep != VelocityStep::Idle) _position.y += _velocity * deltaTime;
    while (CheckOutOfViewBottomItem())
        SVibrationManager::ShortVibrateLimit("slot_machine_tick", 1, 0.3f);
    // Asked again on each sub-step until the target is low enough on the strip to settle.
    if (_velocityStep == VelocityStep::SpeedDownFinish) CheckFinishAction();
}

bool SlotSpinEntry::IsItemOutOfViewBottom(size_t index) const {
    if (index >= _itemList.size()) return false;
    const float localY = _itemList[index].transform->localPosition().y;
    // With height 1.8 and scale 1 a symbol counts as gone once its centre is 2.16 below the
    // window's centre. At the default mask its renderers are switched off from 1.9 on, so the jump
    // to the top is not seen.
    return _position.y + _containerScale * (localY + 0.7f * _itemHeight) < _viewBottom;
}

// Testing index 0 is enough, because the list is ordered from the bottom and each move brings up
// the next lowest symbol.
bool SlotSpinEntry::CheckOutOfViewBottomItem() {
    bool moved = false;
    // One full pass at most: a strip shorter than the window cannot fill it anyway.
    for (size_t n = 0; n < _itemList.size() && IsItemOutOfViewBottom(0); ++n) {
        MoveBottomToTop();
        moved = true;
    }
    return moved;
}

// The symbol is placed one pitch above the current top one, so local heights keep growing with
// each recycling; Rebase takes that growth back between spins.
void SlotSpinEntry::MoveBottomToTop() {
    if (_itemList.size() < 2) return;
    ShowItem first = std::move(_itemList.front());
    _itemList.erase(_itemList.begin());
    glm::vec3 p = first.transform->localPosition();
    p.y = _itemList.back().transform->localPosition().y + _itemHeight + _spinBody->spaceY();
    first.transform->SetLocalPosition(p);
    _itemList.push_back(std::move(first));
}

void SlotSpinEntry::MoveTopToBottom() {
    if (_itemList.size() < 2) return;
    ShowItem last = std::move(_itemList.back());
    _itemList.pop_back();
    glm::vec3 p = last.transform->localPosition();
    p.y = _itemList.front().transform->localPosition().y - _itemHeight - _spinBody->spaceY();
    last.transform->SetLocalPosition(p);
    _itemList.insert(_itemList.begin(), std::move(last));
}

void SlotSpinEntry::Rebase() {
    if (_itemList.empty()) return;
    const float shift = _itemList.front().transform->localPosition().y;
    // Small offsets are left alone; with height 1.8 the strip is shifted back once its lowest
    // symbol is 180 units or more from zero.
    if (std::abs(shift) < 100.f * _itemHeight) return;
    for (ShowItem& it : _itemList) {
        glm::vec3 p = it.transform->localPosition();
        p.y -= shift;
        it.transform->SetLocalPosition(p);
    }
    // The container takes over what the symbols lost. With shift 200 and scale 0.5 the symbols
    // drop by 100 in parent space and the container rises by 100.
    _position.y += shift * _containerScale;
    ApplyPosition();
}

float SlotSpinEntry::CalcTargetShowItemY(const ShowItem& item) const {
    // The container height that puts the symbol's centre on the window's centre.
    return _centerPosition.y - _containerScale * item.transform->localPosition().y;
}

float SlotSpinEntry::CalcTargetShowItemY(int32_t targetId) const {
    const int i = FindFirst(targetId);
    // A missing target gives 0; StartSpin has already swapped an unknown id for one the strip
    // holds, unless the strip is empty.
    return i < 0 ? 0.f : CalcTargetShowItemY(_itemList[i]);
}

// Ends the scrolling once the target is among the four lowest symbols, then settles by tween.
// Until then the step stays at SpeedDownFinish, so Step keeps moving the strip and calls this
// again.
void SlotSpinEntry::CheckFinishAction() {
    const int i = FindFirst(_targetSpinId);
    if (i < 0 || i > 3) {
        // The deceleration ran past the target (scene speeds too high for the symbol height):
        // a reel at rest would wait forever, so it crawls on until the target comes round.
        const float crawl = std::max(0.25f * std::abs(_spinBody->speedUpVelocity()), 0.5f);
        if (std::abs(_velocity) < crawl)
            _velocity = _spinBody->speedUpVelocity() < 0.f ? -crawl : crawl;
        return;
    }
    // Idle stops Step from moving the strip, which leaves the height to the tween alone.
    _velocityStep = VelocityStep::Idle;
    const float end = CalcTargetShowItemY(_itemList[i]);
    const float a = 0.2f * _itemHeight;
    if (_tween) _tween->Kill();

    // The run-in to the overshoot keeps the reel's speed where it has any left; at rest (the
    // usual case: deceleration ends at zero speed) it runs at a quarter of full speed.
    float speed = std::abs(_velocity);
    const float minSpeed = std::max(0.25f * std::abs(_spinBody->speedUpVelocity()), 1e-3f);
    // Written as a negated comparison so that a NaN speed is replaced as well.
    if (!(speed >= minSpeed)) speed = minSpeed;
    // With the target 0.27 above the centre, a = 0.36 and speed 2.5, the run takes 0.63 / 2.5,
    // about 0.25 s.
    float run = std::abs((end - a) - _position.y) / speed;
    if (!std::isfinite(run)) run = kMaxSettleRun;
    run = std::clamp(run, 0.02f, kMaxSettleRun);

    auto get = [this] { return _position.y; };
    auto set = [this](float y) {
        _position.y = y;
        ApplyPosition();
    };
    auto seq = engine::tween::NewSequence();
    // At height 1.8 the strip runs 0.36 below its goal, rebounds to 0.18 above it and comes to
    // rest exactly on it.
    seq->Append(engine::tween::To(get, set, end - a, run));
    seq->Append(engine::tween::To(get, set, end + 0.5f * a, 0.1f));
    seq->Append(engine::tween::To(get, set, end, 0.1f));
    seq->SetTarget(this);
    _tween = seq;

    // The flag has to be set before the call, because the body checks it on the reels to see
    // whether this was the last one.
    _isReadyEnd = true;
    _spinBody->OnEntrySpinReadyEnd();
    // The finish has its own clock and does not wait for the tween: at height 1.8 it comes 0.76 s
    // after the settling began. The flags are cleared before the report because the body counts
    // reels that are still busy.
    _timer.SetTimer(a + 0.4f, [this] {
        SVibrationManager::ShortVibrate();
        _spinning = false;
        _stopping = false;
        _spinBody->OnEntrySpinFinish(*this);
    });
}

void SlotSpinEntry::ApplyPosition() {
    if (!_container) return;
    _container->SetLocalPosition(_position);
    // A symbol is drawn while part of it can overlap the window: a half window of 1 plus half a
    // symbol of 0.9 makes 1.9.
    const float reach = _spinBody->maskHalfHeight() + 0.5f * _itemHeight * _containerScale;
    for (ShowItem& it : _itemList) {
        const float y = _position.y + _containerScale * it.transform->localPosition().y;
        const bool inside = std::abs(y - _centerPosition.y) < reach;
        for (engine::MeshRenderer* r : it.renderers) {
            if (r->enabled() != inside) r->SetEnabled(inside);
        }
    }
}

// ---------------------------------------------------------------- SlotSpinBody

void SlotSpinBody::Describe(engine::TypeBuilder<SlotSpinBody>& t) {
    t.Field("_itemConfigList", &SlotSpinBody::_itemConfigList)
        .Field("_spinList", &SlotSpinBody::_spinList)
        .Field("_itemHeight", &SlotSpinBody::_itemHeight)
        .Field("_spaceY", &SlotSpinBody::_spaceY)
        .Field("_speedUpDuration", &SlotSpinBody::_speedUpDuration)
        .Field("_speedUpVelocity", &SlotSpinBody::_speedUpVelocity)
        .Field("_speedDownDuration", &SlotSpinBody::_speedDownDuration)
        .Field("_speedDownVelocity", &SlotSpinBody::_speedDownVelocity)
        .Field("_stopInterval", &SlotSpinBody::_stopInterval)
        .Field("_startDelay", &SlotSpinBody::_startDelay)
        .Field("_startInterval", &SlotSpinBody::_startInterval)
        .Field("_autoStopTime", &SlotSpinBody::_autoStopTime)
        .Field("_maskHalfHeight", &SlotSpinBody::_maskHalfHeight);
}

// Lists a reward id once even if several rewards share it.
std::vector<int32_t> SlotSpinBody::MissingRewardIds() const {
    std::vector<int32_t> missing;
    for (const auto& reward : SPlayer::slot().slotRewardsConfig()) {
        const bool found = std::any_of(_itemConfigList.begin(), _itemConfigList.end(),
                                       [&](const SpinItemConfig& c) { return c.id == reward.id; });
        if (!found && std::find(missing.begin(), missing.end(), reward.id) == missing.end())
            missing.push_back(reward.id);
    }
    return missing;
}

void SlotSpinBody::Start() {
    s_current = this;
    _isValid = true;
    if (_spinList.size() != REEL_COUNT) {
        spdlog::error("{}: the slot machine needs exactly {} reels, the scene gives {}", kTag,
                      REEL_COUNT, _spinList.size());
        _isValid = false;
    }
    for (int32_t id : MissingRewardIds()) {
        spdlog::error("{}: the reel strips have no symbol for reward id {}", kTag, id);
        _isValid = false;
    }
    // A reel without a usable sample is skipped, but the others keep their scene index, on which
    // their stop delay depends.
    for (size_t i = 0; i < _spinList.size(); ++i) {
        if (!_spinList[i] || !_spinList[i]->parent()) {
            spdlog::error("{}: reel {} has no sample symbol inside a container", kTag, i);
            _isValid = false;
            continue;
        }
        _entries.push_back(std::make_unique<SlotSpinEntry>(*_spinList[i], *this, int(i)));
    }
    _spinList.clear();  // the samples are gone
    if (_entries.size() != REEL_COUNT) _isValid = false;
    // The body listens even when the machine is invalid, because StartSpin is what ends such a
    // spin.
    SPlayer::slot().listener.OnStartSpin(this, [this] { StartSpin(); });
}

void SlotSpinBody::OnDestroy() {
    SPlayer::RemoveAllListener(this);
    // Destroying the reels also stops their tweens and timers, which call back into this body.
    _entries.clear();
    _timer.Clear();
    // Another machine may have registered itself in the meantime, and its pointer must stay.
    if (s_current == this) s_current = nullptr;
}

void SlotSpinBody::StartSpin() {
    _isPlaying = true;
    _allEndQueued = false;
    if (!_isValid) {
        // A machine that cannot show the spin still ends it, or the rules would wait forever.
        spdlog::error("{}: the reels are not usable; the spin ends without them", kTag);
        _timer.SetTimer(0.5f, [this] { OnSpinFinish(); });
        return;
    }
    const auto& targets = SPlayer::slot().bonusResult().targetIdList;
    // The rules must supply at least one target per reel. With the defaults the reels start after
    // 0.5, 1.0 and 1.5 seconds.
    for (size_t i = 0; i < _entries.size(); ++i)
        _entries[i]->StartSpin(targets[i], _startDelay + _startInterval * float(i));
}

void SlotSpinBody::Update() {
    if (!SPlayer::isRunning()) return;
    const float dt = engine::Time::deltaTime();
    // Ticked before the playing check, so the body's own delays do not depend on a spin being
    // shown.
    _timer.Update(dt);
    if (!_isPlaying) return;
    for (auto& e : _entries)
        e->Update(dt);
}

void SlotSpinBody::OnEntrySpinReadyEnd() {
    SPlayer::slot().OnSpinEntryReadyEnd();
    const bool all = std::all_of(_entries.begin(), _entries.end(),
                                 [](const auto& e) { return e->isReadyEnd(); });
    // The latch limits the all-end message to one per spin; StartSpin opens it again.
    if (all && !_allEndQueued) {
        _allEndQueued = true;
        _timer.SetTimer(0.5f, [] { SPlayer::slot().OnSpinEntryAllEnd(); });
    }
}

void SlotSpinBody::OnEntrySpinFinish(SlotSpinEntry&) {
    const bool busy = std::any_of(_entries.begin(), _entries.end(),
                                  [](const auto& e) { return e->spinning() || e->stopping(); });
    // The last reel to finish starts this delay. It is at least 0.9 s after that reel began to
    // settle, so the all-end message, due after 0.5 s, comes first.
    if (!busy) _timer.SetTimer(0.5f, [this] { OnSpinFinish(); });
}

void SlotSpinBody::OnSpinFinish() {
    // Cleared before the rules are told: if a listener starts the next spin at once, its StartSpin
    // must not have the flag reset behind it.
    _isPlaying = false;
    Util::LogDebug(kTag, "OnSpinFinish");
    SPlayer::slot().OnSpinFinish();
}
