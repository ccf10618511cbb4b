// Writes every synthesised game sound as a WAV file, to listen to them or inspect them with
// sox. `--smoke` makes each sound once and writes nothing.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/GameSounds.h"

namespace {

// Writes the bytes in the machine's own order, which matches the little-endian fields of a WAV
// file on little-endian hosts.
void Put32(std::ofstream& f, uint32_t v) {
    f.write(reinterpret_cast<const char*>(&v), 4);
}
void Put16(std::ofstream& f, uint16_t v) {
    f.write(reinterpret_cast<const char*>(&v), 2);
}

bool WriteWav(const std::filesystem::path& path, const engine::AudioClip& clip) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const auto& pcm = clip.frames();
    // Two bytes for each stored sample, with the channels counted separately. 1000 samples give
    // 2000 bytes of data, a RIFF size of 2036 and a file of 2044, as the RIFF size leaves out its
    // own 8-byte start.
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    f.write("RIFF", 4);
    Put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, engine::kAudioChannels);
    Put32(f, engine::kAudioRate);
    // Bytes per second, then bytes per sample frame, then bits per sample; the three must agree
    // with the 16-bit data.
    Put32(f, engine::kAudioRate * engine::kAudioChannels * 2);
    Put16(f, engine::kAudioChannels * 2);
    Put16(f, 16);
    f.write("data", 4);
    Put32(f, bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    // A failed write leaves the stream in its failed state, so one test here covers the writes
    // above.
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = "sounds";
    bool smoke = false;
    CLI::App cli{"Render the game's synthesised sounds to WAV files"};
    cli.add_option("--out", out, "Folder for the WAV files");
    cli.add_flag("--smoke", smoke, "Make every sound once, write nothing");
    CLI11_PARSE(cli, argc, argv);

    if (!smoke) std::filesystem::create_directories(out);
    for (const std::string& name : GameSounds::Names()) {
        auto t0 = std::chrono::steady_clock::now();
        engine::AudioClipPtr clip = GameSounds::Get(name);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        std::printf("%-22s %6.2f s  made in %7.2f ms\n", name.c_str(), clip->length(), ms);
        // Smoke mode is tested first, so no file is opened. Otherwise the first failure ends the
        // run with exit code 1.
        if (!smoke && !WriteWav(std::filesystem::path(out) / (name + ".wav"), *clip)) {
            std::fprintf(stderr, "sound_render: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
