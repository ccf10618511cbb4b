/*
 * Holds the process-wide reachability in a slot that is never empty: it starts with the desktop
 * implementation and Install ignores null, so Get can dereference it unchecked.
 */
#include "engine/platform/Reachability.h"

namespace engine {

namespace {
std::unique_ptr<IReachability>& Slot() {
    static std::unique_ptr<IReachability> s = std::make_unique<DesktopReachability>();
    return s;
}
}  // namespace

IReachability& Reachability::Get() {
    return *Slot();
}

void Reachability::Install(std::unique_ptr<IReachability> r) {
    if (r) Slot() = std::move(r);
}

void Reachability::SetDesktopReachable(bool on) {
    if (auto* d = dynamic_cast<DesktopReachability*>(Slot().get())) d->SetReachable(on);
}

void Reachability::Reset() {
    Slot() = std::make_unique<DesktopReachability>();
}

}  // namespace engine
