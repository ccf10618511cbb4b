#pragma once
// Scene and prefab files (resources/scenes/<name>.json, resources/prefabs/<name>.json).
//
// A prefab file is one object; a scene file is {"layers": [...], "physics": {...},
// "objects": [...]}. An object:
//   {"name": "Plate", "tag": "Pusher", "layer": "Ground", "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees) or [x, y, z, w],
//    "scale": s or [x, y, z],
//    "components": [{"type": "RigidBody", "isKinematic": true, ...}, ...],
//    "children": [ ...objects... ]}
// or an instance of a prefab: {"prefab": "gold_coin", "position": ..., "components": [...]}
// where listed components override the fields of the prefab's component of the same type
// (or are added) and "children" are added.
#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/app/App.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace engine {

class Prefab {
  public:
    const std::string& name() const { return _name; }
    const nlohmann::json& data() const { return _json; }
    const std::string& file() const { return _file; }

    // resources/prefabs/<name>.json, parsed and checked once, then cached. Throws LoadError.
    static PrefabRef Load(const std::string& name);
    // A prefab from JSON text or data; checked at once. Throws LoadError.
    static PrefabRef FromText(const std::string& name, const std::string& text,
                              const std::string& file = "");
    static PrefabRef FromJson(const std::string& name, nlohmann::json j,
                              const std::string& file = "");
    static void ClearCache();

    // Builds a detached copy of the prefab's object tree. Throws LoadError.
    std::unique_ptr<GameObject> Build() const;

  private:
    std::string _name, _file;
    nlohmann::json _json;
};

class SceneLoader {
  public:
    // Builds a scene (not started) from the text of a scene file. Throws LoadError.
    static std::unique_ptr<Scene> FromText(const std::string& sceneName, const std::string& text,
                                           const std::string& file);
    // resources/scenes/<name>.json. Throws LoadError (also for a missing file).
    static std::unique_ptr<Scene> Load(const std::string& name);

    // One object description into a detached tree; references resolve within it.
    static std::unique_ptr<GameObject> BuildObject(const nlohmann::json& desc,
                                                   const std::string& file,
                                                   const std::string& path);
    // A copy of a live object tree, built detached.
    static std::unique_ptr<GameObject> Copy(const GameObject& original);
    // The object tree as an object description (what Copy builds from).
    static nlohmann::json Describe(const GameObject& obj, const SaveContext& s);
};

// A scene loading on a worker thread. The scene is parsed and its objects built there; the
// main thread starts it once `allowSceneActivation` is set (SceneManager::Update does this).
class SceneLoadOperation {
  public:
    ~SceneLoadOperation();
    const std::string& sceneName() const { return _name; }
    // Built (or failed) on the worker.
    bool isReady() const { return _ready.load(); }
    // Activated on the main thread (or failed).
    bool isDone() const { return _done; }
    bool failed() const { return _failed; }
    const std::string& error() const { return _error; }
    // 0..0.9 while building, 1 once activated (the usual engine convention).
    float progress() const;
    bool allowSceneActivation = true;
    Scene* scene() const { return _activated; }

  private:
    friend class SceneManager;
    std::string _name;
    std::thread _worker;
    std::atomic<bool> _ready{false};
    std::mutex _mutex;
    std::unique_ptr<Scene> _built;
    std::string _error;
    bool _failed = false;
    bool _done = false;
    Scene* _activated = nullptr;
};

// The running scenes. One active scene (loaded by name, replacing the previous one) plus a
// persistent scene whose objects survive scene changes. InstallSceneManager() (SceneHooks.h)
// hooks them into the App frame phases.
class SceneManager {
  public:
    static SceneManager& instance();

    // Hooks Update, Physics, LateUpdate and EndOfFrame through `add` (App::AddCallback), once.
    using AddCallbackFn = std::function<int(FramePhase, std::function<void()>, int)>;
    void Install(const AddCallbackFn& add);
    // Loads and starts a scene now, replacing the active one. Throws LoadError.
    Scene& LoadScene(const std::string& name);
    // Makes a given (built, not started) scene the active one.
    Scene& SetActiveScene(std::unique_ptr<Scene> scene);
    // Starts loading on a worker thread; the scene replaces the active one on the main thread
    // once built and op->allowSceneActivation is true.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    // Activates finished background loads (runs at the start of the Update phase).
    void Update();

    Scene* activeScene() const { return _active.get(); }
    // Objects that survive scene changes live here (DontDestroyOnLoad).
    Scene& persistentScene();
    void DontDestroyOnLoad(GameObject& obj);

    // Called with the scene just started.
    void AddSceneLoadedHandler(std::function<void(Scene&)> fn);

    // Frame work for all scenes (what the App phases call).
    void RunUpdate(float dt);
    void RunPhysics(float dt);
    void RunLateUpdate(float dt);
    void RunEndOfFrame();

    // Drops every scene and pending load; tests use it between cases.
    void ResetForTests();

  private:
    std::unique_ptr<Scene> _active;
    std::unique_ptr<Scene> _persistent;
    std::vector<std::shared_ptr<SceneLoadOperation>> _loads;
    std::vector<std::function<void(Scene&)>> _loadedHandlers;
    std::vector<int> _callbacks;
    std::vector<std::unique_ptr<Scene>> _retired;  // replaced scenes, freed at frame end
};

// Shorthands for behaviours: the scene of `obj` (or the active scene).
GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
void Destroy(GameObject* obj);
void Destroy(Component* c);

}  // namespace engine
