// Brimquay entry point: command line, platform services, then the frame loop.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/JsonMeta.h"
#include "engine/app/App.h"
#include "engine/automation/Automation.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Resources.h"
#include "engine/platform/Time.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    engine::AppOptions opt;
    std::string dataDir;
    std::string resources;
    int64_t seed = -1;
    bool headless = false;

    CLI::App cli{"Brimquay, a coin-pusher arcade game"};
    cli.add_flag("--headless", headless, "Run without a window or GL (same rules and physics)");
    cli.add_option("--frames", opt.frames, "Quit after N frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--fixed-dt", opt.fixedDt,
                   "Every frame lasts exactly S seconds and runs as fast as possible")
        ->check(CLI::Range(0.0001, 1.0));
    cli.add_option("--seed", seed, "Seed of the random generator (repeatable runs)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", dataDir,
                   "Folder for saves (default $XDG_DATA_HOME/brimquay or ~/.local/share/brimquay)");
    cli.add_option("--resources", resources, "Folder of the game's resources");
    cli.add_option("--target-fps", opt.targetFps, "Frames per second to aim for")
        ->check(CLI::Range(1, 1000));
    cli.add_flag("--automation", opt.automation,
                 "Read JSON-line commands on stdin and answer each on stdout");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    opt.headless = true;  // the window arrives with the engine's drawing layer
    (void)headless;

    engine::Log::Init();
    if (seed >= 0) {
        engine::Random::Seed(static_cast<uint64_t>(seed));
    } else {
        engine::Random::SeedFromDevice();
    }
    if (!resources.empty()) engine::Resources::SetRoot(resources);
    if (engine::Resources::Root().empty()) {
        std::fprintf(stderr, "brimquay: cannot find the resources folder\n");
        return 1;
    }
    // A broken tuning table would break the rules mid-game: refuse to start instead.
    if (std::string tableError; !JsonMeta::TryLoad(&tableError)) {
        std::fprintf(stderr, "brimquay: %s\n", tableError.c_str());
        return 3;
    }

    fs::path dir = dataDir.empty() ? engine::Paths::DefaultDataDir() : fs::path(dataDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "brimquay: cannot create data folder %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    engine::Paths::SetDataDir(dir);
    std::string err;
    auto prefs = engine::SqlitePrefs::Open((dir / "prefs.sqlite").string(), &err);
    if (!prefs) {
        std::fprintf(stderr, "brimquay: %s\n", err.c_str());
        return 1;
    }
    engine::Prefs::Install(std::move(prefs));

    engine::App& app = engine::App::instance();
    engine::App::InstallSignalHandlers();
    engine::Automation::AddStateProvider("app", [] {
        return nlohmann::json{{"frame", engine::Time::frameCount()},
                              {"time", engine::Time::time()},
                              {"timeScale", engine::Time::timeScale()}};
    });
    int rc = app.Run(opt);
    engine::Prefs::Get().Flush();
    return rc;
}
