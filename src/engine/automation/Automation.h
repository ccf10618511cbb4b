#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine {

class App;

// Thrown by a command (or a hook) to answer {"ok":false,"error":what()}; the game goes on.
class AutomationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole number in `v` (field `key` of a command) when it lies within [lo, hi]; else an
// AutomationError naming the field. Never wraps: 2^32 + 2 is refused, not taken as 2.
int64_t WholeNumberField(const nlohmann::json& v, const char* key, int64_t lo, int64_t hi);

// The test driver behind `--automation`: one JSON object per line on stdin, one JSON line
// answered on stdout for each. Commands carry their name in "cmd":
//   {"cmd":"step","frames":N}         runs N frames (default 1)
//   {"cmd":"advance","seconds":S}     runs frames until S seconds of frame time have passed
//   {"cmd":"tap","x":X,"y":Y}         a press and release at that window point, then one frame
//   {"cmd":"click","path":"a.b.c"}    clicks a UI object (needs SetClickHandler)
//   {"cmd":"state"}                   {"ok":true,"state":{provider: value, ...}}
//   {"cmd":"sdk", ...}                passed to the SDK hook (SetSdkHandler)
//   {"cmd":"screenshot","file":F}     windowed runs only
//   {"cmd":"quit"}
//   {"cmd":"pointer","phase":"began","x":X,"y":Y[,"id":N]}   one raw pointer event, then a frame
//   {"cmd":"swipe","x0":..,"y0":..,"x1":..,"y1":..[,"frames":N]}   a press, a drag, a release
//   {"cmd":"text","text":"abc"}      typed text;  {"cmd":"key","key":"Backspace"}
//   {"cmd":"help"}                    every command with a line on its fields
// Every input command runs at least one frame so its effect shows in the next answer.
// plus every command added with AddCommand. An "id" field is echoed in the answer. Answers are
// {"ok":true, ...} or {"ok":false,"error":"..."}.
//
// Registration (providers, commands, hooks) and command handling happen on the main thread
// only; the stdin reader thread just queues lines.
class Automation {
  public:
    using Json = nlohmann::json;
    // Returns the value shown under its key in `state`. Called on the main thread between
    // frames; it must not change game state.
    using StateProvider = std::function<Json()>;
    // Gets the whole command object. An object result is merged into the answer; any other
    // non-null result goes under "result". Throw AutomationError to answer an error.
    using Command = std::function<Json(const Json& cmd)>;
    using ClickHandler = std::function<Json(const std::string& path, const Json& cmd)>;
    using SdkHandler = std::function<Json(const Json& cmd)>;
    // Screen-point taps. Default: a pointer press and release through engine::Input.
    using TapHandler = std::function<void(float x, float y)>;

    static Automation& instance();

    // Replaces a provider of the same key. `state` lists keys in sorted order.
    static void AddStateProvider(const std::string& key, StateProvider fn);
    static void RemoveStateProvider(const std::string& key);
    // A command of the same name replaces the earlier one; built-in names cannot be replaced.
    // `help` is the one line `{"cmd":"help"}` shows for it: its fields and what it answers.
    static void AddCommand(const std::string& name, Command fn, std::string help = {});
    static void RemoveCommand(const std::string& name);
    static void SetClickHandler(ClickHandler fn);
    static void SetSdkHandler(SdkHandler fn);
    static void SetTapHandler(TapHandler fn);

    // Every provider's value; a provider that throws shows {"error": "..."} in its place.
    static Json State();

    // Handles one command line and returns the answer (not yet written anywhere). Frame
    // commands run frames on `App::instance()`.
    Json Handle(const std::string& line);

    // Frame length used by step/advance when the app runs without --fixed-dt.
    void SetFrameDt(float dt) { _dt = dt; }
    float frameDt() const { return _dt; }

    // Loop mode: starts the stdin reader thread. Pump() answers every queued line; it waits
    // up to `waitMs` for a line when none is queued. Returns false once the input ended or
    // `quit` was handled.
    void StartReader();
    bool Pump(int waitMs);
    // Feeds a line as if it came from stdin (tests).
    void Post(std::string line);
    // Where answers go; stdout by default.
    void SetOutput(std::function<void(const std::string&)> out) { _out = std::move(out); }

    bool quitRequested() const { return _quit; }
    void ResetForTests();

  private:
    Json Dispatch(const Json& cmd);
    void RunFrames(long frames, bool drawLastOnly = false);

    std::map<std::string, StateProvider> _providers;
    std::map<std::string, Command> _commands;
    std::map<std::string, std::string> _help;
    ClickHandler _click;
    SdkHandler _sdk;
    TapHandler _tap;
    float _dt = 1.f / 60.f;
    bool _quit = false;

    std::mutex _mx;
    std::condition_variable _cv;
    std::deque<std::string> _lines;
    bool _eof = false;
    bool _readerStarted = false;
    std::function<void(const std::string&)> _out;
};

}  // namespace engine
