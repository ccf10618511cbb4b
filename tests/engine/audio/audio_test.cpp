/*
 * Checks playback rules on two audio devices and the sample buffers that the synthesiser builds.
 * The device tests run once per parameter, true for the silent device and false for the mixer, and
 * both must give the same counts. Clips are generated in memory, so no sound assets are needed.
 * Each device test begins with a fresh Init and ends with Shutdown, which keeps counts, pause and
 * pitch from leaking into the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"

using engine::Audio;
using engine::AudioBus;
using namespace engine::synth;

namespace {

engine::AudioClipPtr Beep(float seconds) {
    Buffer b(seconds);
    b.Tone(0.f, seconds, 440.f, 0.5f, Wave::Sine, {0.01f, 0.1f, 0.8f, 0.f});
    b.Normalize(0.5f);
    return b.ToClip("beep");
}

// Both the silent device and the real mixer (SDL's dummy driver in tests) behave alike.
class AudioDeviceTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // Closes whatever device was open, so that Init really applies the parameter.
        Audio::Shutdown();
        bool heard = Audio::Init(/*forceSilent=*/GetParam());
        EXPECT_EQ(heard, !GetParam());
        if (!GetParam() && Audio::isSilent()) GTEST_SKIP() << "no SDL audio driver here";
    }
    void TearDown() override { Audio::Shutdown(); }
};

TEST_P(AudioDeviceTest, PauseHoldsEffectsButNotInterfaceSounds) {
    // Two seconds is long enough for the sounds not to end by themselves during the checks.
    auto clip = Beep(2.f);
    ASSERT_TRUE(Audio::Play(*clip, AudioBus::Effects));
    ASSERT_TRUE(Audio::Play(*clip, AudioBus::Interface));
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Effects), 1);
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Interface), 1);

    Audio::SetPaused(true);
    // A held effect moves from the playing count to the paused count, while the interface bus is
    // untouched.
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Effects), 0);
    EXPECT_EQ(Audio::PausedCount(AudioBus::Effects), 1);
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Interface), 1);

    // An effect started during the pause waits for the resume.
    ASSERT_TRUE(Audio::Play(*clip, AudioBus::Effects));
    EXPECT_EQ(Audio::PausedCount(AudioBus::Effects), 2);

    Audio::SetPaused(false);
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Effects), 2);
    EXPECT_EQ(Audio::PausedCount(AudioBus::Effects), 0);
    // PlayCount adds up starts, including the one made during the pause, and resuming does not
    // count again.
    EXPECT_EQ(Audio::PlayCount(AudioBus::Effects), 2);
    EXPECT_EQ(Audio::PlayCount(AudioBus::Interface), 1);
}

TEST_P(AudioDeviceTest, AFullBusDropsItsOldestSound) {
    auto clip = Beep(2.f);
    // Every request is accepted even on a full bus; older sounds make room, and at most four
    // remain.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Audio::Play(*clip, AudioBus::Interface));
    EXPECT_GT(Audio::PlayingCount(AudioBus::Interface), 0);
    EXPECT_LE(Audio::PlayingCount(AudioBus::Interface), 4);
    EXPECT_EQ(Audio::PlayingCount(AudioBus::Effects), 0);
}

TEST_P(AudioDeviceTest, EmptyClipIsRefused) {
    engine::AudioClip empty("empty", {});
    EXPECT_FALSE(Audio::Play(empty, AudioBus::Effects));
    // A refused clip must not count as a start either.
    EXPECT_EQ(Audio::PlayCount(AudioBus::Effects), 0);
}

TEST_P(AudioDeviceTest, MusicLoopsFromTheStartAndIgnoresThePause) {
    auto music = Beep(0.25f);
    Audio::PlayMusic(music, true);
    Audio::SetPaused(true);
    // The 0.4 s wait outlasts the 0.25 s clip, so the music can only still be playing if it
    // looped.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(Audio::isMusicPlaying());
    EXPECT_EQ(Audio::music(), music.get());
    // Longer than the clip: it wrapped around instead of ending.
    EXPECT_LT(Audio::musicPosition(), 0.25);

    // Asking for the clip that is already playing starts it again.
    Audio::PlayMusic(music, true);
    EXPECT_LT(Audio::musicPosition(), 0.05);  // a fresh start
    Audio::StopMusic();
    EXPECT_FALSE(Audio::isMusicPlaying());

    Audio::PlayMusic(music, /*loop=*/false);
    // Played once, it ends by itself (waits generously for a busy machine).
    for (int i = 0; i < 100 && Audio::isMusicPlaying(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(Audio::isMusicPlaying());
}

TEST_P(AudioDeviceTest, MusicPitchIsClamped) {
    Audio::SetMusicPitch(1.5f);
    EXPECT_FLOAT_EQ(Audio::musicPitch(), 1.5f);
    Audio::SetMusicPitch(0.f);
    // Zero is raised to some positive pitch, and values that are too high are held at 4 or below.
    EXPECT_GT(Audio::musicPitch(), 0.f);
    Audio::SetMusicPitch(100.f);
    EXPECT_LE(Audio::musicPitch(), 4.f);
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioDeviceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Silent" : "Mixer"; });

TEST(SynthTest, LoopsWrapTheirTailsToTheStart) {
    Buffer loop(0.5f, true);
    // The tone runs from 0.45 s to 0.65 s in a 0.5 s buffer. In a loop the last 0.15 s land at the
    // start, so the sample at 0.1 s is set; in the plain buffer below they are cut off.
    loop.Tone(0.45f, 0.2f, 300.f, 0.5f, Wave::Sine, {0.001f, 0.1f, 1.f, 0.f});
    EXPECT_GT(std::fabs(loop.samples()[static_cast<size_t>(0.1f * engine::kAudioRate)]), 0.f);
    Buffer once(0.5f);
    once.Tone(0.45f, 0.2f, 300.f, 0.5f, Wave::Sine, {0.001f, 0.1f, 1.f, 0.f});
    EXPECT_EQ(once.samples()[static_cast<size_t>(0.1f * engine::kAudioRate)], 0.f);
}

TEST(SynthTest, NoiseIsRepeatableAndClipsAreStereo) {
    Buffer a(0.1f), b(0.1f);
    // Both buffers use the same seed, so the noise must match sample for sample.
    a.Noise(0.f, 0.1f, 1.f, 2000.f, 0.05f, 42u);
    b.Noise(0.f, 0.1f, 1.f, 2000.f, 0.05f, 42u);
    EXPECT_EQ(a.samples(), b.samples());
    a.Normalize(0.5f);
    float peak = 0.f;
    for (float v : a.samples())
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    auto clip = a.ToClip("noise", -1.f);
    EXPECT_EQ(clip->frameCount(), a.samples().size());
    EXPECT_NEAR(clip->length(), 0.1f, 1e-3f);
    // Panned hard left: the right channel is (nearly) silent.
    int right = 0;
    // Frames are interleaved left and right, so index i * 2 + 1 is the right channel.
    for (size_t i = 0; i < clip->frameCount(); ++i)
        right = std::max(right, std::abs(clip->frames()[i * 2 + 1]));
    EXPECT_LT(right, 5);
}

}  // namespace
