#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class PointerPhase { Began, Moved, Ended, Cancelled };

// One point of the mouse or of a finger, in window coordinates (logical pixels, origin top
// left, y down). The mouse is pointer 0; fingers count from 1.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Began;
    int id = 0;
    float x = 0.f, y = 0.f;
};

enum class Key { Backspace, Delete, Enter, Escape, Tab, Left, Right, Home, End };

// The input stream of the game. Hosts (the window, automation, tests) push events from any
// point of the frame; they are delivered in the Events phase of the next frame, in push order,
// so game code always sees input at the same point of the frame.
class Input {
  public:
    // Returns true when it used the event: later listeners do not see it (the UI takes taps on
    // its buttons before the table sees them).
    using PointerListener = std::function<bool(const PointerEvent&)>;
    using TextListener = std::function<void(const std::string& utf8)>;
    using KeyListener = std::function<void(Key)>;

    static Input& instance();

    // Lower `order` hears first. Returns a handle for Remove.
    int AddPointerListener(PointerListener fn, int order = 0);
    int AddTextListener(TextListener fn);
    int AddKeyListener(KeyListener fn);
    void Remove(int handle);

    void PushPointer(const PointerEvent& e);
    void PushText(const std::string& utf8);
    void PushKey(Key k);
    // A press and release at one point.
    void PushTap(float x, float y);

    // Delivers everything queued. The app calls it in the Events phase; listeners may push
    // more input, which waits for the next frame.
    void Dispatch();

    // Text fields ask for text input while they have focus (shows the on-screen keyboard on
    // phones). The window host reads the flag every frame.
    void StartTextInput() { _textInput = true; }
    void StopTextInput() { _textInput = false; }
    bool textInputActive() const { return _textInput; }

    // Pointers currently held down.
    bool isPointerDown(int id = 0) const;

    void ResetForTests();

  private:
    struct Item {
        int kind;  // 0 pointer, 1 text, 2 key
        PointerEvent pointer;
        std::string text;
        Key key = Key::Enter;
    };
    struct PointerSub {
        int handle;
        int order;
        PointerListener fn;
    };
    std::vector<Item> _queue;
    void InsertPointer(PointerSub sub);
    std::vector<PointerSub> _pointer;
    std::vector<PointerSub> _pendingPointer;
    bool _dispatching = false;
    std::vector<std::pair<int, TextListener>> _text;
    std::vector<std::pair<int, KeyListener>> _key;
    std::vector<int> _down;
    int _next = 1;
    bool _textInput = false;
};

}  // namespace engine
