/*
 * Turns JSON into object trees and scenes, and runs the loaded scenes from the frame loop.
 * BuildNode and ApplyNode recurse through the data and build detached trees; references between
 * objects are collected in the LoadContext and resolved once the trees exist. Copying an object
 * takes the same road, through Describe and back. Bad data ends in a LoadError with file and JSON
 * path. SceneManager steps a persistent and an active scene, and lets a worker thread build a
 * scene that its Update then activates on the calling thread.
 */
#include "engine/scene/SceneLoader.h"

#include <map>

#include "engine/app/App.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"
#include "engine/platform/Time.h"

namespace engine {

using nlohmann::json;

namespace {

// The key "a/b~c" becomes "a~1b~0c". Going character by character keeps the "~" of an inserted
// "~1" from being escaped again.
std::string Escape(const std::string& key) {
    // JSON pointer escaping of a key.
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void Fail(const LoadContext& ctx, const std::string& path, const std::string& msg) {
    throw LoadError(ctx.file, path, msg);
}

// Takes an integer from 0 to 31, or a name that goes through Layers::Define, where a negative
// result means no layer is free. The number 2.0 is a floating-point value in the parsed JSON, so
// it is turned away by the last line.
int ReadLayer(const json& j, const LoadContext& ctx, const std::string& path) {
    if (j.is_number_integer()) {
        int l = j.get<int>();
        if (l < 0 || l > 31) Fail(ctx, path, "layer must be 0..31");
        return l;
    }
    if (j.is_string()) {
        int l = Layers::Define(j.get<std::string>());
        if (l < 0) Fail(ctx, path, "no free layer for \"" + j.get<std::string>() + "\"");
        return l;
    }
    Fail(ctx, path, "expected a layer name or number");
}

// Keys arrive in sorted order, not in file order, because nlohmann::json keeps objects sorted;
// fields must not depend on being read one after another as written. "type" and "enabled" are
// handled here and never looked up as fields. On a prefab instance only the keys present are
// changed.
void ReadComponentFields(Component& c, const TypeInfo& type, const json& d, LoadContext& ctx,
                         const std::string& path) {
    for (auto it = d.begin(); it != d.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        std::string fpath = path + "/" + Escape(key);
        if (key == "enabled") {
            if (!it.value().is_boolean()) Fail(ctx, fpath, "expected true or false");
            c.SetEnabled(it.value().get<bool>());
            continue;
        }
        const FieldInfo* f = type.field(key);
        if (!f) Fail(ctx, fpath, "unknown field \"" + key + "\" of " + type.name);
        ctx.path = fpath;
        try {
            f->read(c, it.value(), ctx);
        } catch (const FieldError& e) {
            // Uses ctx.path and not fpath, since the reader gets ctx by reference and may have
            // narrowed the path to the exact element.
            Fail(ctx, ctx.path, e.what());
        }
    }
    // Runs after the last field, so a check that spans several fields sees their final values
    // whatever the key order.
    if (type.afterRead) {
        try {
            type.afterRead(c);
        } catch (const FieldError& e) {
            Fail(ctx, path, std::string(type.name) + ": " + e.what());
        }
    }
}

// Names of the prefabs being loaded on this thread, outermost first. It is per thread because two
// threads loading the same prefab at once is no cycle.
thread_local std::vector<std::string> t_prefabStack;

std::unique_ptr<GameObject> BuildNode(const json& d, LoadContext& ctx, const std::string& path);

// Applies a node's data to an object that already exists, either a blank one or a fresh prefab
// instance. Keys that are absent leave the value as it is, which is how an instance overrides only
// part of its prefab. Unknown keys are refused before anything is changed, so a misspelt key is an
// error and not a silent default.
void ApplyNode(GameObject& g, const json& d, LoadContext& ctx, const std::string& path,
               bool isInstance) {
    static const char* kKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                  "rotation", "scale", "components", "children", "prefab"};
    for (auto it = d.begin(); it != d.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys)
            known = known || it.key() == k;
        if (!known) Fail(ctx, path + "/" + Escape(it.key()), "unknown key \"" + it.key() + "\"");
    }
    if (auto it = d.find("name"); it != d.end()) {
        if (!it->is_string()) Fail(ctx, path + "/name", "expected a string");
        g.SetName(it->get<std::string>());
    }
    if (auto it = d.find("tag"); it != d.end()) {
        if (!it->is_string()) Fail(ctx, path + "/tag", "expected a string");
        g.SetTag(it->get<std::string>());
    }
    if (auto it = d.find("layer"); it != d.end()) g.SetLayer(ReadLayer(*it, ctx, path + "/layer"));
    if (auto it = d.find("active"); it != d.end()) {
        if (!it->is_boolean()) Fail(ctx, path + "/active", "expected true or false");
        g.SetActive(it->get<bool>());
    }
    // One handler serves all three reads, so ctx.path has to be set before each of them.
    try {
        if (auto it = d.find("position"); it != d.end()) {
            ctx.path = path + "/position";
            g.transform().SetLocalPosition(detail::ReadVec<3>(*it));
        }
        if (auto it = d.find("rotation"); it != d.end()) {
            ctx.path = path + "/rotation";
            g.transform().SetLocalRotation(detail::ReadQuat(*it));
        }
        if (auto it = d.find("scale"); it != d.end()) {
            ctx.path = path + "/scale";
            g.transform().SetLocalScale(detail::ReadVec<3>(*it));
        }
    } catch (const FieldError& e) {
        Fail(ctx, ctx.path, e.what());
    }
    if (auto it = d.find("components"); it != d.end()) {
        if (!it->is_array()) Fail(ctx, path + "/components", "expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& cd = (*it)[i];
            std::string cpath = path + "/components/" + std::to_string(i);
            if (!cd.is_object()) Fail(ctx, cpath, "expected an object");
            auto t = cd.find("type");
            if (t == cd.end() || !t->is_string()) Fail(ctx, cpath + "/type", "missing type");
            const TypeInfo* type = ComponentRegistry::Find(t->get<std::string>());
            if (!type)
                Fail(ctx, cpath + "/type", "unknown component \"" + t->get<std::string>() + "\"");
            Component* target = nullptr;
            // On an instance, an entry changes the first component of its type and adds one only
            // if there is none. On a plain node each entry adds a component, so a type may occur
            // twice.
            if (isInstance) {
                for (const auto& c : g.components()) {
                    if (c->typeName() == type->name) {
                        target = c.get();
                        break;
                    }
                }
            }
            if (!target) target = &g.AddComponent(ComponentRegistry::Create(*type));
            ReadComponentFields(*target, *type, cd, ctx, cpath);
        }
    }
    if (auto it = d.find("children"); it != d.end()) {
        if (!it->is_array()) Fail(ctx, path + "/children", "expected an array");
        // On an instance these children join the ones the prefab brought; they are not matched by
        // name.
        for (size_t i = 0; i < it->size(); ++i)
            g.AttachChild(BuildNode((*it)[i], ctx, path + "/children/" + std::to_string(i)));
    }
}

// Returns a detached tree that belongs to no scene. A prefab is built first, with its own
// references already resolved inside Build, and this node's data then goes on top.
std::unique_ptr<GameObject> BuildNode(const json& d, LoadContext& ctx, const std::string& path) {
    if (!d.is_object()) Fail(ctx, path, "expected an object");
    std::unique_ptr<GameObject> g;
    bool instance = false;
    if (auto it = d.find("prefab"); it != d.end()) {
        if (!it->is_string()) Fail(ctx, path + "/prefab", "expected a prefab name");
        PrefabRef p;
        try {
            p = Prefab::Load(it->get<std::string>());
        } catch (const LoadError& e) {
            // Wraps the prefab's error in one for this node, so the message shows both where the
            // prefab is used and what is wrong in it.
            Fail(ctx, path + "/prefab", e.what());
        }
        g = p->Build();
        instance = true;
    } else {
        g = GameObject::CreateDetached("GameObject");
    }
    ApplyNode(*g, d, ctx, path, instance);
    return g;
}

// Guards PrefabCache. It is not recursive, so it must not be held while a prefab is being built.
std::mutex& PrefabMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, PrefabRef>& PrefabCache() {
    static std::map<std::string, PrefabRef> c;
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

PrefabRef Prefab::Load(const std::string& name) {
    {
        // The lock covers only the lookup. Building below may load nested prefabs through this
        // same function, and holding the mutex until then would deadlock.
        std::lock_guard lock(PrefabMutex());
        auto it = PrefabCache().find(name);
        if (it != PrefabCache().end()) return it->second;
    }
    std::string file = "prefabs/" + name + ".json";
    // If A contains B and B contains A, the stack is [A, B] when A is asked for again. The cache
    // cannot answer first, because a prefab enters it only when its load has finished.
    for (const auto& s : t_prefabStack) {
        if (s == name) throw LoadError(file, "", "prefab \"" + name + "\" contains itself");
    }
    auto text = Resources::ReadText(file);
    if (!text) throw LoadError(file, "", "no such prefab");
    t_prefabStack.push_back(name);
    PrefabRef p;
    try {
        p = FromText(name, *text, file);
    } catch (...) {
        // Without this, a later load of the same name on this thread would be reported as
        // containing itself.
        t_prefabStack.pop_back();
        throw;
    }
    t_prefabStack.pop_back();
    std::lock_guard lock(PrefabMutex());
    // Two threads may have built the same prefab; emplace keeps the first entry, and both callers
    // get that one.
    return PrefabCache().emplace(name, p).first->second;
}

PrefabRef Prefab::FromText(const std::string& name, const std::string& text,
                           const std::string& file) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {  // syntax, and numbers too large for any type
        throw LoadError(file, "", std::string("invalid JSON: ") + e.what());
    }
    return FromJson(name, std::move(j), file);
}

// The trial Build also loads the nested prefabs while the name is still on t_prefabStack, which is
// how Load detects a cycle. Components are registered first because the build looks types up by
// name.
PrefabRef Prefab::FromJson(const std::string& name, json j, const std::string& file) {
    RegisterEngineComponents();
    auto p = std::make_shared<Prefab>();
    p->_name = name;
    p->_file = file;
    p->_json = std::move(j);
    p->Build();  // checks the data once; errors carry the file and path
    return p;
}

void Prefab::ClearCache() {
    std::lock_guard lock(PrefabMutex());
    // Prefabs still held through a PrefabRef stay alive; the next Load reads the file again.
    PrefabCache().clear();
}

std::unique_ptr<GameObject> Prefab::Build() const {
    LoadContext ctx;
    ctx.file = _file.empty() ? "prefab " + _name : _file;
    ctx.rootRelative = true;
    auto g = BuildNode(_json, ctx, "");
    // The prefab's name is only a fallback. A root explicitly named "GameObject" keeps that name,
    // and a root that is itself an instance of another prefab keeps the name it got from there.
    if (g->name() == "GameObject" && !_json.contains("name")) g->SetName(_name);
    ctx.roots = {g.get()};
    // Comes last, because a reference may point to an object that appears later in the JSON than
    // the field holding it.
    ctx.ResolveDeferred();
    return g;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Scene> SceneLoader::FromText(const std::string& sceneName, const std::string& text,
                                             const std::string& file) {
    RegisterEngineComponents();
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {  // syntax, and numbers too large for any type
        throw LoadError(file, "", std::string("invalid JSON: ") + e.what());
    }
    LoadContext ctx;
    ctx.file = file;
    if (!j.is_object()) Fail(ctx, "", "expected an object with \"objects\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "objects" && it.key() != "layers" && it.key() != "physics")
            Fail(ctx, "/" + Escape(it.key()), "unknown key \"" + it.key() + "\"");
    }
    auto scene = std::make_unique<Scene>(sceneName);
    // Layers come before the objects, so the listed names are defined in this order and not in the
    // order objects happen to use them.
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_array()) Fail(ctx, "/layers", "expected an array of names");
        for (size_t i = 0; i < it->size(); ++i) {
            const json& n = (*it)[i];
            if (!n.is_string()) Fail(ctx, "/layers/" + std::to_string(i), "expected a name");
            if (Layers::Define(n.get<std::string>()) < 0)
                Fail(ctx, "/layers/" + std::to_string(i), "all 32 layers are in use");
        }
    }
    if (auto it = j.find("physics"); it != j.end()) {
        if (!it->is_object()) Fail(ctx, "/physics", "expected an object");
        PhysicsSettings s;
        for (auto f = it->begin(); f != it->end(); ++f) {
            std::string p = "/physics/" + Escape(f.key());
            try {
                if (f.key() == "gravity") {
                    s.gravity = detail::ReadVec<3>(f.value());
                } else if (f.key() == "worldMin") {
                    s.worldMin = detail::ReadVec<3>(f.value());
                } else if (f.key() == "worldMax") {
                    s.worldMax = detail::ReadVec<3>(f.value());
                } else if (f.key() == "solverIterations") {
                    s.solverIterations = static_cast<int>(detail::ReadInt(f.value()));
                    if (s.solverIterations < 1) throw FieldError("must be at least 1");
                } else if (f.key() == "fixedDeltaTime") {
                    float dt = detail::ReadFloat(f.value());
                    // Written as a negated range so that NaN, for which both comparisons are
                    // false, is refused as well. 0.02 passes; 0 and 0.2 do not.
                    if (!(dt > 0.f && dt <= 0.1f)) throw FieldError("must lie in (0, 0.1]");
                    scene->fixedDeltaTime = dt;
                } else {
                    throw FieldError("unknown key \"" + f.key() + "\"");
                }
            } catch (const FieldError& e) {
                Fail(ctx, p, e.what());
            }
        }
        for (int a = 0; a < 3; ++a) {
            // Checked after all keys are read, since the file may give only one bound, which is
            // then measured against the default of the other. Equal bounds are refused too.
            if (!(s.worldMin[a] < s.worldMax[a]))
                Fail(ctx, "/physics", "worldMin must be < worldMax");
        }
        // Must come before the objects are adopted, as it asserts that no physics world exists
        // yet.
        scene->SetPhysicsSettings(s);
    }
    auto objs = j.find("objects");
    if (objs == j.end() || !objs->is_array()) Fail(ctx, "/objects", "expected an array");
    // All trees are built and linked before the first is adopted, so references can cross from one
    // top-level object to another. If one fails, the trees built so far are freed with this
    // vector. The raw pointers in ctx.roots stay valid when it grows, because only the owning
    // pointers move.
    std::vector<std::unique_ptr<GameObject>> built;
    for (size_t i = 0; i < objs->size(); ++i) {
        built.push_back(BuildNode((*objs)[i], ctx, "/objects/" + std::to_string(i)));
        ctx.roots.push_back(built.back().get());
    }
    ctx.ResolveDeferred();
    for (auto& g : built)
        scene->Adopt(std::move(g));
    return scene;
}

std::unique_ptr<Scene> SceneLoader::Load(const std::string& name) {
    std::string file = "scenes/" + name + ".json";
    auto text = Resources::ReadText(file);
    if (!text) throw LoadError(file, "", "no such scene");
    return FromText(name, *text, file);
}

// path is the place of desc within a larger document; it prefixes the paths in error messages.
std::unique_ptr<GameObject> SceneLoader::BuildObject(const json& desc, const std::string& file,
                                                     const std::string& path) {
    RegisterEngineComponents();
    LoadContext ctx;
    ctx.file = file;
    ctx.rootRelative = true;
    auto g = BuildNode(desc, ctx, path);
    ctx.roots = {g.get()};
    ctx.ResolveDeferred();
    return g;
}

// Writes the keys that ApplyNode reads, apart from "prefab": an instance is described by its full
// content, so reading it back loads no prefab. Objects and components pending destruction are left
// out, and so are components of unregistered types, with a warning. Only registered fields are
// carried over.
json SceneLoader::Describe(const GameObject& obj, const SaveContext& s) {
    json d = json::object();
    d["name"] = obj.name();
    d["tag"] = obj.tag();
    d["layer"] = obj.layer();
    d["active"] = obj.activeSelf();
    const Transform& t = obj.transform();
    d["position"] = detail::WriteVec<3>(t.localPosition());
    glm::quat q = t.localRotation();
    d["rotation"] = json::array({q.x, q.y, q.z, q.w});
    d["scale"] = detail::WriteVec<3>(t.localScale());
    json comps = json::array();
    for (const auto& c : obj.components()) {
        if (c->isDestroyed()) continue;
        const TypeInfo* type = ComponentRegistry::TypeOf(*c);
        if (!type) {
            spdlog::warn("copy of \"{}\": a component of an unregistered type is left out",
                         obj.name());
            continue;
        }
        json cd = json::object();
        cd["type"] = type->name;
        if (!c->enabled()) cd["enabled"] = false;
        for (const auto& f : type->fields)
            cd[f.name] = f.write(*c, s);
        comps.push_back(std::move(cd));
    }
    d["components"] = std::move(comps);
    json kids = json::array();
    for (const Transform* ch : t.children()) {
        if (ch->gameObject().isDestroyed()) continue;
        kids.push_back(Describe(ch->gameObject(), s));
    }
    d["children"] = std::move(kids);
    return d;
}

// References are written relative to s.root and resolved against copyRoot, so one that points
// inside the original tree ends up inside the copy. copyRoot must therefore be set before
// ResolveDeferred.
std::unique_ptr<GameObject> SceneLoader::Copy(const GameObject& original) {
    SaveContext s;
    s.root = &original;
    json d = Describe(original, s);
    LoadContext ctx;
    ctx.file = "copy of " + original.name();
    auto g = BuildNode(d, ctx, "");
    ctx.copyRoot = g.get();
    ctx.ResolveDeferred();
    return g;
}

// ---------------------------------------------------------------------------------------------

SceneLoadOperation::~SceneLoadOperation() {
    // The worker writes through a raw pointer to this object, so it has to finish first, and
    // destroying a joinable std::thread would end the program. This can block until the load is
    // through.
    if (_worker.joinable()) _worker.join();
}

float SceneLoadOperation::progress() const {
    // _done is also set after a failure, so 1 means finished, not succeeded. A scene that is built
    // but not yet activated stays at 0.9.
    if (_done) return 1.f;
    return _ready.load() ? 0.9f : 0.f;
}

SceneManager& SceneManager::instance() {
    static SceneManager m;
    return m;
}

void SceneManager::Install(const AddCallbackFn& add) {
    // A second call adds nothing, so the scenes are not stepped twice per frame.
    if (!_callbacks.empty()) return;
    // Behaviours update after the player root and other per-frame callbacks (order 0).
    _callbacks.push_back(add(
        FramePhase::Update,
        [this] {
            // Activates finished loads first, so a new scene gets its first update in the same
            // frame.
            Update();
            RunUpdate(Time::deltaTime());
        },
        100));
    _callbacks.push_back(add(
        FramePhase::Physics, [this] { RunPhysics(Time::deltaTime()); }, 0));
    _callbacks.push_back(add(
        FramePhase::LateUpdate, [this] { RunLateUpdate(Time::deltaTime()); }, 0));
    _callbacks.push_back(add(
        FramePhase::EndOfFrame, [this] { RunEndOfFrame(); }, 0));
}

// Load throws before SetActiveScene is entered, so a failed load leaves the current scene running.
Scene& SceneManager::LoadScene(const std::string& name) {
    return SetActiveScene(SceneLoader::Load(name));
}

Scene& SceneManager::SetActiveScene(std::unique_ptr<Scene> scene) {
    // The call may come from a behaviour of the old scene, so that scene is parked until the end
    // of the frame and not freed under its own running code. _active is replaced before Start so
    // that hooks already see the new scene as active.
    if (_active) _retired.push_back(std::move(_active));
    _active = std::move(scene);
    _active->Start();
    spdlog::info("scene \"{}\" started", _active->name());
    for (size_t i = 0; i < _loadedHandlers.size(); ++i)
        _loadedHandlers[i](*_active);
    return *_active;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->_name = name;
    RegisterEngineComponents();
    Resources::Root();  // resolve the folder on this thread
    SceneLoadOperation* raw = op.get();
    // The worker gets a raw pointer on purpose: with a shared_ptr it could become the last owner
    // and its destructor would join its own thread. Exceptions are turned into text, since one
    // that leaves a thread function ends the program. The scene is only built here; Start waits
    // for SceneManager::Update.
    op->_worker = std::thread([raw, name] {
        std::unique_ptr<Scene> s;
        std::string err;
        try {
            s = SceneLoader::Load(name);
        } catch (const std::exception& e) {
            err = e.what();
        }
        {
            std::lock_guard lock(raw->_mutex);
            raw->_built = std::move(s);
            raw->_error = err;
        }
        // Set last, so that whoever sees a ready operation finds the scene or the error in place.
        raw->_ready.store(true);
    });
    _loads.push_back(op);
    return op;
}

void SceneManager::Update() {
    for (size_t i = 0; i < _loads.size();) {
        // A copy of the pointer, which keeps the operation alive after it is erased from _loads.
        auto op = _loads[i];
        if (!op->isReady()) {
            ++i;
            continue;
        }
        if (op->_worker.joinable()) op->_worker.join();
        std::unique_ptr<Scene> built;
        {
            std::lock_guard lock(op->_mutex);
            if (!op->_error.empty()) {
                op->_failed = true;
            } else if (op->allowSceneActivation) {
                built = std::move(op->_built);
            } else {
                // Built but held back by allowSceneActivation; it stays in the list and is looked
                // at again next frame.
                ++i;
                continue;
            }
        }
        if (op->_failed) {
            spdlog::error("scene \"{}\" failed to load: {}", op->_name, op->_error);
        } else {
            // Runs outside the lock, because Start and the loaded handlers call code that may use
            // this operation.
            op->_activated = &SetActiveScene(std::move(built));
        }
        op->_done = true;
        // The next operation moves into index i, so i is not advanced. Hooks that queue new loads
        // append at the end and leave i correct.
        _loads.erase(_loads.begin() + static_cast<long>(i));
    }
}

Scene& SceneManager::persistentScene() {
    if (!_persistent) {
        _persistent = std::make_unique<Scene>("DontDestroyOnLoad");
        // Started at once, so objects moved in go live when they are adopted.
        _persistent->Start();
    }
    return *_persistent;
}

void SceneManager::DontDestroyOnLoad(GameObject& obj) {
    Scene& p = persistentScene();
    if (obj.scene() == &p || !obj.scene()) return;
    assert(!obj.transform().parent() && "only top-level objects can outlive their scene");
    // Leave the old scene first (OnDisable, bodies out of its world), then join the new one.
    std::function<void(GameObject&, bool)> mark = [&](GameObject& g, bool on) {
        g._dying = on;
        for (Transform* c : g.transform().children())
            mark(c->gameObject(), on);
    };
    // _dying is borrowed from the destroy path: RefreshLive takes the tree out of the world while
    // it is set. It is cleared again before Adopt, so the tree can go live in the new scene, and
    // OnDestroyed is not called.
    mark(obj, true);
    obj.RefreshLive();
    mark(obj, false);
    std::unique_ptr<GameObject> owned = obj.DetachFromParent();
    if (!owned) return;
    p.Adopt(std::move(owned));
}

void SceneManager::AddSceneLoadedHandler(std::function<void(Scene&)> fn) {
    _loadedHandlers.push_back(std::move(fn));
}

void SceneManager::RunUpdate(float dt) {
    if (_persistent) _persistent->Update(dt);
    if (_active) _active->Update(dt);
}

void SceneManager::RunPhysics(float dt) {
    if (_persistent) _persistent->FixedUpdate(dt);
    if (_active) _active->FixedUpdate(dt);
}

void SceneManager::RunLateUpdate(float dt) {
    if (_persistent) _persistent->LateUpdate(dt);
    if (_active) _active->LateUpdate(dt);
}

void SceneManager::RunEndOfFrame() {
    if (_persistent) _persistent->EndOfFrame();
    if (_active) _active->EndOfFrame();
    // Comes after both EndOfFrame calls, so a scene replaced from one of their hooks is freed only
    // when that call has returned.
    _retired.clear();
}

// Workers are joined before anything is torn down. Emptying _callbacks also lets Install register
// again.
void SceneManager::ResetForTests() {
    for (auto& op : _loads) {
        if (op->_worker.joinable()) op->_worker.join();
    }
    _loads.clear();
    _retired.clear();
    _active.reset();
    _persistent.reset();
    _loadedHandlers.clear();
    _callbacks.clear();
}

GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    // The parent's scene wins over the active one, so an instance under a persistent object joins
    // the persistent scene.
    Scene* s = parent ? parent->gameObject().scene() : SceneManager::instance().activeScene();
    assert(s && "Instantiate needs a scene: no active scene and no parent");
    return s->Instantiate(prefab, position, rotation, parent);
}

void Destroy(GameObject* obj) {
    // Goes to the object's own scene, which need not be the active one; null and objects outside a
    // scene are ignored.
    if (obj && obj->scene()) obj->scene()->Destroy(obj);
}

void Destroy(Component* c) {
    if (c && c->gameObject().scene()) c->gameObject().scene()->Destroy(c);
}

}  // namespace engine
