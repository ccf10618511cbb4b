/*
 * Turns game events into sounds, with the sound names coming from a scene component. Awake
 * publishes the component through s_instance, checks its names and hands over the main music;
 * Start then subscribes to the crazy mode, slot and reward events. The handlers and the clip
 * accessors are static: an accessor reads the name from the live component, or uses a built-in
 * name when there is none, and looks the clip up in GameSounds. Sounds therefore still resolve in
 * a scene without the component, but the event handlers run only after some component has started.
 */
#include "core/AudioConfig.h"

#include "core/GameSounds.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "engine/platform/Log.h"
#include "rules/CrazyModePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"

namespace {
// Variety among equal sounds must not draw from the game's generator: a run with sound off
// has to see the same random sequence as one with sound on.
uint32_t s_pick = 0x2545f491u;
// A xorshift step followed by a remainder, giving an index from 0 to n - 1. n must not be 0, which
// OneOf makes sure of. The state must never become 0, because the shifts would then return 0 for
// good; a nonzero seed guarantees that. The seed is fixed, so each run picks in the same order.
size_t Pick(size_t n) {
    s_pick ^= s_pick << 13;
    s_pick ^= s_pick >> 17;
    s_pick ^= s_pick << 5;
    return static_cast<size_t>(s_pick % n);
}

const std::vector<std::string> kCoinPickUp = {"coinPickUp1", "coinPickUp2", "coinPickUp3"};
const std::vector<std::string> kCoinDropOnGround = {"coinDropOnGround1", "coinDropOnGround2",
                                                    "coinDropOnGround3"};
}  // namespace

// Ties the field names used in scene data to the members, so renaming a string here cuts off the
// data saved under the old name. A new sound needs an entry here, an accessor, and a place in the
// checks in Awake.
void AudioConfig::Describe(engine::TypeBuilder<AudioConfig>& t) {
    t.Field("_mainBackgroundMusic", &AudioConfig::_mainBackgroundMusic)
        .Field("_goldTowerSpawnSound", &AudioConfig::_goldTowerSpawnSound)
        .Field("_slotStartSpin", &AudioConfig::_slotStartSpin)
        .Field("_slotEntryReadyEnd", &AudioConfig::_slotEntryReadyEnd)
        .Field("_slotBonusWin", &AudioConfig::_slotBonusWin)
        .Field("_slotBonusNotWin", &AudioConfig::_slotBonusNotWin)
        .Field("_rewardMoneyMany", &AudioConfig::_rewardMoneyMany)
        .Field("_rewardMoneyLittle", &AudioConfig::_rewardMoneyLittle)
        .Field("_slotEntityEnter", &AudioConfig::_slotEntityEnter)
        .Field("_crazyModeBGM", &AudioConfig::_crazyModeBGM)
        .Field("_rewardRollTick", &AudioConfig::_rewardRollTick)
        .Field("_rewardRollBG", &AudioConfig::_rewardRollBG)
        .Field("_rewardRollStop", &AudioConfig::_rewardRollStop)
        .Field("_rewardRollDouble", &AudioConfig::_rewardRollDouble)
        .Field("_pushFull", &AudioConfig::_pushFull)
        .Field("_wallShow", &AudioConfig::_wallShow)
        .Field("_bigCoinShake", &AudioConfig::_bigCoinShake)
        .Field("_coinDropMany", &AudioConfig::_coinDropMany)
        .Field("_coinPickUp", &AudioConfig::_coinPickUp)
        .Field("_coinDropOnGround", &AudioConfig::_coinDropOnGround)
        .Field("_coinTouchSpawn", &AudioConfig::_coinTouchSpawn)
        .Field("_coinDropLot", &AudioConfig::_coinDropLot);
}

void AudioConfig::Register() {
    // The string is the type name that scene data has to use for this component.
    engine::ComponentRegistry::Register<AudioConfig>("AudioConfig");
}

void AudioConfig::Awake() {
    // Set before anything else because mainBackgroundMusic() at the end of this method reads
    // through it; otherwise the built-in name would win over the scene's. If two components wake,
    // the later one takes over.
    s_instance = this;
    // A misspelt name in the scene file is worth a line in the log, not a crash.
    auto check = [](const std::string& name) {
        if (!GameSounds::Has(name)) spdlog::warn("AudioConfig: no sound named \"{}\"", name);
    };
    // Pointers, so that the strings are not copied into the list. The two fields that hold several
    // names are walked separately below.
    for (const std::string* n :
         {&_mainBackgroundMusic, &_goldTowerSpawnSound, &_slotStartSpin,   &_slotEntryReadyEnd,
          &_slotBonusWin,        &_slotBonusNotWin,     &_rewardMoneyMany, &_rewardMoneyLittle,
          &_slotEntityEnter,     &_crazyModeBGM,        &_rewardRollTick,  &_rewardRollBG,
          &_rewardRollStop,      &_rewardRollDouble,    &_pushFull,        &_wallShow,
          &_bigCoinShake,        &_coinDropMany,        &_coinTouchSpawn,  &_coinDropLot})
        check(*n);
    for (const auto& n : _coinPickUp)
        check(n);
    for (const auto& n : _coinDropOnGround)
        check(n);
    SAudioManager::SetMainBackgroundMusic(mainBackgroundMusic());
}

// The lambdas capture nothing and call static handlers, so `this` serves only as the key for
// removal. The sounds they play come from whichever component is current when the event fires, not
// necessarily from the one that subscribed.
void AudioConfig::Start() {
    // Owner `this`: OnDestroy drops all of them at once.
    CrazyModePresenter::Listener& crazy = SPlayer::crazyMode().listener;
    crazy.OnEnterCrazyMode(this, [] { OnCrazyModeEnter(); });
    crazy.OnExitCrazyMode(this, [] { OnCrazyModeExit(); });
    SlotPresenter::Listener& slot = SPlayer::slot().listener;
    slot.OnStartSpin(this, [] { OnSpinStart(); });
    slot.OnSpinEntryReadyEnd(this, [] { OnSpinEntryReadyEnd(); });
    // The result is read when the event fires, not when subscribing, so each spin is judged by its
    // own outcome.
    slot.OnSpinEntryAllEnd(this, [] { OnSpinEntryAllEnd(SPlayer::slot().bonusResult().isWin); });
    slot.OnEntityEnterSlotArea(this, [] { OnEntityEnterSlotArea(); });
    RewardPresenter::Listener& reward = SPlayer::reward().listener;
    reward.OnGoldFlyEffectFinish(this, [] { OnGoldFlyEffectFinish(); });
    reward.OnCashFlyEffectFinish(this, [] { OnCashFlyEffectFinish(); });
}

// The comparison matters when a new component has woken before the old one is destroyed: the old
// one must not clear the pointer that now belongs to its successor.
void AudioConfig::OnDestroy() {
    SPlayer::RemoveAllListener(this);
    if (s_instance == this) s_instance = nullptr;
}

AudioConfig::~AudioConfig() {
    // Covers an object that is destroyed without OnDestroy having run; the accessors would
    // otherwise read names from freed memory.
    if (s_instance == this) s_instance = nullptr;
}

// The member pointer selects which name to read, so one body serves all the single-sound
// accessors. The fallback replaces a missing component, not a bad name: an empty or misspelt name
// in a live component goes to GameSounds as it stands.
AudioConfig::Clip AudioConfig::Named(std::string AudioConfig::*field, const char* fallback) {
    return GameSounds::Get(s_instance ? s_instance->*field : std::string(fallback));
}

AudioConfig::Clip AudioConfig::OneOf(std::vector<std::string> AudioConfig::*field,
                                     const std::vector<std::string>& fallback) {
    // Both branches are lvalues, so this binds to the chosen list without copying it.
    const auto& set = s_instance ? s_instance->*field : fallback;
    // An empty list in the scene yields a null clip; without this test Pick would take a remainder
    // by zero.
    if (set.empty()) return nullptr;
    return GameSounds::Get(set[Pick(set.size())]);
}

// clang-format off
AudioConfig::Clip AudioConfig::mainBackgroundMusic() { return Named(&AudioConfig::_mainBackgroundMusic, "mainBackgroundMusic"); }
// Here and below, the name is looked up again on every call, so a change of component takes effect
// at the next play.
AudioConfig::Clip AudioConfig::goldTowerSpawnSound() { return Named(&AudioConfig::_goldTowerSpawnSound, "goldTowerSpawnSound"); }
AudioConfig::Clip AudioConfig::slotStartSpin() { return Named(&AudioConfig::_slotStartSpin, "slotStartSpin"); }
AudioConfig::Clip AudioConfig::slotEntryReadyEnd() { return Named(&AudioConfig::_slotEntryReadyEnd, "slotEntryReadyEnd"); }
AudioConfig::Clip AudioConfig::slotBonusWin() { return Named(&AudioConfig::_slotBonusWin, "slotBonusWin"); }
AudioConfig::Clip AudioConfig::slotBonusNotWin() { return Named(&AudioConfig::_slotBonusNotWin, "slotBonusNotWin"); }
AudioConfig::Clip AudioConfig::rewardMoneyMany() { return Named(&AudioConfig::_rewardMoneyMany, "rewardMoneyMany"); }
AudioConfig::Clip AudioConfig::rewardMoneyLittle() { return Named(&AudioConfig::_rewardMoneyLittle, "rewardMoneyLittle"); }
AudioConfig::Clip AudioConfig::slotEntityEnter() { return Named(&AudioConfig::_slotEntityEnter, "slotEntityEnter"); }
AudioConfig::Clip AudioConfig::crazyModeBGM() { return Named(&AudioConfig::_crazyModeBGM, "crazyModeBGM"); }
AudioConfig::Clip AudioConfig::rewardRollTick() { return Named(&AudioConfig::_rewardRollTick, "rewardRollTick"); }
AudioConfig::Clip AudioConfig::rewardRollBG() { return Named(&AudioConfig::_rewardRollBG, "rewardRollBG"); }
AudioConfig::Clip AudioConfig::rewardRollStop() { return Named(&AudioConfig::_rewardRollStop, "rewardRollStop"); }
AudioConfig::Clip AudioConfig::rewardRollDouble() { return Named(&AudioConfig::_rewardRollDouble, "rewardRollDouble"); }
AudioConfig::Clip AudioConfig::pushFull() { return Named(&AudioConfig::_pushFull, "pushFull"); }
AudioConfig::Clip AudioConfig::wallShow() { return Named(&AudioConfig::_wallShow, "wallShow"); }
AudioConfig::Clip AudioConfig::bigCoinShake() { return Named(&AudioConfig::_bigCoinShake, "bigCoinShake"); }
AudioConfig::Clip AudioConfig::coinDropMany() { return Named(&AudioConfig::_coinDropMany, "coinDropMany"); }
AudioConfig::Clip AudioConfig::coinTouchSpawn() { return Named(&AudioConfig::_coinTouchSpawn, "coinTouchSpawn"); }
AudioConfig::Clip AudioConfig::coinDropLot() { return Named(&AudioConfig::_coinDropLot, "coinDropLot"); }
// These two draw a new variant on each call, so a caller that needs the same clip twice must keep
// the first result.
AudioConfig::Clip AudioConfig::coinPickUp() { return OneOf(&AudioConfig::_coinPickUp, kCoinPickUp); }
AudioConfig::Clip AudioConfig::coinDropOnGround() { return OneOf(&AudioConfig::_coinDropOnGround, kCoinDropOnGround); }
// clang-format on

void AudioConfig::OnCrazyModeEnter() {
    SAudioManager::PlayMusic(crazyModeBGM());
}
void AudioConfig::OnCrazyModeExit() {
    // Returns to the main theme by name, whatever track was playing before crazy mode began.
    SAudioManager::PlayMusic(mainBackgroundMusic());
}
void AudioConfig::OnSpinStart() {
    SAudioManager::PlaySound(slotStartSpin());
}
void AudioConfig::OnSpinEntryReadyEnd() {
    SAudioManager::PlaySound(slotEntryReadyEnd());
}
void AudioConfig::OnSpinEntryAllEnd(bool isWin) {
    SAudioManager::PlaySound(isWin ? slotBonusWin() : slotBonusNotWin());
}
void AudioConfig::OnGoldFlyEffectFinish() {
    // Gold and cash share the clip but pass different keys, so that a burst of one does not use up
    // the other's allowance. The limit keeps many pieces landing together from each starting the
    // sound.
    SAudioManager::PlayUISoundLimit(rewardMoneyLittle(), "OnGoldFlyEffectFinish", 0.1f, 1);
}
void AudioConfig::OnCashFlyEffectFinish() {
    SAudioManager::PlayUISoundLimit(rewardMoneyLittle(), "OnCashFlyEffectFinish", 0.1f, 1);
}
void AudioConfig::OnEntityEnterSlotArea() {
    // Played without a limit, so every entity that enters asks for its own sound.
    SAudioManager::PlayUISound(slotEntityEnter());
}
