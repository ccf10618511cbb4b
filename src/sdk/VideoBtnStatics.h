#pragma once
// Reports a feature dialog's video button as shown and as clicked at most once per dialog.
#include <functional>

class VideoBtnStatics {
  public:
    bool showed = false;
    bool clicked = false;

    // The first call runs `action` and returns true; later calls return false.
    bool CheckShowStatics(const std::function<void()>& action) {
        if (showed) return false;
        showed = true;
        if (action) action();
        return true;
    }
    bool CheckClickStatics(const std::function<void()>& action) {
        if (clicked) return false;
        clicked = true;
        if (action) action();
        return true;
    }
    void ResetAll() { showed = clicked = false; }
};
