#include "core/SPlayerComponent.h"

#include <vector>

#include "core/Loom.h"
#include "core/SDataManager.h"
#include "core/SDateManager.h"
#include "core/SPlayer.h"
#include "engine/app/App.h"
#include "engine/automation/Automation.h"

namespace {
bool g_attached = false;
int g_generation = 0;
std::vector<int> g_handles;
}  // namespace

void SPlayerComponent::Attach(engine::App& app) {
    if (g_attached) return;
    g_attached = true;
    g_handles.push_back(
        app.AddCallback(engine::FramePhase::MainQueue, [] { Loom::Current().Update(); }));
    g_handles.push_back(app.AddCallback(engine::FramePhase::Update, [] {
        if (SPlayer::hasInstance()) SPlayer::instance().Update();
    }));
    // Each part of the root's state under its own key of the automation "state" answer.
    for (const char* key : SPlayer::StateKeys()) {
        engine::Automation::AddStateProvider(key, [key]() -> nlohmann::json {
            if (!SPlayer::hasInstance()) return nullptr;
            return SPlayer::instance().StateJson(key);
        });
    }
    // Notice handlers cannot be removed from the app; ones from an earlier attach go inert.
    const int gen = ++g_generation;
    app.AddBackgroundHandler([gen](bool background) {
        if (!g_attached || gen != g_generation) return;
        if (background) {
            OnBackground();
        } else {
            OnForeground();
        }
    });
    app.AddQuitHandler([gen] {
        if (g_attached && gen == g_generation) OnQuit();
    });
}

void SPlayerComponent::Detach() {
    if (!g_attached) return;
    g_attached = false;
    for (int h : g_handles)
        engine::App::instance().RemoveCallback(h);
    g_handles.clear();
}

bool SPlayerComponent::attached() {
    return g_attached;
}

void SPlayerComponent::OnBackground() {
    // A phone may kill a backgrounded game without another word: save now, not in a second.
    SDataManager::instance().SaveAllAndFlush();
}

void SPlayerComponent::OnForeground() {
    SDataManager::SaveAllDataOnFrame();
    SDateManager::instance().EnterForeground();
}

void SPlayerComponent::OnQuit() {
    SDataManager::instance().SaveAllAndFlush();
}
