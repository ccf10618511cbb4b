/*
 * Keeps the local position, rotation and scale as the source of truth and derives world poses from
 * them lazily. Setters convert world input through the parent, write the local fields and call
 * MarkDirty, which flags the whole subtree. Getters that need world data climb through Recompute
 * to the nearest clean ancestor and refill the mutable caches on the way back. Code that writes a
 * local field directly must call MarkDirty afterwards, or readers keep the old pose.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace engine {

glm::quat EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first. For (90, 90, 0), forward (0, 0, 1) goes to (0, -1, 0) by X
    // and Y leaves it there; swapping qx and qy would give (1, 0, 0).
    return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the rotation is Ry * Rx * Rz.
    float m12 = m[2][1];
    float x, y, z;
    // m12 equals -sin(x), and the other four elements read here carry a factor cos(x), which
    // cancels inside atan2 unless it is close to zero.
    if (std::abs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // At x = ±90 the Y and Z turns share one axis and only their combination survives, so z is
        // fixed at 0 and y takes it all: (90, 50, 20) comes back as (90, 30, 0), the same
        // rotation.
        x = m12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        if (deg[i] < 0.f) deg[i] += 360.f;
        // Not redundant after the line above: a tiny negative angle plus 360 can round to exactly
        // 360, which must become 0 to stay within [0, 360).
        if (deg[i] >= 360.f) deg[i] -= 360.f;
    }
    return deg;
}

void Transform::MarkDirty() {
    ++_worldVersion;
    _inverseStale = true;
    if (_dirty) {
        // Children were marked when this one first went stale; still bump their versions so
        // mirrors of their pose notice every change.
        for (Transform* c : _children)
            c->MarkDirty();
        return;
    }
    _dirty = true;
    for (Transform* c : _children)
        c->MarkDirty();
}

glm::mat4 Transform::localMatrix() const {
    // Scale acts first, then rotation, then translation. With scale 2, 90 degrees about Y and
    // position (1, 0, 0), the point (0, 0, 1) ends at (3, 0, 0).
    glm::mat4 m = glm::translate(glm::mat4(1.f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    m = glm::scale(m, _localScale);
    return m;
}

void Transform::Recompute() const {
    if (_parent) {
        _world = _parent->localToWorldMatrix() * localMatrix();
        // Rotation is chained separately because _world also holds scale and possibly skew, so it
        // can't be read back from there reliably.
        _worldRotation = glm::normalize(_parent->rotation() * _localRotation);
    } else {
        _world = localMatrix();
        _worldRotation = _localRotation;
    }
    _dirty = false;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (_dirty) Recompute();
    return _world;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
    // Needs its own flag, since reading the world matrix clears _dirty without refreshing the
    // inverse. Scales up the chain must be non-zero for an inverse to exist.
    if (_inverseStale) {
        _worldInverse = glm::inverse(localToWorldMatrix());
        _inverseStale = false;
    }
    return _worldInverse;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    _localPosition = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    _localRotation = glm::normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    _localScale = s;
    MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const {
    return QuatToEuler(_localRotation);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(EulerToQuat(degrees));
}

glm::vec3 Transform::position() const {
    if (!_parent) return _localPosition;
    return glm::vec3(localToWorldMatrix()[3]);
}

glm::quat Transform::rotation() const {
    if (_dirty) Recompute();
    return _worldRotation;
}

void Transform::SetPosition(const glm::vec3& world) {
    if (_parent) {
        _localPosition = _parent->InverseTransformPoint(world);
    } else {
        _localPosition = world;
    }
    MarkDirty();
}

void Transform::SetRotation(const glm::quat& world) {
    if (_parent) {
        // Removes the parent's turn from the left: parent 90 and world 120 degrees about Y leave
        // 30 locally.
        _localRotation = glm::normalize(glm::inverse(_parent->rotation()) * world);
    } else {
        _localRotation = glm::normalize(world);
    }
    MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& world, const glm::quat& worldRotation) {
    if (_parent) {
        _localPosition = _parent->InverseTransformPoint(world);
        _localRotation = glm::normalize(glm::inverse(_parent->rotation()) * worldRotation);
    } else {
        _localPosition = world;
        _localRotation = glm::normalize(worldRotation);
    }
    // One call covers both fields, so the subtree is walked and versions rise once per pose
    // change.
    MarkDirty();
}

glm::vec3 Transform::eulerAngles() const {
    return QuatToEuler(rotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(EulerToQuat(degrees));
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = _localScale;
    for (const Transform* p = _parent; p; p = p->_parent)
        s *= p->_localScale;
    return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return rotation() * local;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
}

glm::vec3 Transform::TransformVector(const glm::vec3& local) const {
    // w = 0 drops the translation, unlike the w = 1 used for points.
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 0.f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 0.f));
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the local axes; on the left it would turn about the
    // parent's.
    SetLocalRotation(_localRotation * EulerToQuat(eulerDegrees));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    _owner->SetParentInternal(parent ? parent->_owner : nullptr, worldPositionStays);
}

// Takes the first child matching each name and never backtracks, so a later sibling of the same
// name is not tried. Empty segments are skipped: "rail//left" and "rail/left/" both equal
// "rail/left".
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const Transform* next = nullptr;
            for (Transform* c : cur->_children) {
                if (c->_owner->name() == part) {
                    next = c;
                    break;
                }
            }
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // An empty path returns this transform, while a path of slashes alone returns null.
    return const_cast<Transform*>(cur == this && !path.empty() ? nullptr : cur);
}

// Also true when `ancestor` is this transform itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = this; p; p = p->_parent) {
        if (p == &ancestor) return true;
    }
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return t;
}

size_t Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return static_cast<size_t>(it - _parent->_children.begin());
}

// Starts with the top-level object's own name, whereas Find starts at children: "Table/Plate" is
// found from Table as "Plate".
std::string Transform::path() const {
    std::string p = _owner->name();
    for (const Transform* t = _parent; t; t = t->_parent)
        p = t->_owner->name() + "/" + p;
    return p;
}

}  // namespace engine
