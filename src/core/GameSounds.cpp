/*
 * Builds sound clips by summing tones, glides, rings and noise bursts into a Buffer, and keeps
 * each finished clip for later requests. Get looks a name up in Cache; on a miss it runs that
 * name's recipe from the Makers table and stores the result. The recipes draw on small helpers for
 * coins, showers, arpeggios and music, and the one-shot sounds end in Finish, which sets their
 * peak. ForPackageItem turns a UI item address into one of the table's names and goes through Get
 * as well. The mutex guards the cache shared by Get and Clear; the recipe table stays constant
 * once built.
 */
#include "core/GameSounds.h"

#include <functional>
#include <map>
#include <mutex>

#include "engine/audio/Synth.h"

using engine::AudioClipPtr;
using namespace engine::synth;

namespace {

// Pitches: the game sits in C major; coins ring high and slightly out of tune with each other
// so a shower does not sound like a chord.
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71;
// Note numbers count semitones, twelve to the octave, so recipes reach other octaves by adding or
// subtracting 12: A4 - 12 = 57 is the A below C4.
constexpr int C5 = 72, D5 = 74, E5 = 76, G5 = 79, C6 = 84;

const Envelope kPluck{0.004f, 0.25f, 0.f, 0.05f};
const Envelope kPad{0.08f, 0.3f, 0.6f, 0.3f};
const Envelope kBass{0.01f, 0.2f, 0.5f, 0.08f};
const Envelope kBlip{0.002f, 0.06f, 0.f, 0.02f};
const Envelope kLead{0.01f, 0.1f, 0.55f, 0.08f};

// One coin strike: a metal disc rings at inharmonic ratios of its base frequency.
void Clink(Buffer& b, float at, float base, float amp) {
    b.Ring(at, {base, base * 2.76f, base * 5.40f, base * 8.93f},
           {amp, amp * 0.6f, amp * 0.35f, amp * 0.2f}, {0.12f, 0.07f, 0.04f, 0.025f});
    // The noise is seeded from the pitch, so strikes at one pitch share the same click and the
    // clip comes out the same on every run.
    b.Noise(at, 0.01f, amp * 0.3f, 6000.f, 0.003f, static_cast<uint32_t>(base));
}

// A coin landing on wood: a dull knock and a short rattle.
void Knock(Buffer& b, float at, float amp, uint32_t seed) {
    b.Noise(at, 0.08f, amp, 900.f, 0.02f, seed);
    b.Glide(at, 0.05f, 220.f, 120.f, amp * 0.6f, Wave::Sine, {0.001f, 0.05f, 0.f, 0.02f});
}

// Last step of the one-shot recipes. Layers are summed at whatever amplitudes suit their mix, so
// `peak` alone decides how loud a clip is next to the others. The fade comes before normalising so
// that the peak is measured on the final samples, and a looping buffer skips it because faded ends
// would be heard as a dip at the seam.
AudioClipPtr Finish(Buffer& b, const char* name, float peak = 0.8f) {
    if (!b.loop()) b.FadeEdges(0.002f);
    b.Normalize(peak);
    return b.ToClip(name);
}

// Two strikes 45 ms apart, the second softer and 1.34 times higher: a base of 2600 Hz is answered
// by 3484 Hz.
AudioClipPtr CoinPickUp(const char* name, float base) {
    Buffer b(0.45f);
    Clink(b, 0.f, base, 1.f);
    Clink(b, 0.045f, base * 1.34f, 0.7f);
    return Finish(b, name, 0.6f);
}

// The knock leads and a faint clink follows 12 ms later; `seed` varies the knock and `base` the
// clink, which keeps the numbered variants apart.
AudioClipPtr CoinDropOnGround(const char* name, uint32_t seed, float base) {
    Buffer b(0.3f);
    Knock(b, 0.f, 1.f, seed);
    Clink(b, 0.012f, base, 0.35f);
    return Finish(b, name, 0.55f);
}

// Many coins: clinks scattered over `seconds`.
AudioClipPtr Shower(const char* name, int count, float seconds, float peak) {
    // Clinks start before `seconds`; the extra 0.4 s leaves room for the last one to ring out.
    Buffer b(seconds + 0.4f);
    uint32_t s = 12345u + static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        // A linear congruential generator that relies on unsigned wrap-around at 32 bits. Its seed
        // depends on `count` alone, so a shower sounds the same each time it is built.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a fraction from 0 up to but not including 1, so no
        // clink starts at or after `seconds`. Other bits of the same number pick a pitch from 2200
        // to 3600 Hz and a strength from 0.5 to 1.
        float at = seconds * static_cast<float>(s >> 8) / 16777216.f;
        float base = 2200.f + 1400.f * static_cast<float>((s >> 4) & 0xff) / 255.f;
        Clink(b, at, base, 0.5f + 0.5f * static_cast<float>(s & 0xf) / 15.f);
        // Every third coin also knocks: with a count of 14 those are coins 0, 3, 6, 9 and 12.
        if (i % 3 == 0) Knock(b, at, 0.3f, s);
    }
    return Finish(b, name, peak);
}

// Plays the notes one after another, `step` seconds apart, and holds the last for `hold`. With
// four notes, a step of 0.09 and a hold of 0.6, the last starts at 0.27 s and ends at 0.87 s,
// inside a buffer of 1.36 s.
AudioClipPtr Arpeggio(const char* name, const std::vector<int>& notes, float step, float hold,
                      Wave wave, float peak) {
    Buffer b(step * static_cast<float>(notes.size()) + hold + 0.4f);
    for (size_t i = 0; i < notes.size(); ++i) {
        float at = step * static_cast<float>(i);
        bool last = i + 1 == notes.size();
        b.Tone(at, last ? hold : step, Note(notes[i]), 0.5f, wave, last ? kLead : kPluck);
        // A quiet sine one octave up brightens each note.
        b.Tone(at, last ? hold : step, Note(notes[i] + 12), 0.15f, Wave::Sine, kPluck);
    }
    return Finish(b, name, peak);
}

// A loop of `bars` bars of four beats over a chord progression: bass, off-beat chords, a lead
// line, and hi-hats when `drive` is set.
AudioClipPtr MusicLoop(const char* name, float bpm, const std::vector<std::vector<int>>& chords,
                       const std::vector<int>& melody, bool drive) {
    // Seconds per beat; at 104 bpm a beat lasts about 0.577 s and four bars about 9.23 s. The
    // buffer must be exactly a whole number of bars, or the rhythm would stumble where the loop
    // restarts.
    const float beat = 60.f / bpm;
    const int bars = static_cast<int>(chords.size());
    Buffer b(beat * 4.f * static_cast<float>(bars), true);
    for (int bar = 0; bar < bars; ++bar) {
        const auto& ch = chords[static_cast<size_t>(bar)];
        float t0 = beat * 4.f * static_cast<float>(bar);
        for (int k = 0; k < (drive ? 8 : 4); ++k) {
            float step = drive ? beat * 0.5f : beat;
            // The bass sits two octaves below the chord's first note. With `drive` it plays twice
            // as often and every second note jumps up an octave: a C4 chord gives 36, 48, 36, 48
            // and so on.
            int n = ch[0] - 24 + ((drive && k % 2) ? 12 : 0);
            b.Tone(t0 + step * static_cast<float>(k), step * 0.8f, Note(n), 0.35f, Wave::Triangle,
                   kBass);
        }
        // The chord is struck halfway between the beats, at 0.5, 1.5, 2.5 and 3.5 beats into the
        // bar.
        for (int k = 0; k < 4; ++k) {
            float at = t0 + beat * (static_cast<float>(k) + 0.5f);
            for (int n : ch)
                b.Tone(at, beat * 0.3f, Note(n), 0.1f, Wave::Triangle, kPluck);
        }
        b.Tone(t0, beat * 4.f, Note(ch[0]), 0.05f, Wave::Sine, kPad);
        if (drive) {
            // Eight hats per bar, the off-beat ones twice as loud. Seeds run on across the bars,
            // so no two hats in the loop are identical.
            for (int k = 0; k < 8; ++k) {
                b.Noise(t0 + beat * 0.5f * static_cast<float>(k), 0.05f, k % 2 ? 0.12f : 0.06f,
                        9000.f, 0.015f, static_cast<uint32_t>(bar * 8 + k + 1));
            }
            // Two heavier hits, on the first and third beats.
            b.Noise(t0, 0.15f, 0.35f, 250.f, 0.06f, static_cast<uint32_t>(bar + 99));
            b.Noise(t0 + beat * 2.f, 0.15f, 0.35f, 250.f, 0.06f, static_cast<uint32_t>(bar + 77));
        }
    }
    // The lead: one note per half beat, 0 is a rest.
    const float step = beat * 0.5f;
    // A -1 lengthens the note before it by another half beat. E5, -1, G5 gives E5 a length of 2,
    // sounding for 0.9 of a full beat, before G5 enters. The melody should hold eight entries per
    // bar, as both loops do with 32 entries over four bars.
    for (size_t i = 0; i < melody.size(); ++i) {
        if (melody[i] == 0) continue;
        size_t len = 1;
        while (i + len < melody.size() && melody[i + len] == -1)
            ++len;
        // The loop still visits the -1 entries that were counted into an earlier note; this test
        // keeps them silent.
        if (melody[i] > 0) {
            b.Tone(step * static_cast<float>(i), step * static_cast<float>(len) * 0.9f,
                   Note(melody[i]), 0.22f, drive ? Wave::Saw : Wave::Triangle, kLead);
        }
    }
    b.Normalize(0.55f);
    return b.ToClip(name);
}

using Maker = std::function<AudioClipPtr(const char*)>;

// Recipes by clip name, built on first use. The names are a contract: the default names in
// AudioConfig and the rules in ForPackageItem refer to them as plain strings, so a key renamed
// here without them makes Get return null.
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> m = {
        {"mainBackgroundMusic",
         [](const char* n) {
             // I – vi – IV – V, relaxed.
             return MusicLoop(
                 n, 104.f,
                 {{C4, E4, G4}, {A4 - 12, C4, E4}, {F4 - 12, A4 - 12, C4}, {G4 - 12, B4 - 12, D4}},
                 {E5, -1, G5, -1, E5, C5, D5, -1, C5, -1, 0,  0,  A4, -1, C5, -1,
                  A4, -1, G4, -1, F4, -1, A4, -1, G4, -1, -1, -1, B4, -1, D5, -1},
                 false);
         }},
        {"crazyModeBGM",
         [](const char* n) {
             // vi – IV – I – V at 148 bpm, with bass and hats doubled up by `drive`; the four bars
             // last about 6.5 s.
             return MusicLoop(
                 n, 148.f,
                 {{A4 - 12, C4, E4}, {F4 - 12, A4 - 12, C4}, {C4, E4, G4}, {G4 - 12, B4 - 12, D4}},
                 {A4, C5, E5, C5, A4, C5, E5, G5, F4 + 12, E5, C5, A4, F4 + 12, A4 + 12, G5, E5, E5,
                  G5, C6, G5, E5, G5, C6, E5, D5, G5,      B4, D5, G5, -1,      B4 + 12, -1},
                 true);
         }},
        {"goldTowerSpawnSound",
         [](const char* n) {
             Buffer b(1.2f);
             // Eight clinks climb from 1800 to 3060 Hz in 60 ms steps over a rising glide.
             for (int i = 0; i < 8; ++i)
                 Clink(b, 0.06f * static_cast<float>(i), 1800.f + 180.f * static_cast<float>(i),
                       0.8f);
             b.Glide(0.f, 0.6f, 300.f, 900.f, 0.3f, Wave::Triangle, {0.02f, 0.3f, 0.4f, 0.3f});
             return Finish(b, n);
         }},
        {"slotStartSpin",
         [](const char* n) {
             Buffer b(0.7f);
             b.Glide(0.f, 0.5f, 180.f, 520.f, 0.5f, Wave::Saw, {0.01f, 0.2f, 0.5f, 0.15f});
             // Ten ticks 50 ms apart; the last, at 0.45 s, still falls within the half-second
             // sweep.
             for (int i = 0; i < 10; ++i)
                 b.Noise(0.05f * static_cast<float>(i), 0.02f, 0.5f, 4000.f, 0.005f,
                         7u + static_cast<uint32_t>(i));
             return Finish(b, n, 0.6f);
         }},
        {"slotEntryReadyEnd",
         [](const char* n) {
             Buffer b(0.3f);
             b.Noise(0.f, 0.06f, 1.f, 700.f, 0.02f, 31u);
             b.Tone(0.f, 0.03f, Note(G5), 0.4f, Wave::Square, kBlip);
             return Finish(b, n, 0.6f);
         }},
        {"slotBonusWin",
         [](const char* n) {
             return Arpeggio(n, {C5, E5, G5, C6}, 0.09f, 0.6f, Wave::Square, 0.7f);
         }},
        {"slotBonusNotWin",
         [](const char* n) {
             Buffer b(0.9f);
             b.Glide(0.f, 0.25f, Note(E4), Note(D4), 0.5f, Wave::Triangle, kLead);
             // C4 - 1 is the B just below C4, so the two glides sink from E through D to B.
             b.Glide(0.3f, 0.4f, Note(D4), Note(C4 - 1), 0.5f, Wave::Triangle, kLead);
             return Finish(b, n, 0.55f);
         }},
        {"rewardMoneyMany", [](const char* n) { return Shower(n, 14, 0.6f, 0.7f); }},
        {"rewardMoneyLittle",
         [](const char* n) {
             Buffer b(0.4f);
             Clink(b, 0.f, 3100.f, 1.f);
             return Finish(b, n, 0.5f);
         }},
        {"slotEntityEnter",
         [](const char* n) {
             Buffer b(0.3f);
             b.Glide(0.f, 0.12f, 400.f, 1200.f, 0.6f, Wave::Sine, {0.003f, 0.1f, 0.3f, 0.08f});
             return Finish(b, n, 0.6f);
         }},
        {"rewardRollTick",
         [](const char* n) {
             Buffer b(0.06f);
             b.Tone(0.f, 0.01f, 2400.f, 0.6f, Wave::Square, kBlip);
             return Finish(b, n, 0.35f);
         }},
        {"rewardRollBG",
         [](const char* n) {
             Buffer b(1.6f);
             // 32 ticks at 50 ms fill the 1.6 s buffer exactly, swelling from 0.4 to 1.02; Finish
             // then scales the whole to its peak. Changing the count or the spacing means changing
             // the buffer length too.
             for (int i = 0; i < 32; ++i) {
                 b.Noise(0.05f * static_cast<float>(i), 0.04f, 0.4f + 0.02f * static_cast<float>(i),
                         1800.f, 0.012f, 101u + static_cast<uint32_t>(i));
             }
             return Finish(b, n, 0.5f);
         }},
        {"rewardRollStop",
         [](const char* n) {
             Buffer b(0.7f);
             Knock(b, 0.f, 1.f, 55u);
             // The upper partial is slightly off a true octave, which gives the ring a metallic
             // shimmer.
             b.Ring(0.02f, {Note(C6), Note(C6) * 2.01f}, {0.6f, 0.2f}, {0.2f, 0.1f});
             return Finish(b, n, 0.65f);
         }},
        {"rewardRollDouble",
         [](const char* n) {
             Buffer b(1.1f);
             b.Noise(0.f, 0.35f, 0.5f, 3000.f, 0.2f, 77u);
             b.Glide(0.f, 0.35f, 300.f, 1500.f, 0.3f, Wave::Sine, {0.05f, 0.3f, 0.2f, 0.05f});
             // The chord enters at 0.35 s, just as the noise and the rising glide finish.
             b.Ring(0.35f, {Note(G5), Note(C6), Note(E5) * 2.f}, {0.5f, 0.4f, 0.3f},
                    {0.3f, 0.25f, 0.2f});
             return Finish(b, n, 0.7f);
         }},
        {"pushFull",
         [](const char* n) {
             Buffer b(0.8f);
             b.Noise(0.f, 0.6f, 0.8f, 400.f, 0.3f, 201u);
             b.Glide(0.f, 0.5f, 90.f, 60.f, 0.5f, Wave::Saw, {0.05f, 0.3f, 0.5f, 0.2f});
             return Finish(b, n, 0.6f);
         }},
        {"wallShow",
         [](const char* n) {
             Buffer b(0.9f);
             b.Glide(0.f, 0.5f, 200.f, 700.f, 0.4f, Wave::Saw, {0.02f, 0.3f, 0.4f, 0.2f});
             // The ring marks the end of the half-second rise.
             b.Ring(0.5f, {900.f, 2300.f}, {0.5f, 0.3f}, {0.15f, 0.08f});
             return Finish(b, n, 0.6f);
         }},
        {"bigCoinShake",
         [](const char* n) {
             Buffer b(1.0f);
             b.Noise(0.f, 0.4f, 1.f, 200.f, 0.15f, 301u);
             b.Glide(0.f, 0.3f, 80.f, 40.f, 0.8f, Wave::Sine, {0.002f, 0.3f, 0.f, 0.1f});
             // The pitches cycle through 1500, 1800 and 2100 Hz twice.
             for (int i = 0; i < 6; ++i)
                 Clink(b, 0.08f + 0.07f * static_cast<float>(i),
                       1500.f + 300.f * static_cast<float>(i % 3), 0.3f);
             return Finish(b, n, 0.8f);
         }},
        {"coinDropMany", [](const char* n) { return Shower(n, 6, 0.25f, 0.6f); }},
        {"coinDropLot", [](const char* n) { return Shower(n, 30, 1.0f, 0.7f); }},
        {"coinPickUp1", [](const char* n) { return CoinPickUp(n, 2600.f); }},
        {"coinPickUp2", [](const char* n) { return CoinPickUp(n, 2900.f); }},
        {"coinPickUp3", [](const char* n) { return CoinPickUp(n, 3300.f); }},
        {"coinDropOnGround1", [](const char* n) { return CoinDropOnGround(n, 11u, 2000.f); }},
        {"coinDropOnGround2", [](const char* n) { return CoinDropOnGround(n, 23u, 2300.f); }},
        {"coinDropOnGround3", [](const char* n) { return CoinDropOnGround(n, 37u, 1800.f); }},
        {"coinTouchSpawn",
         [](const char* n) {
             Buffer b(0.15f);
             b.Glide(0.f, 0.05f, 900.f, 500.f, 0.6f, Wave::Sine, kBlip);
             b.Noise(0.f, 0.02f, 0.3f, 3000.f, 0.005f, 401u);
             return Finish(b, n, 0.45f);
         }},
        // Interface sounds of the UI packages.
        {"buttonClick",
         [](const char* n) {
             Buffer b(0.08f);
             b.Tone(0.f, 0.012f, 1500.f, 0.5f, Wave::Triangle, kBlip);
             b.Noise(0.f, 0.01f, 0.3f, 5000.f, 0.003f, 501u);
             return Finish(b, n, 0.45f);
         }},
        {"uiReward",
         [](const char* n) {
             return Arpeggio(n, {G4, C5, E5}, 0.07f, 0.3f, Wave::Triangle, 0.6f);
         }},
        {"uiRewardBig",
         [](const char* n) {
             return Arpeggio(n, {C5, E5, G5, C6, G5, C6}, 0.08f, 0.5f, Wave::Square, 0.65f);
         }},
        {"uiSpinTick",
         [](const char* n) {
             Buffer b(0.07f);
             b.Tone(0.f, 0.015f, 1900.f, 0.5f, Wave::Square, kBlip);
             return Finish(b, n, 0.35f);
         }},
        {"uiBubble",
         [](const char* n) {
             Buffer b(0.25f);
             b.Glide(0.f, 0.06f, 500.f, 1600.f, 0.6f, Wave::Sine, kBlip);
             b.Noise(0.03f, 0.06f, 0.4f, 6000.f, 0.02f, 601u);
             return Finish(b, n, 0.5f);
         }},
        {"uiSparkle",
         [](const char* n) {
             Buffer b(0.8f);
             // Each ping is two semitones above the last, from note 84 to note 92.
             for (int i = 0; i < 5; ++i)
                 b.Ring(0.06f * static_cast<float>(i), {Note(C6 + 2 * i)}, {0.5f}, {0.15f});
             return Finish(b, n, 0.5f);
         }},
    };
    return m;
}

// Guards Cache. It is not recursive, so a recipe must not call Get or Clear.
std::mutex g_mutex;
std::map<std::string, AudioClipPtr>& Cache() {
    static std::map<std::string, AudioClipPtr> c;
    return c;
}

}  // namespace

namespace GameSounds {

// The lock is held while a clip is synthesised: two threads asking for the same new name get one
// clip, but a request for another name waits as well. Unknown names are not cached.
AudioClipPtr Get(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto mk = Makers().find(name);
    if (mk == Makers().end()) return nullptr;
    // The recipe gets the table key's characters, which last as long as the program, rather than
    // the caller's string, which may be gone soon after.
    AudioClipPtr clip = mk->second(mk->first.c_str());
    cache[name] = clip;
    return clip;
}

bool Has(const std::string& name) {
    return Makers().count(name) != 0;
}

// Collected once from the recipe map, so the names come out sorted.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& [k, m] : Makers())
            v.push_back(k);
        return v;
    }();
    return names;
}

AudioClipPtr ForPackageItem(const std::string& url) {
    // The item names of the UI packages say what the sound is for.
    struct Rule {
        const char* word;
        const char* clip;
    };
    // The first matching rule wins, so order matters: 通用奖励 contains 奖励 and must stand before it to
    // get the bigger jingle. Matching is case-sensitive and covers the whole address, package name
    // included.
    static const Rule rules[] = {
        {"按钮", "buttonClick"},     {"button", "buttonClick"}, {"click", "buttonClick"},
        {"转动", "uiSpinTick"},      {"tick", "uiSpinTick"},    {"气泡", "uiBubble"},
        {"bubble", "uiBubble"},      {"碎片", "uiSparkle"},     {"中奖", "uiRewardBig"},
        {"通用奖励", "uiRewardBig"}, {"奖励", "uiReward"},      {"reward", "uiReward"},
    };
    for (const Rule& r : rules) {
        if (url.find(r.word) != std::string::npos) return Get(r.clip);
    }
    // The fallback, like each clip named in the rules, must stay a key of Makers, or the promise
    // of a non-null result breaks.
    return Get("buttonClick");
}

// A later Get builds a new clip for the same name, so it no longer matches one fetched before.
void Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Cache().clear();
}

}  // namespace GameSounds
