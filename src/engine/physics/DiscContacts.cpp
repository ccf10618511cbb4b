#include "engine/physics/DiscContacts.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <chrono>
#include <cmath>
#include <typeinfo>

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

// Point of the cylinder farthest along u.
btVector3 Support(const Cyl& k, const btVector3& u) {
    btScalar s = u.dot(k.a);
    btVector3 lat = u - k.a * s;
    btScalar ll = lat.length2();
    btVector3 p = k.c + k.a * (s >= 0 ? k.h : -k.h);
    if (ll > 1e-12f) p += lat * (k.r / std::sqrt(ll));
    return p;
}

// Closest points of two convex sets by alternating projections (exact for separated sets, as
// both projections are exact). Returns false when the sets overlap.
template <class ProjA, class ProjB>
bool ClosestPoints(const ProjA& projA, const ProjB& projB, const btVector3& start, btVector3* onA,
                   btVector3* onB) {
    btVector3 y = projB(start);
    btVector3 x = projA(y);
    for (int i = 0; i < 32; ++i) {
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

// Closest points of a coin and a box, checked: the line between them must separate the two
// (alternating projections of overlapping sets only creep towards each other). Returns the
// normal from the box to the coin, the gap and the point on the box.
bool ApartFromBox(const Cyl& k, const BoxW& b, btVector3* n, btScalar* dist, btVector3* onBox) {
    btVector3 onCoin;
    auto pc = [&](const btVector3& x) { return ProjectCyl(k, x); };
    auto pb = [&](const btVector3& x) { return ProjectBox(b, x); };
    ClosestPoints(pc, pb, k.c, &onCoin, onBox);
    btVector3 v = onCoin - *onBox;
    btScalar l = v.length();
    if (l < 1e-7f) return false;
    *n = v / l;
    btScalar gap = (Support(k, -*n) - SupportBox(b, *n)).dot(*n);
    if (gap <= 0) return false;
    *dist = gap;
    *onBox = Support(k, -*n) - *n * gap;
    return true;
}

// An overlapping coin and box where no face takes the contact: the axis of least overlap among
// the box's axes, the coin's axis and the line from the box's nearest point to the coin's centre,
// at the coin's deepest point.
void OverlapWithBox(const Cyl& k, const BoxW& b, bool coinIsBody0, btManifoldResult* out);

// Contacts of one pair before they go into the manifold: normal from the other body towards
// the coin, the point on the other body, signed distance.
struct Points {
    btVector3 p[12];
    btScalar d[12];
    int n = 0;
    void Add(const btVector3& onOther, btScalar dist) {
        if (n < 12) {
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

// Points on the rim of the cap of `k` on the side `sign` (+1: along the axis): the point
// deepest along -n, the opposite one and the two between.
int CapPoints(const Cyl& k, btScalar sign, const btVector3& n, const btVector3& fallbackDir,
              btVector3 out[4]) {
    btVector3 cap = k.c + k.a * (sign * k.h);
    btVector3 w = -n - k.a * (-n).dot(k.a);
    if (w.length2() < 1e-8f) w = fallbackDir - k.a * fallbackDir.dot(k.a);
    w.normalize();
    btVector3 v = w.cross(k.a);
    out[0] = cap + w * k.r;
    out[1] = cap - w * k.r;
    out[2] = cap + v * k.r;
    out[3] = cap - v * k.r;
    return 4;
}

void Emit(btManifoldResult* out, bool coinIsBody0, const btVector3& n, const Points& pts) {
    for (int i = 0; i < pts.n; ++i) {
        if (coinIsBody0) {
            out->addContactPoint(n, pts.p[i], pts.d[i]);
        } else {
            out->addContactPoint(-n, pts.p[i] + n * pts.d[i], pts.d[i]);
        }
    }
}

// A coin against a box at any tilt. The box face nearest to the coin (the axis of least
// penetration) takes the coin's rim points facing it, clipped to the face; a coin's face lying on
// a box edge takes the parts of the edges under it; a coin near an edge or corner but apart from
// the box takes its exact closest points.
void CoinBox(const Cyl& k, const BoxW& b, bool coinIsBody0, btManifoldResult* out,
             btScalar threshold) {
    btVector3 d = k.c - b.c;
    btScalar local[3], alocal[3];
    for (int i = 0; i < 3; ++i) {
        local[i] = d.dot(b.ax[i]);
        alocal[i] = k.a.dot(b.ax[i]);
    }
    // Separation along each face axis and along the coin's axis.
    int face = 0;
    btScalar faceSep = -1e30f;
    int outside = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar c = std::abs(alocal[i]);
        btScalar ext = k.r * std::sqrt(std::max(btScalar(0), 1 - c * c)) + k.h * c;
        btScalar sep = std::abs(local[i]) - b.he[i] - ext;
        if (sep > threshold) return;
        if (std::abs(local[i]) > b.he[i]) ++outside;
        if (sep > faceSep) {
            faceSep = sep;
            face = i;
        }
    }
    btScalar boxExt = 0;
    for (int i = 0; i < 3; ++i)
        boxExt += b.he[i] * std::abs(alocal[i]);
    btScalar axisSep = std::abs(d.dot(k.a)) - k.h - boxExt;
    if (axisSep > threshold) return;

    // Beside an edge or a corner (the centre outside two slabs): the closest points are exact
    // while the two are apart.
    if (outside >= 2) {
        btVector3 n, onBox;
        btScalar dist;
        if (ApartFromBox(k, b, &n, &dist, &onBox)) {
            if (dist > threshold) return;
            Points pts;
            pts.Add(onBox, dist);
            Emit(out, coinIsBody0, n, pts);
            return;
        }
    }

    Points pts;
    if (axisSep > faceSep + 1e-4f) {
        // The coin's face on an edge or corner of the box: the box's edges under the face.
        btScalar side = d.dot(k.a) > 0 ? -1 : 1;  // the coin's cap facing the box
        btVector3 n = -k.a * side;                // from the box towards the coin
        btVector3 cap = k.c + k.a * (side * k.h);
        btVector3 corner[8];
        for (int i = 0; i < 8; ++i) {
            corner[i] = b.c;
            for (int j = 0; j < 3; ++j)
                corner[i] += b.ax[j] * (((i >> j) & 1) ? b.he[j] : -b.he[j]);
        }
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 3; ++j) {
                if ((i >> j) & 1) continue;
                const btVector3& p0 = corner[i];
                const btVector3& p1 = corner[i | (1 << j)];
                // The part of the edge inside the coin's radius around its axis.
                btVector3 e = p1 - p0;
                btVector3 w0 = p0 - k.c;
                btVector3 el = e - k.a * e.dot(k.a), wl = w0 - k.a * w0.dot(k.a);
                btScalar qa = el.length2(), qb = 2 * el.dot(wl), qc = wl.length2() - k.r * k.r;
                btScalar t0 = 0, t1 = 1;
                if (qa < 1e-12f) {
                    if (qc > 0) continue;
                } else {
                    btScalar disc = qb * qb - 4 * qa * qc;
                    if (disc < 0) continue;
                    btScalar sq = std::sqrt(disc);
                    t0 = std::max(t0, (-qb - sq) / (2 * qa));
                    t1 = std::min(t1, (-qb + sq) / (2 * qa));
                    if (t0 > t1) continue;
                }
                for (btScalar t : {t0, t1}) {
                    btVector3 p = p0 + e * t;
                    btScalar dist = (cap - p).dot(n);
                    if (dist < threshold) pts.Add(p, dist);
                }
            }
        }
        Reduce(pts);
        Emit(out, coinIsBody0, n, pts);
        return;
    }

    // The face `face`, with its normal towards the coin.
    btVector3 m = b.ax[face] * (local[face] >= 0 ? btScalar(1) : btScalar(-1));
    btVector3 faceCentre = b.c + m * b.he[face];
    int u = (face + 1) % 3, v = (face + 2) % 3;
    auto inside = [&](const btVector3& p) {
        btVector3 rel = p - b.c;
        return std::abs(rel.dot(b.ax[u])) <= b.he[u] + 1e-5f &&
               std::abs(rel.dot(b.ax[v])) <= b.he[v] + 1e-5f;
    };
    auto add = [&](const btVector3& p) {
        btScalar dist = (p - faceCentre).dot(m);
        if (dist < threshold && inside(p)) pts.Add(p - m * dist, dist);
    };
    btScalar lowSide = k.a.dot(m) > 0 ? -1 : 1;  // the cap facing the face
    btVector3 cps[4];
    CapPoints(k, lowSide, m, b.ax[u], cps);
    for (const btVector3& p : cps)
        add(p);
    // The deepest point of the other rim (a coin standing on its rim touches with both).
    btVector3 w = -m - k.a * (-m).dot(k.a);
    if (w.length2() > 1e-6f) {
        btVector3 p0 = cps[0], p1 = k.c - k.a * (lowSide * k.h) + w.normalized() * k.r;
        add(p1);
        // The side line between the two, clipped to the face (a coin on the table pushed by a
        // plate whose lower face clears the table by a few mm).
        btScalar t0 = 0, t1 = 1;
        for (int axis : {u, v}) {
            btScalar a0 = (p0 - b.c).dot(b.ax[axis]), a1 = (p1 - b.c).dot(b.ax[axis]);
            btScalar da = a1 - a0;
            if (std::abs(da) < 1e-9f) {
                if (std::abs(a0) > b.he[axis]) t1 = -1;
                continue;
            }
            btScalar ta = (-b.he[axis] - a0) / da, tb = (b.he[axis] - a0) / da;
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
        }
        if (t0 <= t1 && (t0 > 1e-4f || t1 < 1 - 1e-4f)) {
            if (t0 > 1e-4f) add(p0 + (p1 - p0) * t0);
            if (t1 < 1 - 1e-4f) add(p0 + (p1 - p0) * t1);
        }
    }
    // Where the lower rim crosses the face's edges (a coin hanging over an edge).
    btVector3 capC = k.c + k.a * (lowSide * k.h);
    btVector3 U = cps[0] - capC, V = cps[2] - capC;  // radius vectors
    for (int axis : {u, v}) {
        btScalar A = U.dot(b.ax[axis]), B = V.dot(b.ax[axis]);
        btScalar R = std::sqrt(A * A + B * B);
        btScalar cc = (capC - b.c).dot(b.ax[axis]);
        if (std::abs(cc) + R <= b.he[axis]) continue;  // the rim stays within this pair of edges
        for (btScalar bound : {b.he[axis], -b.he[axis]}) {
            btScalar D = bound - cc;
            if (R < 1e-9f || std::abs(D) > R) continue;
            btScalar phi = std::atan2(B, A), del = std::acos(D / R);
            for (btScalar f : {phi + del, phi - del})
                add(capC + U * std::cos(f) + V * std::sin(f));
        }
    }
    if (pts.n == 0) {
        // Nothing of the rim over the face: the coin meets an edge of it.
        btVector3 n, onBox;
        btScalar dist;
        if (ApartFromBox(k, b, &n, &dist, &onBox)) {
            if (dist > threshold) return;
            pts.Add(onBox, dist);
            Emit(out, coinIsBody0, n, pts);
        } else {
            OverlapWithBox(k, b, coinIsBody0, out);
        }
        return;
    }
    Reduce(pts);
    Emit(out, coinIsBody0, m, pts);
}

void OverlapWithBox(const Cyl& k, const BoxW& b, bool coinIsBody0, btManifoldResult* out) {
    btVector3 d = k.c - b.c;
    btVector3 onCoin, onBox;
    for (btScalar shrink : {0.f, 0.1f, 0.5f}) {
        btScalar e = shrink * k.h;
        Cyl k2{k.c, k.a, k.r - e, k.h - e};
        BoxW b2 = b;
        for (int i = 0; i < 3; ++i)
            b2.he[i] = std::max(btScalar(0), b.he[i] - e);
        auto pc = [&](const btVector3& x) { return ProjectCyl(k2, x); };
        auto pb = [&](const btVector3& x) { return ProjectBox(b2, x); };
        if (!ClosestPoints(pc, pb, k.c, &onCoin, &onBox)) continue;
        btVector3 u = (onCoin - onBox).normalized();
        if ((Support(k2, -u) - SupportBox(b2, u)).dot(u) > 0) break;
    }
    btVector3 cand[6] = {onCoin - onBox, b.ax[0], b.ax[1], b.ax[2], k.a, k.c - ProjectBox(b, k.c)};
    btScalar best = 1e30f;
    btVector3 n(0, 1, 0);
    for (int i = 0; i < 6; ++i) {
        btVector3 u = cand[i];
        btScalar l = u.length2();
        if (l < 1e-14f) continue;
        u /= std::sqrt(l);
        if (i > 0 && u.dot(d) < 0) u = -u;
        btScalar pen = (SupportBox(b, u) - Support(k, -u)).dot(u);
        if (pen < best) {
            best = pen;
            n = u;
        }
    }
    Points pts;
    pts.Add(Support(k, -n) + n * best, -best);
    Emit(out, coinIsBody0, n, pts);
}

// Two coins at any tilt that the face-to-face and rim-to-rim cases do not take. While they are
// apart, alternating projections give the exact closest points and normal; when they overlap,
// the axis of least penetration among the coins' axes, the line between the centres and the
// lateral directions. Each coin's rim points facing the other then make the contact patch.
void CoinCoin(const Cyl& A, const Cyl& B, btManifoldResult* out, btScalar threshold,
              const btVector3* lastNormal) {
    btVector3 d = A.c - B.c;  // from B to A
    btVector3 onA, onB, n;
    btScalar dist;
    // Overlapping sets make the projections creep together, so a result counts only when the
    // line between the points separates the two. Shallow overlaps: the line between the
    // closest points of the two coins shrunk by a few mm is the direction of least overlap (as
    // for rounded coins).
    for (btScalar shrink : {0.f, 0.1f, 0.5f}) {
        btScalar e = shrink * std::min(A.h, B.h);
        Cyl a2{A.c, A.a, A.r - e, A.h - e}, b2{B.c, B.a, B.r - e, B.h - e};
        auto pa2 = [&](const btVector3& x) { return ProjectCyl(a2, x); };
        auto pb2 = [&](const btVector3& x) { return ProjectCyl(b2, x); };
        if (!ClosestPoints(pa2, pb2, B.c, &onA, &onB)) continue;
        btVector3 u = (onA - onB).normalized();
        if ((Support(a2, -u) - Support(b2, u)).dot(u) > 0) break;
    }
    // The gap along a direction is a lower bound of the distance, exact along the line between
    // the closest points. Near touching the projections converge slowly, so that line is only
    // one candidate among the coins' axes, the line between the centres, the lateral
    // directions and the last step's normal; the largest gap wins (the least overlap).
    btVector3 cand[8];
    int nc = 0;
    cand[nc++] = onA - onB;
    cand[nc++] = A.a;
    cand[nc++] = B.a;
    cand[nc++] = d;
    cand[nc++] = d - A.a * d.dot(A.a);
    cand[nc++] = d - B.a * d.dot(B.a);
    cand[nc++] = A.a.cross(B.a);
    if (lastNormal) cand[nc++] = *lastNormal;
    dist = -1e30f;
    n = btVector3(0, 1, 0);
    for (int i = 0; i < nc; ++i) {
        btScalar l = cand[i].length2();
        if (l < 1e-14f) continue;
        btVector3 u = cand[i] / std::sqrt(l);
        if (i > 0 && u.dot(d) < 0) u = -u;
        btScalar gap = (Support(A, -u) - Support(B, u)).dot(u);
        if (gap > dist) {
            dist = gap;
            n = u;
        }
    }
    if (dist > threshold) return;
    // Rim points of each coin facing the other, measured along n against the other's support
    // plane, kept where they lie over the other coin.
    Points pts;
    btVector3 supA = Support(A, -n), supB = Support(B, n);
    auto fromA = [&](const btVector3& p) {
        btVector3 q = ProjectCyl(B, p);
        btVector3 v = p - q;
        btScalar l = v.length();
        if (l < 1e-6f) {
            btScalar dd = (p - supB).dot(n);
            pts.Add(p - n * dd, dd);
        } else if (l < threshold && v.dot(n) > 0.9f * l) {
            pts.Add(q, l);
        }
    };
    auto fromB = [&](const btVector3& p) {
        btVector3 q = ProjectCyl(A, p);
        btVector3 v = q - p;
        btScalar l = v.length();
        if (l < 1e-6f) {
            pts.Add(p, (supA - p).dot(n));
        } else if (l < threshold && v.dot(n) > 0.9f * l) {
            pts.Add(p, l);
        }
    };
    btVector3 cps[4];
    CapPoints(A, A.a.dot(n) > 0 ? -1 : 1, n, B.a, cps);
    for (const btVector3& p : cps)
        fromA(p);
    btVector3 wa = -n - A.a * (-n).dot(A.a);
    if (wa.length2() > 1e-6f)
        fromA(A.c - A.a * ((A.a.dot(n) > 0 ? -1 : 1) * A.h) + wa.normalized() * A.r);
    CapPoints(B, B.a.dot(n) > 0 ? 1 : -1, -n, A.a, cps);
    for (const btVector3& p : cps)
        fromB(p);
    btVector3 wb = n - B.a * n.dot(B.a);
    if (wb.length2() > 1e-6f)
        fromB(B.c - B.a * ((B.a.dot(n) > 0 ? 1 : -1) * B.h) + wb.normalized() * B.r);
    if (pts.n == 0) pts.Add(supA - n * dist, dist);
    Reduce(pts);
    for (int i = 0; i < pts.n; ++i)
        out->addContactPoint(n, pts.p[i], pts.d[i]);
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
                  btCollisionAlgorithmCreateFunc* general, DiscContactCounts* counts, bool anyTilt)
        : btActivatingCollisionAlgorithm(ci, w0, w1),
          _general(general),
          _counts(counts),
          _anyTilt(anyTilt) {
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
        if (!ProcessOurs(w0, w1, out, *_counts)) ProcessGeneral(w0, w1, info, out);
    }

    // Our routines alone. They write only this pair's manifold, so several pairs may run at once
    // on different threads (ParallelNarrowphase). False: the pair needs the general test.
    bool ProcessOurs(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                     btManifoldResult* out, DiscContactCounts& counts) {
        const btCollisionShape* s0 = w0->getCollisionShape();
        const btCollisionShape* s1 = w1->getCollisionShape();
        out->setPersistentManifold(_manifold);
        btScalar threshold = _manifold->getContactBreakingThreshold();
        bool handled = false;
        bool d0 = IsDisc(s0), d1 = IsDisc(s1);
        if (d0 && d1) {
            handled = DiscDisc(w0, w1, out, threshold);
            if (!handled && _anyTilt) {
                btVector3 last;
                bool hasLast = _manifold->getNumContacts() > 0;
                if (hasLast) last = _manifold->getContactPoint(0).m_normalWorldOnB;
                CoinCoin(CylOf(w0), CylOf(w1), out, threshold, hasLast ? &last : nullptr);
                handled = true;
            }
        } else if (d0 && s1->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (_anyTilt) {
                CoinBox(CylOf(w0), BoxOf(w1), true, out, threshold);
                handled = true;
            } else {
                handled = DiscBox(w0, w1, true, out, threshold);
            }
        } else if (d1 && s0->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (_anyTilt) {
                CoinBox(CylOf(w1), BoxOf(w0), false, out, threshold);
                handled = true;
            } else {
                handled = DiscBox(w1, w0, false, out, threshold);
            }
        }
        if (!handled) return false;
        ++counts.ours;
        out->refreshContactPoints();
        if (_fallback) ClearFallback();
        return true;
    }

    // The general test. It allocates from the dispatcher: one thread only.
    void ProcessGeneral(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo& info, btManifoldResult* out) {
        ++_counts->general;
        auto t0 = std::chrono::steady_clock::now();
        // The general test keeps its own manifold; ours must not hold stale points meanwhile.
        _manifold->clearManifold();
        if (!_fallback) {
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = m_dispatcher;
            _fallback = _general->CreateCollisionAlgorithm(ci, w0, w1);
        }
        _fallback->processCollision(w0, w1, info, out);
        _counts->generalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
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
        DiscContactCounts* counts = nullptr;
        bool anyTilt = false;
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
            const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(DiscAlgorithm));
            return new (mem) DiscAlgorithm(ci, w0, w1, general, counts, anyTilt);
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
}

bool IsDiscAlgorithm(const btCollisionAlgorithm* a) {
    return a && typeid(*a) == typeid(DiscAlgorithm);
}

bool ProcessOurDiscContacts(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                            const btCollisionObjectWrapper* w1, btManifoldResult* out,
                            DiscContactCounts& counts) {
    return static_cast<DiscAlgorithm*>(a)->ProcessOurs(w0, w1, out, counts);
}

void ProcessGeneralDiscContacts(btCollisionAlgorithm* a, const btCollisionObjectWrapper* w0,
                                const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                                btManifoldResult* out) {
    static_cast<DiscAlgorithm*>(a)->ProcessGeneral(w0, w1, info, out);
}

void DiscContactFuncsDeleter::operator()(DiscContactFuncs* f) const {
    delete f;
}

std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> RegisterDiscContacts(
    btCollisionDispatcher& dispatcher, btCollisionConfiguration& config, bool anyTilt) {
    std::unique_ptr<DiscContactFuncs, DiscContactFuncsDeleter> f(new DiscContactFuncs);
    f->cylCyl.anyTilt = f->cylBox.anyTilt = f->boxCyl.anyTilt = anyTilt;
    f->cylCyl.counts = f->cylBox.counts = f->boxCyl.counts = &f->counts;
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
