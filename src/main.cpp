// Brimquay entry point: command line, platform services, then the frame loop.
#include <SDL.h>
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/JsonMeta.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "engine/app/App.h"
#include "engine/app/DemoTaps.h"
#include "engine/app/PhysicsState.h"
#include "engine/app/WindowHost.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/automation/Automation.h"
#include "engine/gfx/Particles.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SceneDraw.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/input/Screen.h"
#include "engine/physics/ParallelNarrowphase.h"
#include "engine/physics/Physics.h"
#include "engine/platform/CrashReporter.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/Resources.h"
#include "engine/platform/Time.h"
#include "engine/scene/DemoTable.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneHooks.h"
#include "engine/scene/SceneLoader.h"
#include "real/RealAutomation.h"
#include "rules/RulesAutomation.h"
#include "sdk/SdkDesktopProxy.h"
#include "table/ReelsComponents.h"
#include "table/TableSetup.h"
#include "ui/SaveNotices.h"
#include "ui/UIHost.h"

namespace fs = std::filesystem;

namespace {
// CLI11's own range check prints the whole double range for "not a number"; say plainly what
// is expected instead.
CLI::Validator WholeNumber(int64_t lo = 0, int64_t hi = INT64_MAX) {
    // A CLI11 validator accepts by returning an empty string; other text is the error shown to the
    // user.
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            int64_t v = 0;
            auto res = std::from_chars(s.data(), s.data() + s.size(), v);
            // from_chars must use up the whole text: for "12x" it stops at the x, so res.ptr falls
            // short of the end. Too large a number sets res.ec.
            if (res.ec != std::errc() || res.ptr != s.data() + s.size() || v < lo || v > hi) {
                // The largest int64 stands for no upper limit, so the message leaves it out.
                if (hi == INT64_MAX)
                    return fmt::format("expects a whole number of {} or more, got '{}'", lo, s);
                return fmt::format("expects a whole number from {} to {}, got '{}'", lo, hi, s);
            }
            return {};
        },
        "N");
}

// Both ends of the range are allowed; infinity parses but falls outside any finite range.
CLI::Validator NumberIn(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            double v = 0;
            auto res = std::from_chars(s.data(), s.data() + s.size(), v);
            // Written as !(in range) so that nan, which compares false, is refused too.
            if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !(v >= lo && v <= hi))
                return fmt::format("expects a number from {} to {}, got '{}'", lo, hi, s);
            return {};
        },
        "X");
}
}  // namespace

// Reads the command line, then sets up settings, saves, window and first scene in that order, and
// runs the frame loop. Exit status 2 means a bad command line, 1 a setup step that failed and 3 an
// unusable tuning table; after a full start it is what App::Run returned.
int main(int argc, char** argv) {
    engine::AppOptions opt;
    std::string dataDir;
    std::string resources;
    // -1 means not given; the option's check refuses negative numbers, so it cannot clash with a
    // real seed.
    int64_t seed = -1;
    bool headless = false;
    bool offline = false;
    std::string sdkConfig;
    std::string analyticsLog;
    bool dev = false;
    // Below zero means not given, since 0 is a valid setting: the reward comes at once.
    double adSeconds = -1;

    CLI::App cli{"Brimquay, a coin-pusher arcade game"};
    cli.add_flag("--headless", headless, "Run without a window or GL (same rules and physics)");
    // Bound variables keep their present value when the option is absent, so the defaults are
    // those of AppOptions; checks run while parsing.
    cli.add_option("--frames", opt.frames, "Quit after N frames")->check(WholeNumber());
    cli.add_option("--fixed-dt", opt.fixedDt,
                   "Every frame lasts exactly S seconds and runs as fast as possible")
        ->check(NumberIn(0.0001, 1.0));
    cli.add_option("--seed", seed, "Seed of the random generator (repeatable runs)")
        ->check(WholeNumber());
    cli.add_option("--data-dir", dataDir,
                   "Folder for saves (default $XDG_DATA_HOME/brimquay or ~/.local/share/brimquay)");
    cli.add_option("--resources", resources, "Folder of the game's resources");
    cli.add_option("--target-fps", opt.targetFps, "Frames per second to aim for")
        ->check(WholeNumber(1, 1000));
    cli.add_flag("--automation", opt.automation,
                 "Read JSON-line commands on stdin and answer each on stdout");
    std::string sceneName = "loading";
    cli.add_option("--scene", sceneName, "Scene to start with (resources/scenes/NAME.json)");
    cli.add_option("--sdk-config", sdkConfig,
                   "JSON file with desktop SDK settings: \"log\", \"testmode\", \"adtest\", switch "
                   "values, remote contents");
    cli.add_flag("--dev", dev, "Developer mode: debug logging and the test panel");
    cli.add_option("--ad-seconds", adSeconds,
                   "Simulated ads last S seconds and reward from another thread (0: at once)")
        ->check(NumberIn(0.0, 600.0));
    cli.add_option("--analytics-log", analyticsLog, "Append one JSON line per analytics event");
    std::string windowSize;
    cli.add_option("--window", windowSize, "Window size WxH in logical pixels (default 540x960)");
    cli.add_flag("--fullscreen", opt.fullscreen, "Start in full screen (F11 toggles)");
    cli.add_option("--screenshot", opt.screenshot,
                   "Windowed: write a PNG of the last frame to FILE when the run ends");
    cli.add_flag("--offline", offline, "Behave as if the device had no network connection");
    // Worked out before parsing so that it serves as the default; a value on the command line can
    // go higher, up to 64.
    int physicsThreads = engine::SuggestedPhysicsThreads();
    cli.add_option("--physics-threads", physicsThreads,
                   "Threads for the physics contacts (1: one; default from the cores, at most 4)")
        ->check(WholeNumber(1, 64));
    std::string coinContacts = "general";
    cli.add_option("--coin-contacts", coinContacts,
                   "Coin contacts: general (tilted coins and box sides through Bullet's general "
                   "test, the default) or anytilt (ours for every coin pair and coin-box pair)")
        ->check(CLI::IsMember({"anytilt", "general"}));
    std::string pushOut = "on";
    cli.add_option("--push-out", pushOut,
                   "Coins found deep inside the table or the plate after a physics step pushed "
                   "out: on (the default) or off")
        ->check(CLI::IsMember({"on", "off"}));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help by throwing, with exit status 0. cli.exit prints the text and
        // gives the status; its various error codes are folded into 2.
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    opt.headless = headless;
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // A good size fills exactly three fields. In "540x960p" the last %c picks up the p and the
        // count becomes 4, so trailing text is refused; "540x" gives 2.
        if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 ||
            (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384) {
            std::fprintf(stderr,
                         "brimquay: --window wants WxH, e.g. 540x960 (64..16384), got '%s'\n",
                         windowSize.c_str());
            return 2;
        }
        opt.width = w;
        opt.height = h;
    }
    if (headless && !opt.screenshot.empty()) {
        std::fprintf(stderr, "brimquay: --screenshot needs a window (drop --headless)\n");
        return 2;
    }

    engine::Log::Init();
    engine::Physics::SetDefaultThreads(physicsThreads);
    // Parsing has limited both words to their two choices, so one comparison settles each: what is
    // not "anytilt" is "general".
    engine::Physics::SetDefaultCoinContactsAnyTilt(coinContacts == "anytilt");
    engine::Physics::SetDefaultPushOutOfFixedBodies(pushOut == "on");
    if (offline) engine::Reachability::SetDesktopReachable(false);
    {
        // A reference to the shared start settings, so changes below act in place. The file is
        // applied first and the command-line options after it, which lets --dev, --ad-seconds and
        // --analytics-log win over the file.
        DesktopSdkSettings& sdk = SdkDesktopProxy::startSettings();
        std::string err;
        if (!sdkConfig.empty() && !sdk.ApplyConfigFile(sdkConfig, &err)) {
            std::fprintf(stderr, "brimquay: --sdk-config %s\n", err.c_str());
            return 2;
        }
        if (dev) sdk.log = sdk.testmode = true;
        if (adSeconds >= 0) sdk.adSeconds = adSeconds;
        if (!analyticsLog.empty()) {
            // Opened only to find out now whether the file can be written; append mode creates a
            // missing file and leaves existing lines alone.
            std::ofstream probe(analyticsLog, std::ios::app);
            if (!probe) {
                std::fprintf(stderr, "brimquay: --analytics-log %s: cannot be written\n",
                             analyticsLog.c_str());
                return 2;
            }
            sdk.analyticsLog = analyticsLog;
        }
    }
    // Done before the scene is loaded, so random draws made while loading follow the seed too.
    if (seed >= 0) {
        engine::Random::Seed(static_cast<uint64_t>(seed));
    } else {
        engine::Random::SeedFromDevice();
    }
    // An explicit folder goes in before the check, so the check covers it as well as a folder
    // found by default.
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
    // The error_code form does not throw, and a folder that already exists is no error, so ec is
    // the thing to test, not the return value.
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "brimquay: cannot create data folder %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    engine::Paths::SetDataDir(dir);
    engine::CrashReporter::SetReportDir(dir / "crashes");
    std::string err;
    // Handed to OpenOrStartFresh to fill in and passed on to InstallSaveNotices near the end, once
    // the UI is installed.
    std::string setAsideStore;
    auto prefs = engine::SqlitePrefs::OpenOrStartFresh((dir / "prefs.sqlite").string(), &err,
                                                       &setAsideStore);
    if (!prefs) {
        std::fprintf(stderr, "brimquay: %s\n", err.c_str());
        return 1;
    }
    engine::Prefs::Install(std::move(prefs));

    engine::App& app = engine::App::instance();
    engine::App::InstallSignalHandlers();
    // Screen and camera get the same size here, as a headless run has no window to supply one.
    engine::Screen::Set(static_cast<float>(opt.width), static_cast<float>(opt.height));
    engine::ViewCamera::Main().SetViewport(static_cast<float>(opt.width),
                                           static_cast<float>(opt.height));
    UIHost::Install();  // before the window: it brings the UI fonts
    // Borrowed pointer: the app owns the host after SetHost. It stays null in headless runs and
    // must not be used after SetHost(nullptr) at the end.
    engine::WindowHost* window = nullptr;
    if (!opt.headless) {
        std::string werr;
        auto host = engine::WindowHost::Create(opt, &werr);
        if (!host) {
            std::fprintf(stderr, "brimquay: %s (use --headless to run without a window)\n",
                         werr.c_str());
            return 1;
        }
        window = host.get();
        app.SetHost(std::move(host));
        // A player's run opens store, policy and mail links outside the game; test runs only
        // log them.
        if (!opt.automation)
            SdkDesktopProxy::SetLinkOpener(
                [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    }
    // Without a window nobody is listening: headless runs keep the sound device silent. Before
    // the first scene: its driver brings up the player root and the sound manager.
    if (opt.headless) engine::Audio::Init(/*forceSilent=*/true);
    engine::InstallSceneManager(app);
    // Component types are registered before LoadScene, which has to find them when it builds the
    // scene.
    engine::RegisterDemoComponents();
    RegisterTableComponents();
    RegisterReelsComponents();
    // A scene that cannot be loaded arrives as an exception; left uncaught it would end the
    // process through std::terminate without this message.
    try {
        engine::SceneManager::instance().LoadScene(sceneName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brimquay: cannot load scene '%s': %s\n", sceneName.c_str(), e.what());
        return 1;
    }
    // The drawing camera follows the scene's camera every frame, windowed or not, so taps and
    // world-to-screen effects always see where the camera is now.
    app.AddCallback(
        engine::FramePhase::Events, [] { engine::SyncViewWithScene(); }, -1000);
    app.AddCallback(
        engine::FramePhase::LateUpdate, [] { engine::SyncViewWithScene(); }, 1000);
    engine::InstallDemoTaps();
    engine::InstallPhysicsState();
    // The real table answers first; a null from TableState falls back to the demo table, so the
    // key "table" serves both.
    engine::Automation::AddStateProvider("table", [] {
        nlohmann::json t = TableState();
        return t.is_null() ? engine::DemoTableState() : t;
    });
    if (window) {
        // Synced again right before drawing, so a camera moved after the last callback is still
        // drawn from its latest position.
        window->SetSceneDrawer([](engine::Renderer& r) {
            engine::SyncViewWithScene();
            engine::DrawScene(r);
        });
        // Registered only with a window, so a headless run gets no "render" state from here. The
        // lambda keeps the borrowed pointer, valid while the app holds the host.
        engine::Automation::AddStateProvider("render", [window] {
            const auto& st = window->renderer().stats();
            return nlohmann::json{
                {"drawCalls", st.drawCalls}, {"instances", st.instances}, {"batches", st.batches}};
        });
    }
    // Sparks and dust move in every mode, so headless runs see the same effect timings.
    app.AddCallback(engine::FramePhase::LateUpdate,
                    [] { engine::Particles::instance().Update(engine::Time::deltaTime()); });
    // The values are read when a query calls the lambda, not at registration.
    engine::Automation::AddStateProvider("app", [] {
        return nlohmann::json{{"frame", engine::Time::frameCount()},
                              {"time", engine::Time::time()},
                              {"timeScale", engine::Time::timeScale()}};
    });
    engine::Automation::AddStateProvider("audio", [] {
        // Vibration fields are added to the sound manager's own object, so a key used there with
        // the same name would be overwritten.
        nlohmann::json j = SAudioManager::instance().StateJson();
        j["vibrationOpen"] = SVibrationManager::isVibrationOpen();
        j["vibrations"] = engine::Haptics::pulseCount();
        return j;
    });
    // Brings up the core services and hooks the player root into the frame; quit and
    // background notices save every dirty record.
    RegisterRulesAutomation();
    RegisterRealAutomation();
    InstallSaveNotices(setAsideStore);
    SPlayer::instance().CheckInit();
    int rc = app.Run(opt);
    engine::Audio::Shutdown();
    app.SetHost(nullptr);  // closes the window before the process tears down
    // Last, so that values stored while sound and window close are written too. The early returns
    // above do not come here.
    engine::Prefs::Get().Flush();
    return rc;
}
