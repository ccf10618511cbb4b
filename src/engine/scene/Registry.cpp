/*
 * Maps names and JSON values to component types, field values and object references. Type
 * descriptions sit in one mutex-guarded table, and lookups first make sure the built-in types are
 * in it. References cannot be resolved while a tree is still being built, so their readers queue
 * closures in the LoadContext and ResolveDeferred runs them afterwards. SaveContext::RefOf writes
 * the reference strings that LoadContext::ResolvePath reads back when a tree is copied. Value
 * readers throw FieldError without a location, while LoadContext::Fail adds file and path.
 */
#include "engine/scene/Registry.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "engine/physics/Physics.h"
#include "engine/scene/Components.h"
#include "engine/scene/DemoTable.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"

namespace engine {

// The base class is initialised first, so the text is built before the strings are moved into the
// members. Empty parts get placeholders, as in "<data>: /: message".
LoadError::LoadError(std::string file, std::string path, std::string message)
    : std::runtime_error((file.empty() ? std::string("<data>") : file) + ": " +
                         (path.empty() ? std::string("/") : path) + ": " + message),
      _file(std::move(file)),
      _path(std::move(path)),
      _message(std::move(message)) {}

void LoadContext::Defer(std::function<void()> fn, std::string atPath) {
    _pending.push_back({std::move(fn), std::move(atPath)});
}

void LoadContext::ResolveDeferred() {
    // The queue is emptied before running, so a closure that defers more work adds to a fresh
    // list, which this pass does not run.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& p : pending) {
        // Restores the place where the field was read, so that Fail reports it and not the last
        // value parsed.
        path = p.path;
        p.fn();
    }
}

void LoadContext::Fail(const std::string& message) const {
    throw LoadError(file, path, message);
}

GameObject* LoadContext::ResolvePath(const std::string& ref) const {
    if (!ref.empty() && ref[0] == '#') {
        // Index path inside a copied tree: "#" is the root, "#0/2" its child 0's child 2.
        GameObject* g = copyRoot;
        size_t i = 1;
        // For "#0/2" the first pass takes "0" and moves i from 1 to 3, and the second takes "2"
        // and stops. A bare "#" skips the loop and yields the root; an index past the last child
        // yields null.
        while (g && i < ref.size()) {
            size_t slash = ref.find('/', i);
            std::string part =
                ref.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
            if (!part.empty()) {
                size_t idx = std::stoul(part);
                const auto& kids = g->transform().children();
                g = idx < kids.size() ? &kids[idx]->gameObject() : nullptr;
            }
            if (slash == std::string::npos) break;
            i = slash + 1;
        }
        return g;
    }
    if (!ref.empty() && ref[0] == '@') {
        // Identity of an object outside a copied tree.
        void* p = nullptr;
        std::sscanf(ref.c_str() + 1, "%p", &p);
        return static_cast<GameObject*>(p);
    }
    if (rootRelative) {
        if (roots.empty()) return nullptr;
        if (ref.empty() || ref == ".") return roots.front();
        Transform* t = roots.front()->transform().Find(ref);
        return t ? &t->gameObject() : nullptr;
    }
    size_t slash = ref.find('/');
    std::string head = ref.substr(0, slash);
    // Top-level names may repeat, so a root that matches the head but lacks the rest does not end
    // the search.
    for (GameObject* r : roots) {
        if (r->name() != head) continue;
        if (slash == std::string::npos) return r;
        if (Transform* t = r->transform().Find(ref.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

std::string SaveContext::RefOf(const GameObject* obj) const {
    if (!obj) return "";
    if (root && obj->transform().IsChildOf(root->transform())) {
        std::vector<size_t> idx;
        // Indices are collected from the object upwards, so they are written in reverse: {2, 0}
        // becomes "#0/2".
        for (const Transform* t = &obj->transform(); t != &root->transform(); t = t->parent())
            idx.push_back(t->GetSiblingIndex());
        std::string p(1, '#');
        for (size_t i = idx.size(); i-- > 0;) {
            if (i + 1 != idx.size()) p.push_back('/');
            p.append(std::to_string(idx[i]));
        }
        return p;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "@%p", static_cast<const void*>(obj));
    return buf;
}

namespace detail {

float ReadFloat(const nlohmann::json& j) {
    if (!j.is_number()) throw FieldError("expected a number");
    return j.get<float>();
}

int64_t ReadInt(const nlohmann::json& j) {
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Accepts 3.0 but not 3.5. The bound stays below 2^53, up to which a double holds each
        // whole number exactly.
        if (std::floor(d) == d && std::abs(d) < 9e15) return static_cast<int64_t>(d);
        throw FieldError("expected a whole number");
    }
    throw FieldError("expected a whole number");
}

glm::quat ReadQuat(const nlohmann::json& j) {
    if (j.is_array() && j.size() == 3) return EulerToQuat(ReadVec<3>(j));
    if (j.is_array() && j.size() == 4) {
        glm::vec4 v = ReadVec<4>(j);
        // Data order is x, y, z, w, but the glm constructor takes w first.
        glm::quat q(v.w, v.x, v.y, v.z);
        if (glm::length(q) < 1e-6f) throw FieldError("zero quaternion");
        return glm::normalize(q);
    }
    throw FieldError("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
}

void DeferObjectRef(const nlohmann::json& j, LoadContext& ctx,
                    std::function<bool(GameObject*)> assign) {
    if (j.is_null()) {
        assign(nullptr);
        return;
    }
    if (!j.is_string()) throw FieldError("expected a path to an object");
    std::string ref = j.get<std::string>();
    // An empty string means "no object", matching what RefOf writes for null, except in a prefab,
    // where it names the root.
    if (ref.empty() && !ctx.rootRelative) {
        assign(nullptr);
        return;
    }
    // The closure keeps the context's address, so the context must outlive ResolveDeferred. The
    // field that assign writes to must also stay in place until then.
    LoadContext* c = &ctx;
    ctx.Defer(
        [c, ref, assign] {
            GameObject* g = c->ResolvePath(ref);
            if (!g) c->Fail("no object at \"" + ref + "\"");
            // A false result means the object exists but has no component of the field's type.
            if (!assign(g)) c->Fail("object \"" + ref + "\" lacks the component this field needs");
        },
        ctx.path);
}

PrefabRef ReadPrefab(const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected a prefab name");
    std::string name = j.get<std::string>();
    if (name.empty()) return nullptr;
    try {
        return Prefab::Load(name);
    } catch (const LoadError& e) {
        // Rethrown as a FieldError so the outer loader can add the location of the field naming
        // the prefab; the inner file and path survive in the text.
        throw FieldError("prefab \"" + name + "\" does not load: " + e.what());
    }
}

std::string PrefabName(const PrefabRef& p) {
    return p ? p->name() : std::string();
}

}  // namespace detail

namespace {
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, TypeInfo>& Types() {
    // A function-local static is built on first use, so registration from another file's static
    // initialiser still works.
    static std::map<std::string, TypeInfo> t;
    return t;
}
}  // namespace

void ComponentRegistry::Add(TypeInfo info) {
    std::lock_guard lock(RegistryMutex());
    std::string n = info.name;
    // Registering a name again overwrites its entry in place, so pointers handed out by Find then
    // see the new contents.
    Types()[n] = std::move(info);
}

const TypeInfo* ComponentRegistry::Find(const std::string& name) {
    // Must come before the lock: registration takes the same non-recursive mutex in Add.
    RegisterEngineComponents();
    std::lock_guard lock(RegistryMutex());
    auto it = Types().find(name);
    // The pointer is used after the lock is released; map nodes stay put when other types are
    // added.
    return it == Types().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    RegisterEngineComponents();
    std::lock_guard lock(RegistryMutex());
    std::vector<std::string> n;
    for (const auto& [k, v] : Types())
        n.push_back(k);
    return n;
}

const TypeInfo* ComponentRegistry::TypeOf(const Component& c) {
    // A recorded name is final: if it is not registered the result is null, with no fallback to
    // the C++ type.
    if (!c.typeName().empty()) return Find(c.typeName());
    RegisterEngineComponents();
    std::lock_guard lock(RegistryMutex());
    for (const auto& [k, v] : Types()) {
        // Matches the exact dynamic type, so an unregistered subclass of a registered type is not
        // found.
        if (v.cppType && *v.cppType == typeid(c)) return &v;
    }
    return nullptr;
}

std::unique_ptr<Component> ComponentRegistry::Create(const TypeInfo& type) {
    auto c = type.create();
    // Recording the name lets TypeOf find this entry even when one C++ type is registered under
    // several names.
    c->_typeName = type.name;
    return c;
}

void RegisterEngineComponents() {
    static std::once_flag once;
    // Concurrent callers wait until the first has finished. Nothing in here may call Find, Names
    // or TypeOf, which would re-enter the same once_flag.
    std::call_once(once, [] {
        ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
        ComponentRegistry::Register<Camera>("Camera");
        ComponentRegistry::Register<Light>("Light");
        ComponentRegistry::Register<Collider>("Collider");
        ComponentRegistry::Register<RigidBody>("RigidBody");
        RegisterDemoComponents();
    });
}

}  // namespace engine
