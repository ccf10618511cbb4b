#pragma once
// The game's sound clips, named in the scene file (values are names of the synthesised
// sounds), and the sounds that follow presenter events. The static accessors work without a
// scene too: they then use the default names. Main thread only.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Registry.h"

class AudioConfig : public engine::Behaviour {
  public:
    using Clip = engine::AudioClipPtr;

    static void Describe(engine::TypeBuilder<AudioConfig>& t);
    // Makes "AudioConfig" known to the scene loader; safe to call again.
    static void Register();
    static AudioConfig* current() { return s_instance; }
    ~AudioConfig() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static Clip mainBackgroundMusic();
    static Clip goldTowerSpawnSound();
    static Clip slotStartSpin();
    static Clip slotEntryReadyEnd();
    static Clip slotBonusWin();
    static Clip slotBonusNotWin();
    static Clip rewardMoneyMany();
    static Clip rewardMoneyLittle();
    static Clip slotEntityEnter();
    static Clip crazyModeBGM();
    static Clip rewardRollTick();
    static Clip rewardRollBG();
    static Clip rewardRollStop();
    static Clip rewardRollDouble();
    static Clip pushFull();
    static Clip wallShow();
    static Clip bigCoinShake();
    static Clip coinDropMany();
    // One of the set, chosen at random on every call.
    static Clip coinPickUp();
    static Clip coinDropOnGround();
    static Clip coinTouchSpawn();
    static Clip coinDropLot();

    // The reactions to presenter events.
    static void OnCrazyModeEnter();
    static void OnCrazyModeExit();
    static void OnSpinStart();
    static void OnSpinEntryReadyEnd();
    static void OnSpinEntryAllEnd(bool isWin);
    static void OnGoldFlyEffectFinish();
    static void OnCashFlyEffectFinish();
    static void OnEntityEnterSlotArea();

  private:
    static Clip Named(std::string AudioConfig::*field, const char* fallback);
    static Clip OneOf(std::vector<std::string> AudioConfig::*field,
                      const std::vector<std::string>& fallback);

    static inline AudioConfig* s_instance = nullptr;
    std::string _mainBackgroundMusic = "mainBackgroundMusic";
    std::string _goldTowerSpawnSound = "goldTowerSpawnSound";
    std::string _slotStartSpin = "slotStartSpin";
    std::string _slotEntryReadyEnd = "slotEntryReadyEnd";
    std::string _slotBonusWin = "slotBonusWin";
    std::string _slotBonusNotWin = "slotBonusNotWin";
    std::string _rewardMoneyMany = "rewardMoneyMany";
    std::string _rewardMoneyLittle = "rewardMoneyLittle";
    std::string _slotEntityEnter = "slotEntityEnter";
    std::string _crazyModeBGM = "crazyModeBGM";
    std::string _rewardRollTick = "rewardRollTick";
    std::string _rewardRollBG = "rewardRollBG";
    std::string _rewardRollStop = "rewardRollStop";
    std::string _rewardRollDouble = "rewardRollDouble";
    std::string _pushFull = "pushFull";
    std::string _wallShow = "wallShow";
    std::string _bigCoinShake = "bigCoinShake";
    std::string _coinDropMany = "coinDropMany";
    std::vector<std::string> _coinPickUp = {"coinPickUp1", "coinPickUp2", "coinPickUp3"};
    std::vector<std::string> _coinDropOnGround = {"coinDropOnGround1", "coinDropOnGround2",
                                                  "coinDropOnGround3"};
    std::string _coinTouchSpawn = "coinTouchSpawn";
    std::string _coinDropLot = "coinDropLot";
};
