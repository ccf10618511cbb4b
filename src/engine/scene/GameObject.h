#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Transform.h"

namespace engine {

class Scene;
class Collider;
class GameObject;

// Base of everything attached to a GameObject. Components are owned by their object and live
// until the object (or the component) is destroyed at the end of a frame.
class Component {
  public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *_owner; }
    Transform& transform() const;
    // The registered type name ("RigidBody", "PusherHand"); empty for unregistered types.
    const std::string& typeName() const { return _typeName; }

    bool enabled() const { return _enabled; }
    void SetEnabled(bool on);
    // Enabled, its object active in the hierarchy and the scene running.
    bool isLive() const { return _live; }
    bool isDestroyed() const { return _destroyPending; }

  protected:
    // Engine hooks: the component starts or stops taking part in its scene (object active in
    // the hierarchy of a running scene and the component enabled).
    virtual void OnEnterWorld() {}
    virtual void OnLeaveWorld() {}
    // The object is being destroyed (after OnLeaveWorld).
    virtual void OnDestroyed() {}

  private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentRegistry;
    GameObject* _owner = nullptr;
    std::string _typeName;
    bool _enabled = true;
    bool _live = false;
    bool _destroyPending = false;
};

// Scripted component with the usual lifecycle. Every hook runs on the main thread.
// - Awake: the first time its object is active in a running scene (even if disabled).
// - OnEnable / OnDisable: each time it starts / stops being live.
// - Start: once, before the first Update or FixedUpdate after it first became live.
// - Update, LateUpdate: every frame while live; FixedUpdate: every fixed physics step.
// - OnTriggerEnter: after a physics step, when this object's collider entered a trigger volume
//   (`other` is the volume) or, on the volume's own behaviours, when a body entered it.
// - OnDestroy: at the end of the frame in which the object or the behaviour was destroyed,
//   only if Awake ran.
// Hooks may create and destroy objects; destroyed objects stay valid until the frame ends.
class Behaviour : public Component {
  public:
    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // The defaults mark the behaviour so the scene stops calling a hook it does not use (most
    // items only watch Update): an override must not call them.
    virtual void Update() { _unusedHooks |= kNoUpdate; }
    virtual void FixedUpdate() { _unusedHooks |= kNoFixedUpdate; }
    virtual void LateUpdate() { _unusedHooks |= kNoLateUpdate; }
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnDestroy() {}

    bool awoken() const { return _awoken; }
    bool started() const { return _started; }

  protected:
    void OnEnterWorld() override;
    void OnLeaveWorld() override;
    void OnDestroyed() override;

  private:
    friend class Scene;
    friend class GameObject;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    int _slot = -1;  // index in the scene's list of live behaviours
    enum : unsigned char { kNoUpdate = 1, kNoFixedUpdate = 2, kNoLateUpdate = 4 };
    unsigned char _unusedHooks = 0;
};

class GameObject {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string t) { _tag = std::move(t); }
    bool CompareTag(const std::string& t) const { return _tag == t; }
    int layer() const { return _layer; }
    void SetLayer(int layer);

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool on);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    // The scene the object belongs to (nullptr for a detached object).
    Scene* scene() const { return _scene; }
    // Destroy was called on this object or an ancestor; it goes away at the end of the frame.
    bool isDestroyed() const { return _destroyPending; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AddComponent(std::unique_ptr<Component>(std::move(c)));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> c);
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components) {
            if (c->isDestroyed()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components) {
            if (c->isDestroyed()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy || !_scene) {
            if (T* t = GetComponent<T>()) return t;
        }
        for (Transform* ch : _transform.children()) {
            if (T* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy || !_scene) {
            for (T* t : GetComponents<T>())
                out.push_back(t);
        }
        for (Transform* ch : _transform.children())
            ch->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g;
             g = g->_transform.parent() ? &g->_transform.parent()->gameObject() : nullptr) {
            if (T* t = g->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // A new object that belongs to no scene, for tests and for building content off the main
    // thread; Scene::Adopt takes it in.
    static std::unique_ptr<GameObject> CreateDetached(std::string name = "GameObject");
    // Appends a detached object tree as the last child (builders of detached trees use this;
    // inside a scene use Transform::SetParent or Scene::Adopt).
    void AttachChild(std::unique_ptr<GameObject> child);

  private:
    friend class Transform;
    friend class Component;
    friend class Scene;
    friend class SceneManager;

    void SetParentInternal(GameObject* parent, bool worldPositionStays);
    std::unique_ptr<GameObject> DetachFromParent();
    // Recomputes activeInHierarchy and the live state of components for this subtree.
    void RefreshLive();
    void SetSceneRecursive(Scene* s);

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyPending = false;
    bool _dying = false;  // being torn down right now
    Scene* _scene = nullptr;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;  // same order as _transform._children
};

// Inline: physics and every behaviour read it per body and per frame.
inline Transform& Component::transform() const {
    return _owner->transform();
}

}  // namespace engine
