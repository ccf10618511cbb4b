#pragma once
// The persistent per-frame hook of the player root ("[GPlayer]"): drains the main-thread
// queue, calls SPlayer::Update every frame, and keeps progress safe across background and quit.
namespace engine {
class App;
}

class SPlayerComponent {
  public:
    // Hooks into the app's frame phases and notices. Calling it again does nothing.
    static void Attach(engine::App& app);
    static void Detach();
    static bool attached();

    // What the notices do; public so tests can drive them without a window.
    static void OnBackground();
    static void OnForeground();
    static void OnQuit();
};
