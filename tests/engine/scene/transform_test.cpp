/*
 * Checks how local position, rotation and scale combine along a chain of parents, and that world
 * values set on a child are turned back into local ones. World poses are derived from the chain
 * and the inverse matrix is cached, so several tests change an ancestor and then read a
 * descendant. Results are compared within small tolerances, and rotations by meaning instead of by
 * component.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Scene.h"

using engine::EulerToQuat;
using engine::GameObject;
using engine::QuatToEuler;
using engine::Scene;

namespace {

// The tolerance is absolute and applies to each axis separately.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation, either sign of the quaternion.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
    // The dot product of two unit quaternions is 1 or -1 exactly when they describe the same
    // rotation, so both inputs must be normalised.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-4f);
}

}  // namespace

TEST(Transform, ChildWorldPoseComposesParentTranslationRotationAndScale) {
    Scene s;
    GameObject& parent = s.CreateGameObject("parent");
    parent.transform().SetLocalPosition({1, 2, 3});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = s.CreateGameObject("child", &parent.transform());
    child.transform().SetLocalPosition({1, 0, 0});

    // +x in the parent is -z in the world after 90 degrees about y, then doubled.
    ExpectNear(child.transform().position(), {1, 2, 1});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});
    ExpectSameRotation(child.transform().rotation(), EulerToQuat({0, 90, 0}));
    // The way back: (1, 2, 1) minus the parent's position is (0, 0, -2), turning it back gives (2,
    // 0, 0), and halving gives (1, 0, 0).
    ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {1, 0, 0});
    // Forward is local +z, which 90 degrees about y turns into +x.
    ExpectNear(child.transform().forward(), {1, 0, 0});
}

TEST(Transform, MovingTheParentMovesChildrenAndBumpsTheirVersion) {
    Scene s;
    GameObject& parent = s.CreateGameObject("parent");
    GameObject& child = s.CreateGameObject("child", &parent.transform());
    GameObject& grandchild = s.CreateGameObject("gc", &child.transform());
    grandchild.transform().SetLocalPosition({0, 1, 0});
    uint64_t v = grandchild.transform().worldVersion();
    parent.transform().SetPosition({5, 0, 0});
    // The version rises although only the grandparent moved, and before the new pose is read. Code
    // that remembers a version can use it to notice such a move.
    EXPECT_GT(grandchild.transform().worldVersion(), v);
    ExpectNear(grandchild.transform().position(), {5, 1, 0});
    // A second change before anyone read the pose still counts.
    v = grandchild.transform().worldVersion();
    parent.transform().SetPosition({6, 0, 0});
    EXPECT_GT(grandchild.transform().worldVersion(), v);
    ExpectNear(grandchild.transform().position(), {6, 1, 0});
}

TEST(Transform, SetWorldPoseUnderScaledRotatedParent) {
    Scene s;
    GameObject& parent = s.CreateGameObject("parent");
    parent.transform().SetLocalPosition({0, 1, 0});
    parent.transform().SetLocalEulerAngles({30, 45, 10});
    // The scale is equal on all axes, so the parent adds no shear and the wanted world rotation
    // can be reached exactly.
    parent.transform().SetLocalScale({3, 3, 3});
    GameObject& child = s.CreateGameObject("child", &parent.transform());
    glm::quat want = EulerToQuat({10, 20, 30});
    child.transform().SetPositionAndRotation({4, 5, 6}, want);
    ExpectNear(child.transform().position(), {4, 5, 6});
    ExpectSameRotation(child.transform().rotation(), want);
    glm::vec3 local = child.transform().localPosition();
    // Sending the stored local position through the parent must give the world position again.
    ExpectNear(parent.transform().TransformPoint(local), {4, 5, 6});
}

TEST(Transform, InversePoseFollowsEveryChangeOfTheParentChain) {
    // The inverse world matrix is cached: each kind of change must drop it.
    Scene s;
    GameObject& top = s.CreateGameObject("top");
    GameObject& mid = s.CreateGameObject("mid", &top.transform());
    GameObject& leaf = s.CreateGameObject("leaf", &mid.transform());
    const glm::vec3 world(4, 5, 6);
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        // Setting a world position needs the parent's inverse matrix, so a stale one would put the
        // leaf in the wrong place.
        leaf.transform().SetPosition(world);
        ExpectNear(leaf.transform().position(), world);
        ExpectNear(mid.transform().TransformPoint(mid.transform().InverseTransformPoint(world)),
                   world);
        // Compares the inverse in use with one worked out afresh from the forward matrix.
        ExpectNear(
            glm::vec3(glm::inverse(mid.transform().localToWorldMatrix()) * glm::vec4(world, 1.f)),
            mid.transform().InverseTransformPoint(world));
    };
    // Fills the cache before anything changes; without an old value there would be nothing for the
    // next step to drop.
    check("identity");
    top.transform().SetLocalPosition({1, 2, 3});
    check("grandparent moved");
    top.transform().SetLocalEulerAngles({0, 90, 0});
    check("grandparent turned");
    mid.transform().SetLocalScale({2, 2, 2});
    check("parent scaled");
    mid.transform().SetPositionAndRotation({-1, 0, 2}, EulerToQuat({30, 0, 10}));
    check("parent placed");
    GameObject& other = s.CreateGameObject("other");
    other.transform().SetLocalPosition({10, 0, 0});
    // Passing false keeps mid's local values, so its world pose changes with the new parent and
    // the old inverse no longer fits.
    mid.transform().SetParent(&other.transform(), false);
    check("parent reparented");
}

TEST(Transform, ReparentKeepsWorldPoseOrLocalValues) {
    Scene s;
    GameObject& a = s.CreateGameObject("a");
    a.transform().SetLocalPosition({10, 0, 0});
    a.transform().SetLocalScale({2, 2, 2});
    GameObject& b = s.CreateGameObject("b");
    b.transform().SetLocalPosition({1, 1, 1});

    // Passing true keeps the world pose, so the local values are recomputed: position (1 - 10) / 2
    // = -4.5 in x and 0.5 in y and z, scale 0.5.
    b.transform().SetParent(&a.transform(), true);
    ExpectNear(b.transform().position(), {1, 1, 1});
    ExpectNear(b.transform().lossyScale(), {1, 1, 1});
    EXPECT_EQ(a.transform().childCount(), 1u);
    EXPECT_EQ(s.roots().size(), 1u);

    // Passing false keeps those local values. Without a parent they become the world pose, so b
    // jumps to (-4.5, 0.5, 0.5).
    b.transform().SetParent(nullptr, false);
    ExpectNear(b.transform().position(), b.transform().localPosition());
    EXPECT_EQ(s.roots().size(), 2u);
    EXPECT_EQ(a.transform().childCount(), 0u);
}

TEST(Transform, FindByPathAndPathOf) {
    Scene s;
    GameObject& table = s.CreateGameObject("Table");
    GameObject& rails = s.CreateGameObject("rails", &table.transform());
    GameObject& left = s.CreateGameObject("left", &rails.transform());
    // A path given to a transform starts below it and leaves out its own name, while path() and
    // the scene's Find include the root. FindByName takes a bare name at any depth.
    EXPECT_EQ(table.transform().Find("rails/left"), &left.transform());
    EXPECT_EQ(table.transform().Find("rails/right"), nullptr);
    EXPECT_EQ(left.transform().path(), "Table/rails/left");
    EXPECT_EQ(s.Find("Table/rails/left"), &left);
    EXPECT_EQ(s.FindByName("left"), &left);
}

TEST(Transform, EulerAnglesRoundTrip) {
    // With this turning order, angles become ambiguous when x reaches 90 degrees; 89 tests just
    // short of that.
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {-20, 170, 5}, {89, 10, 0}, {0, 270, 90}};
    for (const glm::vec3& e : cases) {
        glm::quat q = EulerToQuat(e);
        // The angles may come back as a different triple for the same rotation, so the rotations
        // are compared instead.
        ExpectSameRotation(EulerToQuat(QuatToEuler(q)), q);
    }
    // Z first, then X, then Y.
    glm::quat q = EulerToQuat({90, 90, 0});
    // The turn about x takes +z to -y, which the turn about y leaves alone. In the opposite order
    // the result would be +x.
    ExpectNear(q * glm::vec3(0, 0, 1), {0, -1, 0});
    // The turn about x leaves +x alone, and the turn about y then takes it to -z.
    ExpectNear(q * glm::vec3(1, 0, 0), {0, 0, -1});
}
