/*
 * Builds the game's presenters once, starts the surrounding managers and then drives everything
 * from one per-frame step. CheckInit has to run first: Update and UpdateGameSDKData return early
 * until it has. Each frame advances the timers, then the owner-keyed callbacks, then the
 * presenters, and once a full second has gathered it ticks the clock, the presenters and the
 * root's listeners. The clock calls back into the root with the current time and new days, which
 * are passed on to the presenters. The static accessors go through the single instance, so the
 * first use of one builds the root.
 */
#include "core/SPlayer.h"

#include <cassert>

#include "core/JsonMeta.h"
#include "core/SAudioManager.h"
#include "core/SDataManager.h"
#include "core/SDateManager.h"
#include "core/SPlayerComponent.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/app/App.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Time.h"
#include "real/RealMgr.h"
#include "rules/AdPresenter.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RedeemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "sdk/GameTagHelper.h"
#include "ui/SGameUIManager.h"

namespace {
std::unique_ptr<SPlayer> s_instance;
bool s_constructing = false;
}  // namespace

void SPlayer::Listener::OnGameInitFinish(const void* owner, Callback cb) {
    if (_player.isGameInitFinish()) {
        if (cb) cb();
        return;
    }
    Add(owner, EventType::OnGameInitFinish, std::move(cb));
}

SPlayer& SPlayer::instance() {
    if (!s_instance) {
        // s_instance is still null while the constructor runs, so a nested call would start
        // building a second root, and so on without end.
        assert(!s_constructing && "a presenter constructor must not reach SPlayer::instance()");
        s_constructing = true;
        s_instance.reset(new SPlayer());
        s_constructing = false;
    }
    return *s_instance;
}

// Checks without creating, so teardown code can ask for the root without building a new one by
// accident.
bool SPlayer::hasInstance() {
    return s_instance != nullptr;
}

void SPlayer::ResetForTests() {
    // The frame hooks go first and the root last: the managers in between may still need the root
    // to unsubscribe, as the destructor of SVibrationManager does.
    SPlayerComponent::Detach();
    RealMgr::ResetForTests();  // it holds subscriptions on this root and the data store
    // They subscribe to this root; the next root's CheckInit starts them again.
    GameTagHelper::ResetForTests();
    SDateManager::ResetForTests();
    SAudioManager::ResetForTests();
    SVibrationManager::ResetForTests();
    s_instance.reset();
}

// Presenters are only built and registered here; their Init waits for CheckInit. The unique_ptr
// members own them, and the registration lists hold plain pointers that live as long as the root.
SPlayer::SPlayer() {
    // The order here is the order of every later pass over the presenters.
    _pusherHand = std::make_unique<PusherHandPresenter>();
    AddPresenter(*_pusherHand);
    _crazyMode = std::make_unique<CrazyModePresenter>();
    AddPresenter(*_crazyMode);
    _reward = std::make_unique<RewardPresenter>();
    AddPresenter(*_reward);
    _slot = std::make_unique<SlotPresenter>();
    AddPresenter(*_slot);
    _world = std::make_unique<WorldPresenter>();
    AddPresenter(*_world);
    _game = std::make_unique<GamePresenter>();
    AddPresenter(*_game);
    _mysteryItem = std::make_unique<MysteryItemPresenter>();
    AddPresenter(*_mysteryItem);
    _redeem = std::make_unique<RedeemPresenter>();
    AddPresenter(*_redeem);
    _ad = std::make_unique<AdPresenter>();
    AddPresenter(*_ad);
    _isRunning = true;
}

// Defined here because the header only forward-declares the presenters, and unique_ptr needs the
// complete types to delete them.
SPlayer::~SPlayer() = default;

SPlayer::Listener& SPlayer::listener() {
    return instance()._listener;
}
PusherHandPresenter& SPlayer::pusherHand() {
    return *instance()._pusherHand;
}
CrazyModePresenter& SPlayer::crazyMode() {
    return *instance()._crazyMode;
}
RewardPresenter& SPlayer::reward() {
    return *instance()._reward;
}
SlotPresenter& SPlayer::slot() {
    return *instance()._slot;
}
WorldPresenter& SPlayer::world() {
    return *instance()._world;
}
GamePresenter& SPlayer::game() {
    return *instance()._game;
}
MysteryItemPresenter& SPlayer::mysteryItem() {
    return *instance()._mysteryItem;
}
RedeemPresenter& SPlayer::redeem() {
    return *instance()._redeem;
}
AdPresenter& SPlayer::ad() {
    return *instance()._ad;
}
STimer& SPlayer::timer() {
    return instance()._timer;
}

// Created with defaults on first use. UpdateGameSDKData assigns into the same object, so a
// reference obtained here stays valid and shows later values.
GameSdkData& SPlayer::gameSdkData() {
    SPlayer& p = instance();
    if (!p._gameSdkData) p._gameSdkData = std::make_unique<GameSdkData>();
    return *p._gameSdkData;
}

bool SPlayer::auditModeSwitch() {
    return gameSdkData().auditModeSwitch;
}

// The time stored by the last OnTimeUpdate, or 0 before the first one; it does not ask the clock.
int64_t SPlayer::curTime() {
    return instance()._curTime;
}

int64_t SPlayer::playTime() {
    return SDateManager::instance().playTime();
}

bool SPlayer::isRunning() {
    return instance()._isRunning;
}

void SPlayer::isRunning(bool value) {
    SPlayer& p = instance();
    if (p._isRunning == value) return;
    // Stored before physics and listeners are told, so a listener that reads isRunning() gets the
    // new value.
    p._isRunning = value;
    engine::Physics::SetAutoSimulation(value);
    p._listener.EmitEvent(EventType::OnRunningChange);
}

void SPlayer::CheckInit() {
    if (_isInit) return;
    // Set before the work starts, so a manager that reaches CheckInit again during start-up
    // returns at once.
    _isInit = true;

    engine::App& app = engine::App::instance();
    app.SetScreenNeverSleep(true);
    app.SetTargetFrameRate(60);

    // [ui toolkit] text outline on, modal layer black at alpha 0.6 (UI root settings)
    // [tweens] capacity 750 tweens / 300 sequences: the tween engine grows on demand

    GameTagHelper::instance().CheckInit();  // also starts the SDK bridge

    JsonMeta::instance().CheckInit();

    SDataManager::instance().CheckInit();

    SGameUIManager::instance().CheckInit();

    SDateManager& clock = SDateManager::instance();
    clock.CheckInit();
    clock.AddNewDayCallback(this, [this] { OnNewDay(); });
    clock.AddTimeUpdateCallback(
        this, [this](int64_t t) { OnTimeUpdate(t, SDateManager::instance().offlineTime()); });

    RealMgr::instance().CheckInit();

    // The persistent "[GPlayer]" hook: per-frame Update, background/foreground, quit.
    SPlayerComponent::Attach(app);
    SAudioManager::instance().CheckInit();
    SVibrationManager::instance().CheckInit();

    if (_presenters.empty()) return;
    // Two separate passes: a presenter's OnEnter may depend on another one that is registered
    // later, so all Init calls must be done first.
    for (SPresenter* p : _presenters)
        p->Init();
    for (SPresenter* p : _presenters)
        p->OnEnter();
    // Until this is set, Update leaves the presenters out of the one-second tick.
    _isInitAllPresenter = true;
}

void SPlayer::InvokeUpdateCallbacks() {
    if (_updateCallback.empty()) return;
    // A depth and not a flag: if a callback leads to a nested walk, the inner one must not unlink
    // entries the outer one still stands on. Being in a destructor, the sweep also happens when a
    // callback throws.
    ++_updateWalkDepth;
    struct Unwind {
        SPlayer& p;
        ~Unwind() {
            if (--p._updateWalkDepth == 0)
                p._updateCallback.remove_if([](const UpdateEntry& e) { return !e.alive; });
        }
    } unwind{*this};
    // Entries removed during the walk are only marked (a callback may remove itself while it
    // runs), so iterators and the running function stay valid; entries added during the walk
    // join from the next frame (the walk stops at the current last one).
    auto last = std::prev(_updateCallback.end());
    // The list is not empty here and marked entries stay linked, so the walk is sure to reach
    // `last`. If an owner re-adds itself while running, its old entry is marked and the new one
    // lands behind `last`, to run next frame.
    for (auto it = _updateCallback.begin();; ++it) {
        if (it->alive) it->cb();
        if (it == last) break;
    }
}

void SPlayer::Update() {
    if (!_isInit) return;
    const float dt = engine::Time::deltaTime();
    _secondTickInterval += dt;

    _timer.Update(dt);
    InvokeUpdateCallbacks();
    for (SPresenter* p : _presenters)
        p->Update(dt);

    // Example: from 0, a frame of 2.5 s ticks once and leaves 1.5; the next frame of 0.1 s makes
    // 1.6, ticks again and leaves 0.6.
    if (_secondTickInterval >= 1.f) {
        // One tick per frame at most; a long frame carries the rest into the next frames.
        _secondTickInterval -= 1.f;
        SDateManager::instance().OnSecondTick();
        if (_isInitAllPresenter) {
            for (SPresenter* p : _presenters)
                p->OnSecondTick();
        }
        _listener.EmitEvent(EventType::OnSecondTick);
    }

    // Comes last, after the frame's timers, callbacks, presenters and tick have made their
    // changes.
    SDataManager::instance().Update();
}

void SPlayer::AddUpdate(const void* owner, UpdateCallback update) {
    // An empty function would throw when called. It is dropped before the removal below, so the
    // owner's present callback stays in place.
    if (!update) return;
    RemoveUpdate(owner);
    _updateCallback.push_back({owner, std::move(update)});
}

void SPlayer::RemoveUpdate(const void* owner) {
    if (_updateCallback.empty()) return;
    for (auto it = _updateCallback.begin(); it != _updateCallback.end();) {
        if (it->owner == owner) {
            if (_updateWalkDepth > 0) {
                // The walk may stand on it: marked now, unlinked when the walk ends.
                it->alive = false;
                // A marked entry no longer matches its owner, so a later add or remove under the
                // same pointer leaves it alone. Its function is kept, because it may be the one
                // running now.
                it->owner = nullptr;
                ++it;
            } else {
                it = _updateCallback.erase(it);
            }
        } else {
            ++it;
        }
    }
}

// Covers event subscriptions only. Callbacks from AddUpdate stay until RemoveUpdate, and a
// presenter without a suitable public `listener` is not in the list walked here.
void SPlayer::RemoveAllListener(const void* objKey) {
    SPlayer& p = instance();
    for (ISRemoveAbleContainer* l : p._presenterListeners)
        l->Remove(objKey);
    p._listener.Remove(objKey);
}

void SPlayer::OnGameInitFinish() {
    // Set before the event goes out, so a subscriber that arrives during the emit takes the
    // immediate path in Listener::OnGameInitFinish.
    _isGameInitFinish = true;
    _listener.EmitEvent(EventType::OnGameInitFinish);
}

void SPlayer::UpdateGameSDKData(const GameSdkData& data) {
    if (!_isInit) return;
    // Reading through gameSdkData() also creates the object if there is none yet, which the
    // assignment below relies on. The old switch must be read before it is overwritten.
    const bool oldMoney = gameSdkData().openMoney;
    *_gameSdkData = data;
    // Sent after the new data is in place, so listeners see the new switches. Changes to other
    // fields raise no event.
    if (oldMoney != data.openMoney) _listener.EmitEvent(EventType::OnMoneySwitchChange);
}

void SPlayer::OnTimeUpdate(int64_t t, int64_t offlineTime) {
    // Stored first, so presenters that call curTime() from the offline hook get the new time. A
    // gap of 10 updates the time alone; a gap of 11 also reaches the presenters.
    _curTime = t;
    if (offlineTime >= 11) {
        for (SPresenter* p : _presenters)
            p->OnOfflineTimeTick(offlineTime);
    }
}

void SPlayer::OnNewDay() {
    // The message is built only when logging is on, and shows the time from the last OnTimeUpdate.
    if (Util::IsLog) Util::WriteDebug(fmt::format("Player:on new day:{}", _curTime));
    for (SPresenter* p : _presenters)
        p->OnNewDay();
}

// SPlayerComponent registers a state provider for each key and captures the bare pointer, which
// works because these are string literals. A new key also needs a branch in StateJson(key), or its
// answer is null.
const std::vector<const char*>& SPlayer::StateKeys() {
    static const std::vector<const char*> keys = {
        "player", "pusherHand", "crazyMode",   "reward", "slot",
        "world",  "game",       "mysteryItem", "redeem", "ad"};
    return keys;
}

nlohmann::json SPlayer::StateJson(std::string_view key) const {
    if (key == "player") {
        // Uses defaults if no switches exist yet, and does not create the object, so asking for
        // state changes nothing.
        const GameSdkData sdk = _gameSdkData ? *_gameSdkData : GameSdkData{};
        return {
            {"isInit", _isInit},
            {"isRunning", _isRunning},
            {"isGameInitFinish", _isGameInitFinish},
            {"isInitAllPresenter", _isInitAllPresenter},
            {"curTime", _curTime},
            {"secondTickInterval", _secondTickInterval},
            {"gameSdkData", sdk},
        };
    }
    const SPresenter* p = nullptr;
    if (key == "pusherHand") p = _pusherHand.get();
    if (key == "crazyMode") p = _crazyMode.get();
    if (key == "reward") p = _reward.get();
    if (key == "slot") p = _slot.get();
    if (key == "world") p = _world.get();
    if (key == "game") p = _game.get();
    if (key == "mysteryItem") p = _mysteryItem.get();
    if (key == "redeem") p = _redeem.get();
    if (key == "ad") p = _ad.get();
    // An unknown key matches no branch above and gives a null JSON value.
    return p ? p->StateJson() : nlohmann::json();
}

nlohmann::json SPlayer::StateJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const char* key : StateKeys())
        j[key] = StateJson(key);
    return j;
}
