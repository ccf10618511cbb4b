/*
 * The audio and vibration managers are checked here through what reaches the silent Audio engine
 * and the Haptics pulse counter. A limited sound or pulse passes through a bucket held under a
 * key: each pass raises its count, a count at the limit refuses, and Update drains one count per
 * period. The tests also follow the stored switches across a manager restart, and the link between
 * SPlayer's running state and the effects bus. Time moves only through explicit Update calls, so
 * the counts are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GameSounds.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Prefs.h"

using engine::Audio;
using engine::AudioBus;

namespace {

class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Preferences are emptied before the managers start, because CheckInit reads the switches
        // from them. Fresh leaves them alone, so a test can call it again to see what was stored.
        engine::Prefs::ResetInMemory();
        Fresh();
    }
    void TearDown() override {
        SAudioManager::ResetForTests();
        SVibrationManager::ResetForTests();
        SPlayer::ResetForTests();
        Audio::Shutdown();
    }
    // A restart of the managers over the same preferences.
    void Fresh() {
        SAudioManager::ResetForTests();
        SVibrationManager::ResetForTests();
        SPlayer::ResetForTests();
        Audio::Shutdown();
        Audio::Init(/*forceSilent=*/true);
        SAudioManager::instance().CheckInit();
        SVibrationManager::instance().CheckInit();
    }
    static int64_t Effects() { return Audio::PlayCount(AudioBus::Effects); }
    static int64_t Interface() { return Audio::PlayCount(AudioBus::Interface); }
    // Fetched while the fixture is constructed, before SetUp starts Audio, so GameSounds has to
    // deliver clips without a running engine.
    engine::AudioClipPtr clip = GameSounds::Get("coinPickUp1");
};

TEST_F(AudioManagerTest, TenLimitedPlaysInOneFrameSoundOnce) {
    for (int i = 0; i < 10; ++i)
        SAudioManager::PlaySoundLimit(clip, "CoinDropOnGround", 0.2f, 1);
    // The first call raises the count to the limit of 1, and the other nine are refused.
    EXPECT_EQ(Effects(), 1);
    EXPECT_FALSE(SAudioManager::AllowPlaySoundLimit("CoinDropOnGround"));
    SAudioManager::instance().Update(0.1f);
    SAudioManager::PlaySoundLimit(clip, "CoinDropOnGround", 0.2f, 1);
    EXPECT_EQ(Effects(), 1);  // period not over yet
    SAudioManager::instance().Update(0.1f);
    // Two steps of 0.1 s complete the 0.2 s period, which drains the count from 1 to 0 and opens
    // the bucket.
    EXPECT_TRUE(SAudioManager::AllowPlaySoundLimit("CoinDropOnGround"));
    SAudioManager::PlaySoundLimit(clip, "CoinDropOnGround", 0.2f, 1);
    EXPECT_EQ(Effects(), 2);
    // Interface sounds have buckets of their own.
    EXPECT_TRUE(SAudioManager::AllowPlayUISoundLimit("CoinDropOnGround"));
}

TEST_F(AudioManagerTest, BucketTakesTheLatestLimit) {
    SAudioManager::PlayUISoundLimit(clip, "k", 1.f, 2);
    SAudioManager::PlayUISoundLimit(clip, "k", 1.f, 1);  // count 1 >= new limit 1: refused
    EXPECT_EQ(Interface(), 1);
    const LimitSoundItem* b = SAudioManager::instance().uiLimitSounds().Find("k");
    ASSERT_NE(b, nullptr);
    // The refused call still replaced the limit of 2 with 1, while the count stays at the one
    // sound that passed.
    EXPECT_EQ(b->limit, 1);
    EXPECT_EQ(b->count, 1);
}

TEST_F(AudioManagerTest, DrainRunsWhetherOrNotAnythingPlays) {
    LimitBuckets buckets;
    EXPECT_TRUE(buckets.TryPass("k", 0.3f, 2));
    EXPECT_TRUE(buckets.TryPass("k", 0.3f, 2));
    EXPECT_FALSE(buckets.TryPass("k", 0.3f, 2));
    for (int i = 0; i < 3; ++i)
        buckets.Drain(0.1f);  // one period: one count drained
    EXPECT_EQ(buckets.Find("k")->count, 1);
    // Three more seconds are ten periods of 0.3 s, far more than the single count left to drain.
    for (int i = 0; i < 30; ++i)
        buckets.Drain(0.1f);
    EXPECT_EQ(buckets.Find("k")->count, 0);  // never below zero
    // A key that has never passed has no bucket and is allowed.
    EXPECT_TRUE(buckets.Allow("unknown"));
}

TEST_F(AudioManagerTest, ClipNameIsTheDefaultKey) {
    SAudioManager::PlaySoundLimit(clip, 0.5f, 1);
    // With no key given, the clip's name becomes the key, so asking by clip or by name looks at
    // the same bucket.
    EXPECT_FALSE(SAudioManager::AllowPlaySoundLimit(clip));
    EXPECT_FALSE(SAudioManager::AllowPlaySoundLimit(clip->name()));
}

TEST_F(AudioManagerTest, SoundOffPlaysNothingAndFillsNoBucket) {
    SAudioManager::isSoundOpen(false);
    SAudioManager::PlaySound(clip);
    SAudioManager::PlayUISound(clip);
    SAudioManager::PlaySoundLimit(clip, "k", 1.f, 1);
    SAudioManager::PlayUISoundLimit(clip, "k", 1.f, 1);
    SAudioManager::PlayUIPackageSound("ui://common/音效_按钮_确认");
    EXPECT_EQ(Effects() + Interface(), 0);
    // Sounds refused by the switch must not use up a limit, or the first ones after switching back
    // on would be held back.
    EXPECT_EQ(SAudioManager::instance().limitSounds().size(), 0u);
    EXPECT_EQ(SAudioManager::instance().uiLimitSounds().size(), 0u);
    SAudioManager::PlaySound(nullptr);  // a missing clip is no error either
}

TEST_F(AudioManagerTest, StoppedTableHoldsEffectsOnly) {
    SAudioManager::PlayMusic(GameSounds::Get("mainBackgroundMusic"));
    // The table runs first, so that the next line is a real change from running to stopped.
    SPlayer::isRunning(true);
    SPlayer::isRunning(false);  // a dialog opened
    EXPECT_TRUE(Audio::isPaused());
    SAudioManager::PlaySound(clip);
    SAudioManager::PlayUISound(clip);
    // An effect started while the table is stopped is kept in a paused state rather than dropped,
    // and it plays on once the table runs again. Interface sounds and music are not held, since a
    // dialog still needs them.
    EXPECT_EQ(Audio::PausedCount(AudioBus::Effects), 1);
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Interface), 1);
    EXPECT_TRUE(SAudioManager::isMusicPlaying());
    SPlayer::isRunning(true);
    EXPECT_FALSE(Audio::isPaused());
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Effects), 1);
}

TEST_F(AudioManagerTest, SoundBackOnFollowsTheTable) {
    SPlayer::isRunning(true);
    SPlayer::isRunning(false);
    SAudioManager::isSoundOpen(false);
    SPlayer::isRunning(true);  // resumed while sound was off
    SAudioManager::isSoundOpen(true);
    // The table resumed while sound was off, so switching sound on must take the present running
    // state and not the pause from before.
    EXPECT_FALSE(Audio::isPaused());
}

TEST_F(AudioManagerTest, SwitchesAreStoredAndReadBack) {
    EXPECT_TRUE(SAudioManager::isMusicOpen());
    EXPECT_TRUE(SAudioManager::isSoundOpen());
    EXPECT_TRUE(SVibrationManager::isVibrationOpen());
    SAudioManager::isMusicOpen(false);
    SAudioManager::isSoundOpen(false);
    SVibrationManager::isVibrationOpen(false);
    // The fallback of -1 differs from both switch values, so reading 0 proves that the switch was
    // really written.
    EXPECT_EQ(engine::Prefs::Get().GetInt("S_PREF_MUSIC_OPEN", -1), 0);
    EXPECT_EQ(engine::Prefs::Get().GetInt("S_PREF_SOUND_OPEN", -1), 0);
    EXPECT_EQ(engine::Prefs::Get().GetInt("S_PREF_VIBRATION_OPEN", -1), 0);
    Fresh();
    EXPECT_FALSE(SAudioManager::isMusicOpen());
    EXPECT_FALSE(SAudioManager::isSoundOpen());
    EXPECT_FALSE(SVibrationManager::isVibrationOpen());
    // Only 1 means on.
    engine::Prefs::Get().SetInt("S_PREF_SOUND_OPEN", 2);
    Fresh();
    EXPECT_FALSE(SAudioManager::isSoundOpen());
}

TEST_F(AudioManagerTest, MusicOffAndOnRestartsTheCurrentClip) {
    auto crazy = GameSounds::Get("crazyModeBGM");
    SAudioManager::PlayMusic(crazy);
    EXPECT_TRUE(SAudioManager::isMusicPlaying());
    SAudioManager::isMusicOpen(false);
    EXPECT_FALSE(SAudioManager::isMusicPlaying());
    EXPECT_FALSE(Audio::isMusicPlaying());
    // A clip chosen while music is off becomes current and plays once music is back.
    auto main = GameSounds::Get("mainBackgroundMusic");
    SAudioManager::PlayMusic(main);
    // The new clip is only remembered for now; the engine stays quiet until the switch is turned
    // on.
    EXPECT_FALSE(Audio::isMusicPlaying());
    SAudioManager::isMusicOpen(true);
    EXPECT_TRUE(SAudioManager::isMusicPlaying());
    EXPECT_EQ(Audio::music(), main.get());
    // A position near zero shows that the clip starts from its beginning.
    EXPECT_LT(Audio::musicPosition(), 0.05);
}

TEST_F(AudioManagerTest, MusicPitchMovesLinearly) {
    SAudioManager::MusicPitchTo(2.f, 1.f);
    SAudioManager::instance().Update(0.25f);
    // A quarter of the way from pitch 1 to 2 is 1 + 0.25 * (2 - 1) = 1.25.
    EXPECT_NEAR(Audio::musicPitch(), 1.25f, 1e-4f);
    SAudioManager::instance().Update(1.f);
    // This step takes the elapsed time to 1.25 s, past the 1 s duration, and the pitch must stop
    // at its target and not overshoot to 2.25.
    EXPECT_NEAR(Audio::musicPitch(), 2.f, 1e-4f);
    EXPECT_FALSE(SAudioManager::instance().musicPitchTween().running);
}

TEST_F(AudioManagerTest, VibrationsFollowTheSwitchAndTheirBuckets) {
    // Nothing in this fixture resets the pulse counter, so the checks use the difference from its
    // value here.
    const int64_t before = engine::Haptics::pulseCount();
    SVibrationManager::ShortVibrate();
    SVibrationManager::LongVibrate();
    for (int i = 0; i < 5; ++i)
        SVibrationManager::ShortVibrateLimit("slot_machine_tick", 1, 0.3f);
    // One short and one long pulse, plus the only one of the five limited calls that its bucket
    // lets through.
    EXPECT_EQ(engine::Haptics::pulseCount() - before, 3);
    SVibrationManager::instance().Update(0.3f);
    SVibrationManager::ShortVibrateLimit("slot_machine_tick", 1, 0.3f);
    EXPECT_EQ(engine::Haptics::pulseCount() - before, 4);

    SVibrationManager::isVibrationOpen(false);
    SVibrationManager::ShortVibrate();
    SVibrationManager::LongVibrate();
    SVibrationManager::ShortVibrateLimit("other", 1, 0.3f);
    EXPECT_EQ(engine::Haptics::pulseCount() - before, 4);
    // As with sounds, a vibration refused by the switch leaves no bucket behind.
    EXPECT_EQ(SVibrationManager::instance().limits().Find("other"), nullptr);
}

TEST_F(AudioManagerTest, PackageSoundsPlayTheClipTheirItemNames) {
    ASSERT_NE(engine::UIPackage::AddPackageFromText(
                  "sndtest", R"({"items": {"ping": {"type": "sound", "clip": "coinTouchSpawn"},
                                           "bad": {"type": "sound", "clip": "noSuchSound"}}})"),
              nullptr);
    SAudioManager::PlayUIPackageSound("ui://sndtest/ping");
    EXPECT_EQ(Audio::LastPlayed(AudioBus::Interface), "coinTouchSpawn");
    // An unknown clip, or an address no package holds, still makes a fitting sound.
    SAudioManager::PlayUIPackageSound("ui://sndtest/bad");
    EXPECT_EQ(Audio::LastPlayed(AudioBus::Interface), "buttonClick");
    SAudioManager::PlayUIPackageSound("ui://real/气泡破碎_1");
    EXPECT_EQ(Audio::LastPlayed(AudioBus::Interface), "uiBubble");
    EXPECT_EQ(Interface(), 3);
    EXPECT_EQ(Effects(), 0);
    // TearDown does not remove packages, so the test takes out its own to keep it from later
    // tests.
    engine::UIPackage::RemovePackage("sndtest");
}

// This needs no fixture, because the clips' data can be read without starting Audio.
TEST(GameSoundsTest, EverySoundIsAudibleAndInRange) {
    for (const std::string& name : GameSounds::Names()) {
        SCOPED_TRACE(name);
        auto c = GameSounds::Get(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name(), name);
        EXPECT_GT(c->length(), 0.03f);
        EXPECT_LT(c->length(), 12.f);
        int peak = 0;
        // Samples are signed 16-bit values; widened to int, even -32768 has a positive magnitude.
        for (int16_t s : c->frames())
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000);                // audible
        // Asking again must return the same object, since other tests compare the playing music
        // with a clip by pointer.
        EXPECT_EQ(GameSounds::Get(name), c);  // made once
    }
    EXPECT_EQ(GameSounds::Get("noSuchSound"), nullptr);
    EXPECT_EQ(GameSounds::ForPackageItem("ui://common/音效_按钮_确认"),
              GameSounds::Get("buttonClick"));
    EXPECT_EQ(GameSounds::ForPackageItem("ui://real/气泡破碎_1"), GameSounds::Get("uiBubble"));
    // Text that is no package address at all still gets a clip, so callers need no null check
    // here, unlike with Get.
    EXPECT_NE(GameSounds::ForPackageItem("anything"), nullptr);
}

}  // namespace
