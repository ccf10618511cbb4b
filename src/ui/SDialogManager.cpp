/*
 * Files open dialogs by name, opens registered classes on request, and runs queued openings once
 * the screen has stayed empty. A dialog is filed before its Open runs and erased early in its
 * Close, so a fading dialog no longer counts as open. The constructor hooks Update to the player,
 * which drives the wait list.
 */
#include "ui/SDialogManager.h"

#include "core/SPlayer.h"
#include "engine/platform/Time.h"

namespace {
std::unique_ptr<SDialogManager>& Slot() {
    // The holder is never freed, so the manager is not destroyed during static destruction at
    // exit; a reset only empties it.
    static auto* s = new std::unique_ptr<SDialogManager>();
    return *s;
}
}  // namespace

SDialogManager& SDialogManager::instance() {
    auto& s = Slot();
    if (!s) s.reset(new SDialogManager());
    return *s;
}

void SDialogManager::ResetForTests() {
    auto& s = Slot();
    if (!s) return;
    // The copy keeps the dialogs alive and the loop valid even if disposing one changes the
    // registry.
    auto dialogs = s->_dialogs;
    s->_dialogs.clear();
    for (auto& [k, d] : dialogs)
        d->Dispose();
    // The update callback captures the manager, so it must go before the manager does.
    if (SPlayer::hasInstance()) SPlayer::instance().RemoveUpdate(s.get());
    s.reset();
}

SDialogManager::SDialogManager() {
    SPlayer::instance().AddUpdate(this, [this] { Update(engine::Time::deltaTime()); });
}

SDialogManager::~SDialogManager() = default;

SDialog* SDialogManager::GetDialogByName(const std::string& className) const {
    auto it = _dialogs.find(className);
    return it == _dialogs.end() ? nullptr : it->second.get();
}

SDialog* SDialogManager::OpenDialogByName(const std::string& className, const DialogArgs& args) {
    auto it = _openers.find(className);
    return it == _openers.end() ? nullptr : it->second(args);
}

std::vector<std::string> SDialogManager::registeredClassNames() const {
    std::vector<std::string> n;
    for (const auto& [k, f] : _openers)
        n.push_back(k);
    return n;
}

std::vector<std::string> SDialogManager::openDialogNames() const {
    std::vector<std::string> n;
    for (const auto& [k, d] : _dialogs)
        n.push_back(k);
    return n;
}

void SDialogManager::AddDialogToWaitList(std::function<void()> callback) {
    if (callback) _waitCreateDialogList.push_back(std::move(callback));
    _emptyDialogDuration = 0.f;
}

void SDialogManager::OnDialogOpen(SDialog* dialog) {
    _listener.EmitEvent(EventType::OnDialogOpenOrClose);
}

void SDialogManager::OnDialogClose(SDialog* dialog) {
    auto it = _dialogs.find(dialog->className());
    // The pointer is compared too, so a dialog closing late cannot evict another filed under the
    // same name.
    if (it != _dialogs.end() && it->second.get() == dialog) {
        auto keep = it->second;  // the caller still runs on it
        _dialogs.erase(it);
        _listener.EmitEvent(EventType::OnDialogOpenOrClose);
        return;
    }
    _listener.EmitEvent(EventType::OnDialogOpenOrClose);
}

void SDialogManager::Update(float dt) {
    if (hasAnyDialog()) {
        _emptyDialogDuration = 0.f;
        return;
    }
    _emptyDialogDuration += dt;
    // Runs one action per frame. If it opens nothing, the timer stays past one second and the next
    // action runs on the following frame.
    if (_emptyDialogDuration >= 1.f && !_waitCreateDialogList.empty()) CheckDialogWaitList();
    if (hasAnyDialog()) _emptyDialogDuration = 0.f;
}

void SDialogManager::CheckDialogWaitList() {
    if (hasAnyDialog() || _waitCreateDialogList.empty()) return;
    // Taken off the queue before it runs, since the action may itself queue more.
    auto action = std::move(_waitCreateDialogList.front());
    _waitCreateDialogList.pop_front();
    if (action) action();
}
