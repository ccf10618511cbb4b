#pragma once
// Joins the scene manager to the frame loop. Header-only so the scene library needs no link to
// the app library (which depends on it).
#include "engine/app/App.h"
#include "engine/scene/SceneLoader.h"

namespace engine {

// Once at start-up: scenes update, step physics, late-update and flush destroys every frame.
inline void InstallSceneManager(App& app = App::instance()) {
    SceneManager::instance().Install([&app](FramePhase phase, std::function<void()> cb, int order) {
        return app.AddCallback(phase, std::move(cb), order);
    });
}

}  // namespace engine
