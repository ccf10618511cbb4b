#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The screen-covering root of the UI tree. It scales the 1080 × 1920 design resolution to the
// window (the whole design stays visible; the root is wider or taller than the design when the
// window's shape differs) and turns window input into UI events. Works without a window: tests
// and headless runs call SetWindowSize and the Handle* functions directly.
class GRoot : public GComponent {
  public:
    static constexpr float kDesignWidth = 1080.f;
    static constexpr float kDesignHeight = 1920.f;

    static GRoot& inst();
    // A fresh root (tests). Objects of the old root are disposed.
    static void ResetForTests();

    void SetWindowSize(int pixelWidth, int pixelHeight);
    glm::vec2 windowSize() const { return _window; }
    // Window pixels per design unit.
    float contentScaleFactor() const { return _scaleFactor; }
    glm::vec2 ScreenToGlobal(glm::vec2 px) const { return px / _scaleFactor; }
    glm::vec2 GlobalToScreen(glm::vec2 p) const { return p * _scaleFactor; }

    // Input in window pixels. Touches pick the top-most touchable object; touch-begin and -end
    // bubble from it to its ancestors, a click fires when the touch ends on the object (or a
    // descendant of it) where it began and did not turn into a scroll drag.
    void HandleTouch(TouchPhase phase, glm::vec2 px, int touchId = 0);
    void HandleWheel(glm::vec2 px, float dy);
    void HandleText(const std::string& utf8);
    void HandleKey(EditKey key, bool shift = false);

    // Top-most touchable object under a window point, or null.
    GObject* ObjectUnderPoint(glm::vec2 px);
    // Taps an object directly (automation): touch-begin, touch-end and click bubble from it as
    // if the player had tapped its centre. False (with `why`) when it cannot take touches.
    bool Click(GObject* obj, std::string* why = nullptr);
    // Whether taps can reach the object: on the screen, visible and touchable up to the root.
    static bool IsReachable(const GObject* obj, std::string* why = nullptr);

    GObject* focus() const { return _focus.lock().get(); }
    void SetFocus(GObject* obj);

    // Per-frame work of the toolkit (movie clips, scroll inertia). Called in the Tweens phase.
    void Update(float dt);
    int AddTicker(std::function<void(float)> fn);
    void RemoveTicker(int id);

    // UI sounds (button sounds) go through this seam; the audio layer installs the player.
    using SoundPlayer = std::function<void(const std::string& url, float volume)>;
    void SetSoundPlayer(SoundPlayer p) { _sound = std::move(p); }
    void PlayOneShotSound(const std::string& url, float volume = 1.f);

  private:
    GRoot();
    void Bubble(GObject* from, EventListener GObject::*list, EventContext& ctx);
    glm::vec2 _window{540.f, 960.f};
    float _scaleFactor = 0.5f;
    std::weak_ptr<GObject> _focus;
    struct Touch {
        int id;
        std::weak_ptr<GObject> target;
        glm::vec2 start;
        glm::vec2 last;
        std::weak_ptr<GObject> scroller;
        bool dragging;
    };
    std::vector<Touch> _touches;
    struct Ticker {
        int id;
        std::function<void(float)> fn;
    };
    std::vector<Ticker> _tickers;
    int _nextTicker = 1;
    SoundPlayer _sound;
    static std::shared_ptr<GRoot>& Slot();
};

}  // namespace engine
