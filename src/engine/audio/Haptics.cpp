/*
 * Rumbles one controller through SDL. Pulse and hasController share a lookup that keeps the open
 * controller while it is attached and otherwise scans again on each call. Shutdown clears that
 * state, so a later call starts over.
 */
#include "engine/audio/Haptics.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {
bool g_tried = false;
bool g_subsystem = false;
SDL_GameController* g_pad = nullptr;
int64_t g_pulses = 0;

// Opens the first game controller, looking again when the one we had went away.
SDL_GameController* Pad() {
    if (g_pad && SDL_GameControllerGetAttached(g_pad)) return g_pad;
    if (g_pad) {
        SDL_GameControllerClose(g_pad);
        g_pad = nullptr;
    }
    // Tried once until Shutdown, even if it fails.
    if (!g_tried) {
        g_tried = true;
        g_subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (!g_subsystem) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            g_pad = SDL_GameControllerOpen(i);
            if (g_pad) break;
        }
    }
    return g_pad;
}
}  // namespace

bool Haptics::Pulse(uint32_t milliseconds, float strength) {
    ++g_pulses;
    SDL_GameController* pad = Pad();
    if (!pad) return false;
    // The clamp keeps the cast within 16 bits: strength 0.5 gives level 32767, and the low motor
    // then gets 24575.
    auto level = static_cast<Uint16>(std::clamp(strength, 0.f, 1.f) * 65535.f);
    // Low-frequency motor a little softer: short pulses should tick, not thud.
    return SDL_GameControllerRumble(pad, static_cast<Uint16>(level * 3 / 4), level, milliseconds) ==
           0;
}

int64_t Haptics::pulseCount() {
    return g_pulses;
}

bool Haptics::hasController() {
    return Pad() != nullptr;
}

void Haptics::Shutdown() {
    // The controller is closed while its subsystem is still running.
    if (g_pad) SDL_GameControllerClose(g_pad);
    g_pad = nullptr;
    if (g_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_subsystem = false;
    g_tried = false;
}

}  // namespace engine
