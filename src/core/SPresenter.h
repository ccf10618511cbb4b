#pragma once
// Base of every rule presenter. Presenters hold the rules and their saved state; they change
// state and emit events, and never touch scene objects or dialogs. The player root calls the
// hooks on the main thread, always in presenter registration order.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Util.h"

class SPresenter {
  public:
    SPresenter() : _logTag("Presenter") {}
    virtual ~SPresenter() = default;
    SPresenter(const SPresenter&) = delete;
    SPresenter& operator=(const SPresenter&) = delete;

    // Every frame, with the scaled frame time.
    virtual void Update(float dt) {}
    // Once per second of frame time, after the game clock has ticked.
    virtual void OnSecondTick() {}
    virtual std::string logTag() const { return _logTag; }
    // Binds the presenter to its saved record; every record is loaded by then.
    virtual void Init() = 0;
    virtual void OnNewDay() {}
    // The game was away for `offlineSeconds` (11 s or more).
    virtual void OnOfflineTimeTick(int64_t offlineSeconds) {}
    // After every presenter's Init: may read any other presenter's state.
    virtual void OnEnter() {}
    // Readable values for the automation "state" answer.
    virtual nlohmann::json StateJson() const { return nlohmann::json::object(); }

    template <class... A>
    std::string ToLogMessage(const A&... parts) const {
        return Util::ToLogMessage(logTag(), parts...);
    }

  protected:
    std::string _logTag;
};
