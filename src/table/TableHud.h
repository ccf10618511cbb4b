#pragma once
// What the pusher table asks of the HUD drawn over it. The HUD (a UI-layer class) implements
// this, sets itself as current when it starts and clears itself when it is destroyed; the table
// never includes a HUD header. Every caller checks current() first: with no HUD the effect is
// skipped, never the credit it carries.
#include <glm/vec2.hpp>

namespace engine {
class GComponent;
}

class TableHud {
  public:
    virtual ~TableHud() = default;

    // The HUD's root view. Taps that land on it (and not on one of its touchable children)
    // belong to the table; fly labels and icons are added to it.
    virtual engine::GComponent* mainView() = 0;
    // Where flying coins land, in mainView() coordinates: the gold and cash balance labels.
    virtual glm::vec2 goldTarget() = 0;
    virtual glm::vec2 cashTarget() = 0;

    // Null while no HUD is up (tests, headless tools, between scenes).
    static TableHud* current() { return s_current; }
    static void SetCurrent(TableHud* hud) { s_current = hud; }
    // Clears only if `hud` is still the current one (an old HUD dying after a new one started).
    static void ClearCurrent(TableHud* hud) {
        if (s_current == hud) s_current = nullptr;
    }

  private:
    static inline TableHud* s_current = nullptr;
};
