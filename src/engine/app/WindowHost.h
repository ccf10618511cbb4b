#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"

struct SDL_Window;

namespace engine {

class Renderer;

// The desktop window: SDL2 window with an OpenGL 3.3 core context, the ImGui context for the
// UI, the 3D renderer, and the translation of window events into the input stream and the
// app's background notices. Frames draw into a multisampled offscreen buffer that is blitted
// to the window, so a screenshot can be read back at any time after a frame.
class WindowHost : public IAppHost {
  public:
    // Opens the window (and registers its draw callbacks with App::instance()). Null with the
    // reason when there is no display or no usable GL.
    static std::unique_ptr<WindowHost> Create(const AppOptions& options, std::string* error);
    ~WindowHost() override;

    bool PollEvents() override;
    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;

    Renderer& renderer();
    // Queues the 3D scene: called in the Draw3D phase between Renderer::Begin and End.
    void SetSceneDrawer(std::function<void(Renderer&)> drawer);
    // Runs once right after the ImGui context exists: the UI toolkit loads its fonts there.
    // Without one, DejaVu Sans is loaded.
    static void SetFontLoader(std::function<void()> loader);

    void SetFullscreen(bool on);
    bool fullscreen() const { return _fullscreen; }

  private:
    WindowHost() = default;
    bool Init(const AppOptions& options, std::string* error);
    bool EnsureTargets(int w, int h);
    void UpdateSize();
    void DrawScene();

    struct Gl;
    std::unique_ptr<Gl> _gl;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _fullscreen = false;
    int _windowedW = 0, _windowedH = 0;  // size to return to from full screen
    bool _imgui = false;
    bool _textInput = false;
    bool _screenSaverOff = false;
    std::vector<int> _callbacks;
    std::function<void(Renderer&)> _drawer;
};

}  // namespace engine
