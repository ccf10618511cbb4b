/*
 * Gives UI tree nodes their geometry, coordinate conversion, relations, gears, tweens and
 * teardown. Position and size changes go through SetXY and SetSize, which store the value, emit an
 * event and hand the delta to followers, so tweens, gears and package data trigger the same
 * reactions as direct calls. Relations are raw pointers kept on both sides, in _relations and in
 * the target's _relationFollowers, and the two lists must be edited together. A controller page
 * reaches an object through ApplyGears, which picks a value and passes it to ApplyProperty and
 * from there to a setter.
 */
#include "engine/gui/GObject.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/gui/GComponent.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/Widgets.h"

namespace engine {

// The leading # is optional. Six digits get full alpha, eight carry their own: "#FF8000" gives
// 0xFFFF8000 and "80FF8000" gives 0x80FF8000. Length and digits are checked first because stoul
// would throw on text that is not hex.
Color ParseColor(const std::string& text, Color fallback) {
    std::string s = text;
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) return fallback;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return fallback;
    uint32_t v = static_cast<uint32_t>(std::stoul(s, nullptr, 16));
    if (s.size() == 6) v |= 0xFF000000u;
    return v;
}

// Exact, case-sensitive match. *out is written only on success, so a caller's default survives an
// unknown name.
bool ParseRelationType(const std::string& name, RelationType* out) {
    static const std::pair<const char*, RelationType> kNames[] = {
        {"width", RelationType::Width},
        {"height", RelationType::Height},
        {"size", RelationType::Size},
        {"center-center", RelationType::CenterCenter},
        {"middle-middle", RelationType::MiddleMiddle},
        {"left-left", RelationType::LeftLeft},
        {"right-right", RelationType::RightRight},
        {"top-top", RelationType::TopTop},
        {"bottom-bottom", RelationType::BottomBottom},
    };
    for (const auto& [n, t] : kNames) {
        if (name == n) {
            *out = t;
            return true;
        }
    }
    return false;
}

GObject::GObject() = default;

GObject::~GObject() {
    // Tweens capture the object by address: none may outlive it.
    TweenManager::KillTweensOf(this);
    ClearRelations();
    // The opposite direction: followers still point here and would be left with a dangling target.
    // Their lists are edited directly because RemoveRelation would change _relationFollowers
    // during this loop.
    for (GObject* f : _relationFollowers) {
        auto& r = f->_relations;
        r.erase(std::remove_if(r.begin(), r.end(),
                               [this](const Relation& x) { return x.target == this; }),
                r.end());
    }
}

void GObject::SetXY(float x, float y) {
    if (x == _x && y == _y) return;
    // Taken before the fields are overwritten; followers need the delta, not the new position.
    float dx = x - _x, dy = y - _y;
    _x = x;
    _y = y;
    if (!onPositionChanged.empty()) {
        EventContext ctx;
        ctx.sender = ctx.initiator = this;
        onPositionChanged.Call(ctx);
    }
    NotifyRelationTargetsChanged(dx, dy, 0.f, 0.f);
}

void GObject::SetSize(float w, float h) {
    // Negative sizes become 0 before the comparison, so SetSize(-5, 10) on a 20 by 10 object
    // reports dw = -20, not -25.
    w = std::max(0.f, w);
    h = std::max(0.f, h);
    if (w == _w && h == _h) return;
    float dw = w - _w, dh = h - _h;
    _w = w;
    _h = h;
    // The subclass hook runs before listeners and followers, so they see whatever it has adjusted.
    HandleSizeChanged();
    if (!onSizeChanged.empty()) {
        EventContext ctx;
        ctx.sender = ctx.initiator = this;
        onSizeChanged.Call(ctx);
    }
    NotifyRelationTargetsChanged(0.f, 0.f, dw, dh);
}

void GObject::SetPivot(float px, float py, bool asAnchor) {
    _pivot = {px, py};
    _pivotAsAnchor = asAnchor;
}

void GObject::SetScale(float sx, float sy) {
    _scale = {sx, sy};
}

void GObject::SetAlpha(float a) {
    _alpha = std::clamp(a, 0.f, 1.f);
}

void GObject::SetVisible(bool v) {
    _visible = v;
}

// Ancestors are not consulted here, so a true result does not mean the object is shown;
// IsReachable walks the parents for that.
bool GObject::effectiveVisible() const {
    if (!_visible || !_gearVisible) return false;
    if (_group && !_group->effectiveVisible()) return false;
    return true;
}

void GObject::SetSortingOrder(int order) {
    if (order == _sortingOrder) return;
    // Stored before the parent repositions the child, since children are sorted by this value.
    _sortingOrder = order;
    if (_parent) _parent->SetChildIndex(this, _parent->numChildren());
}

void GObject::RemoveFromParent() {
    if (_parent) _parent->RemoveChild(this);
}

void GObject::Dispose() {
    if (_disposed) return;
    // Leaving the parent may drop the last owning pointer; this one keeps the object alive until
    // the function returns. lock() gives null instead of throwing when no shared_ptr owns the
    // object.
    auto keep = weak_from_this().lock();
    // Set before removal so that a handler calling Dispose again returns at once.
    _disposed = true;
    RemoveFromParent();
    TweenManager::KillTweensOf(this);
    ClearRelations();
    // Cleared last, so handlers can still hear the removal from the stage.
    for (EventListener* l : {&onClick, &onTouchBegin, &onTouchMove, &onTouchEnd, &onAddedToStage,
                             &onRemovedFromStage, &onSizeChanged, &onPositionChanged, &onChanged})
        l->Clear();
}

void GObject::SetOnStage(bool on) {
    if (_onStage == on) return;
    auto keep = weak_from_this().lock();
    // Set before any handler runs, so a nested call with the same state does nothing. The order
    // mirrors itself: entering emits the event and then calls the hook, leaving calls the hook
    // first.
    _onStage = on;
    EventContext ctx;
    ctx.sender = ctx.initiator = this;
    if (on) onAddedToStage.Call(ctx);
    OnStageChanged(on);
    if (!on) onRemovedFromStage.Call(ctx);
}

// ---- coordinates ----

glm::vec2 GObject::LocalToParent(glm::vec2 p) const {
    // Scaling keeps the pivot point fixed. With size 100 by 40, pivot (0.5, 0.5), position (10,
    // 20) and scale 2, local (0, 0) maps to (-40, 0); with the pivot as anchor, (10, 20) is the
    // pivot itself and the result is (-90, -20).
    glm::vec2 piv(_pivot.x * _w, _pivot.y * _h);
    glm::vec2 origin(_x, _y);
    if (_pivotAsAnchor) origin -= piv;
    return origin + piv + (p - piv) * _scale;
}

glm::vec2 GObject::ParentToLocal(glm::vec2 p) const {
    glm::vec2 piv(_pivot.x * _w, _pivot.y * _h);
    glm::vec2 origin(_x, _y);
    if (_pivotAsAnchor) origin -= piv;
    // Inverse of LocalToParent. A zero scale is replaced by a tiny one to avoid dividing by zero;
    // points away from the pivot then land very far off.
    glm::vec2 s(_scale.x == 0.f ? 1e-6f : _scale.x, _scale.y == 0.f ? 1e-6f : _scale.y);
    return piv + (p - origin - piv) / s;
}

glm::vec2 GObject::LocalToGlobal(glm::vec2 p) const {
    const GObject* o = this;
    while (o) {
        p = o->LocalToParent(p);
        // Scrolling shifts children, not the container, so it is removed between the child's step
        // and the parent's: a child at y 300 in a container scrolled by 120 continues from 180.
        if (o->_parent) p -= o->_parent->scrollPos();
        o = o->_parent;
    }
    return p;
}

glm::vec2 GObject::GlobalToLocal(glm::vec2 p) const {
    std::vector<const GObject*> chain;
    for (const GObject* o = this; o; o = o->_parent)
        chain.push_back(o);
    // The transforms must be undone from the root down, the reverse of the order the parent links
    // give. Scroll is added back before the child's own inverse step.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GObject* o = *it;
        if (o->_parent) p += o->_parent->scrollPos();
        p = o->ParentToLocal(p);
    }
    return p;
}

glm::vec2 GObject::TransformPoint(glm::vec2 p, const GObject* target) const {
    glm::vec2 g = LocalToGlobal(p);
    // A null target leaves the point in global coordinates.
    return target ? target->GlobalToLocal(g) : g;
}

glm::vec2 GObject::GlobalScale() const {
    glm::vec2 s(1.f);
    for (const GObject* o = this; o; o = o->_parent)
        s *= o->_scale;
    return s;
}

// ---- relations ----

void GObject::Center(bool restrain) {
    GObject* ref = _parent ? static_cast<GObject*>(_parent) : &GRoot::inst();
    // With the pivot as anchor, x and y name the pivot rather than the corner, so its offset is
    // added back.
    float px = _pivotAsAnchor ? _pivot.x * _w : 0.f;
    float py = _pivotAsAnchor ? _pivot.y * _h : 0.f;
    // Rounded down to whole units: a width of 301 in a parent of 1080 gives 389, not 389.5.
    SetXY(std::floor((ref->width() - _w) / 2.f) + px, std::floor((ref->height() - _h) / 2.f) + py);
    if (restrain) {
        // These keep the offset as the reference resizes. Repeated calls add nothing, since
        // AddRelation skips duplicates.
        AddRelation(ref, RelationType::CenterCenter);
        AddRelation(ref, RelationType::MiddleMiddle);
    }
}

void GObject::MakeFullScreen() {
    GRoot& r = GRoot::inst();
    // Copies the size once; no relation is added, so later root resizes are not followed.
    SetSize(r.width(), r.height());
}

// Null, self and duplicate relations are ignored. The target lists a follower once however many
// relation types link them, so one change causes one OnRelationTarget call.
void GObject::AddRelation(GObject* target, RelationType type) {
    if (!target || target == this) return;
    for (const auto& r : _relations)
        if (r.target == target && r.type == type) return;
    _relations.push_back({target, type});
    auto& f = target->_relationFollowers;
    if (std::find(f.begin(), f.end(), this) == f.end()) f.push_back(this);
}

void GObject::RemoveRelation(GObject* target, RelationType type) {
    _relations.erase(
        std::remove_if(_relations.begin(), _relations.end(),
                       [&](const Relation& r) { return r.target == target && r.type == type; }),
        _relations.end());
    // The follower entry stays while another type still links the pair: removing Width must not
    // silence a remaining Height.
    bool still = std::any_of(_relations.begin(), _relations.end(),
                             [&](const Relation& r) { return r.target == target; });
    if (!still && target) {
        auto& f = target->_relationFollowers;
        f.erase(std::remove(f.begin(), f.end(), this), f.end());
    }
}

void GObject::ClearRelations() {
    for (const auto& r : _relations) {
        auto& f = r.target->_relationFollowers;
        f.erase(std::remove(f.begin(), f.end(), this), f.end());
    }
    _relations.clear();
}

void GObject::NotifyRelationTargetsChanged(float dx, float dy, float dw, float dh) {
    if (_relationFollowers.empty()) return;
    // Iterates over a copy, because reactions can add or remove followers.
    std::vector<GObject*> followers = _relationFollowers;
    for (GObject* f : followers) {
        // A follower may have been released by an earlier one's reaction.
        if (std::find(_relationFollowers.begin(), _relationFollowers.end(), f) ==
            _relationFollowers.end())
            continue;
        f->OnRelationTarget(this, dx, dy, dw, dh);
    }
}

void GObject::OnRelationTarget(GObject* target, float dx, float dy, float dw, float dh) {
    // Stops endless recursion when two objects follow each other: the second visit to the same
    // object returns here.
    if (_applyingRelation) return;
    _applyingRelation = true;
    bool isParent = target == _parent;
    // A child's coordinates are relative to its parent, so a parent's move already carries it
    // along and only its resize counts. A sibling's move has to be added.
    float mx = isParent ? 0.f : dx, my = isParent ? 0.f : dy;
    float nx = _x, ny = _y, nw = _w, nh = _h;
    // Effects of several relations add up before being applied once. If the target widens by 200,
    // Width adds 200 to the width, CenterCenter 100 to x and RightRight 200 to x.
    for (const auto& r : _relations) {
        if (r.target != target) continue;
        switch (r.type) {
            case RelationType::Width:
                nw += dw;
                break;
            case RelationType::Height:
                nh += dh;
                break;
            case RelationType::Size:
                nw += dw;
                nh += dh;
                break;
            case RelationType::CenterCenter:
                nx += dw / 2.f + mx;
                break;
            case RelationType::MiddleMiddle:
                ny += dh / 2.f + my;
                break;
            case RelationType::LeftLeft:
                nx += mx;
                break;
            case RelationType::RightRight:
                nx += dw + mx;
                break;
            case RelationType::TopTop:
                ny += my;
                break;
            case RelationType::BottomBottom:
                ny += dh + my;
                break;
        }
    }
    SetSize(nw, nh);
    SetXY(nx, ny);
    // Released only after both setters, which may notify objects that lead back here.
    _applyingRelation = false;
}

// ---- toolkit tweens ----

TweenPtr GObject::TweenMove(glm::vec2 to, float duration, Ease ease) {
    auto t = tween::To<glm::vec2>([this] { return xy(); }, [this](glm::vec2 v) { SetXY(v.x, v.y); },
                                  to, duration);
    // The lambdas capture this, so the target must be set for KillTweensOf to find the tween in
    // Dispose and the destructor. The tag lets StopToolkitTweens single it out.
    t->SetEase(ease).SetTarget(this).SetTag(kToolkitTweenTag);
    return t;
}

TweenPtr GObject::TweenScale(glm::vec2 to, float duration, Ease ease) {
    auto t = tween::To<glm::vec2>([this] { return _scale; },
                                  [this](glm::vec2 v) { SetScale(v.x, v.y); }, to, duration);
    t->SetEase(ease).SetTarget(this).SetTag(kToolkitTweenTag);
    return t;
}

TweenPtr GObject::TweenFade(float to, float duration, Ease ease) {
    auto t = tween::To([this] { return _alpha; }, [this](float v) { SetAlpha(v); }, to, duration);
    t->SetEase(ease).SetTarget(this).SetTag(kToolkitTweenTag);
    return t;
}

void GObject::StopToolkitTweens(bool complete) {
    // The tag spares tweens that game code started on the same object.
    TweenManager::KillTweensOf(this, complete, kToolkitTweenTag);
}

GObject* GObject::HitTest(glm::vec2 p) {
    if (!effectiveVisible() || !_touchable) return nullptr;
    // The right and bottom edges are outside: a width of 100 accepts x from 0 up to but not
    // including 100.
    return ContainsLocal(p) ? this : nullptr;
}

// ---- gears and properties ----

void GObject::AddGear(Gear g) {
    // Only stored; the object changes when ApplyGears next runs for that controller.
    _gears.push_back(std::move(g));
}

void GObject::ApplyGears(const Controller& c) {
    for (const auto& g : _gears) {
        if (g.controller != c.name()) continue;
        // The fallback holds unless the page is listed. A listed page with a null value overrides
        // it too, and then nothing is applied.
        const nlohmann::json* value = g.fallback.get();
        std::string page = c.selectedPage();
        for (const auto& [p, v] : g.pages)
            if (p == page) value = v.get();
        if (g.prop == "visible") {
            // Display rule: listed pages show the object, others hide it.
            bool listed = false;
            for (const auto& [p, v] : g.pages)
                if (p == page) listed = !v || !v->is_boolean() || v->get<bool>();
            // Kept apart from _visible, so a page change does not overwrite what SetVisible chose;
            // effectiveVisible needs both. A listed page hides the object only with an explicit
            // false, and the fallback plays no part.
            _gearVisible = listed;
            continue;
        }
        // Without a value the property keeps what the previous page left.
        if (value) ApplyProperty(g.prop, *value);
    }
}

bool GObject::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    // Missing or non-numeric elements take the default, so "xy" with [5] moves x to 5 and keeps y.
    auto num = [](const nlohmann::json& j, size_t i, float def) {
        return j.is_array() && j.size() > i && j[i].is_number() ? j[i].get<float>() : def;
    };
    if (prop == "xy") {
        SetXY(num(v, 0, _x), num(v, 1, _y));
    } else if (prop == "size") {
        SetSize(num(v, 0, _w), num(v, 1, _h));
    } else if (prop == "alpha" && v.is_number()) {
        SetAlpha(v.get<float>());
    } else if (prop == "scale") {
        if (v.is_number())
            SetScale(v.get<float>(), v.get<float>());
        else
            SetScale(num(v, 0, _scale.x), num(v, 1, _scale.y));
    } else if (prop == "pivot") {
        // Unlike position and size, missing pivot elements become 0 instead of keeping the current
        // value.
        SetPivot(num(v, 0, 0.f), num(v, 1, 0.f), _pivotAsAnchor);
    } else if (prop == "anchor" && v.is_boolean()) {
        _pivotAsAnchor = v.get<bool>();
    } else if (prop == "visible" && v.is_boolean()) {
        SetVisible(v.get<bool>());
    } else if (prop == "touchable" && v.is_boolean()) {
        SetTouchable(v.get<bool>());
    } else if (prop == "grayed" && v.is_boolean()) {
        SetGrayed(v.get<bool>());
    } else if (prop == "sortingOrder" && v.is_number_integer()) {
        SetSortingOrder(v.get<int>());
    } else if ((prop == "text" || prop == "title") && v.is_string()) {
        SetText(v.get<std::string>());
    } else if (prop == "icon" && v.is_string()) {
        SetIcon(v.get<std::string>());
    } else {
        // Reached for unknown names and also for known ones whose value fails the type check in
        // its branch.
        return false;
    }
    return true;
}

// ---- typed views ----

GComponent* GObject::asCom() {
    // dynamic_cast needs complete types, hence the component and widget includes here while the
    // header only forward-declares them. Objects of a derived class match their base's view too.
    return dynamic_cast<GComponent*>(this);
}
GGraph* GObject::asGraph() {
    return dynamic_cast<GGraph*>(this);
}
GImage* GObject::asImage() {
    return dynamic_cast<GImage*>(this);
}
GTextField* GObject::asTextField() {
    return dynamic_cast<GTextField*>(this);
}
GRichTextField* GObject::asRichTextField() {
    return dynamic_cast<GRichTextField*>(this);
}
GTextInput* GObject::asTextInput() {
    return dynamic_cast<GTextInput*>(this);
}
GLoader* GObject::asLoader() {
    return dynamic_cast<GLoader*>(this);
}
GMovieClip* GObject::asMovieClip() {
    return dynamic_cast<GMovieClip*>(this);
}
GLabel* GObject::asLabel() {
    return dynamic_cast<GLabel*>(this);
}
GButton* GObject::asButton() {
    return dynamic_cast<GButton*>(this);
}
GProgressBar* GObject::asProgress() {
    return dynamic_cast<GProgressBar*>(this);
}
GSlider* GObject::asSlider() {
    return dynamic_cast<GSlider*>(this);
}
GList* GObject::asList() {
    return dynamic_cast<GList*>(this);
}
GGroup* GObject::asGroup() {
    return dynamic_cast<GGroup*>(this);
}

}  // namespace engine
