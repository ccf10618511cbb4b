/*
 * Lets a test drive the running game with one JSON command per line. A detached thread queues
 * lines from stdin through Post; Pump takes them off on its caller's thread, Handle parses each
 * and wraps the result, and Dispatch does the work, running frames where an effect must show
 * before the answer. The mutex guards the line queue and the end-of-input flag, while providers,
 * handlers and registered commands are read without it, so registering and pumping belong on one
 * thread. A refused command travels as an AutomationError and becomes an answer with ok false.
 */
#include "engine/automation/Automation.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/Time.h"

namespace engine {

namespace {
// Reads a number field, rejecting strings, booleans and other shapes.
double NumberField(const nlohmann::json& cmd, const char* key, double fallback) {
    auto it = cmd.find(key);
    if (it == cmd.end()) return fallback;
    if (!it->is_number()) throw AutomationError(std::string("'") + key + "' must be a number");
    return it->get<double>();
}

}  // namespace

// Integers only: 3.0 is parsed as a float and refused. Parsed non-negative numbers are stored
// unsigned, and comparing those as uint64_t keeps a value above the int64_t range from wrapping
// negative. Testing hi >= 0 first stops a negative bound from becoming huge in the cast.
int64_t WholeNumberField(const nlohmann::json& v, const char* key, int64_t lo, int64_t hi) {
    const bool fits =
        v.is_number_unsigned()
            ? hi >= 0 && v.get<uint64_t>() <= static_cast<uint64_t>(hi)
            : v.is_number_integer() && v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
    if (!fits) {
        throw AutomationError("\"" + std::string(key) + "\" must be a whole number from " +
                              std::to_string(lo) + " to " + std::to_string(hi));
    }
    return v.get<int64_t>();
}

namespace {

struct Builtin {
    const char* name;
    const char* help;
};
// IsBuiltin and the help answer both read this table. Dispatch tries its own names before the
// registered ones, so a built-in without a row here would let AddCommand accept its name and then
// never reach the handler.
const Builtin kBuiltins[] = {
    {"step", "frames (default 1, 0..1000000): runs that many frames; answers frames run"},
    {"advance", "seconds (>= 0): runs frames until that much frame time passed"},
    {"tap", "x, y (window pixels, origin top left): a press and release, then one frame"},
    {"click", "path (dotted UI path from the root or a dialog class): clicks it"},
    {"state", "answers state: one value per provider, keys sorted"},
    {"sdk", "remote values, switch values, addNtpSeconds, sync (the SDK layer)"},
    {"screenshot", "file (PNG path): saves the window (windowed runs only)"},
    {"quit", "saves and ends the process with exit code 0"},
    {"pointer", "phase (began/moved/ended/cancelled), x, y, id (default 0): one raw event"},
    {"swipe", "x0, y0, x1, y1, frames (default 10): a press, a straight drag, a release"},
    {"text", "text (UTF-8): typed into the focused text field"},
    {"key", "key (Backspace, Delete, Enter, Escape, Tab, Left, Right, Home, End)"},
    {"help", "answers commands: every command's name with a line on its fields"},
};

bool KeyFromName(const std::string& n, Key* k) {
    static const std::pair<const char*, Key> keys[] = {
        {"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"Enter", Key::Enter},
        {"Escape", Key::Escape},       {"Tab", Key::Tab},       {"Left", Key::Left},
        {"Right", Key::Right},         {"Home", Key::Home},     {"End", Key::End},
    };
    for (const auto& [name, key] : keys) {
        if (n == name) {
            *k = key;
            return true;
        }
    }
    return false;
}

// A finite number field that must be there.
float Coord(const nlohmann::json& cmd, const char* key) {
    if (!cmd.contains(key)) throw AutomationError(std::string("missing '") + key + "'");
    double v = NumberField(cmd, key, 0);
    if (!std::isfinite(v)) throw AutomationError(std::string("bad '") + key + "'");
    return static_cast<float>(v);
}

bool IsBuiltin(const std::string& name) {
    for (const Builtin& b : kBuiltins)
        if (name == b.name) return true;
    return false;
}

// Longest a single step/advance may run: keeps a typo from hanging a test for hours.
constexpr long kMaxFrames = 1'000'000;
}  // namespace

Automation& Automation::instance() {
    static Automation a;
    return a;
}

void Automation::AddStateProvider(const std::string& key, StateProvider fn) {
    instance()._providers[key] = std::move(fn);
}

void Automation::RemoveStateProvider(const std::string& key) {
    instance()._providers.erase(key);
}

void Automation::AddCommand(const std::string& name, Command fn, std::string help) {
    if (IsBuiltin(name)) {
        spdlog::error("automation: '{}' is a built-in command and cannot be replaced", name);
        return;
    }
    // Registering a name again replaces both its handler and its help. An empty function is stored
    // as well, and Dispatch answers it as an unknown command.
    instance()._commands[name] = std::move(fn);
    instance()._help[name] = help.empty() ? "(no description given)" : std::move(help);
}

void Automation::RemoveCommand(const std::string& name) {
    instance()._commands.erase(name);
    instance()._help.erase(name);
}

void Automation::SetClickHandler(ClickHandler fn) {
    instance()._click = std::move(fn);
}

void Automation::SetSdkHandler(SdkHandler fn) {
    instance()._sdk = std::move(fn);
}

void Automation::SetTapHandler(TapHandler fn) {
    instance()._tap = std::move(fn);
}

// A provider that throws leaves an error object under its own key and the others still answer; an
// empty function gives null.
nlohmann::json Automation::State() {
    Json state = Json::object();
    // Copy: a provider may (wrongly) register another one.
    auto providers = instance()._providers;
    for (auto& [key, fn] : providers) {
        try {
            state[key] = fn ? fn() : Json();
        } catch (const std::exception& e) {
            state[key] = {{"error", e.what()}};
        }
    }
    return state;
}

// Runs frames at the fixed step from the options, or at _dt when none is set. Without a host there
// is no polling or presenting. A quit request or a false PollEvents ends the run early, so step
// and advance report the change in Time::frameCount() rather than the number asked for.
void Automation::RunFrames(long frames, bool drawLastOnly) {
    App& app = App::instance();
    float dt = app.options().fixedDt > 0 ? static_cast<float>(app.options().fixedDt) : _dt;
    for (long i = 0; i < frames && !app.quitRequested(); ++i) {
        if (app.host() && !app.host()->PollEvents()) {
            app.RequestQuit();
            break;
        }
        // With drawLastOnly and 100 frames, drawing is on only for i = 99. A run that quits
        // earlier draws none of them.
        app.SetDrawEnabled(!drawLastOnly || i == frames - 1);
        app.RunFrame(dt);
        if (app.host() && app.drawEnabled()) app.host()->Present();
    }
    app.SetDrawEnabled(true);
}

namespace {
// "draw": "all" (default) draws every frame; "last" only the final one, for a test that
// looks at the end of a long run.
bool DrawLastOnly(const nlohmann::json& cmd) {
    auto d = cmd.find("draw");
    if (d == cmd.end()) return false;
    if (d->is_string() && *d == "all") return false;
    if (d->is_string() && *d == "last") return true;
    throw AutomationError("'draw' must be \"all\" or \"last\"");
}
}  // namespace

nlohmann::json Automation::Dispatch(const Json& cmd) {
    if (!cmd.is_object()) throw AutomationError("a command is a JSON object");
    auto c = cmd.find("cmd");
    if (c == cmd.end() || !c->is_string()) throw AutomationError("missing \"cmd\" string");
    const std::string name = c->get<std::string>();
    App& app = App::instance();
    Json out = Json::object();

    if (name == "step") {
        double n = NumberField(cmd, "frames", 1);
        if (n < 0 || n > kMaxFrames || n != std::floor(n))
            throw AutomationError("'frames' must be a whole number from 0 to 1000000");
        int64_t before = Time::frameCount();
        // A bad "draw" throws while the arguments are evaluated, before the first frame runs.
        RunFrames(static_cast<long>(n), DrawLastOnly(cmd));
        out["frames"] = Time::frameCount() - before;
    } else if (name == "advance") {
        double s = NumberField(cmd, "seconds", -1);
        if (!(s >= 0)) throw AutomationError("'seconds' must be a number of seconds >= 0");
        float dt = app.options().fixedDt > 0 ? static_cast<float>(app.options().fixedDt) : _dt;
        // Rounds up to whole frames, less a tiny allowance for float error. With dt 0.02 held as a
        // float, 0.5 / dt comes to about 25.0000006, which plain ceil would turn into 26 frames;
        // the allowance gives 25.
        double frames = std::ceil(s / dt - 1e-6);
        if (frames > kMaxFrames) throw AutomationError("'seconds' is too long");
        int64_t before = Time::frameCount();
        RunFrames(static_cast<long>(frames), DrawLastOnly(cmd));
        out["frames"] = Time::frameCount() - before;
    } else if (name == "tap") {
        if (!cmd.contains("x") || !cmd.contains("y")) throw AutomationError("tap needs x and y");
        double x = NumberField(cmd, "x", 0), y = NumberField(cmd, "y", 0);
        if (!std::isfinite(x) || !std::isfinite(y)) throw AutomationError("bad tap point");
        if (_tap) {
            _tap(static_cast<float>(x), static_cast<float>(y));
        } else {
            Input::instance().PushTap(static_cast<float>(x), static_cast<float>(y));
        }
        RunFrames(1);  // the tap is handled before the answer
    } else if (name == "pointer") {
        // One raw pointer event, for drags and swipes: {"phase":"began|moved|ended|cancelled"}.
        std::string ph = cmd.value("phase", std::string());
        PointerPhase phase;
        if (ph == "began") {
            phase = PointerPhase::Began;
        } else if (ph == "moved") {
            phase = PointerPhase::Moved;
        } else if (ph == "ended") {
            phase = PointerPhase::Ended;
        } else if (ph == "cancelled") {
            phase = PointerPhase::Cancelled;
        } else {
            throw AutomationError("'phase' must be began, moved, ended or cancelled");
        }
        // Here "id" names the pointer, and Handle echoes the same field as the request id, so a
        // text id that other commands accept is refused for this one.
        double id = NumberField(cmd, "id", 0);
        if (id < 0 || id > 64 || id != std::floor(id)) throw AutomationError("bad pointer id");
        Input::instance().PushPointer(
            {phase, static_cast<int>(id), Coord(cmd, "x"), Coord(cmd, "y")});
        RunFrames(1);
    } else if (name == "swipe") {
        // Press at (x0, y0), move in a straight line over `frames` frames, release at (x1, y1).
        float x0 = Coord(cmd, "x0"), y0 = Coord(cmd, "y0"), x1 = Coord(cmd, "x1"),
              y1 = Coord(cmd, "y1");
        double n = NumberField(cmd, "frames", 10);
        if (n < 1 || n > 600 || n != std::floor(n))
            throw AutomationError("'frames' must be a whole number from 1 to 600");
        Input& in = Input::instance();
        // The fields are checked by now, so a refused swipe leaves no pointer pressed. Each event
        // gets its own frame: frames = 10 runs 12, with one for the press and one for the release.
        in.PushPointer({PointerPhase::Began, 0, x0, y0});
        RunFrames(1);
        int steps = static_cast<int>(n);
        for (int i = 1; i <= steps; ++i) {
            // t runs from 1 / steps to 1, so the last move already lands on the end point: from x
            // 0 to 100 in 10 steps, i = 3 gives 30 and i = 10 gives 100.
            float t = static_cast<float>(i) / static_cast<float>(steps);
            in.PushPointer({PointerPhase::Moved, 0, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
            RunFrames(1);
        }
        in.PushPointer({PointerPhase::Ended, 0, x1, y1});
        RunFrames(1);
    } else if (name == "text") {
        auto t = cmd.find("text");
        if (t == cmd.end() || !t->is_string())
            throw AutomationError("text needs a \"text\" string");
        Input::instance().PushText(t->get<std::string>());
        RunFrames(1);
    } else if (name == "key") {
        Key k;
        if (!KeyFromName(cmd.value("key", std::string()), &k))
            throw AutomationError(
                "'key' must be Backspace, Delete, Enter, Escape, Tab, Left, Right, Home or End");
        Input::instance().PushKey(k);
        RunFrames(1);
    } else if (name == "click") {
        auto p = cmd.find("path");
        if (p == cmd.end() || !p->is_string() || p->get<std::string>().empty())
            throw AutomationError("click needs a \"path\" string");
        if (!_click) throw AutomationError("no UI to click");
        // The handler gets the whole command too, so it can read fields beyond the path. An object
        // it returns is merged into the answer; any other result is dropped.
        Json r = _click(p->get<std::string>(), cmd);
        if (r.is_object()) out.update(r);
        RunFrames(1);  // the click's handlers run before the answer
    } else if (name == "help") {
        Json list = Json::object();
        for (const Builtin& b : kBuiltins)
            list[b.name] = b.help;
        for (const auto& [n, h] : _help)
            list[n] = h;
        out["commands"] = std::move(list);
    } else if (name == "state") {
        out["state"] = State();
    } else if (name == "sdk") {
        // {"network": false} switches the desktop network off; it belongs to the platform
        // layer, so it works without an SDK hook and is not passed on to it.
        Json rest = cmd;
        if (auto n = cmd.find("network"); n != cmd.end()) {
            if (!n->is_boolean()) throw AutomationError("'network' must be true or false");
            Reachability::SetDesktopReachable(n->get<bool>());
            out["network"] = Reachability::Get().IsReachable();
            // cmd, id and network are taken out only to see whether anything is left for the SDK:
            // {"cmd":"sdk","network":false} returns here. If something is left, rest is copied
            // again so that the handler still sees cmd and id.
            rest.erase("network");
            rest.erase("cmd");
            rest.erase("id");
            if (rest.empty()) return out;
            rest = cmd;
            rest.erase("network");
        }
        if (!_sdk) throw AutomationError("no SDK to drive");
        Json r = _sdk(rest);
        // An object is merged field by field, null adds nothing, and any other value goes under
        // "result"; registered commands below follow the same rule.
        if (r.is_object()) {
            out.update(r);
        } else if (!r.is_null()) {
            out["result"] = r;
        }
    } else if (name == "screenshot") {
        auto f = cmd.find("file");
        if (f == cmd.end() || !f->is_string() || f->get<std::string>().empty())
            throw AutomationError("screenshot needs a \"file\" string");
        if (!app.host()) throw AutomationError("no window: screenshots need a windowed run");
        std::string err;
        if (!app.host()->SaveScreenshot(f->get<std::string>(), &err)) throw AutomationError(err);
        out["file"] = f->get<std::string>();
    } else if (name == "quit") {
        _quit = true;
        app.RequestQuit();
    } else {
        auto it = _commands.find(name);
        if (it == _commands.end() || !it->second) throw AutomationError("unknown command: " + name);
        Command fn = it->second;  // copy: the command may replace itself
        Json r = fn(cmd);
        if (r.is_object()) {
            out.update(r);
        } else if (!r.is_null()) {
            out["result"] = r;
        }
    }
    return out;
}

nlohmann::json Automation::Handle(const std::string& line) {
    Json answer = Json::object();
    Json cmd;
    try {
        cmd = Json::parse(line);
    } catch (const Json::exception& e) {  // syntax, and numbers too large for any type
        answer["ok"] = false;
        answer["error"] = std::string("malformed JSON: ") + e.what();
        return answer;
    }
    Json id;
    // Taken before Dispatch so that a failed command is answered with its id as well; a line that
    // does not parse has none to echo.
    if (cmd.is_object() && cmd.contains("id")) id = cmd["id"];
    try {
        Json out = Dispatch(cmd);
        answer["ok"] = true;
        // A handler's own "ok" is skipped, since here it means that the command ran without
        // throwing.
        for (auto& [k, v] : out.items())
            if (k != "ok") answer[k] = v;
    } catch (const AutomationError& e) {
        answer = {{"ok", false}, {"error", e.what()}};
    } catch (const std::exception& e) {
        // A fault inside a command handler: report it, keep the game running.
        answer = {{"ok", false}, {"error", std::string("command failed: ") + e.what()}};
    }
    if (!id.is_null()) answer["id"] = id;
    return answer;
}

void Automation::StartReader() {
    if (_readerStarted) return;
    _readerStarted = true;
    // Detached: a blocking read of stdin cannot be interrupted; the process exit ends it.
    std::thread([this] {
        std::string line;
        while (std::getline(std::cin, line)) {
            Post(std::move(line));
            line.clear();
        }
        // Setting the flag under the lock keeps Pump from missing it between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> lk(_mx);
        _eof = true;
        _cv.notify_all();
    }).detach();
}

void Automation::Post(std::string line) {
    std::lock_guard<std::mutex> lk(_mx);
    _lines.push_back(std::move(line));
    _cv.notify_all();
}

// Answers queued lines until none is left, waiting at most once, when the queue is first found
// empty. With two lines queued and waitMs 100, both are answered before a wait of up to 100 ms for
// a third. False means that the input has ended and the queue is drained, or that quit has run.
bool Automation::Pump(int waitMs) {
    for (;;) {
        std::string line;
        {
            // The lock covers only the queue and is released before Handle, so the reader can keep
            // posting during a long step and a command may call Post itself without a deadlock.
            std::unique_lock<std::mutex> lk(_mx);
            if (_lines.empty() && !_eof && waitMs > 0) {
                _cv.wait_for(lk, std::chrono::milliseconds(waitMs),
                             [this] { return !_lines.empty() || _eof; });
                waitMs = 0;
            }
            if (_lines.empty()) return !_eof && !_quit;
            line = std::move(_lines.front());
            _lines.pop_front();
        }
        // Blank lines are keep-alives, not commands.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json answer = Handle(line);
        // Indent -1 puts the answer on one line, and line breaks inside strings are escaped, so
        // one line stays one answer. The replace handler swaps invalid UTF-8 for a replacement
        // character where the default would throw.
        std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (_out) {
            _out(text);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            // stdout is usually fully buffered when piped, so without the flush a test waiting for
            // the answer could wait forever.
            std::fflush(stdout);
        }
        if (_quit) return false;
    }
}

// _readerStarted is left alone: a reader thread already running lives on and can still post, and a
// second one would compete for stdin.
void Automation::ResetForTests() {
    _providers.clear();
    _commands.clear();
    _help.clear();
    _click = nullptr;
    _sdk = nullptr;
    _tap = nullptr;
    _dt = 1.f / 60.f;
    _quit = false;
    std::lock_guard<std::mutex> lk(_mx);
    _lines.clear();
    _eof = false;
    _out = nullptr;
}

}  // namespace engine
