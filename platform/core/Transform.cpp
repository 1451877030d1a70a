/*
 * Stores position, rotation and scale relative to the parent and derives world values from them.
 * The world matrix is cached: each change marks the whole subtree dirty, and LocalToWorld rebuilds
 * on the next read. Points and positions go through that matrix, while rotation and scale are
 * multiplied up the parent chain. World setters convert their input to local values first, so the
 * local ones remain the only source.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/MathUtil.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace Platform {

// Follows one name per segment, so "Arm/Hand" looks for Arm among the children, then Hand below
// it. An empty path returns this transform. Among siblings of the same name the first one wins,
// and there is no going back to try the next if the rest of the path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->_children)
            if (c->GetObject().Name() == name && !c->GetObject().IsDestroyPending()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

// A transform counts as its own child here, which is how SetParent also refuses to parent an
// object to itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) throw std::invalid_argument("SetParent would make a cycle");
    // World values must be read before the links change, because they are computed through the old
    // parent.
    glm::vec3 p = Position();
    glm::quat q = Rotation();
    glm::vec3 s = LossyScale();
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    // The moved transform becomes the last sibling.
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            _localPosition = parent->InverseTransformPoint(p);
            _localRotation = glm::inverse(parent->Rotation()) * q;
            glm::vec3 ps = parent->LossyScale();
            // A world scale of 6 under a parent scale of 2 gives a local 3. On an axis where the
            // parent's scale is 0 the world value is kept, which avoids dividing by zero.
            _localScale = {ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z};
        } else {
            _localPosition = p;
            _localRotation = q;
            _localScale = s;
        }
    }
    // Needed even when the local values are kept, since the same local values under a new parent
    // give another world matrix.
    MarkDirty();
    Object& o = GetObject();
    o.GetWorld();  // objects never change worlds
    // A child lives in its parent's scene; detaching to no parent leaves the scene as it was.
    if (parent) o.GetWorld().MoveToScene(o, parent->GetObject().GetScene());
    // A root is treated as having an active parent, so only its own flag decides.
    o.RefreshActiveInHierarchy(parent ? parent->GetObject().ActiveInHierarchy() : true);
}

int Transform::SiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Does not stop at nodes that are already dirty, so the version of each descendant rises on every
// change above it.
void Transform::MarkDirty() {
    _dirty = true;
    ++_version;
    for (Transform* c : _children) c->MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    _localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    // Keeps the quaternion at unit length, so repeated Rotate calls do not build up rounding
    // error.
    _localRotation = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    _localScale = s;
    MarkDirty();
}
glm::vec3 Transform::LocalEulerAngles() const { return Math::QuatToEuler(_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(Math::EulerToQuat(d)); }

const glm::mat4& Transform::LocalToWorld() const {
    if (_dirty) {
        // Scale applies first, then rotation, then translation: with scale 2, no rotation and
        // position (5, 0, 0), the local point (1, 0, 0) lands at (7, 0, 0).
        glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                          glm::scale(glm::mat4(1.0f), _localScale);
        // Asking the parent refreshes dirty ancestors first.
        _localToWorld = _parent ? _parent->LocalToWorld() * local : local;
        _dirty = false;
    }
    return _localToWorld;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }
glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }
glm::quat Transform::Rotation() const { return _parent ? _parent->Rotation() * _localRotation : _localRotation; }
// Multiplied axis by axis, so the skew of a rotated child under an unevenly scaled parent is not
// represented.
glm::vec3 Transform::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }
glm::vec3 Transform::EulerAngles() const { return Math::QuatToEuler(Rotation()); }

void Transform::SetPosition(const glm::vec3& p) {
    _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
    MarkDirty();
}
void Transform::SetRotation(const glm::quat& q) {
    // Undoes the parent's rotation, so that parent times local gives q again.
    _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * q : q);
    MarkDirty();
}
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(Math::EulerToQuat(d)); }
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}
// Uses rotation only, so position and scale leave a direction's length alone.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }

// Multiplying on the right turns about the object's own axes, not the parent's.
void Transform::Rotate(const glm::vec3& e) { SetLocalRotation(_localRotation * Math::EulerToQuat(e)); }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 d = target - Position();
    // A target within about a millionth of a unit gives no usable direction, so the rotation is
    // left unchanged.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(Math::LookRotation(d, worldUp));
}

}  // namespace Platform
