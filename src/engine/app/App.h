#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The order of work inside one frame. Callbacks of a phase run in the order they were added
// (lower `order` first). Everything runs on the main thread.
enum class FramePhase {
    Events,      // platform events, input
    MainQueue,   // work posted from other threads
    Update,      // per-frame callbacks: player root, dialogs, behaviours' Update
    Physics,     // fixed steps: FixedUpdate, physics step, trigger callbacks
    LateUpdate,  // behaviours' LateUpdate, late timers
    Tweens,      // tween stepping
    Draw3D,
    DrawUI,
    Present,
    EndOfFrame,  // deferred destroys and the like
};

struct AppOptions {
    bool headless = true;
    int64_t frames = -1;   // stop after this many frames; -1 runs until asked to quit
    double fixedDt = 0.0;  // > 0: every frame lasts exactly this long and runs flat out
    int targetFps = 60;
    int width = 540, height = 960;
    bool fullscreen = false;
    std::string screenshot;   // windowed: written after the last frame
    bool automation = false;  // frames run on the commands of engine::Automation
};

// What a window (or any other host) supplies to the loop. Headless runs have none.
class IAppHost {
  public:
    virtual ~IAppHost() = default;
    // Pumps platform events; returns false when the user asked to close.
    virtual bool PollEvents() = 0;
    virtual void Present() = 0;
    virtual bool SaveScreenshot(const std::string& path, std::string* error) = 0;
};

class App {
  public:
    using Callback = std::function<void()>;
    static App& instance();

    // Returns a handle for RemoveCallback.
    int AddCallback(FramePhase phase, Callback cb, int order = 0);
    void RemoveCallback(int handle);

    // Run once when the loop ends for any reason (window closed, signal, --frames reached):
    // the place to write unsaved progress.
    void AddQuitHandler(Callback cb);
    // Called with true when the app goes to the background, false when it returns.
    void AddBackgroundHandler(std::function<void(bool background)> cb);
    void NotifyBackground(bool background);

    void SetHost(std::unique_ptr<IAppHost> host);
    IAppHost* host() const { return _host.get(); }

    void RequestQuit() { _quit = true; }
    bool quitRequested() const;

    // Off: frames run without their draw and present phases (a test that only looks at the
    // last frame of a long run).
    void SetDrawEnabled(bool on) { _drawEnabled = on; }
    bool drawEnabled() const { return _drawEnabled; }

    void SetTargetFrameRate(int fps) { _options.targetFps = fps; }
    void SetScreenNeverSleep(bool on) { _screenNeverSleep = on; }
    bool screenNeverSleep() const { return _screenNeverSleep; }
    const AppOptions& options() const { return _options; }

    // Runs frames until quit; returns the process exit code.
    int Run(const AppOptions& options);
    // One whole frame of `dt` seconds (unscaled). Used by Run, automation and tests.
    void RunFrame(float dt);
    // Runs the quit handlers once.
    void Shutdown();
    bool isBackground() const { return _background; }

    // Installs SIGINT/SIGTERM handlers that ask the loop to quit.
    static void InstallSignalHandlers();
    // Forgets all callbacks; tests use it between cases.
    void ResetForTests();

  private:
    int RunAutomation();
    int Finish();  // the closing screenshot, then the quit handlers
    struct Entry {
        int handle;
        FramePhase phase;
        int order;
        Callback cb;
    };
    std::vector<Entry> _entries;
    std::vector<Callback> _quitHandlers;
    std::vector<std::function<void(bool)>> _backgroundHandlers;
    std::unique_ptr<IAppHost> _host;
    AppOptions _options;
    int _nextHandle = 1;
    bool _quit = false;
    bool _shutDown = false;
    bool _background = false;
    bool _drawEnabled = true;
    bool _screenNeverSleep = false;
    bool _entriesDirty = false;
};

}  // namespace engine
