#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// Position, rotation and scale of a scene object relative to its parent. The world matrix is
// cached and recomputed on demand; a change marks the whole subtree stale.
//
// Every object has exactly one Transform, owned by its GameObject; the parent/child links here
// mirror the GameObject ownership tree (the parent object owns its children).
class Transform {
  public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *_owner; }

    const glm::vec3& localPosition() const { return _localPosition; }
    const glm::quat& localRotation() const { return _localRotation; }
    const glm::vec3& localScale() const { return _localScale; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    // Euler angles in degrees, applied Z, then X, then Y (the usual game-engine order).
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);
    void SetPositionAndRotation(const glm::vec3& world, const glm::quat& worldRotation);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // World scale ignoring any skew that rotated parents with non-uniform scale introduce.
    glm::vec3 lossyScale() const;

    const glm::mat4& localToWorldMatrix() const;
    // Cached like the world matrix: every child that physics moves asks its parent for it.
    const glm::mat4& worldToLocalMatrix() const;
    glm::mat4 localMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    // Directions ignore scale; vectors are scaled.
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
    glm::vec3 TransformVector(const glm::vec3& local) const;
    glm::vec3 InverseTransformVector(const glm::vec3& world) const;
    glm::vec3 forward() const { return TransformDirection({0, 0, 1}); }
    glm::vec3 up() const { return TransformDirection({0, 1, 0}); }
    glm::vec3 right() const { return TransformDirection({1, 0, 0}); }
    void Translate(const glm::vec3& world) { SetPosition(position() + world); }
    void Rotate(const glm::vec3& eulerDegrees);  // about the local axes

    Transform* parent() const { return _parent; }
    // Moves this object under `parent` (nullptr: to the scene's top level). With
    // `worldPositionStays` the world pose is kept, otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return _children.size(); }
    Transform* GetChild(size_t i) const { return _children.at(i); }
    const std::vector<Transform*>& children() const { return _children; }
    // Finds a descendant by a slash-separated path of child names ("rail/left").
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform& ancestor) const;
    Transform* root();
    size_t GetSiblingIndex() const;
    // Path of names from the top-level object down to this one ("Table/Plate").
    std::string path() const;

    // Increases whenever the world pose of this transform may have changed (its own or an
    // ancestor's). Systems that mirror the pose (physics bodies) compare it with the value they
    // saw last.
    uint64_t worldVersion() const { return _worldVersion; }

  private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    void Recompute() const;

    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    glm::vec3 _localPosition{0.f};
    glm::quat _localRotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 _localScale{1.f};
    mutable glm::mat4 _world{1.f};
    mutable glm::quat _worldRotation{1.f, 0.f, 0.f, 0.f};
    mutable glm::mat4 _worldInverse{1.f};
    mutable bool _dirty = false;
    mutable bool _inverseStale = false;
    uint64_t _worldVersion = 1;
};

// Euler angles in degrees (Z, X, Y order) to a quaternion and back.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace engine
