/*
 * Holds the single root of the UI tree, fits it to the window, turns raw input into events on
 * objects and runs frame callbacks. A touch is hit-tested when it begins and remembered by id with
 * weak references; later phases find that record and either scroll a container or send events to
 * the original target. Events travel through Bubble from the target up to the root. Handlers may
 * dispose objects or change the lists in use, so the code works on copies and held pointers while
 * calling them.
 */
#include "engine/gui/GRoot.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

namespace {
constexpr float kDragThreshold = 12.f;  // design units a touch may wander and still be a tap
}

std::shared_ptr<GRoot>& GRoot::Slot() {
    // Never destroyed at exit: objects that outlive main still find their root.
    static auto* slot = new std::shared_ptr<GRoot>();
    return *slot;
}

GRoot& GRoot::inst() {
    auto& s = Slot();
    if (!s) {
        // The slot stays empty until the constructor returns, so nothing reached from the
        // constructor may call inst().
        s.reset(new GRoot());
        s->SetName("GRoot");
    }
    return *s;
}

void GRoot::ResetForTests() {
    auto& s = Slot();
    if (s) {
        std::shared_ptr<GRoot> old = s;
        // Children go while the slot is still filled, so disposal code calling inst() gets this
        // root and does not create a new one.
        old->RemoveChildren(true);
        s.reset();
        // The old root dies here; tickers of disposed clips are gone with it.
    }
}

GRoot::GRoot() {
    // Set directly because the root has no parent to put it on stage.
    _onStage = true;
    _opaque = false;  // the empty screen lets taps through to the 3D table
    SetWindowSize(540, 960);
}

void GRoot::SetWindowSize(int pw, int ph) {
    // A minimum of one pixel keeps the scale factor above zero for the divisions below.
    pw = std::max(1, pw);
    ph = std::max(1, ph);
    _window = {static_cast<float>(pw), static_cast<float>(ph)};
    // The smaller ratio makes the whole design area fit, and the other axis gains room: a 540 by
    // 1200 window gives min(0.5, 0.625) = 0.5 and a root of 1080 by 2400.
    _scaleFactor = std::min(_window.x / kDesignWidth, _window.y / kDesignHeight);
    SetSize(std::round(_window.x / _scaleFactor), std::round(_window.y / _scaleFactor));
}

GObject* GRoot::ObjectUnderPoint(glm::vec2 px) {
    GObject* hit = HitTest(ScreenToGlobal(px));
    // Hitting the root itself means empty screen, reported as null.
    return hit == this ? nullptr : hit;
}

void GRoot::Bubble(GObject* from, EventListener GObject::*list, EventContext& ctx) {
    // Hold the chain: a handler may dispose any of these objects.
    std::vector<GObjectPtr> chain;
    // The path is fixed before the first handler runs, so reparenting during the event does not
    // redirect it.
    for (GObject* o = from; o; o = o->parent()) {
        if (auto p = o->weak_from_this().lock()) chain.push_back(p);
    }
    ctx.initiator = from;
    for (auto& o : chain) {
        // An ancestor disposed by an earlier handler ends the bubbling, as its place in the tree
        // is gone.
        if (o->isDisposed() && o.get() != from) break;
        ctx.sender = o.get();
        (o.get()->*list).Call(ctx);
        if (ctx.stopped) break;
    }
}

void GRoot::SetFocus(GObject* obj) {
    GObject* old = focus();
    if (old == obj) return;
    if (old)
        if (auto* in = old->asTextInput()) in->SetFocused(false);
    // A weak reference, so focus does not keep an object alive. The old input is unfocused before
    // the switch and the new one told after it.
    _focus = obj ? obj->weak_from_this() : std::weak_ptr<GObject>();
    if (obj)
        if (auto* in = obj->asTextInput()) in->SetFocused(true);
}

void GRoot::HandleTouch(TouchPhase phase, glm::vec2 px, int touchId) {
    glm::vec2 g = ScreenToGlobal(px);
    auto it = std::find_if(_touches.begin(), _touches.end(),
                           [&](const Touch& t) { return t.id == touchId; });
    if (phase == TouchPhase::Began) {
        // A repeated Began for an id replaces the earlier record, so an id has at most one entry.
        if (it != _touches.end()) _touches.erase(it);
        GObject* hit = HitTest(g);
        if (hit == this) hit = nullptr;
        Touch t{touchId, {}, g, g, {}, false};
        if (hit) {
            t.target = hit->weak_from_this();
            // The innermost scrolling container under the touch may take it over as a drag.
            for (GObject* o = hit; o; o = o->parent()) {
                GComponent* c = o->asCom();
                if (c && c->overflow() == Overflow::Scroll) {
                    t.scroller = c->weak_from_this();
                    break;
                }
            }
        }
        // Focus follows taps: a text input takes it, anything else drops it.
        GObject* f = nullptr;
        for (GObject* o = hit; o; o = o->parent())
            if (o->focusable()) {
                f = o;
                break;
            }
        // Focus moves and the touch is recorded before onTouchBegin, so handlers see the new
        // state.
        SetFocus(f);
        _touches.push_back(t);
        if (hit) {
            EventContext ctx;
            ctx.position = g;
            ctx.touchId = touchId;
            Bubble(hit, &GObject::onTouchBegin, ctx);
        }
        return;
    }
    if (it == _touches.end()) return;
    Touch& t = *it;
    if (phase == TouchPhase::Moved) {
        glm::vec2 delta = g - t.last;
        t.last = g;
        auto scroller = t.scroller.lock();
        // Measured from the start point, so slow drift adds up; exactly 12 units is still a tap.
        // Once set, the flag stays for the whole touch, and moves scroll instead of reaching the
        // target.
        if (scroller && !t.dragging && glm::length(g - t.start) > kDragThreshold) t.dragging = true;
        if (scroller && t.dragging) {
            // The cast holds because scroller is only ever filled from a GComponent.
            auto* c = static_cast<GComponent*>(scroller.get());
            glm::vec2 s = c->scrollPos();
            if (c->scrollVertical())
                s.y -= delta.y;
            else
                s.x -= delta.x;
            c->SetScrollPos(s);
        } else if (auto target = t.target.lock()) {
            EventContext ctx;
            ctx.position = g;
            ctx.touchId = touchId;
            Bubble(target.get(), &GObject::onTouchMove, ctx);
        }
        return;
    }
    // Copied and erased before any handler runs: a handler that feeds in another touch would
    // change the vector and invalidate t and it.
    Touch done = t;
    _touches.erase(it);
    auto target = done.target.lock();
    if (!target) return;
    EventContext ctx;
    ctx.position = g;
    ctx.touchId = touchId;
    Bubble(target.get(), &GObject::onTouchEnd, ctx);
    // Cancelled touches and scroll drags end without a click.
    if (phase != TouchPhase::Ended || done.dragging || target->isDisposed()) return;
    // A click needs the touch to end over the object it began on.
    GObject* endHit = HitTest(g);
    // Tested again after onTouchEnd, whose handlers may have changed the layout. A component also
    // accepts a release over one of its descendants.
    bool over = endHit == target.get() ||
                (target->asCom() && endHit && target->asCom()->IsAncestorOf(endHit));
    if (!over) return;
    EventContext click;
    click.position = g;
    click.touchId = touchId;
    Bubble(target.get(), &GObject::onClick, click);
}

void GRoot::HandleWheel(glm::vec2 px, float dy) {
    GObject* hit = HitTest(ScreenToGlobal(px));
    for (GObject* o = hit; o; o = o->parent()) {
        GComponent* c = o->asCom();
        // The innermost scrolling container takes the wheel and the search stops there, even if
        // its position cannot change further. A dy of 1 asks for 60 units less scroll.
        if (c && c->overflow() == Overflow::Scroll) {
            glm::vec2 s = c->scrollPos();
            if (c->scrollVertical())
                s.y -= dy * 60.f;
            else
                s.x -= dy * 60.f;
            c->SetScrollPos(s);
            return;
        }
    }
}

void GRoot::HandleText(const std::string& utf8) {
    if (GObject* f = focus())
        if (auto* in = f->asTextInput()) in->InsertText(utf8);
}

void GRoot::HandleKey(EditKey key, bool shift) {
    if (GObject* f = focus())
        if (auto* in = f->asTextInput()) in->HandleKey(key, shift);
}

// Stops at the nearest obstacle and names it in why, which is left untouched on success. Being
// covered by another object is not checked.
bool GRoot::IsReachable(const GObject* obj, std::string* why) {
    auto fail = [why](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    if (!obj) return fail("no such object");
    if (obj->isDisposed()) return fail("object is disposed");
    if (!obj->onStage()) return fail("object is not on the screen");
    for (const GObject* o = obj; o; o = o->parent()) {
        if (!o->effectiveVisible()) return fail("'" + o->name() + "' is hidden");
        if (!o->touchable()) return fail("'" + o->name() + "' is not touchable");
    }
    return true;
}

bool GRoot::Click(GObject* obj, std::string* why) {
    if (!IsReachable(obj, why)) return false;
    // Holds the object through the three events, since a handler may release it.
    auto keep = obj->weak_from_this().lock();
    // Sends events straight to the object without a hit test, touch record or focus change.
    glm::vec2 centre = obj->LocalToGlobal(obj->size() * 0.5f);
    EventContext b;
    b.position = centre;
    Bubble(obj, &GObject::onTouchBegin, b);
    EventContext e;
    e.position = centre;
    Bubble(obj, &GObject::onTouchEnd, e);
    // Disposal by a touch handler still counts as success, but no click follows.
    if (obj->isDisposed()) return true;
    EventContext c;
    c.position = centre;
    Bubble(obj, &GObject::onClick, c);
    return true;
}

void GRoot::Update(float dt) {
    // Callbacks may add or remove tickers, so the pass runs over a snapshot of ids: removed ones
    // are skipped and new ones start with the next update.
    std::vector<int> ids;
    ids.reserve(_tickers.size());
    for (const auto& t : _tickers)
        ids.push_back(t.id);
    for (int id : ids) {
        auto it = std::find_if(_tickers.begin(), _tickers.end(),
                               [id](const Ticker& t) { return t.id == id; });
        if (it == _tickers.end()) continue;
        // Copied because a callback that removes its own ticker would otherwise destroy the
        // function while it runs.
        auto fn = it->fn;
        fn(dt);
    }
}

int GRoot::AddTicker(std::function<void(float)> fn) {
    // Ids count up and are not reused after removal, so an old id does not match a newer ticker.
    int id = _nextTicker++;
    _tickers.push_back({id, std::move(fn)});
    return id;
}

void GRoot::RemoveTicker(int id) {
    _tickers.erase(std::remove_if(_tickers.begin(), _tickers.end(),
                                  [id](const Ticker& t) { return t.id == id; }),
                   _tickers.end());
}

void GRoot::PlayOneShotSound(const std::string& url, float volume) {
    // Without a sound callback the request is silently dropped.
    if (_sound) _sound(url, volume);
}

}  // namespace engine
