/*
 * Holds a tree node's children, its page controllers and its timed transitions. Children sit in
 * one list kept in ascending sorting order, and adding, moving and removing them updates the
 * parent link, the on-stage state and the list together. Selecting a page passes the controller to
 * each child's gears before listeners hear of it. A transition looks up its targets by name in the
 * owner and builds a fresh tween sequence on each Play. Hit tests walk the same list backwards,
 * after adding the scroll offset.
 */
#include "engine/gui/GComponent.h"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/platform/Log.h"

namespace engine {

// ---- Controller ----

Controller::Controller(GComponent* owner, std::string name, std::vector<std::string> pages)
    : _owner(owner), _name(std::move(name)), _pages(std::move(pages)) {}

std::string Controller::selectedPage() const {
    if (_selected < 0 || _selected >= static_cast<int>(_pages.size())) return {};
    return _pages[static_cast<size_t>(_selected)];
}

int Controller::PageIndex(const std::string& page) const {
    for (size_t i = 0; i < _pages.size(); ++i)
        if (_pages[i] == page) return static_cast<int>(i);
    return -1;
}

bool Controller::HasPage(const std::string& page) const {
    return PageIndex(page) >= 0;
}

// Selecting the current page again does nothing, so listeners hear only real changes. Both indexes
// are stored and the gears applied before onChanged runs, so a handler that reads the controller
// sees the new page.
void Controller::SetSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(_pages.size()) || index == _selected) return;
    _previous = _selected;
    _selected = index;
    if (_owner) _owner->ApplyController(*this);
    EventContext ctx;
    ctx.sender = ctx.initiator = _owner;
    ctx.data = selectedPage();
    onChanged.Call(ctx);
}

// Returns true whenever the page exists, even if it was already selected and nothing changed.
bool Controller::SetSelectedPage(const std::string& page) {
    int i = PageIndex(page);
    if (i < 0) return false;
    SetSelectedIndex(i);
    return true;
}

// ---- Transition ----

Transition::Transition(GComponent* owner, std::string name, std::vector<Item> items)
    : _owner(owner), _name(std::move(name)), _items(std::move(items)) {}

// The latest end time, not the sum: items at 0 for 0.5 and at 0.3 for 0.4 give 0.7. Delay and
// repeats are not counted.
float Transition::totalDuration() const {
    float t = 0.f;
    for (const auto& i : _items)
        t = std::max(t, i.time + i.duration);
    return t;
}

bool Transition::playing() const {
    return _running && _running->IsActive();
}

void Transition::Stop(bool setToComplete) {
    if (!playing()) return;
    auto r = _running;
    // Cleared before Kill, so code that Kill calls back into finds this transition not playing;
    // the local copy keeps the sequence alive until Kill returns.
    _running.reset();
    r->Kill(setToComplete);
}

// A run still in progress is first brought to its end, so the new one reads its starting values
// from a finished state.
void Transition::Play(std::function<void()> onComplete, int times, float delay) {
    Stop(true);
    auto seq = tween::NewSequence();
    // One number fills both axes, so 2 becomes (2, 2); anything that is neither a number nor a
    // pair of numbers gives the default.
    auto vec = [](const nlohmann::json& j, glm::vec2 def) {
        if (j.is_number()) return glm::vec2(j.get<float>());
        if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
            return glm::vec2(j[0].get<float>(), j[1].get<float>());
        return def;
    };
    for (const auto& it : _items) {
        // An empty target means the owner itself. Names are looked up among direct children only,
        // and an item whose target is not found is skipped while the rest still play.
        GObject* t = it.target.empty() ? _owner : _owner->GetChild(it.target);
        if (!t) continue;
        TweenPtr step;
        if (it.prop == "alpha") {
            auto v = tween::To([t] { return t->alpha(); }, [t](float a) { t->SetAlpha(a); },
                               it.to.is_number() ? it.to.get<float>() : 1.f, it.duration);
            if (it.from && it.from->is_number()) v->From(it.from->get<float>());
            step = v;
        } else if (it.prop == "scale" || it.prop == "xy") {
            bool scale = it.prop == "scale";
            auto get = [t, scale] { return scale ? t->scale() : t->xy(); };
            auto set = [t, scale](glm::vec2 v) {
                if (scale)
                    t->SetScale(v.x, v.y);
                else
                    t->SetXY(v.x, v.y);
            };
            // A missing end value falls back to the value held now, while the sequence is being
            // built, not when the step starts.
            auto v = tween::To<glm::vec2>(get, set, vec(it.to, get()), it.duration);
            if (it.from) v->From(vec(*it.from, get()));
            step = v;
        } else if (it.prop == "visible") {
            // Only an explicit false hides; a missing or non-boolean value shows the target. The
            // switch happens at the item's time and its duration is not used.
            bool on = !it.to.is_boolean() || it.to.get<bool>();
            step = tween::DelayedCall(0.f, [t, on] { t->SetVisible(on); });
        } else {
            continue;
        }
        step->SetEase(it.ease);
        seq->Insert(it.time, step);
    }
    // Loops count the repeats after the first run: times 3 gives 2, times 1 or 0 gives 0, and a
    // negative value gives -1.
    seq->SetDelay(delay).SetLoops(times < 0 ? -1 : std::max(0, times - 1));
    seq->SetTarget(_owner).SetTag(kToolkitTweenTag);
    if (onComplete) seq->OnComplete(std::move(onComplete));
    _running = seq;
}

// ---- GComponent ----

GComponent::GComponent() = default;

// Children are shared and may outlive the component, so their raw parent pointers must not be left
// pointing at it.
GComponent::~GComponent() {
    for (auto& c : _children)
        c->_parent = nullptr;
}

GObject* GComponent::AddChild(const GObjectPtr& child) {
    return AddChildAt(child, numChildren());
}

GObject* GComponent::AddChildAt(const GObjectPtr& child, int index) {
    if (!child || child.get() == this) return child.get();
    if (child->_parent == this) {
        SetChildIndex(child.get(), index);
        return child.get();
    }
    GObjectPtr keep = child;
    if (child->_parent) child->_parent->RemoveChild(child.get());
    // The index may only move a child among those of equal sorting order: lo is the first such
    // slot and hi the one after the last. Adding order 0 at index 5 to children of orders 0, 0, 1
    // gives lo 0 and hi 2, so it goes in at 2.
    int lo = 0, hi = 0;
    for (const auto& c : _children) {
        if (c->_sortingOrder < child->_sortingOrder) ++lo;
        if (c->_sortingOrder <= child->_sortingOrder) ++hi;
    }
    int pos = std::clamp(index, lo, hi);
    _children.insert(_children.begin() + pos, child);
    child->_parent = this;
    if (_onStage) child->SetOnStage(true);
    OnChildrenChanged();
    return child.get();
}

GObjectPtr GComponent::RemoveChild(GObject* child, bool dispose) {
    int i = GetChildIndex(child);
    if (i < 0) return nullptr;
    return RemoveChildAt(i, dispose);
}

GObjectPtr GComponent::RemoveChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren()) return nullptr;
    // The erased slot may have been the last owner, so this copy keeps the child alive through the
    // steps below. It is unlinked first, then leaves the stage, then is disposed, so anything run
    // by those steps sees it without a parent.
    GObjectPtr c = _children[static_cast<size_t>(index)];
    _children.erase(_children.begin() + index);
    c->_parent = nullptr;
    // The mask is a raw pointer to one of the children and would dangle once that child is gone.
    if (_mask == c.get()) _mask = nullptr;
    if (c->_onStage) c->SetOnStage(false);
    if (dispose) c->Dispose();
    OnChildrenChanged();
    return c;
}

void GComponent::RemoveChildren(bool dispose) {
    while (!_children.empty())
        RemoveChildAt(numChildren() - 1, dispose);
}

GObject* GComponent::GetChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return _children[static_cast<size_t>(index)].get();
}

int GComponent::GetChildIndex(const GObject* child) const {
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

void GComponent::SetChildIndex(GObject* child, int index) {
    int cur = GetChildIndex(child);
    if (cur < 0) return;
    GObjectPtr keep = _children[static_cast<size_t>(cur)];
    // The index counts positions with the child already taken out: moving A to 2 in A, B, C of
    // equal order leaves B, C and gives B, C, A. Parent and stage state are untouched, so a move
    // raises no stage change.
    _children.erase(_children.begin() + cur);
    int lo = 0, hi = 0;
    for (const auto& c : _children) {
        if (c->_sortingOrder < child->_sortingOrder) ++lo;
        if (c->_sortingOrder <= child->_sortingOrder) ++hi;
    }
    _children.insert(_children.begin() + std::clamp(index, lo, hi), keep);
    OnChildrenChanged();
}

GObject* GComponent::GetChild(const std::string& name) const {
    for (const auto& c : _children)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Each dot goes one level down, so "a.b" finds b inside a. A missing part, or a part before a dot
// that is not a component, gives null, and a child whose own name contains a dot cannot be reached
// this way.
GObject* GComponent::GetChildByPath(const std::string& path) const {
    const GComponent* com = this;
    GObject* obj = nullptr;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        std::string part =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!com) return nullptr;
        obj = com->GetChild(part);
        if (!obj) return nullptr;
        if (dot == std::string::npos) return obj;
        com = obj->asCom();
        start = dot + 1;
    }
}

GObjectPtr GComponent::ChildPtr(const GObject* child) const {
    int i = GetChildIndex(child);
    return i < 0 ? nullptr : _children[static_cast<size_t>(i)];
}

// Starts at the parent, so a component is not its own ancestor; null gives false.
bool GComponent::IsAncestorOf(const GObject* obj) const {
    for (const GObject* o = obj ? obj->parent() : nullptr; o; o = o->parent())
        if (o == this) return true;
    return false;
}

Controller* GComponent::AddController(std::string name, std::vector<std::string> pages) {
    // Held by unique_ptr, so the returned pointer stays valid when the vector grows.
    _controllers.push_back(std::make_unique<Controller>(this, std::move(name), std::move(pages)));
    return _controllers.back().get();
}

Controller* GComponent::GetController(const std::string& name) const {
    for (const auto& c : _controllers)
        if (c->name() == name) return c.get();
    return nullptr;
}

void GComponent::ApplyController(const Controller& c) {
    for (auto& child : _children)
        child->ApplyGears(c);
}

Transition* GComponent::AddTransition(std::string name, std::vector<Transition::Item> items) {
    _transitions.push_back(std::make_unique<Transition>(this, std::move(name), std::move(items)));
    return _transitions.back().get();
}

Transition* GComponent::GetTransition(const std::string& name) const {
    for (const auto& t : _transitions)
        if (t->name() == name) return t.get();
    return nullptr;
}

glm::vec2 GComponent::contentSize() const {
    // A negative x means no override is set, and the size is then measured from the visible
    // children's far corners, never below zero.
    if (_contentSizeOverride.x >= 0.f) return _contentSizeOverride;
    glm::vec2 m(0.f);
    for (const auto& c : _children) {
        if (!c->effectiveVisible()) continue;
        glm::vec2 br = c->LocalToParent(c->size());
        m = glm::max(m, br);
    }
    return m;
}

glm::vec2 GComponent::maxScroll() const {
    glm::vec2 c = contentSize();
    // Content of 300 x 1200 in a 300 x 800 component scrolls by (0, 400); content smaller than the
    // component gives 0.
    return glm::max(glm::vec2(0.f), c - size());
}

void GComponent::SetScrollPos(glm::vec2 p) {
    _scrollPos = glm::clamp(p, glm::vec2(0.f), maxScroll());
}

GObject* GComponent::HitTest(glm::vec2 p) {
    if (!effectiveVisible() || !_touchable) return nullptr;
    bool inside = ContainsLocal(p);
    bool clipOk = true;
    if (_mask) {
        // Children live in scrolled space: with a scroll of (0, 400), the point (10, 10) is tested
        // at (10, 410). A mask replaces the overflow clip, and with visible overflow children can
        // be hit outside the bounds.
        glm::vec2 q = _mask->ParentToLocal(p + _scrollPos);
        clipOk = _mask->ContainsLocal(q);
    } else if (_overflow != Overflow::Visible) {
        clipOk = inside;
    }
    if (clipOk) {
        // Backwards, so the later of two overlapping children wins.
        for (int i = numChildren() - 1; i >= 0; --i) {
            GObject* c = _children[static_cast<size_t>(i)].get();
            if (c == _mask) continue;
            if (GObject* hit = c->HitTest(c->ParentToLocal(p + _scrollPos))) return hit;
        }
    }
    return _opaque && inside ? this : nullptr;
}

void GComponent::SetGrayed(bool g) {
    _grayed = g;
}

bool GComponent::ApplyProperty(const std::string& prop, const nlohmann::json& value) {
    if (prop == "opaque" && value.is_boolean()) {
        _opaque = value.get<bool>();
        return true;
    }
    return GObject::ApplyProperty(prop, value);
}

void GComponent::Dispose() {
    if (_disposed) return;
    // Stopping tweens or leaving the parent may drop the last outside reference; this one keeps
    // the object alive until the end of the call.
    auto keep = weak_from_this().lock();
    for (auto& t : _transitions)
        t->Stop(false);
    GObject::Dispose();
    // Children leave after the component itself has left the screen.
    while (!_children.empty())
        RemoveChildAt(numChildren() - 1, true);
}

void GComponent::OnStageChanged(bool on) {
    // Stage handlers may add or remove children, so the walk uses a copy, and the parent check
    // skips those that have left meanwhile.
    std::vector<GObjectPtr> kids = _children;
    for (auto& c : kids)
        if (c->_parent == this) c->SetOnStage(on);
}

}  // namespace engine
