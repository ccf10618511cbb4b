/*
 * These tests drive AudioConfig, which picks the game's clips and turns game events into sounds,
 * against a silent Audio engine whose play counts and current music serve as evidence. They cover
 * its three ways of working: with no scene the default sounds answer, a loaded scene component can
 * name other clips, and while that component lives the SPlayer presenters' events reach it.
 * Expected clips are fetched from GameSounds and compared by pointer, so both sides must share one
 * clip object per name.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/AudioConfig.h"
#include "core/GameSounds.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/SceneLoader.h"
#include "rules/CrazyModePresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"

using engine::Audio;
using engine::AudioBus;

namespace {

class AudioConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Prefs::ResetInMemory();
        SPlayer::ResetForTests();
        Audio::Shutdown();
        // The engine starts silent before the manager and AudioConfig set themselves up on it, and
        // the shutdown just above brings the play counts back to zero for each test.
        Audio::Init(/*forceSilent=*/true);
        SAudioManager::instance().CheckInit();
        AudioConfig::Register();
    }
    void TearDown() override {
        // The scene goes first, so its component is destroyed before the player root whose
        // presenters it listens to is reset.
        _scene.reset();
        SPlayer::ResetForTests();
        Audio::Shutdown();
    }
    std::unique_ptr<engine::Scene> _scene;
};

TEST_F(AudioConfigTest, WithoutASceneTheDefaultSoundsServe) {
    EXPECT_EQ(AudioConfig::current(), nullptr);
    EXPECT_EQ(AudioConfig::mainBackgroundMusic(), GameSounds::Get("mainBackgroundMusic"));
    EXPECT_EQ(AudioConfig::coinDropLot(), GameSounds::Get("coinDropLot"));
    std::set<const engine::AudioClip*> seen;
    // One draw says nothing about the set, so sixty are collected to let all three clips turn up.
    for (int i = 0; i < 60; ++i)
        seen.insert(AudioConfig::coinPickUp().get());
    EXPECT_EQ(seen.size(), 3u);  // every clip of the set comes up
    EXPECT_EQ(seen.count(nullptr), 0u);
}

TEST_F(AudioConfigTest, SceneFileNamesTheClips) {
    _scene = engine::SceneLoader::FromText("t", R"({"objects": [{"name": "Audio", "components": [
        {"type": "AudioConfig", "_mainBackgroundMusic": "crazyModeBGM",
         "_coinPickUp": ["coinPickUp2"]}]}]})",
                                           "scenes/t.json");
    _scene->Start();
    ASSERT_NE(AudioConfig::current(), nullptr);
    EXPECT_EQ(AudioConfig::mainBackgroundMusic(), GameSounds::Get("crazyModeBGM"));
    // The scene lists a single pick-up clip, so one draw is enough here.
    EXPECT_EQ(AudioConfig::coinPickUp(), GameSounds::Get("coinPickUp2"));
    EXPECT_EQ(SAudioManager::mainBackgroundMusic(), GameSounds::Get("crazyModeBGM"));
    // Destroying the scene must also clear the current config, or later calls would reach a dead
    // component.
    _scene.reset();
    EXPECT_EQ(AudioConfig::current(), nullptr);
}

TEST_F(AudioConfigTest, ReactionsPlayTheirSounds) {
    AudioConfig::OnCrazyModeEnter();
    EXPECT_EQ(Audio::music(), GameSounds::Get("crazyModeBGM").get());
    AudioConfig::OnCrazyModeExit();
    EXPECT_EQ(Audio::music(), GameSounds::Get("mainBackgroundMusic").get());

    AudioConfig::OnSpinStart();
    AudioConfig::OnSpinEntryReadyEnd();
    AudioConfig::OnSpinEntryAllEnd(true);
    AudioConfig::OnSpinEntryAllEnd(false);
    // Each of the four calls adds one effect, whether the spin's end is reported with true or
    // false.
    EXPECT_EQ(Audio::PlayCount(AudioBus::Effects), 4);

    // Twenty coins landing in one frame: one clink per kind and period.
    for (int i = 0; i < 20; ++i) {
        AudioConfig::OnGoldFlyEffectFinish();
        AudioConfig::OnCashFlyEffectFinish();
    }
    AudioConfig::OnEntityEnterSlotArea();
    // Forty coin calls give one gold and one cash clink, and the slot area entry adds the third
    // sound.
    EXPECT_EQ(Audio::PlayCount(AudioBus::Interface), 3);
    SAudioManager::instance().Update(0.1f);
    AudioConfig::OnGoldFlyEffectFinish();
    EXPECT_EQ(Audio::PlayCount(AudioBus::Interface), 4);
}

TEST_F(AudioConfigTest, PresenterEventsPlayWhileTheSceneLives) {
    _scene = engine::SceneLoader::FromText(
        "t", R"({"objects": [{"name": "Audio", "components": [{"type": "AudioConfig"}]}]})",
        "scenes/t.json");
    _scene->Start();
    _scene->Update(0.016f);  // Start runs before the first update
    SPlayer::crazyMode().listener.EmitEvent(CrazyModePresenter::EventType::OnEnterCrazyMode);
    EXPECT_EQ(Audio::music(), GameSounds::Get("crazyModeBGM").get());
    SPlayer::slot().listener.EmitEvent(SlotPresenter::EventType::OnSpinStart);
    SPlayer::slot().listener.EmitEvent(SlotPresenter::EventType::OnSpinEntryAllEnd);
    // Spin start and the end of all entries give one effect each.
    EXPECT_EQ(Audio::PlayCount(AudioBus::Effects), 2);
    SPlayer::reward().listener.EmitEvent(RewardPresenter::EventType::OnGoldFlyEffectFinish);
    SPlayer::slot().listener.EmitEvent(SlotPresenter::EventType::OnEntityEnterSlotArea);
    EXPECT_EQ(Audio::PlayCount(AudioBus::Interface), 2);

    _scene.reset();  // destroyed: no more sounds from it
    SPlayer::slot().listener.EmitEvent(SlotPresenter::EventType::OnSpinStart);
    EXPECT_EQ(Audio::PlayCount(AudioBus::Effects), 2);
}

}  // namespace
