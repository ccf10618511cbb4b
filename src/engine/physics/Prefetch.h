#pragma once
// Memory asked for ahead of its turn, for loops over a pile's many pairs, manifolds and bodies:
// they are spread over megabytes, and such a loop otherwise waits on memory at each one.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cstddef>

namespace engine {

// A fetch hint only, never a visible effect: the empty volatile statement keeps the compiler
// from deciding that a function made of hints does nothing and dropping calls to it.
inline void PrefetchLine(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

// Its head and tail: the first point; bodies, count, thresholds. A pair proved apart reads
// nothing else of it.
inline void PrefetchManifoldHead(const btPersistentManifold* m) {
    const char* p = reinterpret_cast<const char*>(m);
    PrefetchLine(p);
    PrefetchLine(p + 64);
    PrefetchLine(p + sizeof(btPersistentManifold) - 1);
    PrefetchLine(p + sizeof(btPersistentManifold) - 65);
}

// The rest of the points it holds, once its head is in (the count is read).
inline void PrefetchManifoldPoints(const btPersistentManifold* m) {
    const char* first = reinterpret_cast<const char*>(&m->getContactPoint(0));
    size_t bytes = sizeof(btManifoldPoint) * static_cast<size_t>(m->getNumContacts());
    for (size_t off = 128; off < bytes + 64; off += 64)
        PrefetchLine(first + off);
}

// A body's flags, pose and shape.
inline void PrefetchBody(const btCollisionObject* o) {
    const char* p = reinterpret_cast<const char*>(o);
    for (int line = 0; line < 4; ++line)
        PrefetchLine(p + 64 * line);
}

}  // namespace engine
