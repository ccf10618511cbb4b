#include "engine/physics/DiscContacts.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <cmath>

namespace engine {

namespace {

// Faces within about 18 degrees of each other count as lying flat.
constexpr btScalar kFlatCos = 0.95f;
// Rims of discs within about 2.5 degrees of parallel are treated as upright bands.
constexpr btScalar kParallelCos = 0.999f;

bool IsDisc(const btCollisionShape* s) {
    if (s->getShapeType() != CYLINDER_SHAPE_PROXYTYPE) return false;
    auto* c = static_cast<const btCylinderShape*>(s);
    if (c->getUpAxis() != 1) return false;
    btVector3 he = c->getHalfExtentsWithMargin();
    return he.y() < 0.5f * he.x() && std::abs(he.x() - he.z()) < 1e-4f * he.x();
}

// Half the width of a y-axis disc measured along the unit direction u (its support extent).
btScalar Extent(const btVector3& axis, btScalar r, btScalar t, const btVector3& u) {
    btScalar c = std::abs(u.dot(axis));
    return r * std::sqrt(std::max(btScalar(0), 1 - c * c)) + t * c;
}

// Gap between the two discs' projections on u: the true distance is at least that much.
btScalar GapAlong(const btVector3& u, const btVector3& d, const btVector3& axA, btScalar ra,
                  btScalar ta, const btVector3& axB, btScalar rb, btScalar tb) {
    return u.dot(d) - Extent(axA, ra, ta, u) - Extent(axB, rb, tb, u);
}

// Two discs (A = body 0, B = body 1) face to face. Returns false when the configuration is not
// one this handles.
bool DiscDisc(const btCollisionObjectWrapper* wa, const btCollisionObjectWrapper* wb,
              btManifoldResult* out, btScalar threshold) {
    auto* sa = static_cast<const btCylinderShape*>(wa->getCollisionShape());
    auto* sb = static_cast<const btCylinderShape*>(wb->getCollisionShape());
    btVector3 ha = sa->getHalfExtentsWithMargin(), hb = sb->getHalfExtentsWithMargin();
    btScalar ra = ha.x(), rb = hb.x(), ta = ha.y(), tb = hb.y();
    const btTransform& xa = wa->getWorldTransform();
    const btTransform& xb = wb->getWorldTransform();
    btVector3 axA = xa.getBasis().getColumn(1);
    btVector3 axB = xb.getBasis().getColumn(1);
    btVector3 d = xb.getOrigin() - xa.getOrigin();
    // Neighbours in a pile mostly overlap only in their bounds: a separating direction (the
    // line between the centres, or that line in A's plane) proves there is no contact, which
    // saves the general test its most common and most expensive answer.
    btScalar dl = d.length();
    if (dl > 1e-4f * ra) {
        btVector3 u = d / dl;
        if (GapAlong(u, d, axA, ra, ta, axB, rb, tb) > threshold) return true;
        btVector3 l = d - axA * d.dot(axA);
        btScalar ll = l.length();
        if (ll > 1e-4f * ra && GapAlong(l / ll, d, axA, ra, ta, axB, rb, tb) > threshold)
            return true;
    }
    if (std::abs(axA.dot(axB)) < kFlatCos) return false;
    if (std::abs(axA.dot(axB)) >= kParallelCos) {
        // Side by side in one layer, rim against rim: the contact is the overlap of the two
        // rim bands along the line between the centres.
        btScalar h = d.dot(axA);
        btVector3 lat = d - axA * h;
        btScalar delta = lat.length();
        if (delta >= ra + rb && std::abs(h) < ta + tb) {
            btVector3 e = lat / delta;
            btScalar gap = delta - ra - rb;
            if (gap > threshold) return true;
            btScalar lo = std::max(-ta, h - tb), hi = std::min(ta, h + tb);
            btVector3 rim = xa.getOrigin() + e * (delta - rb);
            out->addContactPoint(-e, rim + axA * lo, gap);
            out->addContactPoint(-e, rim + axA * hi, gap);
            return true;
        }
    }
    btVector3 n = axA;
    btScalar along = d.dot(n);
    if (along < 0) {
        n = -n;
        along = -along;
    }
    btVector3 lat = d - n * along;
    btScalar delta = lat.length();
    btScalar facePen = ta + tb - along;
    btScalar sidePen = ra + rb - delta;
    if (sidePen <= 0) return false;       // side by side: rims, if anything
    if (sidePen < facePen) return false;  // rims pressed together, not faces
    if (-facePen > threshold + 0.2f * rb) {
        return true;  // well apart along the axis: no contact
    }
    btVector3 e, f;
    if (delta > 1e-4f * ra) {
        e = lat / delta;
        f = n.cross(e);
    } else {
        btPlaneSpace1(n, e, f);
    }
    // Points of the overlap of the two discs, in A's face plane (coordinates along e, f).
    btScalar px[4], py[4];
    if (delta + rb <= ra) {
        btScalar c[4][2] = {{delta + rb, 0}, {delta - rb, 0}, {delta, rb}, {delta, -rb}};
        for (int i = 0; i < 4; ++i) {
            px[i] = c[i][0];
            py[i] = c[i][1];
        }
    } else if (delta + ra <= rb) {
        btScalar c[4][2] = {{ra, 0}, {-ra, 0}, {0, ra}, {0, -ra}};
        for (int i = 0; i < 4; ++i) {
            px[i] = c[i][0];
            py[i] = c[i][1];
        }
    } else {
        btScalar xc = (delta * delta + ra * ra - rb * rb) / (2 * delta);
        btScalar yc = std::sqrt(std::max(btScalar(0), ra * ra - xc * xc));
        px[0] = delta - rb;
        py[0] = 0;
        px[1] = ra;
        py[1] = 0;
        px[2] = xc;
        py[2] = yc;
        px[3] = xc;
        py[3] = -yc;
    }
    btVector3 faceA = xa.getOrigin() + n * ta;
    btVector3 nb = axB.dot(n) > 0 ? axB : -axB;
    btVector3 faceB = xb.getOrigin() - nb * tb;
    btScalar nn = n.dot(nb);
    for (int i = 0; i < 4; ++i) {
        btVector3 p = faceA + e * px[i] + f * py[i];
        btScalar t = (faceB - p).dot(nb) / nn;  // gap (negative: overlap) along n
        if (t > threshold) continue;
        out->addContactPoint(-n, p + n * t, t);
    }
    return true;
}

// A disc lying on a face of a box.
bool DiscBox(const btCollisionObjectWrapper* wd, const btCollisionObjectWrapper* wx,
             bool discIsBody0, btManifoldResult* out, btScalar threshold) {
    auto* sd = static_cast<const btCylinderShape*>(wd->getCollisionShape());
    auto* sx = static_cast<const btBoxShape*>(wx->getCollisionShape());
    btVector3 hd = sd->getHalfExtentsWithMargin();
    btVector3 hx = sx->getHalfExtentsWithMargin();
    btScalar r = hd.x(), th = hd.y();
    const btTransform& xd = wd->getWorldTransform();
    const btTransform& xx = wx->getWorldTransform();
    btVector3 ax = xd.getBasis().getColumn(1);
    int k = 0;
    btScalar best = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar c = std::abs(ax.dot(xx.getBasis().getColumn(i)));
        if (c > best) {
            best = c;
            k = i;
        }
    }
    if (best < kFlatCos) return false;
    btVector3 d = xd.getOrigin() - xx.getOrigin();
    btVector3 m = xx.getBasis().getColumn(k);
    btScalar along = d.dot(m);
    if (along < 0) {
        m = -m;
        along = -along;
    }
    btScalar facePen = hx[k] + th - along;
    for (int j = 0; j < 3; ++j) {
        if (j == k) continue;
        btScalar lat = std::abs(d.dot(xx.getBasis().getColumn(j)));
        if (lat > hx[j] + r) return false;            // beside the box
        if (hx[j] + r - lat < facePen) return false;  // against a side face
    }
    if (-facePen > threshold + 0.2f * r) return true;
    btVector3 nd = ax.dot(m) < 0 ? ax : -ax;  // disc face normal towards the box
    btVector3 bottom = xd.getOrigin() + nd * th;
    int j0 = (k + 1) % 3;
    btVector3 u = xx.getBasis().getColumn(j0);
    u = (u - nd * u.dot(nd)).normalized();
    btVector3 v = nd.cross(u);
    btVector3 face = xx.getOrigin() + m * hx[k];
    const btVector3 dirs[4] = {u, -u, v, -v};
    int added = 0;
    for (const btVector3& dir : dirs) {
        btVector3 q = bottom + dir * r;
        btVector3 rel = q - xx.getOrigin();
        bool inside = true;
        for (int j = 0; j < 3; ++j) {
            if (j != k && std::abs(rel.dot(xx.getBasis().getColumn(j))) > hx[j]) inside = false;
        }
        if (!inside) continue;
        btScalar dist = (q - face).dot(m);
        if (dist > threshold) continue;
        ++added;
        if (discIsBody0) {
            out->addContactPoint(m, q - m * dist, dist);
        } else {
            out->addContactPoint(-m, q, dist);
        }
    }
    // Hanging over an edge of the box: the general test finds the edge contact.
    return added > 0 || -facePen > threshold;
}

class DiscAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    DiscAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                  const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                  btCollisionAlgorithmCreateFunc* general)
        : btActivatingCollisionAlgorithm(ci, w0, w1), _general(general) {
        _manifold =
            m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
    }
    ~DiscAlgorithm() override {
        if (_fallback) {
            _fallback->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(_fallback);
        }
        if (_manifold) m_dispatcher->releaseManifold(_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionShape* s0 = w0->getCollisionShape();
        const btCollisionShape* s1 = w1->getCollisionShape();
        out->setPersistentManifold(_manifold);
        btScalar threshold = _manifold->getContactBreakingThreshold();
        bool handled = false;
        bool d0 = IsDisc(s0), d1 = IsDisc(s1);
        if (d0 && d1) {
            handled = DiscDisc(w0, w1, out, threshold);
        } else if (d0 && s1->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            handled = DiscBox(w0, w1, true, out, threshold);
        } else if (d1 && s0->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            handled = DiscBox(w1, w0, false, out, threshold);
        }
        if (handled) {
            out->refreshContactPoints();
            if (_fallback) ClearFallback();
            return;
        }
        // The general test keeps its own manifold; ours must not hold stale points meanwhile.
        _manifold->clearManifold();
        if (!_fallback) {
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = m_dispatcher;
            _fallback = _general->CreateCollisionAlgorithm(ci, w0, w1);
        }
        _fallback->processCollision(w0, w1, info, out);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.f;
    }

    void getAllContactManifolds(btManifoldArray& arr) override {
        if (_manifold) arr.push_back(_manifold);
        if (_fallback) _fallback->getAllContactManifolds(arr);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* general = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
            const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(DiscAlgorithm));
            return new (mem) DiscAlgorithm(ci, w0, w1, general);
        }
    };

  private:
    void ClearFallback() {
        btManifoldArray arr;
        _fallback->getAllContactManifolds(arr);
        for (int i = 0; i < arr.size(); ++i)
            arr[i]->clearManifold();
    }

    btPersistentManifold* _manifold = nullptr;
    btCollisionAlgorithm* _fallback = nullptr;
    btCollisionAlgorithmCreateFunc* _general;
};

}  // namespace

struct DiscContactFuncs {
    DiscAlgorithm::CreateFunc cylCyl, cylBox, boxCyl;
};

void DiscContactFuncsDeleter::operator()(DiscContactFuncs* f) const {
    delete f;
}

std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> RegisterDiscContacts(
    btCollisionDispatcher& dispatcher, btCollisionConfiguration& config) {
    std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> f(new DiscContactFuncs);
    f->cylCyl.general =
        config.getCollisionAlgorithmCreateFunc(CYLINDER_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE);
    f->cylBox.general =
        config.getCollisionAlgorithmCreateFunc(CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    f->boxCyl.general =
        config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE);
    dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                                           &f->cylCyl);
    dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           &f->cylBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                                           &f->boxCyl);
    return f;
}

}  // namespace engine
