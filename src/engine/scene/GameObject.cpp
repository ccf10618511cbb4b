/*
 * Keeps the object tree and the lifecycle hooks in step. Enabling, activating, adding a component
 * and reparenting all end in RefreshLive, which recomputes the subtree and fires hooks only where
 * a component's live state changed. An object in a scene is owned by its parent's child list or by
 * the scene's root list, and reparenting moves that ownership. The transforms mirror the child
 * list with raw pointers, so both lists must change together and in the same order.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/Scene.h"

namespace engine {

void Component::SetEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    // Without an owner only the flag changes; AddComponent does the refresh later.
    if (_owner) _owner->RefreshLive();
}

void Behaviour::OnEnterWorld() {
    Scene* s = gameObject().scene();
    s->RegisterBehaviour(this);
    // The two flags keep Start to a single run: re-enabling neither queues it twice nor repeats
    // it.
    if (!_started && !_startQueued) {
        _startQueued = true;
        s->_pendingStart.push_back(this);
    }
    // Comes last because the hook may disable this behaviour, and OnLeaveWorld must then find it
    // registered and queued.
    OnEnable();
}

void Behaviour::OnLeaveWorld() {
    OnDisable();
    Scene* s = gameObject().scene();
    s->UnregisterBehaviour(this);
    // Leaving before Start ran withdraws the request, so the scene keeps no stale pointer; going
    // live again queues it anew.
    if (_startQueued) {
        _startQueued = false;
        std::erase(s->_pendingStart, this);
    }
}

void Behaviour::OnDestroyed() {
    if (_awoken) OnDestroy();
}

GameObject::GameObject(std::string name) : _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() {
    // Children first, so nothing points at a dead parent while it goes.
    while (!_children.empty()) {
        std::unique_ptr<GameObject> c = std::move(_children.back());
        _children.pop_back();
        // Both lists share one order, so popping each back removes the same child.
        _transform._children.pop_back();
        c->_transform._parent = nullptr;
        c.reset();
    }
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::make_unique<GameObject>(std::move(name));
}

void GameObject::SetLayer(int layer) {
    _layer = std::clamp(layer, 0, 31);
}

void GameObject::SetActive(bool on) {
    if (_activeSelf == on) return;
    _activeSelf = on;
    RefreshLive();
}

Component& GameObject::AddComponent(std::unique_ptr<Component> c) {
    assert(c && "AddComponent needs a component");
    c->_owner = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    // Awake and OnEnable may run inside this call, so the owner and the list entry must already be
    // set.
    RefreshLive();
    return ref;
}

void GameObject::RefreshLive() {
    // Reads the parent's cached flag, so a parent has to be refreshed before its children.
    bool parentActive = !_transform._parent || _transform._parent->_owner->_activeInHierarchy;
    _activeInHierarchy = _activeSelf && parentActive;
    bool running = _scene && _scene->started() && !_dying;
    bool awake = running && _activeInHierarchy;
    // Index walks: hooks may add components.
    if (awake) {
        // A separate pass, so the behaviours here are awake before the next loop enables them; a
        // disabled one is awoken too.
        for (size_t i = 0; i < _components.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(_components[i].get());
            if (b && !b->_awoken && !b->_destroyPending) {
                // Set before the hook, since an Awake that adds a component re-enters this method.
                // The _live flag below follows the same rule.
                b->_awoken = true;
                b->Awake();
            }
        }
    }
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        bool live = awake && c->_enabled && !c->_destroyPending && !_dying;
        if (live == c->_live) continue;
        c->_live = live;
        if (live) {
            c->OnEnterWorld();
        } else {
            c->OnLeaveWorld();
        }
    }
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->RefreshLive();
}

void GameObject::SetSceneRecursive(Scene* s) {
    _scene = s;
    for (auto& c : _children)
        c->SetSceneRecursive(s);
}

// Hands ownership to the caller and leaves _scene unchanged, which SetParentInternal relies on
// when moving an object to the roots. Returns null if neither a parent nor the scene's roots hold
// it.
std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    if (Transform* p = _transform._parent) {
        GameObject* po = p->_owner;
        auto& kids = po->_children;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == this; });
        assert(it != kids.end());
        std::unique_ptr<GameObject> self = std::move(*it);
        size_t idx = static_cast<size_t>(it - kids.begin());
        kids.erase(it);
        p->_children.erase(p->_children.begin() + static_cast<long>(idx));
        _transform._parent = nullptr;
        return self;
    }
    if (_scene) {
        auto& roots = _scene->_roots;
        auto it =
            std::find_if(roots.begin(), roots.end(), [&](auto& k) { return k.get() == this; });
        if (it != roots.end()) {
            std::unique_ptr<GameObject> self = std::move(*it);
            roots.erase(it);
            return self;
        }
    }
    return nullptr;
}

// Only links the two lists; scene pointer, live state and cached transforms are left to the
// caller.
void GameObject::AttachChild(std::unique_ptr<GameObject> child) {
    child->_transform._parent = &_transform;
    _transform._children.push_back(&child->_transform);
    _children.push_back(std::move(child));
}

void GameObject::SetParentInternal(GameObject* parent, bool worldPositionStays) {
    if (parent == (_transform._parent ? _transform._parent->_owner : nullptr)) return;
    assert((!parent || !parent->_transform.IsChildOf(_transform)) &&
           "SetParent would make an object its own ancestor");
    assert((_scene || _transform._parent) &&
           "a detached top-level object is owned by its creator; use Scene::Adopt");
    // The world pose must be read before detaching, which cuts the parent link it depends on.
    glm::vec3 wp = _transform.position();
    glm::quat wr = _transform.rotation();
    glm::vec3 ws = _transform.lossyScale();
    std::unique_ptr<GameObject> self = DetachFromParent();
    if (!self) return;
    if (parent) {
        parent->AttachChild(std::move(self));
        if (_scene != parent->_scene) SetSceneRecursive(parent->_scene);
    } else {
        assert(_scene);
        _scene->_roots.push_back(std::move(self));
    }
    if (worldPositionStays) {
        glm::vec3 ps = parent ? parent->_transform.lossyScale() : glm::vec3(1.f);
        // Solves for the local scale: world scale 2 under a parent scale of 4 gives 0.5. A zero
        // parent scale cannot be divided out, so the world value is kept.
        for (int i = 0; i < 3; ++i)
            _transform._localScale[i] = ps[i] != 0.f ? ws[i] / ps[i] : ws[i];
        _transform.SetPositionAndRotation(wp, wr);
    } else {
        _transform.MarkDirty();
    }
    // Last, so hooks see the final parent, scene and pose.
    RefreshLive();
}

}  // namespace engine
