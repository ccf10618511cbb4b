/*
 * Drives the game frame by frame and lets other code hook into fixed phases of each frame. Run
 * polls the host, works out the frame time, calls RunFrame and presents, until a quit request, the
 * frame limit or the host ends the loop; in automation mode the frames come from commands instead.
 * Both ways end in Finish, which takes the closing screenshot and then runs the quit handlers.
 * Callbacks live in one list that is purged and sorted at the start of a frame if it has changed.
 */
#include "engine/app/App.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/automation/Automation.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"

namespace engine {

namespace {
std::atomic<bool> g_signalQuit{false};
// A signal can interrupt any code, so the handler just sets an atomic flag, which the loops read
// through quitRequested.
extern "C" void OnQuitSignal(int) {
    g_signalQuit.store(true);
}
}  // namespace

App& App::instance() {
    static App app;
    return app;
}

int App::AddCallback(FramePhase phase, Callback cb, int order) {
    int h = _nextHandle++;
    _entries.push_back({h, phase, order, std::move(cb)});
    _entriesDirty = true;
    return h;
}

void App::RemoveCallback(int handle) {
    for (auto& e : _entries) {
        // Clearing instead of erasing keeps the indexes of a running frame valid, and a callback
        // whose turn has not come yet is skipped in that same frame.
        if (e.handle == handle) e.cb = nullptr;  // dropped after the frame, safe mid-walk
    }
    _entriesDirty = true;
}

void App::AddQuitHandler(Callback cb) {
    _quitHandlers.push_back(std::move(cb));
}

void App::AddBackgroundHandler(std::function<void(bool)> cb) {
    _backgroundHandlers.push_back(std::move(cb));
}

void App::NotifyBackground(bool background) {
    // Repeated reports of the same state are swallowed, so handlers see real changes only.
    if (background == _background) return;
    _background = background;
    for (auto& h : _backgroundHandlers)
        h(background);
}

void App::SetHost(std::unique_ptr<IAppHost> host) {
    _host = std::move(host);
}

bool App::quitRequested() const {
    return _quit || g_signalQuit.load();
}

void App::InstallSignalHandlers() {
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}

void App::RunFrame(float dt) {
    if (_entriesDirty) {
        std::erase_if(_entries, [](const Entry& e) { return !e.cb; });
        // The stable sort keeps callbacks of equal phase and order in the sequence they were
        // added.
        std::stable_sort(_entries.begin(), _entries.end(), [](const Entry& a, const Entry& b) {
            if (a.phase != b.phase) return a.phase < b.phase;
            return a.order < b.order;
        });
        _entriesDirty = false;
    }
    Time::BeginFrame(dt);
    // Input pushed since the last frame reaches its listeners before the Events callbacks.
    Input::instance().Dispatch();
    // Index walk: callbacks may add entries (they join from the next frame on).
    size_t n = _entries.size();
    // The second bound matters if a callback empties the list, as ResetForTests does.
    for (size_t i = 0; i < n && i < _entries.size(); ++i) {
        FramePhase ph = _entries[i].phase;
        if (!_drawEnabled &&
            (ph == FramePhase::Draw3D || ph == FramePhase::DrawUI || ph == FramePhase::Present))
            continue;
        if (_entries[i].cb) {
            Callback cb = _entries[i].cb;  // copy: the vector may grow inside
            cb();
        }
    }
}

void App::Shutdown() {
    if (_shutDown) return;
    // Set before the handlers run, so a handler that calls Shutdown returns at once instead of
    // recursing.
    _shutDown = true;
    for (auto& h : _quitHandlers)
        h();
}

int App::RunAutomation() {
    // Frames run only when a command asks for them; between commands the window stays
    // responsive but the game does not move, so runs are repeatable.
    Automation& a = Automation::instance();
    a.StartReader();
    while (!quitRequested()) {
        if (_host && !_host->PollEvents()) break;
        if (!a.Pump(_host ? 16 : 200)) break;
    }
    return 0;
}

int App::Run(const AppOptions& options) {
    _options = options;
    if (_options.automation) {
        RunAutomation();
        return Finish();
    }
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    int64_t frame = 0;
    while (!quitRequested()) {
        if (_options.frames >= 0 && frame >= _options.frames) break;
        if (_host && !_host->PollEvents()) break;
        float dt;
        if (_options.fixedDt > 0) {
            dt = static_cast<float>(_options.fixedDt);
        } else {
            auto now = clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // There is no earlier frame to measure from, so the first one gets the nominal length,
            // 1/60 s at 60 fps.
            if (frame == 0) dt = 1.f / static_cast<float>(std::max(1, _options.targetFps));
            // A stall (debugger, suspended laptop) must not become one giant frame.
            dt = std::min(dt, 0.25f);
        }
        RunFrame(dt);
        if (_host) _host->Present();
        ++frame;
        if (_options.fixedDt <= 0 && _options.targetFps > 0) {
            auto budget = std::chrono::duration<double>(1.0 / _options.targetFps);
            // `last` is this frame's start, so polling aside, the whole frame counts: at 60 fps 10
            // ms of work leaves about 6.7 ms to sleep. The next dt includes that sleep.
            auto spent = clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    return Finish();
}

int App::Finish() {
    int rc = 0;
    if (_host && !_options.screenshot.empty()) {
        std::string err;
        if (!_host->SaveScreenshot(_options.screenshot, &err)) {
            spdlog::error("screenshot: {}", err);
            // A failed screenshot changes the exit code, but the quit handlers still run so
            // progress can be written.
            rc = 1;
        }
    }
    Shutdown();
    return rc;
}

// Handles keep counting up, so one held from before the reset cannot remove a newer callback.
void App::ResetForTests() {
    _entries.clear();
    _quitHandlers.clear();
    _backgroundHandlers.clear();
    _host.reset();
    _quit = false;
    _shutDown = false;
    _background = false;
    g_signalQuit.store(false);
}

}  // namespace engine
