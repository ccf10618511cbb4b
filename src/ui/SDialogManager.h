#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/SEventDispatch.h"
#include "ui/SDialog.h"

// The registry of open dialogs (one per class) and the wait list of deferred dialog openings.
class SDialogManager {
  public:
    enum class EventType { OnDialogOpenOrClose = 0 };
    // Emitted right after a dialog entered (Open) or left (Close) the registry, on the main
    // thread; handlers may open or close dialogs.
    class Listener : public SEventDispatch<EventType> {
      public:
        void OnDialogOpenOrClose(const void* owner, Callback cb) {
            Add(owner, EventType::OnDialogOpenOrClose, std::move(cb));
        }
    };

    static SDialogManager& instance();
    // Forgets every dialog (disposing them) and the wait list (tests).
    static void ResetForTests();

    // Opens the dialog of class T, or returns the open one unchanged (its arguments ignored).
    template <class T>
    T* OpenDialog(const DialogArgs& args = {}) {
        return OpenDialogAs<T>(ClassKey<T>(), args);
    }
    // Opens a T filed under `key` instead of its class name (see RegisterClassAs).
    template <class T>
    T* OpenDialogAs(const std::string& key, const DialogArgs& args = {}) {
        auto it = _dialogs.find(key);
        std::shared_ptr<SDialog> d;
        if (it == _dialogs.end()) {
            d = std::make_shared<T>();
            d->SetClassName(key);
            d->SetName(key);
            _dialogs[key] = d;
        } else {
            d = it->second;
        }
        d->Open(args);
        return static_cast<T*>(d.get());
    }
    template <class T>
    T* GetDialog() const {
        auto it = _dialogs.find(ClassKey<T>());
        return it == _dialogs.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    SDialog* GetDialogByName(const std::string& className) const;
    // Lets tools and the automation driver open a dialog class by its name.
    template <class T>
    void RegisterClass() {
        _openers[ClassKey<T>()] = [this](const DialogArgs& args) {
            return static_cast<SDialog*>(OpenDialog<T>(args));
        };
    }
    // Files T under another class's name: tests stand in for a dialog of another area with it.
    template <class T>
    void RegisterClassAs(const std::string& className) {
        _openers[className] = [this, className](const DialogArgs& args) {
            return static_cast<SDialog*>(OpenDialogAs<T>(className, args));
        };
    }
    bool isRegistered(const std::string& className) const { return _openers.count(className) != 0; }
    // Null when no class of that name was registered.
    SDialog* OpenDialogByName(const std::string& className, const DialogArgs& args = {});
    std::vector<std::string> registeredClassNames() const;
    std::vector<std::string> openDialogNames() const;
    bool hasAnyDialog() const { return !_dialogs.empty(); }

    // Queues an action (normally opening one dialog) for when the screen has been free of
    // dialogs for one second; restarts that second.
    void AddDialogToWaitList(std::function<void()> callback);
    size_t waitListSize() const { return _waitCreateDialogList.size(); }
    float emptyDialogDuration() const { return _emptyDialogDuration; }

    Listener& listener() { return _listener; }

    // Called by SDialog only.
    void OnDialogOpen(SDialog* dialog);
    void OnDialogClose(SDialog* dialog);

    // The per-frame step (registered with the player root).
    void Update(float dt);
    void CheckDialogWaitList();

    template <class T>
    static std::string ClassKey() {
        int status = 0;
        char* n = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && n ? n : typeid(T).name();
        std::free(n);
        return out;
    }

    ~SDialogManager();

  private:
    SDialogManager();
    std::map<std::string, std::shared_ptr<SDialog>> _dialogs;
    std::deque<std::function<void()>> _waitCreateDialogList;
    float _emptyDialogDuration = 0.f;
    Listener _listener;
    std::map<std::string, std::function<SDialog*(const DialogArgs&)>> _openers;
};
