#pragma once
// Component types by name and their fields by name, so scene and prefab files can create
// components and fill in their editor values. Game code registers its behaviours once at
// start-up (before any scene loads):
//
//     class PusherHand : public engine::Behaviour {
//       public:
//         static void Describe(engine::TypeBuilder<PusherHand>& t) {
//             t.Field("_startZ", &PusherHand::_startZ).Field("_halfEndZ", &PusherHand::_halfEndZ);
//         }
//       private:
//         float _startZ = -1.4f, _halfEndZ = 0.49f;
//     };
//     engine::ComponentRegistry::Register<PusherHand>("PusherHand");
//
// Field types: bool, integers, float, double, std::string, glm::vec2/3/4, glm::quat (Euler
// degrees [x,y,z] or [x,y,z,w]), enums (by EnumNames or as numbers), Material, PrefabRef (a
// prefab name), GameObject*/Transform*/component pointers (a path to an object of the same
// file: "Table/Plate"; in a prefab relative to its root, "" being the root), std::vector of
// these, and structs that specialise StructFields.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class Prefab;
using PrefabRef = std::shared_ptr<const Prefab>;

// Bad scene data: `file` and the JSON path (RFC 6901 pointer, "/objects/2/components/0/mass")
// say where. what() reads "file: path: message".
class LoadError : public std::runtime_error {
  public:
    LoadError(std::string file, std::string path, std::string message);
    const std::string& file() const { return _file; }
    const std::string& path() const { return _path; }
    const std::string& message() const { return _message; }

  private:
    std::string _file, _path, _message;
};

// Thrown by field readers; the loader adds file and path.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// State of one build (a scene file, a prefab instance or a copy of an object tree).
class LoadContext {
  public:
    std::string file;
    std::string path;  // JSON pointer of the value being read
    // Objects that "a/b" paths resolve against (top-level objects of the unit being built).
    std::vector<GameObject*> roots;
    bool rootRelative = false;  // prefab: paths start below the single root, "" is the root
    // Object trees copied from an original: index paths ("#0/2") resolve into the copy.
    GameObject* copyRoot = nullptr;

    // Reference fields resolve after the whole tree exists.
    void Defer(std::function<void()> fn, std::string atPath);
    void ResolveDeferred();
    GameObject* ResolvePath(const std::string& ref) const;
    [[noreturn]] void Fail(const std::string& message) const;

  private:
    struct Pending {
        std::function<void()> fn;
        std::string path;
    };
    std::vector<Pending> _pending;
};

// How reference fields are written when an object tree is copied: objects inside the copied
// tree by index path from its root, others by identity.
struct SaveContext {
    const GameObject* root = nullptr;
    std::string RefOf(const GameObject* obj) const;
};

// Optional names for enum values in data.
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};

// Structs used as field values list their members here (see StructBuilder).
template <class S>
struct StructFields {
    static constexpr bool defined = false;
};

template <class V, class = void>
struct FieldTraits;

namespace detail {
template <class V>
inline constexpr bool always_false = false;
float ReadFloat(const nlohmann::json& j);
int64_t ReadInt(const nlohmann::json& j);
template <int N>
glm::vec<N, float> ReadVec(const nlohmann::json& j) {
    if (j.is_number() && N > 1) return glm::vec<N, float>(ReadFloat(j));
    if (!j.is_array() || j.size() != N)
        throw FieldError("expected an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i)
        v[i] = ReadFloat(j[static_cast<size_t>(i)]);
    return v;
}
template <int N>
nlohmann::json WriteVec(const glm::vec<N, float>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < N; ++i)
        a.push_back(v[i]);
    return a;
}
glm::quat ReadQuat(const nlohmann::json& j);
// Resolves `ref` later and stores the object (or its component T) into `out`.
void DeferObjectRef(const nlohmann::json& j, LoadContext& ctx,
                    std::function<bool(GameObject*)> assign);
PrefabRef ReadPrefab(const nlohmann::json& j);
std::string PrefabName(const PrefabRef& p);
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static void Read(const nlohmann::json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
    static nlohmann::json Write(const bool& v, const SaveContext&) { return v; }
};

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static void Read(const nlohmann::json& j, V& v, LoadContext&) {
        int64_t x = detail::ReadInt(j);
        if constexpr (std::is_unsigned_v<V>) {
            if (x < 0) throw FieldError("expected a number of at least 0");
        }
        if (x < static_cast<int64_t>(std::numeric_limits<V>::min()) ||
            (x > 0 && static_cast<uint64_t>(x) > std::numeric_limits<V>::max()))
            throw FieldError("number out of range");
        v = static_cast<V>(x);
    }
    static nlohmann::json Write(const V& v, const SaveContext&) { return v; }
};

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static void Read(const nlohmann::json& j, V& v, LoadContext&) {
        if (!j.is_number()) throw FieldError("expected a number");
        v = j.get<V>();
    }
    static nlohmann::json Write(const V& v, const SaveContext&) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(const nlohmann::json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a string");
        v = j.get<std::string>();
    }
    static nlohmann::json Write(const std::string& v, const SaveContext&) { return v; }
};

template <int N>
struct FieldTraits<glm::vec<N, float>> {
    static void Read(const nlohmann::json& j, glm::vec<N, float>& v, LoadContext&) {
        v = detail::ReadVec<N>(j);
    }
    static nlohmann::json Write(const glm::vec<N, float>& v, const SaveContext&) {
        return detail::WriteVec<N>(v);
    }
};

template <>
struct FieldTraits<glm::quat> {
    static void Read(const nlohmann::json& j, glm::quat& v, LoadContext&) {
        v = detail::ReadQuat(j);
    }
    static nlohmann::json Write(const glm::quat& q, const SaveContext&) {
        return nlohmann::json::array({q.x, q.y, q.z, q.w});
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static void Read(const nlohmann::json& j, E& v, LoadContext& ctx) {
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                for (const auto& [val, name] : EnumNames<E>::list) {
                    if (j.get<std::string>() == name) {
                        v = val;
                        return;
                    }
                }
                std::string names;
                for (const auto& [val, name] : EnumNames<E>::list)
                    names += (names.empty() ? "" : ", ") + std::string(name);
                throw FieldError("unknown value \"" + j.get<std::string>() + "\" (one of " + names +
                                 ")");
            }
        }
        U u{};
        FieldTraits<U>::Read(j, u, ctx);
        v = static_cast<E>(u);
    }
    static nlohmann::json Write(const E& v, const SaveContext&) {
        if constexpr (EnumNames<E>::defined) {
            for (const auto& [val, name] : EnumNames<E>::list) {
                if (val == v) return name;
            }
        }
        return static_cast<U>(v);
    }
};

template <>
struct FieldTraits<PrefabRef> {
    static void Read(const nlohmann::json& j, PrefabRef& v, LoadContext&) {
        v = detail::ReadPrefab(j);
    }
    static nlohmann::json Write(const PrefabRef& v, const SaveContext&) {
        if (!v) return nullptr;
        return detail::PrefabName(v);
    }
};

template <>
struct FieldTraits<GameObject*> {
    static void Read(const nlohmann::json& j, GameObject*& v, LoadContext& ctx) {
        GameObject** out = &v;
        detail::DeferObjectRef(j, ctx, [out](GameObject* g) {
            *out = g;
            return true;
        });
    }
    static nlohmann::json Write(GameObject* const& v, const SaveContext& s) { return s.RefOf(v); }
};

template <>
struct FieldTraits<Transform*> {
    static void Read(const nlohmann::json& j, Transform*& v, LoadContext& ctx) {
        Transform** out = &v;
        detail::DeferObjectRef(j, ctx, [out](GameObject* g) {
            *out = g ? &g->transform() : nullptr;
            return true;
        });
    }
    static nlohmann::json Write(Transform* const& v, const SaveContext& s) {
        return s.RefOf(v ? &v->gameObject() : nullptr);
    }
};

template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const nlohmann::json& j, C*& v, LoadContext& ctx) {
        C** out = &v;
        detail::DeferObjectRef(j, ctx, [out](GameObject* g) {
            *out = g ? g->GetComponent<C>() : nullptr;
            return !g || *out;
        });
    }
    static nlohmann::json Write(C* const& v, const SaveContext& s) {
        return s.RefOf(v ? &v->gameObject() : nullptr);
    }
};

template <class V>
struct FieldTraits<std::vector<V>> {
    static void Read(const nlohmann::json& j, std::vector<V>& v, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array");
        v.clear();
        v.resize(j.size());  // sized first: deferred references keep element addresses
        std::string base = ctx.path;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.path = base + "/" + std::to_string(i);
            if constexpr (std::is_same_v<V, bool>) {
                bool b = false;
                FieldTraits<bool>::Read(j[i], b, ctx);
                v[i] = b;
            } else {
                FieldTraits<V>::Read(j[i], v[i], ctx);
            }
        }
        ctx.path = base;
    }
    static nlohmann::json Write(const std::vector<V>& v, const SaveContext& s) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v)
            a.push_back(FieldTraits<V>::Write(e, s));
        return a;
    }
};

// Members of a plain struct, for StructFields<S>::Describe.
template <class S>
class StructBuilder {
  public:
    struct Member {
        std::string name;
        std::function<void(S&, const nlohmann::json&, LoadContext&)> read;
        std::function<nlohmann::json(const S&, const SaveContext&)> write;
    };
    template <class V>
    StructBuilder& Field(const char* name, V S::*m) {
        members.push_back(
            {name,
             [m](S& s, const nlohmann::json& j, LoadContext& c) {
                 FieldTraits<V>::Read(j, s.*m, c);
             },
             [m](const S& s, const SaveContext& c) { return FieldTraits<V>::Write(s.*m, c); }});
        return *this;
    }
    std::vector<Member> members;
};

template <class S>
struct FieldTraits<S, std::enable_if_t<StructFields<S>::defined>> {
    static const std::vector<typename StructBuilder<S>::Member>& Members() {
        static const auto members = [] {
            StructBuilder<S> b;
            StructFields<S>::Describe(b);
            return b.members;
        }();
        return members;
    }
    static void Read(const nlohmann::json& j, S& v, LoadContext& ctx) {
        if (!j.is_object()) throw FieldError("expected an object");
        std::string base = ctx.path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            ctx.path = base + "/" + it.key();
            bool found = false;
            for (const auto& m : Members()) {
                if (m.name == it.key()) {
                    m.read(v, it.value(), ctx);
                    found = true;
                    break;
                }
            }
            if (!found) throw FieldError("unknown field \"" + it.key() + "\"");
        }
        ctx.path = base;
    }
    static nlohmann::json Write(const S& v, const SaveContext& s) {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& m : Members())
            o[m.name] = m.write(v, s);
        return o;
    }
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    std::function<nlohmann::json(const Component&, const SaveContext&)> write;
};

struct TypeInfo {
    std::string name;
    const std::type_info* cppType = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    // Runs after the fields were read (derived values, checks that throw FieldError).
    std::function<void(Component&)> afterRead;
    const FieldInfo* field(const std::string& n) const {
        for (const auto& f : fields) {
            if (f.name == n) return &f;
        }
        return nullptr;
    }
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}
    template <class V>
    TypeBuilder& Field(const char* name, V T::*m) {
        _info.fields.push_back({name,
                                [m](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                    FieldTraits<V>::Read(j, static_cast<T&>(c).*m, ctx);
                                },
                                [m](const Component& c, const SaveContext& s) {
                                    return FieldTraits<V>::Write(static_cast<const T&>(c).*m, s);
                                }});
        return *this;
    }
    TypeBuilder& AfterRead(std::function<void(T&)> fn) {
        _info.afterRead = [fn](Component& c) { fn(static_cast<T&>(c)); };
        return *this;
    }

  private:
    TypeInfo& _info;
};

class ComponentRegistry {
  public:
    template <class T>
    static void Register(const std::string& name) {
        Register<T>(name, [](TypeBuilder<T>& b) { T::Describe(b); });
    }
    template <class T>
    static void Register(const std::string& name,
                         const std::function<void(TypeBuilder<T>&)>& describe) {
        TypeInfo info;
        info.name = name;
        info.cppType = &typeid(T);
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> b(info);
        if (describe) describe(b);
        Add(std::move(info));
    }
    static const TypeInfo* Find(const std::string& name);
    static std::vector<std::string> Names();
    // Creates a registered component; its type name is set.
    static std::unique_ptr<Component> Create(const TypeInfo& type);
    // By the registered name, else by the C++ type (components added in code).
    static const TypeInfo* TypeOf(const Component& c);

  private:
    static void Add(TypeInfo info);
};

// Registers the engine's own component types (called by every loader; safe to call again).
void RegisterEngineComponents();

}  // namespace engine
