// Our coin contacts (DiscContacts.cpp) on the scenes a coin meets on the pusher table, with every
// coin pair and coin-box pair through our routines: each scene must come to rest in its stated
// time and no step may add energy beyond a small margin (a normal that turns between steps, a
// lost deepest point or a warm start along a stale normal all show up as energy from nowhere).
// Single configurations are checked against Bullet's general convex test.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/DiscContacts.h"
#include "engine/physics/PusherTestbed.h"

using engine::PusherTestbed;

namespace {

constexpr float kR = PusherTestbed::kCoinR, kH = PusherTestbed::kCoinH;

// The world's coins keep their points over a step's slide (a breaking threshold of 0.2 r).
struct WorldCoin : btCylinderShape {
    WorldCoin() : btCylinderShape(btVector3(kR, 0.5f * kH, kR)) {}
    btScalar getContactBreakingThreshold(btScalar) const override { return 0.2f * kR; }
};

// Kinetic and potential energy of the coins (mass 1).
double Energy(PusherTestbed& t) {
    const double ia = 0.5 * kR * kR, ib = (3.0 * kR * kR + kH * kH) / 12.0;
    double e = 0;
    for (engine::RigidBody* c : t.coins()) {
        glm::vec3 v = c->velocity();
        glm::vec3 w = glm::inverse(c->rotation()) * c->angularVelocity();
        e += 0.5 * glm::dot(v, v) + 0.5 * (ib * w.x * w.x + ia * w.y * w.y + ib * w.z * w.z) +
             9.81 * c->position().y;
    }
    return e;
}

struct Placed {
    glm::vec3 pos, euler;
};

struct SceneCase {
    const char* name;
    std::vector<Placed> coins;
    float restBy;         // seconds: from then on every coin is slower than 0.05 units/s
    bool pushed = false;  // the plate moves forward once, then stops
};

std::vector<SceneCase> Scenes() {
    std::vector<SceneCase> s = {
        {"dropped tilted on the table", {{{0, 0.5f, 0}, {25, 0, 10}}}, 1.5f},
        {"leaning on a coin", {{{0, 0.06f, 0}, {0, 0, 0}}, {{0.75f, 0.32f, 0}, {0, 0, 35}}}, 1.5f},
        {"tilted on a coin",
         {{{0, 0.06f, 0}, {0, 0, 0}}, {{0.2f, 0.27f, 0.1f}, {20, 0, 12}}},
         1.5f},
        {"on its rim against the side wall", {{{2.9f, 0.47f, 0}, {0, 0, 85}}}, 2.f},
        {"on its rim against the plate", {{{0, 0.47f, -1.85f}, {80, 0, 0}}}, 2.5f},
        {"over the table's front edge", {{{0, 0.061f, 4.75f}, {3, 0, 0}}}, 1.f},
        {"over the plate's front edge", {{{0.3f, 0.9f, -2.1f}, {0, 15, 4}}}, 1.5f},
        {"pushed by the plate",
         {{{0, 0.061f, -1.5f}, {0, 0, 0}}, {{1, 0.061f, -1.4f}, {0, 20, 0}}},
         2.5f,
         true},
    };
    SceneCase stack{"a small stack", {}, 1.5f};
    for (int i = 0; i < 5; ++i)
        stack.coins.push_back(
            {{0.02f * static_cast<float>(i), 0.066f + 0.13f * static_cast<float>(i),
              0.015f * static_cast<float>(i % 2)},
             {2.f * static_cast<float>(i % 3), 30.f * static_cast<float>(i), 0}});
    s.push_back(stack);
    return s;
}

TEST(CoinContacts, ScenesComeToRestWithoutGainingEnergy) {
    engine::PhysicsSettings settings;
    settings.restFreezeEnabled = false;  // the contacts must bring the coins to rest themselves
    settings.coinContactsAnyTilt = true;
    const float kStep = PusherTestbed::kStep;
    for (const SceneCase& sc : Scenes()) {
        SCOPED_TRACE(sc.name);
        PusherTestbed table({}, settings);
        for (const Placed& p : sc.coins)
            table.AddCoin(p.pos, p.euler);
        float plateZ = PusherTestbed::kPlateBackZ;
        double worstGain = 0, settled = -1;
        const double start = Energy(table);
        int general = 0;
        for (int f = 0; f < 240; ++f) {
            bool moving = sc.pushed && plateZ < PusherTestbed::kPlateFrontZ;
            if (moving) plateZ = std::min(plateZ + 2.f * kStep, PusherTestbed::kPlateFrontZ);
            double before = Energy(table);
            table.StepPhysics(plateZ, moving);
            double after = Energy(table);
            general += table.physics().stats().generalPairs;
            // The first quarter second holds the drops' impacts, whose overlap the solver pushes
            // out with energy of its own whatever the contacts.
            if (!moving && f >= 15) worstGain = std::max(worstGain, after - before);
            float fastest = 0;
            for (engine::RigidBody* c : table.coins())
                fastest = std::max(fastest, glm::length(c->velocity()));
            if (fastest >= 0.05f)
                settled = -1;
            else if (settled < 0)
                settled = (f + 1) * kStep;
        }
        EXPECT_EQ(general, 0);
        EXPECT_GE(settled, 0) << "still moving after 4 s";
        EXPECT_LE(settled, sc.restBy);
        // Contacts may take energy out, never put it in: a step may gain at most what the
        // solver's correction of 2 mm of overlap gives, and the scene ends below its start.
        EXPECT_LT(worstGain, 0.02);
        if (!sc.pushed) {
            EXPECT_LT(Energy(table), start + 1e-3);
        }
    }
}

// Our answer for one pair against Bullet's general convex test (GJK and EPA).
struct PairCheck {
    // `anyTilt` false: the game's contacts (flat coins only).
    explicit PairCheck(bool anyTilt = true)
        : funcs(engine::RegisterDiscContacts(dispatcher, config, anyTilt)) {}
    btCylinderShape coin{btVector3(kR, 0.5f * kH, kR)};
    btBoxShape box{btVector3(3, 0.4f, 1.5f)};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<engine::DiscContactFuncs, engine::DiscContactFuncsDeleter> funcs;

    static btTransform Pose(const btVector3& c, btVector3 axis) {
        axis.normalize();
        btVector3 y(0, 1, 0), r = y.cross(axis);
        btScalar s = r.length();
        btTransform t;
        t.setIdentity();
        t.setOrigin(c);
        if (s > 1e-6f) t.setRotation(btQuaternion(r / s, std::atan2(s, y.dot(axis))));
        return t;
    }

    struct Answer {
        btScalar depth = 1e30f;  // smallest signed distance
        btVector3 normal{0, 0, 0};
        int points = 0;
    };

    // A fresh pair's answer.
    Answer Ours(btCollisionShape* sa, const btTransform& ta, btCollisionShape* sb,
                const btTransform& tb) {
        Pair pair(*this, sa, sb);
        return pair.Step(ta, tb);
    }

    // One pair over several steps: the same algorithm and manifold throughout, as in a world.
    struct Pair {
        Pair(PairCheck& pc, btCollisionShape* sa, btCollisionShape* sb) : _pc(pc) {
            a.setCollisionShape(sa);
            b.setCollisionShape(sb);
        }
        ~Pair() {
            if (!alg) return;
            alg->~btCollisionAlgorithm();
            _pc.dispatcher.freeCollisionAlgorithm(alg);
        }
        Answer Step(const btTransform& ta, const btTransform& tb) {
            a.setWorldTransform(ta);
            b.setWorldTransform(tb);
            btCollisionObjectWrapper w0(nullptr, a.getCollisionShape(), &a, ta, -1, -1),
                w1(nullptr, b.getCollisionShape(), &b, tb, -1, -1);
            if (!alg)
                alg = _pc.dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            btManifoldResult res(&w0, &w1);
            btDispatcherInfo info;
            alg->processCollision(&w0, &w1, info, &res);
            return Deepest(alg);
        }
        btCollisionObject a, b;
        btCollisionAlgorithm* alg = nullptr;

      private:
        PairCheck& _pc;
    };

    static Answer Deepest(btCollisionAlgorithm* alg) {
        btManifoldArray arr;
        alg->getAllContactManifolds(arr);
        Answer r;
        for (int m = 0; m < arr.size(); ++m) {
            for (int k = 0; k < arr[m]->getNumContacts(); ++k) {
                const btManifoldPoint& p = arr[m]->getContactPoint(k);
                ++r.points;
                if (p.getDistance() < r.depth) {
                    r.depth = p.getDistance();
                    r.normal = p.m_normalWorldOnB;
                }
            }
        }
        return r;
    }

    static Answer General(btConvexShape* sa, const btTransform& ta, btConvexShape* sb,
                          const btTransform& tb) {
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(sa, sb, &simplex, &epa);
        btGjkPairDetector::ClosestPointInput in;
        in.m_transformA = ta;
        in.m_transformB = tb;
        btPointCollector pc;
        gjk.getClosestPoints(in, pc, nullptr);
        Answer r;
        r.depth = pc.m_distance;
        r.normal = pc.m_normalOnBInWorld;
        r.points = pc.m_hasResult ? 1 : 0;
        return r;
    }
};

struct PairCase {
    const char* name;
    btVector3 ca, aa;  // coin A (body 0): centre, axis
    bool boxB;         // body 1: the plate's box at cb, else a coin
    btVector3 cb, ab;
    float depthTolerance = 0.007f;
};

TEST(CoinContacts, PairsAgreeWithTheGeneralTest) {
    // Configurations met in a 600-coin pile. Bullet rounds a cylinder's edges by its margin
    // (6 mm for these coins) and a box's by 4 cm, so at a rim its depths run up to 6 mm
    // shallower than ours, and against a box's edge up to 4 cm x (sin + cos - 1) of the angle
    // between the normal and the face: 12.5 mm for the coin sunk over the plate's edge.
    const PairCase cases[] = {
        // Two answers 8 cm apart on one coin: the manifold's cache used to keep only the
        // shallower one, and the pair sank into each other.
        {"rim in a face, two points close together",
         {-1.3858f, 1.0694f, -2.7155f},
         {0.2929f, 0.8830f, -0.3668f},
         false,
         {-1.0514f, 1.5371f, -2.4582f},
         {-0.4307f, 0.7208f, -0.5430f}},
        {"rim on a face between the samples",
         {-1.4585f, 1.4975f, -1.2394f},
         {-0.2024f, -0.7596f, -0.6181f},
         false,
         {-1.8206f, 1.0891f, -1.4235f},
         {0.1690f, 0.8477f, -0.5029f}},
        {"upright coins pressed face to rim",
         {1.9550f, 1.2013f, -2.2729f},
         {-0.2074f, 0.0487f, 0.9770f},
         false,
         {1.4285f, 1.2507f, -2.3758f},
         {-0.5210f, 0.0107f, 0.8535f}},
        {"deep overlap of tilted coins",
         {1.3006f, 1.4616f, -2.5510f},
         {-0.5494f, -0.0822f, 0.8315f},
         false,
         {1.6106f, 1.1537f, -2.4520f},
         {-0.1280f, 0.1213f, 0.9843f}},
        // The edge's normal, not the front face's 18 cm.
        {"coin sunk over the plate's front edge",
         {0.4746f, 0.7793f, -0.2278f},
         {-0.2201f, 0.9592f, 0.1774f},
         true,
         {0, 0.405f, -2},
         {0, 1, 0},
         0.016f},
        // A coin within 18 degrees of lying flat on a face keeps the face routine's four fixed
        // rim points, which miss the lowest by up to r (1 - cos 45) sin(tilt): 2.5 cm at 11.
        {"coin tilted on the plate's top",
         {-0.7952f, 0.9173f, -2.1988f},
         {0.1467f, 0.9799f, -0.1352f},
         true,
         {0, 0.405f, -2},
         {0, 1, 0},
         0.025f},
        {"coin leaning on the plate's front face",
         {0.5f, 0.46f, -0.37f},
         {0, 0.17f, 0.98f},
         true,
         {0, 0.405f, -2},
         {0, 1, 0}},
    };
    PairCheck pc;
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        btTransform ta = PairCheck::Pose(c.ca, c.aa), tb = PairCheck::Pose(c.cb, c.ab);
        btConvexShape* sb = c.boxB ? static_cast<btConvexShape*>(&pc.box) : &pc.coin;
        PairCheck::Answer ours = pc.Ours(&pc.coin, ta, sb, tb);
        PairCheck::Answer general = PairCheck::General(&pc.coin, ta, sb, tb);
        ASSERT_GT(ours.points, 0);
        EXPECT_NEAR(ours.depth, general.depth, c.depthTolerance);
        EXPECT_GT(ours.normal.dot(general.normal), std::cos(0.2f)) << "more than 11 degrees apart";
        // The same inputs give the same answer.
        PairCheck::Answer again = pc.Ours(&pc.coin, ta, sb, tb);
        EXPECT_EQ(again.depth, ours.depth);
        EXPECT_EQ(again.points, ours.points);
    }
}

TEST(CoinContacts, ACoinTippingOffAnEdgeRestsOnTheEdge) {
    // A coin carried back on the plate's top slides over its front edge and tips about it, step
    // by step as a pile logged it. The flat routine kept only the rim points left on the top
    // face, the manifold held on to the old ones at depth 0, and the edge cut unseen into the
    // coin's underside: 7 cm deep at the last pose, 12 cm two steps later as the plate stopped.
    // Each step the pair's deepest point must be as deep as the general test's, its normal
    // close to the general test's.
    struct Pose {
        btVector3 centre, axis;
        btScalar plateZ;
    };
    const Pose steps[] = {
        {{0.2098f, 0.8648f, -1.6732f}, {-0.003f, 0.998f, 0.058f}, -3.200f},
        {{0.2095f, 0.8648f, -1.7005f}, {-0.005f, 0.998f, 0.067f}, -3.233f},
        {{0.2090f, 0.8648f, -1.7282f}, {-0.006f, 0.997f, 0.077f}, -3.267f},
        {{0.2086f, 0.8626f, -1.7560f}, {-0.003f, 0.996f, 0.087f}, -3.300f},
        {{0.2083f, 0.8582f, -1.7838f}, {0.004f, 0.995f, 0.098f}, -3.333f},
        {{0.2081f, 0.8517f, -1.8117f}, {0.016f, 0.994f, 0.110f}, -3.367f},
        {{0.2081f, 0.8430f, -1.8396f}, {0.033f, 0.992f, 0.122f}, -3.400f},
        {{0.2081f, 0.8322f, -1.8675f}, {0.053f, 0.989f, 0.136f}, -3.433f},
        {{0.2081f, 0.8192f, -1.8955f}, {0.078f, 0.985f, 0.151f}, -3.467f},
    };
    WorldCoin coinShape;
    PairCheck pc(false);
    PairCheck::Pair pair(pc, &coinShape, &pc.box);
    int deep = 0;
    for (const Pose& s : steps) {
        btTransform coin = PairCheck::Pose(s.centre, s.axis);
        btTransform plate = PairCheck::Pose({0, PusherTestbed::kPlateY, s.plateZ}, {0, 1, 0});
        PairCheck::Answer ours = pair.Step(coin, plate);
        PairCheck::Answer general = PairCheck::General(&coinShape, coin, &pc.box, plate);
        SCOPED_TRACE(testing::Message() << "plate at " << s.plateZ);
        // Bullet rounds the box's edge by its 4 cm margin (see above): it may be shallower.
        EXPECT_LT(ours.depth, general.depth + 0.01f);
        if (general.depth < -0.01f) {
            ++deep;
            EXPECT_GT(ours.normal.dot(general.normal), std::cos(0.2f)) << "over 11 degrees apart";
        }
    }
    EXPECT_GE(deep, 3);
}

// Distance from x to a solid coin or box (0 inside).
btScalar OutsideCoin(const btTransform& t, btScalar r, btScalar h, const btVector3& x) {
    btVector3 l = t.invXform(x);
    btScalar lat = std::max(btScalar(0), btVector3(l.x(), 0, l.z()).length() - r);
    btScalar up = std::max(btScalar(0), std::abs(l.y()) - h);
    return std::sqrt(lat * lat + up * up);
}
btScalar OutsideBox(const btTransform& t, const btVector3& he, const btVector3& x) {
    btVector3 l = t.invXform(x);
    btVector3 o(std::max(btScalar(0), std::abs(l.x()) - he.x()),
                std::max(btScalar(0), std::abs(l.y()) - he.y()),
                std::max(btScalar(0), std::abs(l.z()) - he.z()));
    return o.length();
}

TEST(CoinContacts, PointsLieOnBothBodies) {
    // Pairs logged on the game's table where no sample lies within 2 mm of the least overlap,
    // so the routine added a point between the two supports with the pair's full depth. A box's
    // support along a face or edge normal is a whole face or edge, and its corner can be the far
    // end of the table: the point landed up to 5 units from the coin. Along a direction that
    // only bounds the overlap the supports can lie on opposite rims. The solver spun the coins
    // about such points.
    struct Case {
        const char* name;
        btVector3 boxHalf, boxCentre;        // a coin against this box, or against a coin when zero
        btVector3 ca, aa;                    // the coin (body 1 against a box, else body 0)
        btVector3 cb{0, 0, 0}, ab{0, 1, 0};  // the other coin
    };
    const Case cases[] = {
        {"the plate's top front edge in a leaning coin's face",
         {2.99f, 0.25f, 1.5f},
         {0, 0.26f, 3.033f},
         {-1.481f, 0.377f, 1.345f},
         {-0.01f, 0.66f, -0.75f}},
        {"a coin over the table's front edge",
         {3, 0.2f, 5},
         {0, -0.2f, -0.1f},
         {1.352f, 0.043f, -5.134f},
         {0.02f, 1, -0.06f}},
        {"a coin on a gutter's rim",
         {0.05f, 0.55f, 2.3f},
         {-4, -0.1f, -2.8f},
         {-3.956f, 0.572f, -2.429f},
         {-0.23f, 0.97f, 0.03f}},
        // Along the direction of least overlap found, the supports lie on opposite rims.
        {"a coin tilted over another's rim",
         {0, 0, 0},
         {0, 0, 0},
         {2.38967f, 0.17881f, -1.80432f},
         {-0.01005f, 0.99993f, -0.00588f},
         {2.6039f, 0.34726f, -2.44588f},
         {0.17875f, 0.98169f, 0.06587f}},
    };
    PairCheck pc;
    WorldCoin coin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool box = c.boxHalf.length2() > 0;
        btBoxShape boxShape(box ? c.boxHalf : btVector3(1, 1, 1));
        btTransform tc = PairCheck::Pose(c.ca, c.aa);
        btTransform tb =
            box ? PairCheck::Pose(c.boxCentre, {0, 1, 0}) : PairCheck::Pose(c.cb, c.ab);
        btCollisionObject oa, ob;
        btCollisionShape* sa = box ? static_cast<btCollisionShape*>(&boxShape) : &coin;
        btTransform ta = box ? tb : tc, tOther = box ? tc : tb;
        oa.setCollisionShape(sa);
        ob.setCollisionShape(&coin);
        oa.setWorldTransform(ta);
        ob.setWorldTransform(tOther);
        btCollisionObjectWrapper w0(nullptr, sa, &oa, ta, -1, -1),
            w1(nullptr, &coin, &ob, tOther, -1, -1);
        btCollisionAlgorithm* alg =
            pc.dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        btManifoldResult res(&w0, &w1);
        btDispatcherInfo info;
        alg->processCollision(&w0, &w1, info, &res);
        btManifoldArray arr;
        alg->getAllContactManifolds(arr);
        int points = 0;
        for (int m = 0; m < arr.size(); ++m) {
            for (int k = 0; k < arr[m]->getNumContacts(); ++k) {
                const btManifoldPoint& p = arr[m]->getContactPoint(k);
                ++points;
                btScalar onA = box ? OutsideBox(ta, c.boxHalf, p.getPositionWorldOnA())
                                   : OutsideCoin(ta, kR, 0.5f * kH, p.getPositionWorldOnA());
                btScalar onB = OutsideCoin(tOther, kR, 0.5f * kH, p.getPositionWorldOnB());
                // A point measured through the other body before it meets it lies up to the
                // breaking threshold off.
                btScalar slack = std::max(btScalar(0), p.getDistance()) + 0.01f;
                EXPECT_LT(onA, slack) << "point " << k << " at depth " << p.getDistance();
                EXPECT_LT(onB, slack) << "point " << k << " at depth " << p.getDistance();
            }
        }
        EXPECT_GT(points, 0);
        alg->~btCollisionAlgorithm();
        pc.dispatcher.freeCollisionAlgorithm(alg);
    }
}

// A pair's algorithm keeps its last answer: apart along a direction that still separates, or the
// manifold's points while the two bodies stay where they were relative to each other. Over a
// path of poses the kept algorithm must answer as a fresh one does.
TEST(CoinContacts, AKeptAnswerMatchesAFreshOne) {
    struct Path {
        const char* name;
        bool boxB;
        btVector3 ca, aa, cb, ab;
        btVector3 stepA, stepB;  // moved by this much each step
        float tiltA;             // and body 0's axis turned by this much (radians) each step
        float tolerance = 1.5e-3f;
    };
    const Path paths[] = {
        // Apart at first, then touching, then overlapping.
        {"a tilted coin coming down onto another",
         false,
         {0.2f, 0.45f, 0},
         {0.3f, 1, 0},
         {0, 0.06f, 0},
         {0, 1, 0},
         {0, -0.004f, 0},
         {0, 0, 0},
         0},
        {"a coin sliding off a coin",
         false,
         {0.1f, 0.17f, 0},
         {0.2f, 1, 0.1f},
         {0, 0.06f, 0},
         {0, 1, 0},
         {0.012f, -0.0005f, 0},
         {0, 0, 0},
         0.004f},
        // Within the drift each step, but far from where it began. Sunk 9 cm over the edge, where
        // last step's normal and the manifold's older points move the answer by a few mm.
        {"a coin creeping over the plate's edge",
         true,
         {0.4f, 0.8f, -0.25f},
         {-0.2f, 0.96f, 0.18f},
         {0, 0.405f, -2},
         {0, 1, 0},
         {0, -0.0002f, 0.0003f},
         {0, 0, 0},
         0.0005f,
         4e-3f},
        // Two coins lying on each other carried along together: their contact stays.
        {"a coin leaning on a coin, both carried",
         false,
         {0.75f, 0.32f, 0},
         {-0.57f, 0.82f, 0},
         {0, 0.06f, 0},
         {0, 1, 0},
         {0, 0, 0.03f},
         {0, 0, 0.03f},
         0},
    };
    PairCheck pc;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        btCollisionShape* sb = path.boxB ? static_cast<btCollisionShape*>(&pc.box) : &pc.coin;
        btVector3 ca = path.ca, cb = path.cb, aa = path.aa.normalized();
        PairCheck::Pair kept(pc, &pc.coin, sb);
        int touching = 0;
        for (int i = 0; i < 60; ++i) {
            btTransform ta = PairCheck::Pose(ca, aa), tb = PairCheck::Pose(cb, path.ab);
            PairCheck::Answer k = kept.Step(ta, tb);
            PairCheck::Answer f = pc.Ours(&pc.coin, ta, sb, tb);
            SCOPED_TRACE(i);
            EXPECT_EQ(k.points > 0, f.points > 0);
            if (k.points > 0 && f.points > 0) {
                ++touching;
                EXPECT_NEAR(k.depth, f.depth, path.tolerance);
            }
            ca += path.stepA;
            cb += path.stepB;
            aa = (aa + btVector3(path.tiltA, 0, 0)).normalized();
        }
        EXPECT_GT(touching, 5);
    }
}

// The game's contacts hand a tilted pair to the general test, which for cores apart runs a loop
// of ours: its answer must be Bullet's own, for coin pairs and for a coin on the plate's box
// (over its edges too), from 10 cm deep (Bullet's EPA) to 5 cm apart, step after step.
TEST(CoinContacts, TheGeneralTestAnswersAsBulletsOwn) {
    PairCheck pc(false);
    WorldCoin coin;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1, 1);
    auto axis = [&](float maxUp) {
        for (;;) {
            btVector3 a(u(rng), u(rng), u(rng));
            if (a.length2() < 0.01f || a.length2() > 1) continue;
            a.normalize();
            if (std::abs(a.y()) < maxUp) return a;
        }
    };
    int checked[2] = {0, 0};
    for (int trial = 0; trial < 6000 && (checked[0] < 300 || checked[1] < 300); ++trial) {
        bool box = trial % 2 == 1;
        btConvexShape* sb = box ? static_cast<btConvexShape*>(&pc.box) : &coin;
        btVector3 aa = axis(0.94f);  // over 20 degrees from the other's face
        btVector3 ca, cb(0, 0, 0), ab(0, 1, 0);
        float target = 0.075f * (u(rng) + 1) - 0.1f;  // the breaking threshold is 9 cm
        if (box) {
            // Over the top face, part of the time over its front or side edge.
            float lift = kR * std::sqrt(1 - aa.y() * aa.y()) + 0.5f * kH * std::abs(aa.y());
            ca = btVector3(3.2f * u(rng), 0.4f + lift + target, 1.6f * u(rng));
        } else {
            ab = axis(1.1f);
            btVector3 d = axis(1.1f);
            ca = d * 0.6f;
            for (int k = 0; k < 6; ++k) {
                btTransform ta = PairCheck::Pose(ca, aa), tb = PairCheck::Pose(cb, ab);
                ca += d * (target - PairCheck::General(&pc.coin, ta, sb, tb).depth);
            }
        }
        PairCheck::Pair pair(pc, &coin, sb);
        btVector3 step(0.002f * u(rng), 0.002f * u(rng), 0.002f * u(rng));
        for (int s = 0; s < 3; ++s) {
            btTransform ta = PairCheck::Pose(ca + step * btScalar(s), aa + step * btScalar(s));
            btTransform tb = PairCheck::Pose(cb, ab);
            PairCheck::Answer general = PairCheck::General(&pc.coin, ta, sb, tb);
            if (general.depth < -0.1f || general.depth > 0.05f) break;
            if (pair.alg) {
                // This step's answer alone.
                btManifoldArray arr;
                pair.alg->getAllContactManifolds(arr);
                for (int m = 0; m < arr.size(); ++m)
                    arr[m]->clearManifold();
            }
            engine::TakeDiscContactCounts(*pc.funcs);
            PairCheck::Answer ours = pair.Step(ta, tb);
            if (engine::TakeDiscContactCounts(*pc.funcs).general == 0) break;  // a face routine's
            SCOPED_TRACE(::testing::Message()
                         << (box ? "box" : "coin") << " trial " << trial << " step " << s);
            ASSERT_EQ(ours.points, 1);
            EXPECT_NEAR(ours.depth, general.depth, 1e-5f);
            EXPECT_GT(ours.normal.dot(general.normal), 0.99999f);
            ++checked[box];
        }
    }
    EXPECT_GE(checked[0], 300);
    EXPECT_GE(checked[1], 300);
}

}  // namespace
