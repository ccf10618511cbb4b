/*
 * Turns save trouble into player tips and automation state. Both notices pass through Tell, which
 * queues one main-thread job that records the text and shows it.
 */
#include "ui/SaveNotices.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/Loom.h"
#include "core/SDataManager.h"
#include "engine/automation/Automation.h"
#include "ui/SGameUIManager.h"

namespace {

constexpr const char* kCannotSave =
    "Your progress cannot be saved right now (is the disk full?). The game keeps trying.";
constexpr const char* kStartedFresh =
    "Your saved game could not be read and was set aside; a new game was started.";

std::vector<std::string>& Shown() {
    static std::vector<std::string> s;
    return s;
}

// Queued, so the tip goes onto the screen of the coming frame, whatever runs when it is noticed.
void Tell(const char* text) {
    // Only the pointer is captured, so the text must outlive the queue, as the string literals
    // above do.
    Loom::QueueOnMainThread([text] {
        Shown().emplace_back(text);
        SGameUIManager::ShowTips(text);
    });
}

}  // namespace

void InstallSaveNotices(const std::string& setAsideStore) {
    SDataManager::instance().onSaveFailed = [] { Tell(kCannotSave); };
    if (!setAsideStore.empty()) Tell(kStartedFresh);
    // The store name is copied at install time, while the failing flag and the notices are read
    // afresh on each query.
    engine::Automation::AddStateProvider("save", [setAsideStore] {
        return nlohmann::json{{"failing", SDataManager::instance().isSaveFailing()},
                              {"setAside", setAsideStore},
                              {"notices", Shown()}};
    });
}
