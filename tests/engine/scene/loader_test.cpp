/*
 * Loads scenes and prefabs from JSON and checks the objects that come out, the place named in each
 * load error, and the two-step background load. The fixture points the resource root at a
 * temporary folder, so tests write small JSON files there and load them by bare name. Test
 * behaviours registered under a type name receive their fields from the JSON. Resource root,
 * prefab cache, component registry and scene manager are global, which is why the fixture sets up
 * or resets them around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/physics/Physics.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Components.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

using engine::GameObject;
using engine::LoadError;
using engine::SceneLoader;

namespace {

// Element type of the _slots list. A key left out of the JSON keeps the default given here, so
// {"id": 8} yields a null prefab.
struct Slot {
    int id = 0;
    engine::PrefabRef prefab;
};

enum class Mode { Slow, Fast };

}  // namespace

// Tells the loader how to read a Slot from a nested JSON object. An explicit specialisation can't
// sit in the unnamed namespace and must come before its first use, so that namespace is closed
// here and opened again below.
template <>
struct engine::StructFields<Slot> {
    static constexpr bool defined = true;
    static void Describe(StructBuilder<Slot>& b) {
        b.Field("id", &Slot::id).Field("prefab", &Slot::prefab);
    }
};

template <>
struct engine::EnumNames<Mode> {
    static constexpr bool defined = true;
    // The strings are what the JSON must contain: "fast" gives Mode::Fast, while a name outside
    // the list, such as "medium", is a load error.
    static inline const std::vector<std::pair<Mode, const char*>> list = {{Mode::Slow, "slow"},
                                                                          {Mode::Fast, "fast"}};
};

namespace {

// Every kind of editor field a table behaviour uses.
class Editor : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<Editor>& t) {
        t.Field("_speed", &Editor::speed)
            .Field("_on", &Editor::on)
            .Field("_label", &Editor::label)
            .Field("_offset", &Editor::offset)
            .Field("_turn", &Editor::turn)
            .Field("_mode", &Editor::mode)
            .Field("_scene", &Editor::scene)
            .Field("_body", &Editor::body)
            .Field("_slots", &Editor::slots)
            .Field("_points", &Editor::points);
    }
    float speed = 1.f;
    bool on = false;
    std::string label;
    glm::vec3 offset{0.f};
    // The first number is w, so this is the identity rotation.
    glm::quat turn{1, 0, 0, 0};
    Mode mode = Mode::Slow;
    // Pointer fields are written in JSON as object paths. The pointer's type decides what is
    // fetched from the object found: its transform here, its RigidBody for the next field.
    engine::Transform* scene = nullptr;
    engine::RigidBody* body = nullptr;
    std::vector<Slot> slots;
    std::vector<engine::Transform*> points;
};

// Notes the thread its Awake runs on.
struct Probe : engine::Behaviour {
    // Static, so a test can read them without holding the object. They outlive a test, so awakes
    // has to be zeroed before it is counted.
    static inline std::thread::id awakeThread;
    static inline int awakes = 0;
    static void Describe(engine::TypeBuilder<Probe>&) {}
    void Awake() override {
        awakeThread = std::this_thread::get_id();
        ++awakes;
    }
};

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs before each test, so the same name may be registered many times in one process.
        engine::ComponentRegistry::Register<Editor>("TestEditor");
        old = engine::Resources::Root();
        engine::Resources::SetRoot(dir.path());
        std::filesystem::create_directories(dir.path() / "scenes");
        std::filesystem::create_directories(dir.path() / "prefabs");
        Write("prefabs/coin.json",
              R"({"components": [{"type": "Collider", "shape": "cylinder", "radius": 0.45,
                  "height": 0.12}, {"type": "RigidBody"}]})");
        // A prefab cached by an earlier test could otherwise be returned in place of the file just
        // written.
        engine::Prefab::ClearCache();
    }
    void TearDown() override {
        // The background tests leave an active scene in the global manager, and it must not reach
        // the next test.
        engine::SceneManager::instance().ResetForTests();
        engine::Prefab::ClearCache();
        engine::Resources::SetRoot(old);
    }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // loader opens it. The folder must already exist, since ofstream does not create it.
        std::ofstream(dir.path() / rel) << text;
    }
    bqtest::TempDir dir;
    std::filesystem::path old;
};

}  // namespace

TEST_F(LoaderTest, ReadsEveryFieldKindByName) {
    // The last argument is only the name used for the source in errors; the text itself comes from
    // memory.
    auto scene = SceneLoader::FromText("t", R"({
      "layers": ["Ground"],
      "objects": [
        {"name": "Table", "layer": "Ground", "children": [
           {"name": "Plate", "components": [
              {"type": "Collider", "size": [6, 0.8, 3]}, {"type": "RigidBody", "isKinematic": true}]},
           {"name": "A"}, {"name": "B"}]},
        {"name": "Driver", "components": [{"type": "TestEditor",
           "_speed": 2.5, "_on": true, "_label": "hi", "_offset": [1, 2, 3],
           "_turn": [0, 90, 0], "_mode": "fast", "_scene": "Table", "_body": "Table/Plate",
           "_slots": [{"id": 7, "prefab": "coin"}, {"id": 8}],
           "_points": ["Table/A", "Table/B"]}]}]})",
                                       "scenes/t.json");
    GameObject* d = scene->Find("Driver");
    ASSERT_NE(d, nullptr);
    auto* e = d->GetComponent<Editor>();
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->speed, 2.5f);
    EXPECT_TRUE(e->on);
    EXPECT_EQ(e->label, "hi");
    EXPECT_EQ(e->offset, glm::vec3(1, 2, 3));
    // 90 degrees about y turns +z into +x, so x becomes 1. Rotating a vector avoids comparing
    // quaternion parts, where q and -q mean the same rotation.
    EXPECT_NEAR((e->turn * glm::vec3(0, 0, 1)).x, 1.f, 1e-5f);
    EXPECT_EQ(e->mode, Mode::Fast);
    EXPECT_EQ(e->scene, &scene->Find("Table")->transform());
    // The same kind of path string gives a component here because the field is a RigidBody
    // pointer.
    EXPECT_EQ(e->body, scene->Find("Table/Plate")->GetComponent<engine::RigidBody>());
    ASSERT_EQ(e->slots.size(), 2u);
    EXPECT_EQ(e->slots[0].id, 7);
    ASSERT_TRUE(e->slots[0].prefab);
    EXPECT_EQ(e->slots[0].prefab->name(), "coin");
    EXPECT_FALSE(e->slots[1].prefab);
    ASSERT_EQ(e->points.size(), 2u);
    // The list keeps the order of the JSON, so index 1 is the second path, "Table/B".
    EXPECT_EQ(e->points[1]->gameObject().name(), "B");
    EXPECT_EQ(scene->Find("Table")->layer(), engine::Layers::NameToLayer("Ground"));
}

// Each case has a single mistake, the JSON path where it must be reported and a piece of the
// message. Indexes count from 0: a good {} before the bad object moves the error to /objects/1.
TEST_F(LoaderTest, BadDataNamesFileAndPath) {
    struct Case {
        const char* text;
        const char* path;
        const char* words;
    };
    // A value of the wrong kind is reported at its field, as with "heavy" for mass. A rule checked
    // on the component as a whole is reported one level up: mass -1 is a valid number, so its path
    // stops at /objects/0/components/0.
    const Case cases[] = {
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type",
         "unknown component \"Nope\""},
        {R"({"objects": [{}, {"components": [{"type": "RigidBody", "mass": "heavy"}]}]})",
         "/objects/1/components/0/mass", "expected a number"},
        {R"({"objects": [{"components": [{"type": "RigidBody", "weight": 1}]}]})",
         "/objects/0/components/0/weight", "unknown field \"weight\""},
        {R"({"objects": [{"components": [{"type": "RigidBody", "mass": -1}]}]})",
         "/objects/0/components/0", "mass must be positive"},
        {R"({"objects": [{"children": [{"position": [1, 2]}]}]})", "/objects/0/children/0/position",
         "array of 3"},
        {R"({"objects": [{"components": [{"type": "TestEditor", "_mode": "medium"}]}]})",
         "/objects/0/components/0/_mode", "unknown value \"medium\""},
        {R"({"objects": [{"components": [{"type": "TestEditor", "_slots": [{"id": 1.5}]}]}]})",
         "/objects/0/components/0/_slots/0/id", "whole number"},
        {R"({"objects": [{"components": [{"type": "TestEditor", "_body": "Ghost"}]}]})",
         "/objects/0/components/0/_body", "no object at \"Ghost\""},
        {R"({"objects": [{"name": "X", "components": [{"type": "TestEditor", "_body": "X"}]}]})",
         "/objects/0/components/0/_body", "lacks the component"},
        {R"({"objects": [{"prefab": "missing"}]})", "/objects/0/prefab", "no such prefab"},
        {R"({"objects": [{"colour": 1}]})", "/objects/0/colour", "unknown key"},
        {R"({"objects": [}})", "/", "invalid JSON"},
        {R"({"objects": [{"components": [{"type": "Collider", "shape": "convexHull"}]}]})",
         "/objects/0/components/0", "4 points"},
    };
    for (const Case& c : cases) {
        try {
            SceneLoader::FromText("bad", c.text, "scenes/bad.json");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LoadError& e) {
            EXPECT_EQ(e.file(), "scenes/bad.json");
            // A "/" in the table stands for an empty path: text that does not parse has no place
            // inside the document to point to.
            EXPECT_EQ(e.path(), std::string(c.path) == "/" ? "" : c.path) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            // rfind with start position 0 can only match at the beginning, so this tests that the
            // message starts with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("scenes/bad.json: ", 0), 0u) << e.what();
        }
    }
}

// The same mistake is met twice. Loading the prefab directly reports the prefab's own file;
// loading a scene that uses it reports the scene.
TEST_F(LoaderTest, ErrorsInsideAPrefabNameThePrefabFile) {
    Write("prefabs/broken.json", R"({"components": [{"type": "Collider", "radius": "big"}]})");
    try {
        engine::Prefab::Load("broken");
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.file(), "prefabs/broken.json");
        EXPECT_EQ(e.path(), "/components/0/radius");
    }
    Write("scenes/uses.json", R"({"objects": [{"prefab": "broken"}]})");
    try {
        SceneLoader::Load("uses");
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.file(), "scenes/uses.json");
        EXPECT_EQ(e.path(), "/objects/0/prefab");
        // The outer error points at the "prefab" key, and its text keeps the inner file and path,
        // so both places can be found from one message.
        EXPECT_NE(std::string(e.what()).find("prefabs/broken.json: /components/0/radius"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(LoaderTest, PrefabInstanceOverridesFieldsAndAddsChildren) {
    Write("scenes/inst.json", R"({"objects": [
        {"prefab": "coin", "name": "Big", "scale": 2,
         "components": [{"type": "RigidBody", "mass": 50}],
         "children": [{"name": "Glow"}]}]})");
    auto scene = SceneLoader::Load("inst");
    GameObject* g = scene->Find("Big");
    ASSERT_NE(g, nullptr);
    // The coin already has a RigidBody, so the scene's entry of that type changes the existing one
    // instead of adding a second.
    EXPECT_EQ(g->GetComponents<engine::RigidBody>().size(), 1u);
    EXPECT_FLOAT_EQ(g->GetComponent<engine::RigidBody>()->mass(), 50.f);
    EXPECT_NE(g->transform().Find("Glow"), nullptr);
    // A single number for scale is spread to all three axes.
    EXPECT_EQ(g->transform().localScale(), glm::vec3(2.f));
}

// Parsing may finish in the background, but the scene becomes active only inside Update, and only
// while allowSceneActivation is true.
TEST_F(LoaderTest, BackgroundLoadWaitsForActivationOnTheMainThread) {
    engine::ComponentRegistry::Register<Probe>("TestProbe");
    Probe::awakes = 0;
    Write("scenes/main.json", R"({"objects": [{"name": "Root",
        "components": [{"type": "TestProbe"}],
        "children": [{"prefab": "coin"}]}]})");
    auto& sm = engine::SceneManager::instance();
    sm.SetActiveScene(std::make_unique<engine::Scene>("loading"));

    auto op = sm.LoadSceneAsync("main");
    // Must be cleared before the first Update, which would otherwise be free to activate the
    // scene.
    op->allowSceneActivation = false;
    // Waits up to 500 times 2 ms, about a second, so a stuck load fails the assertion below
    // instead of hanging the run.
    for (int i = 0; i < 500 && !op->isReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(op->isReady());
    sm.Update();
    EXPECT_FALSE(op->isDone());
    // Progress stops at 0.9 while activation is held back; the rest belongs to the activation
    // itself.
    EXPECT_NEAR(op->progress(), 0.9f, 1e-6f);
    EXPECT_EQ(sm.activeScene()->name(), "loading");
    EXPECT_EQ(Probe::awakes, 0) << "nothing of the new scene runs before activation";

    op->allowSceneActivation = true;
    sm.Update();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    ASSERT_NE(sm.activeScene(), nullptr);
    EXPECT_EQ(sm.activeScene()->name(), "main");
    EXPECT_EQ(op->scene(), sm.activeScene());
    EXPECT_EQ(Probe::awakes, 1);
    // Awake ran on the thread that called Update, not on the one that loaded the file.
    EXPECT_EQ(Probe::awakeThread, std::this_thread::get_id());
    EXPECT_TRUE(sm.activeScene()->hasPhysics()) << "the coin's collider joined a world";
}

TEST_F(LoaderTest, BackgroundLoadOfABadSceneFailsAndKeepsTheCurrentOne) {
    Write("scenes/bad.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    auto& sm = engine::SceneManager::instance();
    sm.SetActiveScene(std::make_unique<engine::Scene>("loading"));
    auto op = sm.LoadSceneAsync("bad");
    // A failed load also becomes ready, so the same wait works. The error is then delivered by
    // Update.
    for (int i = 0; i < 500 && !op->isReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sm.Update();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("scenes/bad.json: /objects/0/components/0/type"), std::string::npos)
        << op->error();
    // The failed scene never replaced the active one.
    EXPECT_EQ(sm.activeScene()->name(), "loading");

    // A second request after a failure shows that the manager still takes work. Here the file
    // itself does not exist, so the message has no JSON path to give.
    auto missing = sm.LoadSceneAsync("nowhere");
    for (int i = 0; i < 500 && !missing->isReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sm.Update();
    EXPECT_TRUE(missing->failed());
    EXPECT_NE(missing->error().find("no such scene"), std::string::npos);
}
