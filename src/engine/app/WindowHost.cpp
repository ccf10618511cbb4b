/*
 * Opens the SDL window with its OpenGL context and ImGui, and joins them to the frame loop through
 * callbacks that Init registers with App. In a frame, DrawScene puts the 3D scene into an
 * offscreen buffer, the UI callbacks draw ImGui over it, and Present resolves the result, copies
 * it to the window and swaps. PollEvents turns SDL events into pointer, key and text input and
 * into background notices. Two units of size run side by side: logical window units for input and
 * camera, drawable pixels for the render targets. The GL work needs the host's context current on
 * the calling thread.
 */
#include "engine/app/WindowHost.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/automation/Automation.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/Particles.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextureGen.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {
// Holds the loader in a function-local static, so it is constructed on first use and can be set
// before a host exists.
std::function<void()>& FontLoader() {
    static std::function<void()> loader;
    return loader;
}
}  // namespace

// GL state kept out of the header. An id of 0 means the object does not exist, and the drawing
// code picks its target by testing msaaFbo against 0.
struct WindowHost::Gl {
    Renderer renderer;
    unsigned msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    unsigned resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    // Pixel size of the current targets, written only after EnsureTargets succeeds, so a failed
    // build is tried again on the next frame.
    int w = 0, h = 0, samples = 4;
    bool frameReady = false;
    // Maps SDL's finger ids to small pointer ids for as long as the finger is down. Pointer id 0
    // belongs to the mouse, hence the count from 1.
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = 1;
};

// Init reads the loader while it sets up ImGui, so a loader set after Create has no effect on that
// host.
void WindowHost::SetFontLoader(std::function<void()> loader) {
    FontLoader() = std::move(loader);
}

// Calls new directly because the constructor is private and make_unique cannot reach it. When Init
// fails, the half-built host is destroyed on return, so the destructor has to cope with a missing
// window, context or ImGui.
std::unique_ptr<WindowHost> WindowHost::Create(const AppOptions& options, std::string* error) {
    std::unique_ptr<WindowHost> host(new WindowHost());
    if (!host->Init(options, error)) return nullptr;
    return host;
}

// Each step rests on the one before: GL attributes, window, context, renderer, ImGui, then the
// command and callbacks. A false return cleans up nothing itself; that is left to the destructor.
bool WindowHost::Init(const AppOptions& options, std::string* error) {
    _gl = std::make_unique<Gl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both. Version 3.3 core matches the "#version 330 core" given to ImGui below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the offscreen buffer has its own
    // Touch screens send finger events; the synthesised mouse copies would double every tap.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With high DPI allowed, the drawable can have more pixels than the window's logical size,
    // which is why both sizes are queried throughout.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    _window = SDL_CreateWindow("Brimquay", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!_window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    _fullscreen = options.fullscreen;
    // Recorded even when starting in full screen, so the first switch back to a window has a size
    // to restore.
    _windowedW = options.width;
    _windowedH = options.height;
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        if (error) *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    SDL_GL_SetSwapInterval(0);  // the loop paces itself to the target frame rate
    // epoxy reports the version as major * 10 + minor, so 3.3 reads as 33. The query needs a
    // current context.
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is needed";
        return false;
    }
    // Sample count for the offscreen buffer: "8" gives 8, "32" is cut to 16, and 0 or text that is
    // no number turns multisampling off.
    if (const char* s = std::getenv("BQ_MSAA")) _gl->samples = std::clamp(std::atoi(s), 0, 16);
    if (!_gl->renderer.Init(error)) return false;
    // Weak GPUs (or software GL) may want a smaller shadow map; 0 turns shadows off.
    if (const char* s = std::getenv("BQ_SHADOW_MAP")) _gl->renderer.SetShadowMapSize(std::atoi(s));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(_window, _context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Set once both backends are up: PollEvents then forwards events to ImGui, and the destructor
    // knows it has backends to shut down.
    _imgui = true;
    // A registered loader takes over font loading completely; the default font file is tried only
    // when there is none.
    if (FontLoader()) {
        FontLoader()();
    } else if (!io.Fonts->AddFontFromFileTTF(fonts::kSans, 26.f)) {
        spdlog::warn("gfx: cannot load {}, using ImGui's built-in font", fonts::kSans);
    }

    // Screen and the camera need a size before the first frame, without waiting for a resize
    // event.
    UpdateSize();
    // {"cmd":"window","width":W,"height":H,"fullscreen":bool}: all optional; answers the sizes.
    Automation::AddCommand(
        "window",
        [this](const nlohmann::json& cmd) {
            // Full screen is handled first, so a size in the same command is applied after the
            // switch. It also stays switched if the size is then rejected.
            if (cmd.contains("fullscreen")) {
                if (!cmd["fullscreen"].is_boolean())
                    throw AutomationError("'fullscreen' must be true or false");
                SetFullscreen(cmd["fullscreen"].get<bool>());
            }
            if (cmd.contains("width") || cmd.contains("height")) {
                // Either key alone leads here and then fails on the missing one, so a size has to
                // come as a pair. Both values are checked before the window is touched.
                auto dim = [&](const char* k) {
                    if (!cmd.contains(k) || !cmd[k].is_number_integer())
                        throw AutomationError("window needs whole 'width' and 'height'");
                    int v = cmd[k].get<int>();
                    if (v < 64 || v > 16384)
                        throw AutomationError("window sizes run from 64 to 16384");
                    return v;
                };
                int w = dim("width"), h = dim("height");
                SDL_SetWindowSize(_window, w, h);
                UpdateSize();
            }
            // Let the window system deliver the change; frames draw at the new size from the next
            // one on.
            PollEvents();
            UpdateSize();
            // The answer is read back from SDL because the window system may grant another size
            // than the one asked for.
            int lw = 0, lh = 0, dw = 0, dh = 0;
            SDL_GetWindowSize(_window, &lw, &lh);
            SDL_GL_GetDrawableSize(_window, &dw, &dh);
            return nlohmann::json{{"width", lw},
                                  {"height", lh},
                                  {"drawableWidth", dw},
                                  {"drawableHeight", dh},
                                  {"fullscreen", _fullscreen}};
        },
        "width, height, fullscreen (all optional): answers the current sizes (windowed only)");
    App& app = App::instance();
    // The returned handles are kept because the callbacks capture this and have to be removed
    // before the host goes away.
    _callbacks.push_back(app.AddCallback(
        FramePhase::Draw3D, [this] { DrawScene(); }, -1000000));
    // ImGui needs NewFrame before the first widget call and Render after the last, so this
    // callback and the next carry order numbers at opposite extremes of the same phase.
    _callbacks.push_back(app.AddCallback(
        FramePhase::DrawUI,
        [] {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
        },
        -1000000));
    _callbacks.push_back(app.AddCallback(
        FramePhase::DrawUI,
        [this] {
            ImGui::Render();
            // Binds the scene's target again, since other callbacks may have left a different
            // framebuffer bound. The UI lands on top of the 3D picture and is resolved along with
            // it.
            glBindFramebuffer(GL_FRAMEBUFFER, _gl->msaaFbo ? _gl->msaaFbo : _gl->resolveFbo);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            // From here on Present has a picture to show. The flag is never cleared, so it means
            // that some frame has been drawn, not that a new one is waiting.
            _gl->frameReady = true;
        },
        1000000));
    return true;
}

// Tears down in reverse order of dependence. The command and callbacks go first because they
// capture this, GL objects go while the context is current, and the context goes before its
// window.
WindowHost::~WindowHost() {
    Automation::RemoveCommand("window");
    for (int h : _callbacks)
        App::instance().RemoveCallback(h);
    if (_context) {
        SDL_GL_MakeCurrent(_window, _context);
        if (_imgui) {
            // The backends use the ImGui context, so they shut down before it is destroyed.
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        _gl->renderer.Shutdown();
        // GL ignores the id 0 in its delete calls, so targets that were never built need no test.
        GLuint fbos[] = {_gl->msaaFbo, _gl->resolveFbo};
        glDeleteFramebuffers(2, fbos);
        GLuint rbs[] = {_gl->msaaColor, _gl->msaaDepth, _gl->resolveDepth};
        glDeleteRenderbuffers(3, rbs);
        glDeleteTextures(1, &_gl->resolveColor);
        SDL_GL_DeleteContext(_context);
    }
    if (_window) SDL_DestroyWindow(_window);
    if (_screenSaverOff) SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Renderer& WindowHost::renderer() {
    return _gl->renderer;
}

void WindowHost::SetSceneDrawer(std::function<void(Renderer&)> drawer) {
    _drawer = std::move(drawer);
}

// Does nothing when the state already matches. If SDL refuses the switch, _fullscreen keeps its
// old value and still describes the window.
void WindowHost::SetFullscreen(bool on) {
    if (on == _fullscreen) return;
    // Taken before the switch, because afterwards SDL would report the full screen size.
    if (on) SDL_GetWindowSize(_window, &_windowedW, &_windowedH);
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        _fullscreen = on;
        // Not every window system gives the old size back by itself.
        if (!on && _windowedW > 0) SDL_SetWindowSize(_window, _windowedW, _windowedH);
    } else {
        spdlog::warn("gfx: full screen switch failed: {}", SDL_GetError());
    }
    UpdateSize();
}

// Passes the logical size on to Screen and the camera, along with the ratio of pixels to logical
// units: a window 800 wide with a drawable of 1600 gives 2.
void WindowHost::UpdateSize() {
    int lw = 0, lh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(_window, &lw, &lh);
    SDL_GL_GetDrawableSize(_window, &dw, &dh);
    // Keeps the last good values when the window reports no area, and protects the division below
    // from zero.
    if (lw <= 0 || lh <= 0) return;
    Screen::Set(static_cast<float>(lw), static_cast<float>(lh),
                static_cast<float>(dw) / static_cast<float>(lw));
    ViewCamera::Main().SetViewport(static_cast<float>(lw), static_cast<float>(lh));
}

// Builds the offscreen targets on first use and again when the pixel size changes; otherwise it
// returns at once, so it can run every frame. Existing ids are reused and only get new storage.
bool WindowHost::EnsureTargets(int w, int h) {
    if (w == _gl->w && h == _gl->h && _gl->resolveFbo) return true;
    auto makeRb = [](unsigned* rb, GLenum fmt, int samples, int w, int h) {
        if (!*rb) glGenRenderbuffers(1, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, *rb);
        if (samples > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, fmt, w, h);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, fmt, w, h);
        }
    };
    // The resolved picture: what reaches the window and what screenshots read.
    if (!_gl->resolveFbo) glGenFramebuffers(1, &_gl->resolveFbo);
    if (!_gl->resolveColor) glGenTextures(1, &_gl->resolveColor);
    glBindTexture(GL_TEXTURE_2D, _gl->resolveColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minification filter expects mipmaps, and this texture has a single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Depth is needed here too, because without multisampling the scene is drawn straight into
    // this framebuffer.
    makeRb(&_gl->resolveDepth, GL_DEPTH_COMPONENT24, 0, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, _gl->resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _gl->resolveColor,
                           0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              _gl->resolveDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        spdlog::error("gfx: offscreen framebuffer incomplete");
        return false;
    }
    if (_gl->samples > 0) {
        if (!_gl->msaaFbo) glGenFramebuffers(1, &_gl->msaaFbo);
        makeRb(&_gl->msaaColor, GL_RGBA8, _gl->samples, w, h);
        makeRb(&_gl->msaaDepth, GL_DEPTH_COMPONENT24, _gl->samples, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, _gl->msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _gl->msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  _gl->msaaDepth);
        // Falling back costs only smoothness: with the ids back at 0, drawing goes to the resolve
        // framebuffer, and with samples at 0 later resizes do not try multisampling again.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            spdlog::warn("gfx: no multisampling here, edges will be rough");
            _gl->samples = 0;
            GLuint rbs[] = {_gl->msaaColor, _gl->msaaDepth};
            glDeleteRenderbuffers(2, rbs);
            glDeleteFramebuffers(1, &_gl->msaaFbo);
            _gl->msaaColor = _gl->msaaDepth = _gl->msaaFbo = 0;
        }
    }
    _gl->w = w;
    _gl->h = h;
    return true;
}

// Runs in the Draw3D phase. The targets and the renderer take drawable pixels, while the camera's
// viewport was set in logical units by UpdateSize.
void WindowHost::DrawScene() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(_window, &dw, &dh);
    // A window without pixels, or targets that cannot be built, skip the 3D scene for this frame.
    if (dw <= 0 || dh <= 0 || !EnsureTargets(dw, dh)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, _gl->msaaFbo ? _gl->msaaFbo : _gl->resolveFbo);
    Renderer& r = _gl->renderer;
    r.Begin(ViewCamera::Main(), DirectionalLight::Main(), dw, dh);
    if (_drawer) _drawer(r);
    r.End(&Particles::instance());
}

// Drains the SDL queue and returns false once the user asks to quit; events behind the quit stay
// queued. It also runs inside the "window" command, so it can be called outside the main loop's
// own turn.
bool WindowHost::PollEvents() {
    App& app = App::instance();
    Input& input = Input::instance();
    // SDL is called only when the app's wish differs from the state last applied, not on every
    // poll.
    if (app.screenNeverSleep() != _screenSaverOff) {
        _screenSaverOff = app.screenNeverSleep();
        _screenSaverOff ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    }
    // SDL sends SDL_TEXTINPUT only while text input is started, so this follows whether the Input
    // side wants text.
    if (input.textInputActive() != _textInput) {
        _textInput = input.textInputActive();
        _textInput ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees each event first, and the switch below handles it all the same.
        if (_imgui) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        app.NotifyBackground(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        app.NotifyBackground(false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // One resize can raise both events. UpdateSize recomputes from the window, so
                    // a second run gives the same result.
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateSize();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                app.NotifyBackground(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                app.NotifyBackground(false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The left button acts as pointer 0. Mouse events that SDL made from touches are
                // dropped, since the finger events already report them.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    input.PushPointer({PointerPhase::Began, 0, static_cast<float>(e.button.x),
                                       static_cast<float>(e.button.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    input.PushPointer({PointerPhase::Ended, 0, static_cast<float>(e.button.x),
                                       static_cast<float>(e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                // Drags only: hover is not a touch, and phones have no hover.
                if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                    input.PushPointer({PointerPhase::Moved, 0, static_cast<float>(e.motion.x),
                                       static_cast<float>(e.motion.y)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                auto it = _gl->fingers.find(e.tfinger.fingerId);
                if (it == _gl->fingers.end()) {
                    if (e.type != SDL_FINGERDOWN) break;  // a finger we never saw go down
                    // Numbers are not reused: if the first finger gets 1 and lifts, the next touch
                    // is 2.
                    it = _gl->fingers.emplace(e.tfinger.fingerId, _gl->nextFinger++).first;
                }
                PointerPhase ph = e.type == SDL_FINGERDOWN ? PointerPhase::Began
                                  : e.type == SDL_FINGERUP ? PointerPhase::Ended
                                                           : PointerPhase::Moved;
                // SDL gives finger positions as fractions of the window, so 0.25 on a screen 800
                // wide becomes 200, the same logical units the mouse uses.
                input.PushPointer({ph, it->second, e.tfinger.x * Screen::width(),
                                   e.tfinger.y * Screen::height()});
                // Erased only after the push above has read the pointer id through the iterator.
                if (e.type == SDL_FINGERUP) _gl->fingers.erase(it);
                break;
            }
            case SDL_TEXTINPUT:
                input.PushText(e.text.text);
                break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_F11:
                        // Repeats are ignored, or holding the key would flip the mode over and
                        // over. The editing keys below do pass repeats on, so a held Backspace
                        // keeps deleting.
                        if (!e.key.repeat) SetFullscreen(!_fullscreen);
                        break;
                    case SDLK_BACKSPACE:
                        input.PushKey(Key::Backspace);
                        break;
                    case SDLK_DELETE:
                        input.PushKey(Key::Delete);
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        input.PushKey(Key::Enter);
                        break;
                    case SDLK_ESCAPE:
                        input.PushKey(Key::Escape);
                        break;
                    case SDLK_TAB:
                        input.PushKey(Key::Tab);
                        break;
                    case SDLK_LEFT:
                        input.PushKey(Key::Left);
                        break;
                    case SDLK_RIGHT:
                        input.PushKey(Key::Right);
                        break;
                    case SDLK_HOME:
                        input.PushKey(Key::Home);
                        break;
                    case SDLK_END:
                        input.PushKey(Key::End);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

// Shows the last drawn frame, in two copies when multisampling is on: samples to the resolve
// buffer, then that buffer to the window. Nothing is swapped before the first frame is complete.
void WindowHost::Present() {
    if (!_gl->frameReady) return;
    int w = _gl->w, h = _gl->h;
    if (_gl->msaaFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _gl->msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _gl->resolveFbo);
        // A multisample resolve needs source and destination rectangles of equal size, which holds
        // because EnsureTargets builds both at w by h.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _gl->resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(_window);
}

// Reads the resolve buffer, as glReadPixels cannot read a multisampled one. With multisampling on,
// that buffer is filled by Present, so the picture is the last one presented.
bool WindowHost::SaveScreenshot(const std::string& path, std::string* error) {
    if (!_gl->frameReady || !_gl->resolveFbo) {
        if (error) *error = "no frame drawn yet";
        return false;
    }
    Image img(_gl->w, _gl->h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _gl->resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    img.FlipVertical();  // GL rows run bottom up
    // Blending leaves arbitrary alpha in the buffer, so every fourth byte is set to 255 to make
    // the PNG opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;
    return WritePng(img, path, error);
}

}  // namespace engine
