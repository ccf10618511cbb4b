#include "engine/physics/DiscContacts.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btPoolAllocator.h>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <typeinfo>

#include "engine/physics/Prefetch.h"

namespace engine {

namespace {
// Marks a point already handed to the manifold.
constexpr btScalar kUsed = 1e30f;
// Faces within about 18 degrees of each other count as lying flat.
constexpr btScalar kFlatCos = 0.95f;
// Rims of discs within about 2.5 degrees of parallel are treated as upright bands.
constexpr btScalar kParallelCos = 0.999f;
// Projections of a closest-point search started from last step's closest point: as close to the
// answer as 16 from the centre (on the pairs of a 600-coin pile, the gap along the result agreed
// within 0.1 mm in 95 % of the pairs, and was better or worse by over 1 mm in 1 % each).
constexpr int kWarmIterations = 8;
// A pair whose bodies stayed this close to where they were relative to each other keeps the
// manifold's points (units, radians).
constexpr btScalar kStillMove = 1e-4f, kStillTurn = 1e-4f;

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

// The contacts one routine finds for a pair this step (same convention as
// btManifoldResult::addContactPoint: normal from body 1 towards body 0, point on body 1).
struct Contacts {
    static constexpr int kMax = 12;
    btVector3 n[kMax], p[kMax];
    btScalar d[kMax];
    int count = 0;
    void addContactPoint(const btVector3& normal, const btVector3& onB, btScalar depth) {
        if (count == kMax) return;
        n[count] = normal;
        p[count] = onB;
        d[count++] = depth;
    }
};

// A coin in world space: centre, unit axis, radius, half thickness.
struct Cyl {
    btVector3 c, a;
    btScalar r, h;
};

Cyl CylOf(const btCollisionObjectWrapper* w) {
    auto* s = static_cast<const btCylinderShape*>(w->getCollisionShape());
    btVector3 he = s->getHalfExtentsWithMargin();
    const btTransform& x = w->getWorldTransform();
    return {x.getOrigin(), x.getBasis().getColumn(1), he.x(), he.y()};
}

// A box in world space: centre, axes (columns), half extents.
struct BoxW {
    btVector3 c;
    btVector3 ax[3];
    btVector3 he;
};

BoxW BoxOf(const btCollisionObjectWrapper* w) {
    auto* s = static_cast<const btBoxShape*>(w->getCollisionShape());
    const btTransform& x = w->getWorldTransform();
    BoxW b;
    b.c = x.getOrigin();
    for (int i = 0; i < 3; ++i)
        b.ax[i] = x.getBasis().getColumn(i);
    b.he = s->getHalfExtentsWithMargin();
    return b;
}

btScalar Clamp(btScalar v, btScalar lo, btScalar hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Closest point of the solid cylinder to x (x itself when inside).
btVector3 ProjectCyl(const Cyl& k, const btVector3& x) {
    btVector3 v = x - k.c;
    btScalar t = v.dot(k.a);
    btVector3 rad = v - k.a * t;
    t = Clamp(t, -k.h, k.h);
    btScalar rr = rad.length2();
    if (rr > k.r * k.r) rad *= k.r / std::sqrt(rr);
    return k.c + k.a * t + rad;
}

btVector3 ProjectBox(const BoxW& b, const btVector3& x) {
    btVector3 v = x - b.c;
    btVector3 p = b.c;
    for (int i = 0; i < 3; ++i)
        p += b.ax[i] * Clamp(v.dot(b.ax[i]), -b.he[i], b.he[i]);
    return p;
}

// Point of the cylinder farthest along u (unit). Near the axis the lateral part is rounding noise
// as large as itself, pointing anywhere (along u too, which moved the point by up to the radius
// along u and proved touching coins 7 cm apart): below 1e-4 the face's centre serves, which is
// off by at most 1e-4 of the radius along u.
btVector3 Support(const Cyl& k, const btVector3& u) {
    btScalar s = u.dot(k.a);
    btVector3 p = k.c + k.a * (s >= 0 ? k.h : -k.h);
    btVector3 lat = u - k.a * s;
    lat -= k.a * lat.dot(k.a);
    btScalar ll = lat.length2();
    if (ll > 1e-8f) p += lat * (k.r / std::sqrt(ll));
    return p;
}

// Closest points of two convex sets by alternating projections (exact for separated sets, as
// both projections are exact). Returns false when the sets overlap.
template <class ProjA, class ProjB>
bool ClosestPoints(const ProjA& projA, const ProjB& projB, const btVector3& start, btVector3* onA,
                   btVector3* onB, int iterations) {
    btVector3 y = projB(start);
    btVector3 x = projA(y);
    for (int it = 0; it < iterations; ++it) {
        btVector3 y2 = projB(x);
        btVector3 x2 = projA(y2);
        btScalar moved = (x2 - x).length2() + (y2 - y).length2();
        x = x2;
        y = y2;
        if (moved < 1e-14f) break;
    }
    *onA = x;
    *onB = y;
    return (x - y).length2() > 1e-12f;
}

btVector3 SupportBox(const BoxW& b, const btVector3& u) {
    btVector3 p = b.c;
    for (int i = 0; i < 3; ++i)
        p += b.ax[i] * (u.dot(b.ax[i]) >= 0 ? b.he[i] : -b.he[i]);
    return p;
}

// The box's point farthest along u within the coin's extent along each of the box's axes,
// nearest x: along a face or edge normal the support of a box is a whole face or edge, and
// SupportBox's corner can be the far end of the table, or of a long rim a few degrees off
// square to u. An axis within a mm of depth over the box's length of square to u counts as
// square.
btVector3 SupportBoxNear(const BoxW& b, const Cyl& k, const btVector3& u, const btVector3& x) {
    btVector3 v = x - b.c, d = k.c - b.c;
    btVector3 p = b.c;
    for (int i = 0; i < 3; ++i) {
        btScalar s = u.dot(b.ax[i]);
        btScalar at = std::abs(s) * b.he[i] < 1e-3f ? v.dot(b.ax[i]) : (s > 0 ? b.he[i] : -b.he[i]);
        btScalar mid = d.dot(b.ax[i]), ext = Extent(k.a, k.r, k.h, b.ax[i]);
        at = Clamp(Clamp(at, mid - ext, mid + ext), -b.he[i], b.he[i]);
        p += b.ax[i] * at;
    }
    return p;
}

// The same for a coin: along its axis the support is the whole face, not only its centre.
btVector3 SupportNear(const Cyl& k, const btVector3& u, const btVector3& x) {
    btScalar s = u.dot(k.a);
    btVector3 lat = u - k.a * s;
    if (lat.length2() * k.r * k.r >= 1e-6f) return Support(k, u);
    btVector3 cap = k.c + k.a * (s >= 0 ? k.h : -k.h);
    btVector3 w = x - cap;
    w -= k.a * w.dot(k.a);
    btScalar ww = w.length2();
    if (ww > k.r * k.r) w *= k.r / std::sqrt(ww);
    return cap + w;
}

// One body of a pair: a coin or a box.
struct Solid {
    bool coin;
    Cyl k;
    BoxW b;
};

Solid SolidOf(const btCollisionObjectWrapper* w, bool coin) {
    Solid s;
    s.coin = coin;
    if (coin)
        s.k = CylOf(w);
    else
        s.b = BoxOf(w);
    return s;
}

btVector3 SupportOf(const Solid& s, const btVector3& u) {
    return s.coin ? Support(s.k, u) : SupportBox(s.b, u);
}

// Gap between body 0 and body 1 along u (unit, from body 1 towards body 0): a lower bound of
// their distance.
btScalar PairGap(const Solid& s0, const Solid& s1, const btVector3& u) {
    return (SupportOf(s0, -u) - SupportOf(s1, u)).dot(u);
}

// Where a pair's closest-point search starts its projections: last step's closest point, next to
// this step's for a pair that moved a little (the centre the first time).
struct WarmStart {
    btVector3 p;
    bool has = false;
    int Iterations() const { return has ? kWarmIterations : 16; }
};

// Contacts of one pair before they go into the manifold: normal from the other body towards
// the coin, the point on the other body, signed distance.
struct Points {
    static constexpr int kMax = 64;
    btVector3 p[kMax];
    btScalar d[kMax];
    int n = 0;
    void Add(const btVector3& onOther, btScalar dist) {
        if (n < kMax) {
            p[n] = onOther;
            d[n++] = dist;
        }
    }
};

// Keeps at most four points: the deepest, the farthest from it, then the two that span the
// largest area with those (the patch a coin rests on).
void Reduce(Points& pts) {
    if (pts.n <= 4) return;
    int keep[4];
    int k0 = 0;
    for (int i = 1; i < pts.n; ++i)
        if (pts.d[i] < pts.d[k0]) k0 = i;
    int k1 = k0;
    btScalar best = -1;
    for (int i = 0; i < pts.n; ++i) {
        btScalar l = (pts.p[i] - pts.p[k0]).length2();
        if (l > best) {
            best = l;
            k1 = i;
        }
    }
    btVector3 e = pts.p[k1] - pts.p[k0];
    int k2 = k0, k3 = k0;
    btScalar hi = 0, lo = 0;
    btVector3 ref(0, 0, 0);
    for (int i = 0; i < pts.n; ++i) {
        btVector3 c = e.cross(pts.p[i] - pts.p[k0]);
        if (ref.length2() == 0 && c.length2() > 1e-12f) ref = c.normalized();
        btScalar s = ref.length2() > 0 ? c.dot(ref) : 0;
        if (s > hi) {
            hi = s;
            k2 = i;
        }
        if (s < lo) {
            lo = s;
            k3 = i;
        }
    }
    keep[0] = k0;
    keep[1] = k1;
    keep[2] = k2;
    keep[3] = k3;
    Points r;
    for (int k : keep) {
        bool dup = false;
        for (int j = 0; j < r.n; ++j)
            dup = dup || (r.p[j] - pts.p[k]).length2() < 1e-10f;
        if (!dup) r.Add(pts.p[k], pts.d[k]);
    }
    pts = r;
}

// At most four points for the manifold, chosen as for Points (the normals of one routine's
// points agree).
void Reduce(Contacts& c) {
    if (c.count <= MANIFOLD_CACHE_SIZE) return;
    Points pts;
    for (int i = 0; i < c.count; ++i)
        pts.Add(c.p[i], c.d[i]);
    Reduce(pts);
    Contacts r;
    for (int i = 0; i < pts.n; ++i) {
        int k = 0;
        while (k < c.count && !(c.p[k] == pts.p[i] && c.d[k] == pts.d[i]))
            ++k;
        if (k < c.count) r.addContactPoint(c.n[k], c.p[k], c.d[k]);
    }
    c = r;
}

void Emit(Contacts* out, bool coinIsBody0, const btVector3& n, const Points& pts) {
    for (int i = 0; i < pts.n; ++i) {
        if (coinIsBody0) {
            out->addContactPoint(n, pts.p[i], pts.d[i]);
        } else {
            out->addContactPoint(-n, pts.p[i] + n * pts.d[i], pts.d[i]);
        }
    }
}

// Lines along one unit direction through a solid cylinder: where the line from o runs through it
// (false when it misses). What does not depend on o is worked out once for all of a rim's points.
class CylRays {
  public:
    CylRays(const Cyl& k, const btVector3& dir) : _k(k) {
        _da = dir.dot(k.a);
        if (std::abs(_da) >= 1e-9f) _invDa = 1 / _da;
        _e = dir - k.a * _da;
        _qa = _e.length2();
        if (_qa >= 1e-12f) _inv2qa = 1 / (2 * _qa);
    }
    bool Through(const btVector3& o, btScalar* t0, btScalar* t1) const {
        btVector3 v = o - _k.c;
        btScalar oa = v.dot(_k.a);
        btScalar lo = -1e30f, hi = 1e30f;
        if (std::abs(_da) < 1e-9f) {
            if (std::abs(oa) > _k.h) return false;
        } else {
            btScalar ta = (-_k.h - oa) * _invDa, tb = (_k.h - oa) * _invDa;
            lo = std::min(ta, tb);
            hi = std::max(ta, tb);
        }
        btVector3 w = v - _k.a * oa;
        btScalar qc = w.length2() - _k.r * _k.r;
        if (_qa < 1e-12f) {
            if (qc > 0) return false;
        } else {
            btScalar qb = 2 * w.dot(_e);
            btScalar disc = qb * qb - 4 * _qa * qc;
            if (disc < 0) return false;
            btScalar sq = std::sqrt(disc);
            lo = std::max(lo, (-qb - sq) * _inv2qa);
            hi = std::min(hi, (-qb + sq) * _inv2qa);
        }
        if (lo > hi) return false;
        *t0 = lo;
        *t1 = hi;
        return true;
    }

  private:
    const Cyl& _k;
    btVector3 _e;
    btScalar _da, _invDa = 0, _qa, _inv2qa = 0;
};

// Twelve points on each rim of `k`, the first of each rim farthest along `toward`.
template <class F>
void RimPoints(const Cyl& k, const btVector3& toward, const F& f) {
    btVector3 u = toward - k.a * toward.dot(k.a);
    if (u.length2() < 1e-8f) {
        btVector3 v;
        btPlaneSpace1(k.a, u, v);
    } else {
        u.normalize();
    }
    btVector3 v = k.a.cross(u);
    // cos and sin of multiples of 30 degrees
    static constexpr btScalar c[12] = {1,  0.8660254f,  0.5f,  0, -0.5f, -0.8660254f,
                                       -1, -0.8660254f, -0.5f, 0, 0.5f,  0.8660254f};
    for (btScalar side : {-1.f, 1.f}) {
        btVector3 cap = k.c + k.a * (side * k.h);
        for (int i = 0; i < 12; ++i)
            f(cap + (u * c[i] + v * c[(i + 9) % 12]) * k.r);
    }
}

// Lines along one unit direction through a box, as CylRays.
class BoxRays {
  public:
    BoxRays(const BoxW& b, const btVector3& dir) : _b(b) {
        for (int i = 0; i < 3; ++i) {
            _da[i] = dir.dot(b.ax[i]);
            _invDa[i] = std::abs(_da[i]) < 1e-9f ? 0 : 1 / _da[i];
        }
    }
    bool Through(const btVector3& o, btScalar* t0, btScalar* t1) const {
        btScalar lo = -1e30f, hi = 1e30f;
        btVector3 v = o - _b.c;
        for (int i = 0; i < 3; ++i) {
            btScalar oa = v.dot(_b.ax[i]);
            if (std::abs(_da[i]) < 1e-9f) {
                if (std::abs(oa) > _b.he[i]) return false;
                continue;
            }
            btScalar ta = (-_b.he[i] - oa) * _invDa[i], tb = (_b.he[i] - oa) * _invDa[i];
            lo = std::max(lo, std::min(ta, tb));
            hi = std::min(hi, std::max(ta, tb));
        }
        if (lo > hi) return false;
        *t0 = lo;
        *t1 = hi;
        return true;
    }

  private:
    const BoxW& _b;
    btScalar _da[3], _invDa[3];
};

// Where no sample lies within a few mm of the least overlap, the deepest point lies between
// the supports, with the gap of the supports along n as its depth where the two meet (a point
// half-way between them lies on both bodies, kOnBody). Elsewhere that gap only bounds the
// overlap: the supports can lie on opposite rims, or at a box's corner at the far end of the
// table, and a point half-way between them with that depth lay off both bodies (coins tilted
// on each other and coins on boxes' edges and rims were spun about such points), or the overlap
// was not there at all (a tilted coin over a long thin rim whose closest points the projections
// missed). Then the lines along n through the two and half-way between them are measured
// through both bodies, and the deepest adds a point when it is deeper than the samples.
constexpr btScalar kOnBody = 0.01f;

// Whether x lies on a body, given the body's point nearest x.
bool OnBody(const btVector3& x, const btVector3& nearest) {
    return (x - nearest).length2() <= kOnBody * kOnBody;
}

// `lower`, `upper`: the nearest points of the supports of the body n points away from and of
// the one it points to; `nearLower`, `nearUpper`: each body's point nearest a point; the lines
// along n through each body as the samples take them.
template <class NearLower, class NearUpper, class UpperRays, class LowerRays>
void BetweenSupports(const btVector3& lower, const btVector3& upper, const NearLower& nearLower,
                     const NearUpper& nearUpper, const UpperRays& upperRays,
                     const LowerRays& lowerRays, const btVector3& n, btScalar dist, btScalar best,
                     Points* pts) {
    btVector3 w = upper - lower;
    btVector3 mid = lower + (w - n * w.dot(n)) * 0.5f;
    if (OnBody(mid, nearLower(mid)) && OnBody(mid + n * dist, nearUpper(mid + n * dist))) {
        pts->Add(mid, dist);
        return;
    }
    btScalar deepest = best - 1e-3f;
    btVector3 onLower(0, 0, 0);
    bool found = false;
    for (const btVector3& q : {lower, upper, mid}) {
        btScalar u0, u1, l0, l1;
        if (!upperRays.Through(q, &u0, &u1) || !lowerRays.Through(q, &l0, &l1)) continue;
        // The upper body's lowest point on the line is at u0 along n, the lower's highest at
        // -l0.
        btScalar d = u0 + l0;
        if (d < deepest) {
            deepest = d;
            onLower = q - n * l0;
            found = true;
        }
    }
    if (found) pts->Add(onLower, deepest);
}

// A coin against a box at any tilt, on the same lines as two coins: the direction of least
// overlap (or largest gap) among the box's axes, the coin's axis, the line from the box's
// nearest point to the coin's centre, last step's normal and the line between the closest
// points of the two shrunk by a few mm (which finds an edge's normal); then the coin's rim
// points measured along it through the box, and the box's corners and the parts of its edges
// inside the coin's radius measured through the coin.
void CoinBox(const Cyl& k, const BoxW& b, bool coinIsBody0, Contacts* out, btScalar threshold,
             const btVector3* lastNormal, btVector3* apart, WarmStart* warm) {
    btVector3 d = k.c - b.c;
    // Apart along a face axis or the coin's axis: nothing to do (most pairs).
    btScalar boxExt = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar c = std::abs(k.a.dot(b.ax[i]));
        btScalar ext = k.r * std::sqrt(std::max(btScalar(0), 1 - c * c)) + k.h * c;
        if (std::abs(d.dot(b.ax[i])) - b.he[i] - ext > threshold) {
            *apart = d.dot(b.ax[i]) >= 0 ? b.ax[i] : -b.ax[i];
            return;
        }
        boxExt += b.he[i] * c;
    }
    if (std::abs(d.dot(k.a)) - k.h - boxExt > threshold) {
        *apart = d.dot(k.a) >= 0 ? k.a : -k.a;
        return;
    }

    btScalar dist = -1e30f;
    btVector3 n(0, 1, 0);
    auto consider = [&](const btVector3& c) {
        btScalar l = c.length2();
        if (l < 1e-14f) return;
        btVector3 u = c / std::sqrt(l);
        if (u.dot(d) < 0) u = -u;
        btScalar gap = (Support(k, -u) - SupportBox(b, u)).dot(u);
        if (gap > dist) {
            dist = gap;
            n = u;
        }
    };
    int face = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar before = dist;
        consider(b.ax[i]);
        if (dist > before) face = i;
    }
    btScalar faceDist = dist;
    consider(k.a);
    consider(k.c - ProjectBox(b, k.c));
    if (lastNormal) consider(*lastNormal);
    if (dist > threshold) {
        *apart = n;
        return;
    }
    // The coin's nearest point over the face of least overlap, farther inside the face's edges
    // than the overlap is deep: that face's normal is the answer (as for a coin on a coin's
    // face), and neither the edge directions nor the closest points have anything to add.
    bool onFace = false;
    if (dist == faceDist) {
        btVector3 v = Support(k, -n) - b.c;
        btScalar margin = std::max(btScalar(0), -dist) + 2e-3f;
        onFace = true;
        for (int j = 0; j < 3; ++j) {
            if (j != face && std::abs(v.dot(b.ax[j])) > b.he[j] - margin) onFace = false;
        }
    }
    if (dist < 0 && !onFace) {
        // Sunk over an edge of the nearest face: directions between that face's normal and the
        // neighbouring face's, every 9 degrees.
        btVector3 m = b.ax[face] * (d.dot(b.ax[face]) >= 0 ? btScalar(1) : btScalar(-1));
        static constexpr btScalar c9[9] = {0.98768834f, 0.95105652f, 0.89100652f,
                                           0.80901699f, 0.70710678f, 0.58778525f,
                                           0.45399050f, 0.30901699f, 0.15643447f};
        int bestEdge = -1, bestStep = 0;
        for (int j = 0; j < 3; ++j) {
            if (j == face) continue;
            btVector3 side = b.ax[j] * (d.dot(b.ax[j]) >= 0 ? btScalar(1) : btScalar(-1));
            for (int i = 0; i < 9; ++i) {
                btScalar before = dist;
                consider(m * c9[i] + side * c9[8 - i]);
                if (dist > before) {
                    bestEdge = j;
                    bestStep = i + 1;
                }
            }
        }
        if (bestEdge >= 0) {
            // The gap is unimodal in the angle near its best: narrow the 9 degrees down.
            btVector3 side =
                b.ax[bestEdge] * (d.dot(b.ax[bestEdge]) >= 0 ? btScalar(1) : btScalar(-1));
            auto gapAt = [&](btScalar t) {
                btVector3 u = m * std::cos(t) + side * std::sin(t);
                return (Support(k, -u) - SupportBox(b, u)).dot(u);
            };
            const btScalar step = SIMD_PI / 20;
            btScalar lo = (bestStep - 1) * step, hi = (bestStep + 1) * step;
            for (int it = 0; it < 10; ++it) {
                btScalar a = lo + (hi - lo) / 3, c = hi - (hi - lo) / 3;
                if (gapAt(a) < gapAt(c))
                    lo = a;
                else
                    hi = c;
            }
            btScalar t = 0.5f * (lo + hi);
            consider(m * std::cos(t) + side * std::sin(t));
        }
    }
    for (btScalar shrink : {0.f, 0.1f, 0.5f}) {
        if (onFace) break;
        btScalar e = shrink * k.h;
        if (e == 0 && dist < -0.1f * k.h) continue;  // the overlap is sure: the cores decide
        Cyl k2{k.c, k.a, k.r - e, k.h - e};
        BoxW b2 = b;
        for (int i = 0; i < 3; ++i)
            b2.he[i] = std::max(btScalar(0), b.he[i] - e);
        auto pc = [&](const btVector3& x) { return ProjectCyl(k2, x); };
        auto pb = [&](const btVector3& x) { return ProjectBox(b2, x); };
        btVector3 onCoin, onBox;
        if (!ClosestPoints(pc, pb, warm->has ? warm->p : k.c, &onCoin, &onBox, warm->Iterations()))
            continue;
        btVector3 u = (onCoin - onBox).normalized();
        if ((Support(k2, -u) - SupportBox(b2, u)).dot(u) <= 0) continue;
        *warm = {onCoin, true};
        consider(onCoin - onBox);
        break;
    }
    if (dist > threshold) {
        *apart = n;
        return;
    }

    Points pts;
    btScalar best = 1e30f;
    // A point's gap along n is at least its height above the deepest point plus dist.
    btScalar lowCoin = Support(k, -n).dot(n), highBox = SupportBox(b, n).dot(n);
    BoxRays intoBox(b, -n);
    CylRays intoCoin(k, n);
    RimPoints(k, -n, [&](const btVector3& p) {
        btScalar t0, t1;
        if (p.dot(n) - lowCoin + dist > threshold) return;
        if (!intoBox.Through(p, &t0, &t1) || t1 <= 0 || t0 > threshold) return;
        pts.Add(p - n * t0, t0);
        best = std::min(best, t0);
    });
    auto fromBox = [&](const btVector3& p) {
        btScalar t0, t1;
        if (highBox - p.dot(n) + dist > threshold) return;
        if (!intoCoin.Through(p, &t0, &t1) || t1 <= 0 || t0 > threshold) return;
        pts.Add(p, t0);
        best = std::min(best, t0);
    };
    btVector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        corner[i] = b.c;
        for (int j = 0; j < 3; ++j)
            corner[i] += b.ax[j] * (((i >> j) & 1) ? b.he[j] : -b.he[j]);
        fromBox(corner[i]);
    }
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j) {
            if ((i >> j) & 1) continue;
            // The part of the edge inside the coin's radius around its axis.
            const btVector3& p0 = corner[i];
            btVector3 e = corner[i | (1 << j)] - p0;
            btVector3 w0 = p0 - k.c;
            btVector3 el = e - k.a * e.dot(k.a), wl = w0 - k.a * w0.dot(k.a);
            btScalar qa = el.length2(), qb = 2 * el.dot(wl), qc = wl.length2() - k.r * k.r;
            if (qa < 1e-12f) continue;  // along the axis: the corners stand for it
            btScalar disc = qb * qb - 4 * qa * qc;
            if (disc < 0) continue;
            btScalar sq = std::sqrt(disc);
            btScalar t0 = std::max(btScalar(0), (-qb - sq) / (2 * qa));
            btScalar t1 = std::min(btScalar(1), (-qb + sq) / (2 * qa));
            if (t0 > t1) continue;
            if (t0 > 0) fromBox(p0 + e * t0);
            if (t1 < 1) fromBox(p0 + e * t1);
        }
    }
    if (best > dist + 2e-3f) {
        // An edge of the box across the coin's rim between the samples: half-way between the
        // nearest points of the two supports, or the deepest line there (BetweenSupports).
        btVector3 sb = SupportBoxNear(b, k, n, Support(k, -n));
        BetweenSupports(
            sb, SupportNear(k, -n, sb), [&](const btVector3& x) { return ProjectBox(b, x); },
            [&](const btVector3& x) { return ProjectCyl(k, x); }, intoCoin, intoBox, n, dist, best,
            &pts);
    }
    Reduce(pts);
    Emit(out, coinIsBody0, n, pts);
}

// Two coins at any tilt that the face-to-face and rim-to-rim cases do not take. While they are
// apart, alternating projections give the exact closest points and normal; when they overlap,
// the axis of least penetration among the coins' axes, the line between the centres and the
// lateral directions. Each coin's rim points facing the other then make the contact patch.
void CoinCoin(const Cyl& A, const Cyl& B, Contacts* out, btScalar threshold,
              const btVector3* lastNormal, btVector3* apart, WarmStart* warm) {
    btVector3 d = A.c - B.c;  // from B to A
    // The gap along a direction is a lower bound of the distance (the largest over all
    // directions is the distance, or minus the depth of least overlap). The coins' axes, the
    // line between the centres, the lateral directions and last step's normal cost little and
    // prove most pairs apart.
    btVector3 cand[8];
    int nc = 0;
    cand[nc++] = A.a;
    cand[nc++] = B.a;
    cand[nc++] = d;
    cand[nc++] = d - A.a * d.dot(A.a);
    cand[nc++] = d - B.a * d.dot(B.a);
    cand[nc++] = A.a.cross(B.a);
    if (lastNormal) cand[nc++] = *lastNormal;
    btScalar dist = -1e30f;
    btVector3 n(0, 1, 0);
    int face = -1;  // the best is a coin's axis: 0 A's, 1 B's
    auto consider = [&](const btVector3& c, bool orient, int axis) {
        btScalar l = c.length2();
        if (l < 1e-14f) return;
        btVector3 u = c / std::sqrt(l);
        if (orient && u.dot(d) < 0) u = -u;
        btScalar gap = (Support(A, -u) - Support(B, u)).dot(u);
        if (gap > dist) {
            dist = gap;
            n = u;
            face = axis;
        }
    };
    for (int i = 0; i < nc; ++i)
        consider(cand[i], true, i < 2 ? i : -1);
    if (dist > threshold) {
        *apart = n;
        return;
    }
    // The nearest point of one coin over the other's face, farther inside its rim than the
    // overlap is deep: that face's normal is the answer (the distance while apart, as the point
    // lies straight over the face; the least overlap while pushing it out sideways would take
    // longer), and the closest-point search has nothing to add.
    bool onFace = false;
    if (face >= 0) {
        const Cyl& f = face == 0 ? A : B;
        btVector3 s = face == 0 ? Support(B, n) : Support(A, -n);
        btVector3 v = s - f.c;
        btScalar lat2 = (v - f.a * v.dot(f.a)).length2();
        btScalar in = f.r - std::max(btScalar(0), -dist) - 2e-3f;
        onFace = in > 0 && lat2 < in * in;
    }
    // Near or touching: the line between the closest points, exact for coins apart (both
    // projections are exact). Overlapping sets make the projections creep together, so a result
    // counts as such only when that line separates the two; for shallow overlaps the same line
    // between the coins shrunk by a few mm is the direction of least overlap (as for rounded
    // coins). The last attempt's line is a candidate either way.
    btVector3 onA(0, 0, 0), onB(0, 0, 0);
    for (btScalar shrink : {0.f, 0.1f, 0.5f}) {
        if (onFace) break;
        btScalar e = shrink * std::min(A.h, B.h);
        if (e == 0 && dist < -0.1f * std::min(A.h, B.h)) continue;  // the cores decide
        Cyl a2{A.c, A.a, A.r - e, A.h - e}, b2{B.c, B.a, B.r - e, B.h - e};
        auto pa2 = [&](const btVector3& x) { return ProjectCyl(a2, x); };
        auto pb2 = [&](const btVector3& x) { return ProjectCyl(b2, x); };
        if (!ClosestPoints(pa2, pb2, warm->has ? warm->p : B.c, &onA, &onB, warm->Iterations()))
            continue;
        btVector3 u = (onA - onB).normalized();
        if ((Support(a2, -u) - Support(b2, u)).dot(u) > 0) {
            *warm = {onB, true};
            break;
        }
    }
    if (!onFace) consider(onA - onB, false, -1);
    if (dist > threshold) {
        *apart = n;
        return;
    }
    // Points of both rims, each measured along n through the other coin: a point inside it
    // takes the depth it must travel along n to leave it, one outside the gap along n before
    // it meets it. Twelve points a rim find the patch of a face, of a rim on a face and,
    // within a few mm, of two rims crossing.
    Points pts;
    btScalar best = 1e30f;
    // A point's gap along n is at least its height above the deepest point plus dist.
    btScalar lowA = Support(A, -n).dot(n), highB = Support(B, n).dot(n);
    CylRays intoB(B, -n), intoA(A, n);
    auto fromA = [&](const btVector3& p) {
        btScalar t0, t1;
        if (p.dot(n) - lowA + dist > threshold) return;
        if (!intoB.Through(p, &t0, &t1) || t1 <= 0 || t0 > threshold) return;
        pts.Add(p - n * t0, t0);
        best = std::min(best, t0);
    };
    auto fromB = [&](const btVector3& p) {
        btScalar t0, t1;
        if (highB - p.dot(n) + dist > threshold) return;
        if (!intoA.Through(p, &t0, &t1) || t1 <= 0 || t0 > threshold) return;
        pts.Add(p, t0);
        best = std::min(best, t0);
    };
    RimPoints(A, -n, fromA);
    RimPoints(B, n, fromB);
    if (best > dist + 2e-3f) {
        // Two rims crossing between the samples: half-way between the nearest points of the two
        // supports, or the deepest line there (BetweenSupports).
        btVector3 supB = SupportNear(B, n, Support(A, -n));
        BetweenSupports(
            supB, SupportNear(A, -n, supB), [&](const btVector3& x) { return ProjectCyl(B, x); },
            [&](const btVector3& x) { return ProjectCyl(A, x); }, intoA, intoB, n, dist, best,
            &pts);
    }
    Reduce(pts);
    for (int i = 0; i < pts.n; ++i)
        out->addContactPoint(n, pts.p[i], pts.d[i]);
}

// Two discs (A = body 0, B = body 1) face to face. Returns false when the configuration is not
// one this handles.
bool DiscDisc(const btCollisionObjectWrapper* wa, const btCollisionObjectWrapper* wb, Contacts* out,
              btScalar threshold, bool exactTilt, btVector3* apart) {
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
        if (GapAlong(u, d, axA, ra, ta, axB, rb, tb) > threshold) {
            *apart = -u;
            return true;
        }
        btVector3 l = d - axA * d.dot(axA);
        btScalar ll = l.length();
        if (ll > 1e-4f * ra && GapAlong(l / ll, d, axA, ra, ta, axB, rb, tb) > threshold) {
            *apart = -l / ll;
            return true;
        }
    }
    // Faces a few degrees apart already meet rim first: our exact routine takes those when
    // it may.
    if (std::abs(axA.dot(axB)) < (exactTilt ? kParallelCos : kFlatCos)) return false;
    if (std::abs(axA.dot(axB)) >= kParallelCos) {
        // Side by side in one layer, rim against rim: the contact is the overlap of the two
        // rim bands along the line between the centres.
        btScalar h = d.dot(axA);
        btVector3 lat = d - axA * h;
        btScalar delta = lat.length();
        if (delta >= ra + rb && std::abs(h) < ta + tb) {
            btVector3 e = lat / delta;
            btScalar gap = delta - ra - rb;
            if (gap > threshold) {
                *apart = -e;
                return true;
            }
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
        *apart = -n;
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

// A disc lying on a face of a box. `wholeFace`: only a disc lying wholly within the face (other
// cases return false).
bool DiscBox(const btCollisionObjectWrapper* wd, const btCollisionObjectWrapper* wx,
             bool discIsBody0, Contacts* out, btScalar threshold, bool wholeFace,
             btVector3* apart) {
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
    if (-facePen > threshold + 0.2f * r) {
        *apart = m;
        return true;
    }
    btVector3 nd = ax.dot(m) < 0 ? ax : -ax;  // disc face normal towards the box
    btVector3 bottom = xd.getOrigin() + nd * th;
    // Over an edge of the face the patch is not the disc's: the contact is along the edge.
    if (wholeFace) {
        for (int j = 0; j < 3; ++j) {
            if (j != k && std::abs(d.dot(xx.getBasis().getColumn(j))) + r > hx[j]) return false;
        }
    }
    int j0 = (k + 1) % 3;
    btVector3 u = xx.getBasis().getColumn(j0);
    u = (u - nd * u.dot(nd)).normalized();
    btVector3 v = nd.cross(u);
    btVector3 face = xx.getOrigin() + m * hx[k];
    // Fixed directions, not the lowest rim point: that one runs round the rim with a resting
    // coin's rocking, the points never settle in the manifold, and a pile of such coins spills
    // half as much again.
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
    // Hanging over an edge, the coin tips about the edge, and the rim points left on the face
    // do not see the edge cut into its underside: a coin tipping off the plate as the plate
    // stopped was 12 cm deep in the edge before it tilted far enough for the general test. The
    // edge's run under the coin's bottom face (its two ends) holds the coin along its axis, the
    // normal of an edge on a face. (Along the box face's normal, as the rim points have it, the
    // game's first table paid nothing for a minute: its coins did not come forward.) With
    // `wholeFace` a coin over an edge is left to the any-tilt routine.
    for (int j = 0; j < 3 && !wholeFace; ++j) {
        if (j == k) continue;
        const int l = 3 - k - j;
        const btVector3 ej = xx.getBasis().getColumn(j), el = xx.getBasis().getColumn(l);
        const btScalar lat = d.dot(ej);
        for (btScalar side : {-1.f, 1.f}) {
            if (std::abs(lat - side * hx[j]) > r) continue;
            const btVector3 eo = face + ej * (side * hx[j]);
            // Where the edge's projection along the coin's axis crosses the bottom face's rim.
            btVector3 a = eo - bottom;
            a -= nd * a.dot(nd);
            const btVector3 b = el - nd * el.dot(nd);
            const btScalar bb = b.dot(b), ab = a.dot(b);
            const btScalar disc = ab * ab - bb * (a.dot(a) - r * r);
            if (disc <= 0) continue;
            const btScalar root = std::sqrt(disc);
            const btScalar t0 = std::max((-ab - root) / bb, -hx[l]);
            const btScalar t1 = std::min((-ab + root) / bb, hx[l]);
            if (t0 > t1) continue;
            for (btScalar t : {t0, t1}) {
                const btVector3 e = eo + el * t;
                const btScalar dist = (e - bottom).dot(nd);
                if (dist > threshold) continue;
                ++added;
                if (discIsBody0) {
                    out->addContactPoint(-nd, e, dist);
                } else {
                    out->addContactPoint(nd, e - nd * dist, dist);
                }
            }
        }
    }
    // Hanging over an edge of the box: the general test finds the edge contact.
    if (added == 0 && -facePen > threshold) *apart = m;
    return added > 0 || -facePen > threshold;
}

// A convex shape as the general test sees it: shrunk by its margin (the margin rounds it).
struct Core {
    bool box = false;
    btVector3 half;
    btScalar margin = 0;

    // As Bullet's support without margin for a y-axis cylinder and a box.
    btVector3 Support(const btVector3& v) const {
        if (box)
            return btVector3(v.x() >= 0 ? half.x() : -half.x(), v.y() >= 0 ? half.y() : -half.y(),
                             v.z() >= 0 ? half.z() : -half.z());
        btScalar y = v.y() < 0 ? -half.y() : half.y();
        btScalar s = std::sqrt(v.x() * v.x() + v.z() * v.z());
        if (s == 0) return btVector3(half.x(), y, 0);
        btScalar d = half.x() / s;
        return btVector3(v.x() * d, y, v.z() * d);
    }
};

bool CoreOf(const btCollisionShape* s, Core* c) {
    if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        c->box = true;
    } else if (s->getShapeType() != CYLINDER_SHAPE_PROXYTYPE ||
               static_cast<const btCylinderShape*>(s)->getUpAxis() != 1) {
        return false;
    }
    auto* convex = static_cast<const btConvexInternalShape*>(s);
    c->half = convex->getImplicitShapeDimensions();
    c->margin = convex->getMargin();
    return true;
}

// Bullet's GJK loop (its start, exits and tolerances) for two cores at least kApartGap apart,
// with the supports of a coin and a box inlined, and without the check of the normal's
// direction that Bullet adds after the loop: for cores apart it measures the pair again along the
// normal and both opposite ways (six more support points) and never changes the answer. Within
// kApartGap Bullet may refine the answer with EPA, so that is left to it (false), as is a loop
// that degenerates. On true the answer is in *n (from b towards a), *onB and *dist (margins
// included). Started from last step's axis instead, the loop stops elsewhere where its simplex
// degenerates: no less exact, but the game's first table lost a fifth fewer coins over the sides.
constexpr btScalar kApartGap = 0.0101f;
bool GjkApart(const Core& a, btTransform xa, const Core& b, btTransform xb, btScalar reach,
              btVector3* n, btVector3* onB, btScalar* dist) {
    constexpr btScalar kRelError2 = 1e-6f;
    btVector3 offset = (xa.getOrigin() + xb.getOrigin()) * 0.5f;
    xa.getOrigin() -= offset;
    xb.getOrigin() -= offset;
    btVector3 v(0, 1, 0);
    btScalar squared = BT_LARGE_FLOAT;
    btScalar reach2 = reach * reach;
    btVoronoiSimplexSolver simplex;
    simplex.reset();
    for (int iter = 0;; ++iter) {
        btVector3 p = xa(a.Support((-v) * xa.getBasis()));
        btVector3 q = xb(b.Support(v * xb.getBasis()));
        btVector3 w = p - q;
        btScalar delta = v.dot(w);
        if (delta > 0 && delta * delta > squared * reach2) break;
        if (simplex.inSimplex(w)) break;
        if (squared - delta <= squared * kRelError2) break;
        simplex.addVertex(w, p, q);
        btVector3 next;
        if (!simplex.closest(next)) break;
        if (next.length2() < kRelError2) return false;
        btScalar previous = squared;
        squared = next.length2();
        if (previous - squared <= SIMD_EPSILON * previous) break;
        v = next;
        if (iter > 100 || simplex.fullSimplex()) return false;
    }
    btScalar len = std::sqrt(v.length2());
    if (len < kApartGap) return false;
    btVector3 pa, pb;
    simplex.compute_points(pa, pb);
    *n = v / len;
    *onB = pb + v * (b.margin / std::sqrt(squared)) + offset;
    *dist = len - a.margin - b.margin;
    return true;
}

class DiscAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    DiscAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                  const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                  DiscContactCounts* counts, bool anyTilt)
        : btActivatingCollisionAlgorithm(ci, w0, w1), _counts(counts), _anyTilt(anyTilt) {
        _manifold =
            m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
    }
    ~DiscAlgorithm() override {
        if (_generalManifold) m_dispatcher->releaseManifold(_generalManifold);
        if (_manifold) m_dispatcher->releaseManifold(_manifold);
    }

    void Prefetch(bool points) const {
        if (!_manifold) return;
        if (points) {
            PrefetchManifoldPoints(_manifold);
        } else {
            PrefetchManifoldHead(_manifold);
        }
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        if (!ProcessOurs(w0, w1, out, *_counts)) ProcessGeneral(w0, w1, info, out, *_counts);
    }

    // Our routines alone. They write only this pair's manifold, so several pairs may run at once
    // on different threads (ParallelNarrowphase). False: the pair needs the general test.
    bool ProcessOurs(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                     btManifoldResult* out, DiscContactCounts& counts) {
        const btCollisionShape* s0 = w0->getCollisionShape();
        const btCollisionShape* s1 = w1->getCollisionShape();
        out->setPersistentManifold(_manifold);
        if (s0 != _shape0 || s1 != _shape1) {
            _shape0 = s0;
            _shape1 = s1;
            _disc0 = IsDisc(s0);
            _disc1 = IsDisc(s1);
            _memo = Memo::None;
        }
        btScalar threshold = _manifold->getContactBreakingThreshold();
        Contacts found;
        bool handled = false;
        bool d0 = _disc0, d1 = _disc1;
        bool box0 = s0->getShapeType() == BOX_SHAPE_PROXYTYPE;
        bool box1 = s1->getShapeType() == BOX_SHAPE_PROXYTYPE;
        if (!(d0 && d1) && !(d0 && box1) && !(d1 && box0)) return false;
        if (_anyTilt && Recall(w0, w1, threshold, counts)) {
            ++counts.ours;
            out->refreshContactPoints();
            return true;
        }
        btVector3 apart(0, 0, 0);
        if (d0 && d1) {
            handled = DiscDisc(w0, w1, &found, threshold, _anyTilt, &apart);
            if (!handled && _anyTilt) {
                btVector3 last;
                bool hasLast = _manifold->getNumContacts() > 0;
                if (hasLast) last = _manifold->getContactPoint(0).m_normalWorldOnB;
                CoinCoin(CylOf(w0), CylOf(w1), &found, threshold, hasLast ? &last : nullptr, &apart,
                         &_warm);
                handled = true;
            }
        } else if (d0) {
            // A coin lying on a face keeps the face routine's fixed patch.
            handled = DiscBox(w0, w1, true, &found, threshold, _anyTilt, &apart);
            if (!handled && _anyTilt) {
                CoinBox(CylOf(w0), BoxOf(w1), true, &found, threshold, Last(true), &apart, &_warm);
                handled = true;
            }
        } else {
            handled = DiscBox(w1, w0, false, &found, threshold, _anyTilt, &apart);
            if (!handled && _anyTilt) {
                CoinBox(CylOf(w1), BoxOf(w0), false, &found, threshold, Last(false), &apart,
                        &_warm);
                handled = true;
            }
            apart = -apart;  // the routines give it from the box towards the coin
        }
        if (handled && _anyTilt) Remember(w0, w1, found.count, apart, threshold);
        if (!handled) return false;
        ++counts.ours;
        if (_anyTilt) {
            // The manifold's cache merges a new point into an old one closer than the breaking
            // threshold (0.09 here, three quarters of a coin's thickness) and keeps the new one:
            // added shallowest first, a pair's deepest point always stays (it was replaced by a
            // shallower neighbour, and the pair sank into each other).
            Reduce(found);
            for (int left = found.count; left > 0; --left) {
                int k = -1;
                for (int i = 0; i < found.count; ++i) {
                    if (found.d[i] < kUsed && (k < 0 || found.d[i] > found.d[k])) k = i;
                }
                out->addContactPoint(found.n[k], found.p[k], found.d[k]);
                found.d[k] = kUsed;
            }
        } else {
            // The flat-only routines as the pile's feel was tuned with.
            for (int i = 0; i < found.count; ++i)
                out->addContactPoint(found.n[i], found.p[i], found.d[i]);
        }
        out->refreshContactPoints();
        if (_generalManifold) _generalManifold->clearManifold();
        return true;
    }

    // The general test (GJK, and EPA for cores that overlap), as Bullet's convex pair algorithm
    // runs it, into a manifold of its own. Its first call takes that manifold from the
    // dispatcher (one thread only); later calls write only this pair's manifolds.
    bool HasGeneralManifold() const { return _generalManifold != nullptr; }
    void ProcessGeneral(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo& info, btManifoldResult* out,
                        DiscContactCounts& counts) {
        ++counts.general;
        auto t0 = std::chrono::steady_clock::now();
        // Ours must not hold stale points meanwhile.
        _manifold->clearManifold();
        if (!_generalManifold)
            _generalManifold =
                m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        out->setPersistentManifold(_generalManifold);
        auto* c0 = static_cast<const btConvexShape*>(w0->getCollisionShape());
        auto* c1 = static_cast<const btConvexShape*>(w1->getCollisionShape());
        btScalar reach = c0->getMargin() + c1->getMargin() +
                         _generalManifold->getContactBreakingThreshold() +
                         out->m_closestPointDistanceThreshold;
        Core k0, k1;
        btVector3 n, onB;
        btScalar dist;
        if (CoreOf(c0, &k0) && CoreOf(c1, &k1) &&
            GjkApart(k0, w0->getWorldTransform(), k1, w1->getWorldTransform(), reach, &n, &onB,
                     &dist)) {
            if (dist < 0 || dist * dist < reach * reach) out->addContactPoint(n, onB, dist);
        } else {
            static btGjkEpaPenetrationDepthSolver epa;
            btVoronoiSimplexSolver simplex;
            btGjkPairDetector gjk(c0, c1, &simplex, &epa);
            btGjkPairDetector::ClosestPointInput in;
            in.m_maximumDistanceSquared = reach * reach;
            in.m_transformA = w0->getWorldTransform();
            in.m_transformB = w1->getWorldTransform();
            gjk.getClosestPoints(in, *out, info.m_debugDraw);
        }
        out->refreshContactPoints();
        counts.generalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.f;
    }

    void getAllContactManifolds(btManifoldArray& arr) override {
        if (_manifold) arr.push_back(_manifold);
        if (_generalManifold) arr.push_back(_generalManifold);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        DiscContactCounts* counts = nullptr;
        bool anyTilt = false;
        int poolElement = 0;  // the dispatcher's pool holds algorithms up to this size
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
            const btCollisionObjectWrapper* w1) override {
            // Ours carries the pair's memory and may not fit the pool; the dispatcher frees
            // either kind (it checks whether a pointer is the pool's).
            void* mem = static_cast<int>(sizeof(DiscAlgorithm)) <= poolElement
                            ? ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(DiscAlgorithm))
                            : btAlignedAlloc(sizeof(DiscAlgorithm), 16);
            return new (mem) DiscAlgorithm(ci, w0, w1, counts, anyTilt);
        }
    };

  private:
    // This pair's memory of its last answer. It lives in the pair's own algorithm, which one
    // thread at a time processes, so the answers do not depend on the thread count.
    enum class Memo : unsigned char { None, Apart, Touching };

    // Last step's answer where it still holds: a pair proven apart along a direction that still
    // separates them (exact), or a pair whose bodies stayed where they were relative to each
    // other since their last full answer, body 1 not turned either (a resting pair, or one
    // carried along as a whole: the manifold's points, fixed to the bodies, are measured again
    // by refreshContactPoints).
    bool Recall(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                btScalar threshold, DiscContactCounts& counts) {
        if (_memo == Memo::Apart) {
            if (PairGap(SolidOf(w0, _disc0), SolidOf(w1, _disc1), _apart) > threshold) {
                ++counts.keptApart;
                return true;
            }
            _memo = Memo::None;
        } else if (_memo == Memo::Touching) {
            const btTransform& x0 = w0->getWorldTransform();
            const btTransform& x1 = w1->getWorldTransform();
            if (_manifold->getNumContacts() > 0 && Near(_turn1, x1.getBasis()) &&
                Near(_rel, x0.inverseTimes(x1))) {
                ++counts.keptTouching;
                return true;
            }
            _memo = Memo::None;
        }
        return false;
    }

    void Remember(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                  int points, const btVector3& apart, btScalar threshold) {
        _memo = Memo::None;
        if (points > 0) {
            _memo = Memo::Touching;
            const btTransform& x0 = w0->getWorldTransform();
            const btTransform& x1 = w1->getWorldTransform();
            _rel = x0.inverseTimes(x1);
            _turn1 = x1.getBasis();
        } else if (apart.length2() > 0.5f &&
                   PairGap(SolidOf(w0, _disc0), SolidOf(w1, _disc1), apart) > threshold) {
            _memo = Memo::Apart;
            _apart = apart;
        }
    }

    static bool Near(const btMatrix3x3& was, const btMatrix3x3& now) {
        for (int i = 0; i < 2; ++i) {
            if ((now.getColumn(i) - was.getColumn(i)).length2() > kStillTurn * kStillTurn)
                return false;
        }
        return true;
    }
    static bool Near(const btTransform& was, const btTransform& now) {
        return (now.getOrigin() - was.getOrigin()).length2() <= kStillMove * kStillMove &&
               Near(was.getBasis(), now.getBasis());
    }

    WarmStart _warm;

    Memo _memo = Memo::None;
    btVector3 _apart;  // Apart: from body 1 towards body 0
    // Touching: body 1 in body 0's frame at the last full answer, and body 1's turn (the
    // manifold's normals are in world space).
    btTransform _rel;
    btMatrix3x3 _turn1;
    const btCollisionShape* _shape0 = nullptr;
    const btCollisionShape* _shape1 = nullptr;
    bool _disc0 = false, _disc1 = false;

    // Last step's normal from the box towards the coin, if any.
    const btVector3* Last(bool coinIsBody0) {
        if (_manifold->getNumContacts() == 0) return nullptr;
        _last = _manifold->getContactPoint(0).m_normalWorldOnB;
        if (!coinIsBody0) _last = -_last;
        return &_last;
    }
    btVector3 _last;

    btPersistentManifold* _manifold = nullptr;
    btPersistentManifold* _generalManifold = nullptr;
    DiscContactCounts* _counts;
    bool _anyTilt;
};

}  // namespace

struct DiscContactFuncs {
    DiscAlgorithm::CreateFunc cylCyl, cylBox, boxCyl;
    DiscContactCounts counts;
};

DiscContactCounts TakeDiscContactCounts(DiscContactFuncs& f) {
    DiscContactCounts c = f.counts;
    f.counts = {};
    return c;
}

void AddDiscContactCounts(DiscContactFuncs& f, const DiscContactCounts& c) {
    f.counts.ours += c.ours;
    f.counts.general += c.general;
    f.counts.generalMs += c.generalMs;
    f.counts.keptApart += c.keptApart;
    f.counts.keptTouching += c.keptTouching;
}

bool IsDiscAlgorithm(const btCollisionAlgorithm* a) {
    return a && typeid(*a) == typeid(DiscAlgorithm);
}

bool ProcessDiscContactsOnAnyThread(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                                    const btCollisionObjectWrapper* w1,
                                    const btDispatcherInfo& info, btManifoldResult* out,
                                    DiscContactCounts& counts) {
    auto* d = static_cast<DiscAlgorithm*>(a);
    if (d->ProcessOurs(w0, w1, out, counts)) return true;
    if (!d->HasGeneralManifold()) return false;
    d->ProcessGeneral(w0, w1, info, out, counts);
    return true;
}

void ProcessGeneralDiscContacts(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                                const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                                btManifoldResult* out, DiscContactCounts& counts) {
    static_cast<DiscAlgorithm*>(a)->ProcessGeneral(w0, w1, info, out, counts);
}

void PrefetchDiscContacts(const btCollisionAlgorithm* a, bool points) {
    if (!IsDiscAlgorithm(a)) return;
    static_cast<const DiscAlgorithm*>(a)->Prefetch(points);
}

void DiscContactFuncsDeleter::operator()(DiscContactFuncs* f) const {
    delete f;
}

std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> RegisterDiscContacts(
    btCollisionDispatcher& dispatcher, btCollisionConfiguration& config, bool anyTilt) {
    std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> f(new DiscContactFuncs);
    f->cylCyl.anyTilt = f->cylBox.anyTilt = f->boxCyl.anyTilt = anyTilt;
    f->cylCyl.counts = f->cylBox.counts = f->boxCyl.counts = &f->counts;
    f->cylCyl.poolElement = f->cylBox.poolElement = f->boxCyl.poolElement =
        config.getCollisionAlgorithmPool()->getElementSize();
    dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                                           &f->cylCyl);
    dispatcher.registerCollisionCreateFunc(CYLINDER_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           &f->cylBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                                           &f->boxCyl);
    return f;
}

}  // namespace engine
