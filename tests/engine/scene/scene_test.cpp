/*
 * Drives scenes by hand, one phase at a time, and checks when behaviours are called and when
 * objects appear, vanish, get copied or change scene. Recorder behaviours append "object.Hook"
 * strings to one shared log, and tests compare that log with the exact order expected. The log is
 * cleared before each test and again inside a test whenever earlier calls should not count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

using engine::Behaviour;
using engine::GameObject;
using engine::Scene;

namespace {

std::vector<std::string> g_log;

// Records every hook with the object's name.
class Recorder : public Behaviour {
  public:
    void Awake() override { Log("Awake"); }
    void Start() override { Log("Start"); }
    void OnEnable() override { Log("OnEnable"); }
    void OnDisable() override { Log("OnDisable"); }
    void Update() override { Log("Update"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDestroy() override { Log("OnDestroy"); }

  private:
    // The name is read at the moment of the call, giving entries such as "a.Awake". The object
    // must therefore still be alive in OnDestroy.
    void Log(const char* what) { g_log.push_back(gameObject().name() + "." + what); }
};

// One whole frame with a single fixed step. EndOfFrame comes last because pending destruction is
// carried out there, after the hooks have had their turn.
void Frame(Scene& s) {
    s.Update(1.f / 60);
    s.FixedUpdate(1.f / 60);
    s.LateUpdate(1.f / 60);
    s.EndOfFrame();
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(SceneTest, LifecycleHooksRunInOrder) {
    Scene s;
    GameObject& a = s.CreateGameObject("a");
    a.AddComponent<Recorder>();
    EXPECT_TRUE(g_log.empty()) << "nothing runs before the scene starts";
    s.Start();
    Frame(s);
    // The list covers both s.Start() and the first frame. Start comes after OnEnable and before
    // the first Update.
    std::vector<std::string> want = {"a.Awake",  "a.OnEnable",    "a.Start",
                                     "a.Update", "a.FixedUpdate", "a.LateUpdate"};
    EXPECT_EQ(g_log, want);

    g_log.clear();
    a.SetActive(false);
    Frame(s);
    a.SetActive(true);
    // The inactive frame adds nothing between the two entries, and coming back does not run Awake
    // again.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(SceneTest, HooksABehaviourDoesNotOverrideAreSkippedAndTheOthersStillRun) {
    // Each watches one hook only; the scene stops calling the defaults after the first frame.
    struct OnlyUpdate : Behaviour {
        void Update() override { g_log.push_back(gameObject().name() + ".Update"); }
    };
    struct OnlyFixed : Behaviour {
        void FixedUpdate() override { g_log.push_back(gameObject().name() + ".FixedUpdate"); }
    };
    struct OnlyLate : Behaviour {
        void LateUpdate() override { g_log.push_back(gameObject().name() + ".LateUpdate"); }
    };
    Scene s;
    s.CreateGameObject("u").AddComponent<OnlyUpdate>();
    s.CreateGameObject("f").AddComponent<OnlyFixed>();
    GameObject& l = s.CreateGameObject("l");
    l.AddComponent<OnlyLate>();
    s.Start();
    // The order follows the phases of a frame, with one entry per object because each behaviour
    // overrides a different hook.
    const std::vector<std::string> frame = {"u.Update", "f.FixedUpdate", "l.LateUpdate"};
    // The first frame still calls the default hooks. The later ones show that dropping those did
    // not drop an overridden hook as well.
    for (int i = 0; i < 3; ++i) {
        g_log.clear();
        Frame(s);
        EXPECT_EQ(g_log, frame) << "frame " << i;
    }
    // Leaving and coming back keeps the hooks it does use.
    l.SetActive(false);
    Frame(s);
    l.SetActive(true);
    g_log.clear();
    Frame(s);
    EXPECT_EQ(g_log, frame);
}

TEST_F(SceneTest, DisabledBehaviourAwakesButDoesNotStartUntilEnabled) {
    Scene s;
    s.Start();
    GameObject& a = s.CreateGameObject("a");
    auto& r = a.AddComponent<Recorder>();
    r.SetEnabled(false);
    // Discards what AddComponent and SetEnabled logged. The list at the end has no Awake, so it
    // cannot have been put off until the behaviour was enabled.
    g_log.clear();
    Frame(s);
    EXPECT_TRUE(g_log.empty());
    r.SetEnabled(true);
    Frame(s);
    // Start waited for the enabling and still comes before the first Update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.FixedUpdate",
                                               "a.LateUpdate"}));
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    Scene s;
    s.Start();
    GameObject& parent = s.CreateGameObject("p");
    parent.AddComponent<Recorder>();
    GameObject& child = s.CreateGameObject("c", &parent.transform());
    child.AddComponent<Recorder>();
    child.SetTag("Coin");
    // Gets Start out of the way, so that the next Update logs nothing else.
    Frame(s);
    g_log.clear();

    s.Destroy(&parent);
    s.Destroy(&parent);  // twice is harmless
    EXPECT_TRUE(parent.isDestroyed());
    // The mark reaches children at once, although only the parent was passed to Destroy.
    EXPECT_TRUE(child.isDestroyed());
    EXPECT_EQ(s.Find("p"), nullptr) << "finds skip objects on their way out";
    EXPECT_EQ(s.FindWithTag("Coin"), nullptr);
    s.Update(1.f / 60);  // still updated this frame
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.Update", "c.Update"}));
    g_log.clear();
    s.EndOfFrame();
    // Two passes: both objects are disabled before either gets OnDestroy, parent first each time.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "p.OnDestroy",
                                               "c.OnDestroy"}));
    EXPECT_TRUE(s.roots().empty());
}

TEST_F(SceneTest, DestroyFromAnUpdateAndDestroyAComponentAlone) {
    struct SelfDestruct : Behaviour {
        // Called while the scene is in the middle of its update. The object stays valid until the
        // end of the frame, so the running hook can return normally.
        void Update() override { engine::Destroy(&gameObject()); }
    };
    Scene s;
    s.Start();
    GameObject& a = s.CreateGameObject("a");
    a.AddComponent<SelfDestruct>();
    GameObject& b = s.CreateGameObject("b");
    auto& r = b.AddComponent<Recorder>();
    Frame(s);
    // Only b is left after the frame in which a destroyed itself.
    EXPECT_EQ(s.roots().size(), 1u);
    g_log.clear();
    s.Destroy(&r);
    // The component is hidden from lookups immediately, while its last two hooks wait for
    // EndOfFrame. The object b itself stays.
    EXPECT_EQ(b.GetComponent<Recorder>(), nullptr);
    s.EndOfFrame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b.OnDisable", "b.OnDestroy"}));
    EXPECT_TRUE(b.components().empty());
    Frame(s);  // nothing left to call
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(SceneTest, FindByTagSkipsInactiveObjects) {
    Scene s;
    s.Start();
    GameObject& a = s.CreateGameObject("a");
    a.SetTag("ItemRewardArea");
    GameObject& b = s.CreateGameObject("b", &a.transform());
    b.SetTag("ItemRewardArea");
    // The search covers children as well as roots.
    EXPECT_EQ(s.FindGameObjectsWithTag("ItemRewardArea").size(), 2u);
    a.SetActive(false);
    // Switching off a leaves b's own flag on, but b counts as inactive because of its parent. The
    // tag search goes by the second state, so both objects drop out.
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_TRUE(b.activeSelf());
    EXPECT_TRUE(s.FindGameObjectsWithTag("ItemRewardArea").empty());
}

namespace {
// A behaviour with editor fields, including a reference into its own tree.
class Holder : public Behaviour {
  public:
    static void Describe(engine::TypeBuilder<Holder>& t) {
        t.Field("count", &Holder::count).Field("target", &Holder::target);
    }
    int count = 0;
    // Written in JSON as a path that starts from the object being built, so "1" is the root's
    // child of that name.
    GameObject* target = nullptr;
};
}  // namespace

TEST_F(SceneTest, InstantiateAPrefabAndACopyOfAnObject) {
    engine::ComponentRegistry::Register<Holder>("TestHolder");
    auto prefab = engine::Prefab::FromText("holder", R"({
        "name": "Root", "tag": "Tower", "scale": 2,
        "components": [{"type": "TestHolder", "count": 3, "target": "1"}],
        "children": [{"name": "1", "position": [0, 1, 0]}, {"name": "2"}]})");
    Scene s;
    s.Start();
    GameObject& parent = s.CreateGameObject("scene");
    parent.transform().SetPosition({0, 10, 0});

    GameObject& g =
        s.Instantiate(*prefab, {1, 2, 3}, engine::EulerToQuat({0, 90, 0}), &parent.transform());
    EXPECT_EQ(g.transform().parent(), &parent.transform());
    // The position passed in is a world position even when a parent is given: the parent stands at
    // y = 10, yet the result is 2, not 12.
    EXPECT_NEAR(g.transform().position().y, 2.f, 1e-5f);
    EXPECT_NEAR(g.transform().lossyScale().x, 2.f, 1e-5f);
    auto* h = g.GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->target, &g.transform().GetChild(0)->gameObject());

    // Makes the live object differ from its prefab, so a copy holding 7 must have come from the
    // object and not from the prefab's 3.
    h->count = 7;
    GameObject& copy = s.Instantiate(g, {5, 5, 5}, glm::quat(1, 0, 0, 0));
    auto* hc = copy.GetComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->count, 7);
    EXPECT_EQ(hc->target, &copy.transform().GetChild(0)->gameObject())
        << "a reference inside the copied tree points into the copy";
    EXPECT_EQ(copy.transform().childCount(), 2u);
    EXPECT_EQ(copy.tag(), "Tower");
    // The source has a parent, but the copy becomes a root because none was passed.
    EXPECT_EQ(copy.transform().parent(), nullptr);
    EXPECT_NEAR(copy.transform().position().x, 5.f, 1e-5f);
}

TEST_F(SceneTest, PersistentObjectsSurviveASceneChange) {
    auto& sm = engine::SceneManager::instance();
    Scene& first = sm.SetActiveScene(std::make_unique<Scene>("first"));
    GameObject& keep = first.CreateGameObject("keep");
    keep.AddComponent<Recorder>();
    GameObject& child = first.CreateGameObject("kid", &keep.transform());
    (void)child;
    first.CreateGameObject("drop").AddComponent<Recorder>();
    // Moves the object and its whole subtree into the persistent scene, so the first scene no
    // longer finds it.
    sm.DontDestroyOnLoad(keep);
    EXPECT_EQ(keep.scene(), &sm.persistentScene());
    EXPECT_EQ(child.scene(), &sm.persistentScene());
    EXPECT_EQ(first.Find("keep"), nullptr);

    sm.SetActiveScene(std::make_unique<Scene>("second"));
    // The reference named first must not be used after this call.
    sm.RunEndOfFrame();  // the first scene goes away here
    g_log.clear();
    sm.RunUpdate(1.f / 60);
    // No update had run before, so Start is still due here. The object "drop" is silent because it
    // went away with its scene.
    EXPECT_EQ(g_log, (std::vector<std::string>{"keep.Start", "keep.Update"}));
    // The manager is global and this fixture has no teardown, so the persistent object has to be
    // cleared here.
    sm.ResetForTests();
}
