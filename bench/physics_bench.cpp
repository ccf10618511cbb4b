// The standard pusher table: a 6 x 10 table, a kinematic plate 6 x 0.8 x 3 moving 1.5 units at
// 2 units/s with 2 s rests at each end, coins of radius 0.45 and thickness 0.12; coins that fall
// off the front are put back at the back. One fixed 1/60 s step per frame.
//
// Configurations:
//   engine   - the game's physics (engine::Scene + PhysicsWorld, resting coins frozen)
//   settings - the same world with freezing switched off (solver/broadphase settings only)
//   naive    - a plain Bullet set-up (tree broadphase, default shapes, the plate always awake)
//   anytilt  - engine with PhysicsSettings::coinContactsAnyTilt (no general convex test for coins)
//   played   - engine, but the coins start spread over the whole table, deepest at the plate and
//              thinning to the edge (PusherTestbed::PlayedPile), instead of flat layers of 42
//              over the front (48 layers at 2000 coins)
//   allcores - engine with PhysicsSettings::threads set (--threads=N, default the game's
//              choice, SuggestedPhysicsThreads()); its results equal engine's bit for bit
//   pushout  - engine with PhysicsSettings::pushOutOfFixedBodies (coins found deep inside the
//              table or the plate pushed out; the default, so the same as engine)
//   nopushout - engine with pushOutOfFixedBodies off (the game's --push-out off)
//
// Per size: mean and p99 ms per frame of the physics step, awake and frozen bodies (mean per
// frame), tunnels per simulated minute (coins found inside the table or the plate, over every
// frame of the run), coins fallen per minute before the rest phase, the time split by stage, and
// after a rest phase with the plate stopped at the back and the pile left alone (nothing put
// back; it starts once the plate has finished its cycle and is back) the settling time and the
// fastest coin over the table. Then freezes and thaws per step,
// the most thawed in one step and the most awake in one frame. After the run one CSV row per
// case is printed (physics_pairs: our narrowphase calls per frame, and of them those a pair's
// kept answer took, apart or touching), then naive/engine and engine/allcores ratios.
// --benchmark_min_time below 0.5 runs a short smoke version (a few simulated seconds).
// --seeds=K runs each case over K starting piles and pools the frames (piles of hundreds of coins
// are chaotic: one pile's counts can be off by a factor of two). --trace prints awake, frozen,
// thaws and the slowest frame every half second, and the fastest coin during the rest phase.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/ParallelNarrowphase.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PusherTestbed.h"
#include "engine/scene/Scene.h"

namespace {

using engine::PusherTestbed;
constexpr float kStep = PusherTestbed::kStep;
constexpr float kPlateBackZ = PusherTestbed::kPlateBackZ;
constexpr float kPlateY = PusherTestbed::kPlateY;
constexpr float kCoinR = PusherTestbed::kCoinR, kCoinH = PusherTestbed::kCoinH;

bool g_smoke = false;
// --trace: awake and frozen coins, thaws (all, most in one step) and the slowest frame every
// half second of the run.
bool g_trace = false;
// --seeds=K: each case over K starting piles (seeds 12345...), the frames pooled; piles of
// hundreds of coins are chaotic, so one run's counts can be off by a factor of two.
int g_seeds = 1;
int g_threads = 0;  // allcores; 0: the game's choice

// Fallen coins go back onto the plate's top at the back, dropped from a little above it.
glm::vec3 BackDrop(std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-2.5f, 2.5f), z(-3.0f, -2.2f), y(1.05f, 1.35f);
    return {x(rng), y(rng), z(rng)};
}

class Sim {
  public:
    virtual ~Sim() = default;
    virtual void Step(float plateZ, bool moving) = 0;
    virtual int count() const = 0;
    virtual glm::vec3 Position(int i) const = 0;
    virtual void PutBack(int i, const glm::vec3& p) = 0;
    virtual int Awake() const = 0;
    virtual int Frozen() const { return 0; }
    virtual float Speed(int i) const = 0;
    virtual engine::PhysicsStats Stats() const { return {}; }
};

// The game's physics, driven the way the game drives it.
class EngineSim : public Sim {
  public:
    EngineSim(const std::vector<glm::vec3>& coins, bool freeze, bool anyTilt, int threads = 1,
              bool pushOut = engine::Physics::defaultPushOutOfFixedBodies())
        : _table(coins, Settings(freeze, anyTilt, threads, pushOut)) {}
    void Step(float plateZ, bool moving) override { _table.StepPhysics(plateZ, moving); }
    int count() const override { return static_cast<int>(_table.coins().size()); }
    glm::vec3 Position(int i) const override {
        return _table.coins()[static_cast<size_t>(i)]->transform().position();
    }
    void PutBack(int i, const glm::vec3& p) override {
        // Flat and still, as a coin is dropped: one put back as it tumbled off the front, on its
        // rim at the drop height, lay up to 20 cm inside the plate under the pile on its top.
        engine::RigidBody* c = _table.coins()[static_cast<size_t>(i)];
        c->SetPosition(p);
        c->SetRotation(glm::quat(1, 0, 0, 0));
        c->SetVelocity({0, 0, 0});
        c->SetAngularVelocity({0, 0, 0});
    }
    int Awake() const override { return Stats().awake; }
    int Frozen() const override { return Stats().frozen; }
    float Speed(int i) const override {
        return glm::length(_table.coins()[static_cast<size_t>(i)]->velocity());
    }
    engine::PhysicsStats Stats() const override {
        return const_cast<PusherTestbed&>(_table).physics().stats();
    }

  private:
    static engine::PhysicsSettings Settings(bool freeze, bool anyTilt, int threads, bool pushOut) {
        engine::PhysicsSettings s;
        s.pushOutOfFixedBodies = pushOut;
        s.restFreezeEnabled = freeze;
        s.coinContactsAnyTilt = anyTilt;
        s.threads = threads;
        return s;
    }
    PusherTestbed _table;
};

// What a first attempt with Bullet looks like: defaults everywhere.
class NaiveSim : public Sim {
  public:
    explicit NaiveSim(const std::vector<glm::vec3>& coins) {
        _config = std::make_unique<btDefaultCollisionConfiguration>();
        _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
        _broadphase = std::make_unique<btDbvtBroadphase>();
        _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(),
                                                           _solver.get(), _config.get());
        _world->setGravity(btVector3(0, -9.81f, 0));
        for (const PusherTestbed::Box& b : PusherTestbed::Statics())
            Add(new btBoxShape(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f), 0.f, b.pos);
        _plate = Add(new btBoxShape(btVector3(3, 0.4f, 1.5f)), 0.f, {0, kPlateY, kPlateBackZ});
        _plate->setCollisionFlags(_plate->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        _plate->setActivationState(DISABLE_DEACTIVATION);
        _coinShape = std::make_unique<btCylinderShape>(btVector3(kCoinR, kCoinH * 0.5f, kCoinR));
        for (const glm::vec3& p : coins)
            _coins.push_back(Add(_coinShape.get(), 1.f, p, false));
    }
    ~NaiveSim() override {
        for (auto& b : _bodies)
            _world->removeRigidBody(b.get());
    }
    void Step(float plateZ, bool) override {
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(0, kPlateY, plateZ));
        _plate->setWorldTransform(t);
        _world->stepSimulation(kStep, 0, kStep);
    }
    int count() const override { return static_cast<int>(_coins.size()); }
    glm::vec3 Position(int i) const override {
        const btVector3& o = _coins[i]->getWorldTransform().getOrigin();
        return {o.x(), o.y(), o.z()};
    }
    void PutBack(int i, const glm::vec3& p) override {
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p.x, p.y, p.z));
        _coins[i]->setCenterOfMassTransform(t);
        _coins[i]->setLinearVelocity(btVector3(0, 0, 0));
        _coins[i]->setAngularVelocity(btVector3(0, 0, 0));
        _coins[i]->activate(true);
    }
    float Speed(int i) const override {
        return _coins[static_cast<size_t>(i)]->getLinearVelocity().length();
    }
    int Awake() const override {
        int n = 0;
        for (const btRigidBody* b : _coins)
            n += b->isActive() ? 1 : 0;
        return n;
    }

  private:
    btRigidBody* Add(btCollisionShape* shape, float mass, glm::vec3 p, bool own = true) {
        if (own) _shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p.x, p.y, p.z));
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = t;
        info.m_friction = 0.5f;
        _bodies.push_back(std::make_unique<btRigidBody>(info));
        _world->addRigidBody(_bodies.back().get());
        return _bodies.back().get();
    }
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::vector<std::unique_ptr<btCollisionShape>> _shapes;
    std::unique_ptr<btCylinderShape> _coinShape;
    std::vector<std::unique_ptr<btRigidBody>> _bodies;
    std::vector<btRigidBody*> _coins;
    btRigidBody* _plate = nullptr;
};

enum class Config { Engine, Settings, Naive, AnyTilt, Played, AllCores, PushOut, NoPushOut };
const char* Name(Config c) {
    switch (c) {
        case Config::Engine:
            return "engine";
        case Config::Settings:
            return "settings";
        case Config::AnyTilt:
            return "anytilt";
        case Config::Played:
            return "played";
        case Config::AllCores:
            return "allcores";
        case Config::PushOut:
            return "pushout";
        case Config::NoPushOut:
            return "nopushout";
        default:
            return "naive";
    }
}

struct Result {
    double mean = 0, p99 = 0, awake = 0, frozen = 0, tunnels = 0, fallen = 0;
    // Mean ms per frame by stage (engine configurations).
    double broadphase = 0, ours = 0, general = 0, solver = 0, other = 0;
    double generalPairs = 0;   // general convex calls per frame
    double parallelPairs = 0;  // coin pairs per frame answered on the threads
    // Our narrowphase calls per frame, and those answered by the pair's last answer.
    double ourPairs = 0, keptApart = 0, keptTouching = 0;
    // After the run the plate stops at the back: seconds until no coin on the table moves
    // faster than 0.5 units/s (-1: not within the rest phase), and the fastest coin at its end.
    double settleS = -1, restSpeed = 0;
    // Freezing and thawing (engine configurations): per step on average, the most thawed in one
    // step (the size of the largest thaw wave) and the most awake coins in one frame.
    double freezes = 0, thaws = 0, maxThaws = 0, maxAwake = 0;
};
std::map<std::pair<int, int>, Result> g_results;  // (coins, config)

void BM_Pusher(benchmark::State& state, Config config) {
    const int n = static_cast<int>(state.range(0));
    // Settling is not timed; the measured part always holds full plate cycles (5.5 s each).
    // A 2000-coin table overflows and every coin stays in motion (up to a second a frame once
    // the back of the plate jams), so that size gets a shorter run.
    const float settle = g_smoke ? 0.5f : (n >= 2000 ? 1.f : 3.f);
    const float measure = g_smoke ? 1.f : (n >= 2000 ? 2.75f : (n >= 1000 ? 11.f : 22.f));
    const float restPhase = g_smoke ? 0.5f : (n >= 2000 ? 2.f : 4.f);
    Result r;
    for (auto _ : state) {
        std::vector<double> ms;
        double awake = 0, frozen = 0;
        engine::PhysicsStats split;
        int tunnels = 0, fallen = 0;
        double simulated = 0;  // seconds over all seeds, the plate's return and rest included
        for (int seed = 0; seed < g_seeds; ++seed) {
            std::mt19937 rng(12345 + static_cast<unsigned>(seed));
            std::vector<glm::vec3> start = config == Config::Played
                                               ? PusherTestbed::PlayedPile(n, rng)
                                               : PusherTestbed::InitialPile(n, rng);
            std::unique_ptr<Sim> sim;
            if (config == Config::Naive) {
                sim = std::make_unique<NaiveSim>(start);
            } else if (config == Config::AllCores) {
                sim = std::make_unique<EngineSim>(start, true, false, g_threads);
            } else if (config == Config::PushOut) {
                sim = std::make_unique<EngineSim>(start, true, false, 1, true);
            } else if (config == Config::NoPushOut) {
                sim = std::make_unique<EngineSim>(start, true, false, 1, false);
            } else {
                sim = std::make_unique<EngineSim>(start, config != Config::Settings,
                                                  config == Config::AnyTilt);
            }
            PusherTestbed::PlateDriver plate;
            double settleS = -1, restSpeed = 0;
            std::vector<char> gone(static_cast<size_t>(sim->count()), 0);
            struct {
                int thaws = 0, maxThaws = 0, unjammed = 0, pushedOut = 0;
                double maxMs = 0;
            } trace;
            int frames = static_cast<int>((settle + measure) / kStep + 0.5f);
            int settleFrames = static_cast<int>(settle / kStep + 0.5f);
            int restFrames = static_cast<int>(restPhase / kStep + 0.5f);
            // The rest phase starts once the plate is back (it finishes its cycle first, up to
            // 2.5 s) and then holds it there.
            int restStart = -1;
            for (int f = 0; restStart < 0 || f < restStart + restFrames; ++f) {
                bool after = f >= frames;
                bool moving = after && plate.state == 0 ? false : plate.Step();
                if (after && restStart < 0 && plate.state == 0) restStart = f;
                bool resting = restStart >= 0;
                simulated += kStep;
                auto t0 = std::chrono::steady_clock::now();
                sim->Step(plate.z, moving);
                auto t1 = std::chrono::steady_clock::now();
                bool timed = f >= settleFrames && !after;
                if (g_trace) {
                    engine::PhysicsStats st = sim->Stats();
                    double frameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
                    trace.thaws += st.thaws;
                    trace.maxThaws = std::max(trace.maxThaws, st.thaws);
                    trace.unjammed += st.unjammed;
                    trace.pushedOut += st.pushedOut;
                    trace.maxMs = std::max(trace.maxMs, frameMs);
                    if ((f + 1) % 30 == 0) {
                        std::printf(
                            "trace,%d,%s,%.1f,%s,awake %d,frozen %d,thaws %d,max %d,unjammed "
                            "%d,pushed_out %d,max_ms %.2f\n",
                            n, Name(config), (f + 1) * kStep, after ? "rest" : "run", st.awake,
                            st.frozen, trace.thaws, trace.maxThaws, trace.unjammed, trace.pushedOut,
                            trace.maxMs);
                        trace = {};
                    }
                }
                float fastest = 0.f;
                glm::vec3 fastestAt{0.f};
                for (int i = 0; i < sim->count(); ++i) {
                    if (gone[static_cast<size_t>(i)]) continue;
                    glm::vec3 p = sim->Position(i);
                    if (p.y < -2.f) {
                        // The rest phase leaves the pile alone: what falls then stays gone.
                        if (after) {
                            gone[static_cast<size_t>(i)] = 1;
                            continue;
                        }
                        ++fallen;
                        sim->PutBack(i, BackDrop(rng));
                    } else if (PusherTestbed::Tunnelled(p, plate.z)) {
                        if (g_trace)
                            std::printf("trace_tunnel,%d,%s,%.2f,at %.2f %.2f %.2f,plate %.2f\n", n,
                                        Name(config), (f + 1) * kStep, p.x, p.y, p.z, plate.z);
                        ++tunnels;
                        sim->PutBack(i, BackDrop(rng));
                    } else if (resting && p.y > -0.5f && std::abs(p.x) < 3.f &&
                               std::abs(p.z) < 5.f) {
                        float v = sim->Speed(i);
                        if (v > fastest) {
                            fastest = v;
                            fastestAt = p;
                        }
                    }
                }
                if (resting) {
                    if (g_trace && (f + 1) % 30 == 0)
                        std::printf("trace_rest,%d,%s,%.1f,fastest %.2f at %.2f %.2f %.2f\n", n,
                                    Name(config), (f + 1) * kStep, fastest, fastestAt.x,
                                    fastestAt.y, fastestAt.z);
                    if (fastest >= 0.5f)
                        settleS = -1;
                    else if (settleS < 0)
                        settleS = (f - restStart + 1) * kStep;
                    restSpeed = fastest;
                    continue;
                }
                if (!timed) continue;
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                awake += sim->Awake();
                frozen += sim->Frozen();
                engine::PhysicsStats st = sim->Stats();
                split.broadphaseMs += st.broadphaseMs;
                split.ourContactsMs += st.ourContactsMs;
                split.generalContactsMs += st.generalContactsMs;
                split.solverMs += st.solverMs;
                split.otherMs += st.otherMs;
                split.generalPairs += st.generalPairs;
                split.parallelPairs += st.parallelPairs;
                split.ourPairs += st.ourPairs;
                split.keptApartPairs += st.keptApartPairs;
                split.keptTouchingPairs += st.keptTouchingPairs;
                r.freezes += st.freezes;
                r.thaws += st.thaws;
                r.maxThaws = std::max(r.maxThaws, static_cast<double>(st.thaws));
                r.maxAwake = std::max(r.maxAwake, static_cast<double>(sim->Awake()));
            }
            // Over several seeds: the slowest to settle (never, if one never does), the fastest.
            if (seed == 0 || (r.settleS >= 0 && settleS >= 0))
                r.settleS = std::max(r.settleS, settleS);
            else
                r.settleS = -1;
            r.restSpeed = std::max(r.restSpeed, restSpeed);
        }
        double total = 0;
        for (double m : ms)
            total += m;
        double frameCount = static_cast<double>(ms.size());
        r.mean = total / frameCount;
        std::vector<double> sorted = ms;
        size_t k = std::min(sorted.size() - 1, static_cast<size_t>(sorted.size() * 0.99));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k), sorted.end());
        r.p99 = sorted[k];
        r.awake = awake / frameCount;
        r.frozen = frozen / frameCount;
        r.broadphase = split.broadphaseMs / frameCount;
        r.ours = split.ourContactsMs / frameCount;
        r.general = split.generalContactsMs / frameCount;
        r.solver = split.solverMs / frameCount;
        r.other = split.otherMs / frameCount;
        r.generalPairs = split.generalPairs / frameCount;
        r.parallelPairs = split.parallelPairs / frameCount;
        r.ourPairs = split.ourPairs / frameCount;
        r.keptApart = split.keptApartPairs / frameCount;
        r.keptTouching = split.keptTouchingPairs / frameCount;
        r.freezes /= frameCount;
        r.thaws /= frameCount;
        // Every frame counts for tunnels, the untimed start and the rest phase too.
        r.tunnels = tunnels * 60.0 / simulated;
        r.fallen = fallen * 60.0 / (settle + measure) / g_seeds;
        state.SetIterationTime(r.mean / 1000.0);
    }
    state.counters["mean_ms"] = r.mean;
    state.counters["p99_ms"] = r.p99;
    state.counters["awake"] = r.awake;
    state.counters["frozen"] = r.frozen;
    state.counters["tunnels_per_min"] = r.tunnels;
    state.counters["fallen_per_min"] = r.fallen;
    g_results[{n, static_cast<int>(config)}] = r;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {100, 300, 600, 1000, 2000})
        b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Pusher, engine, Config::Engine)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, settings, Config::Settings)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, naive, Config::Naive)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, anytilt, Config::AnyTilt)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, played, Config::Played)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, allcores, Config::AllCores)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, pushout, Config::PushOut)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Pusher, nopushout, Config::NoPushOut)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* flag = "--benchmark_min_time=";
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            g_smoke = std::atof(argv[i] + std::strlen(flag)) < 0.5;
    }
    // Our own flags, taken out before Google Benchmark sees the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            g_trace = true;
        } else if (std::strncmp(argv[i], "--seeds=", 8) == 0) {
            g_seeds = std::max(1, std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            g_threads = std::atoi(argv[i] + 10);
            if (g_threads < 1) {
                std::fprintf(stderr, "physics_bench: --threads wants a count of at least 1\n");
                return 1;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (g_threads == 0) g_threads = engine::SuggestedPhysicsThreads();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "physics,coins,config,mean_ms,p99_ms,awake,frozen,tunnels_per_min,fallen_per_min,"
        "settle_s,rest_speed\n");
    for (const auto& [key, r] : g_results) {
        std::printf("physics,%d,%s,%.3f,%.3f,%.1f,%.1f,%.1f,%.1f,%.2f,%.3f\n", key.first,
                    Name(static_cast<Config>(key.second)), r.mean, r.p99, r.awake, r.frozen,
                    r.tunnels, r.fallen, r.settleS, r.restSpeed);
    }
    std::printf(
        "physics_split,coins,config,broadphase_ms,our_contacts_ms,general_contacts_ms,"
        "solver_ms,other_ms,general_calls_per_frame,parallel_pairs_per_frame\n");
    for (const auto& [key, r] : g_results) {
        if (key.second == static_cast<int>(Config::Naive)) continue;
        std::printf("physics_split,%d,%s,%.3f,%.3f,%.3f,%.3f,%.3f,%.0f,%.0f\n", key.first,
                    Name(static_cast<Config>(key.second)), r.broadphase, r.ours, r.general,
                    r.solver, r.other, r.generalPairs, r.parallelPairs);
    }
    std::printf("physics_pairs,coins,config,our_calls_per_frame,kept_apart,kept_touching\n");
    for (const auto& [key, r] : g_results) {
        if (key.second == static_cast<int>(Config::Naive)) continue;
        std::printf("physics_pairs,%d,%s,%.0f,%.0f,%.0f\n", key.first,
                    Name(static_cast<Config>(key.second)), r.ourPairs, r.keptApart, r.keptTouching);
    }
    std::printf("physics_rest,coins,config,freezes_per_step,thaws_per_step,max_thaws,max_awake\n");
    for (const auto& [key, r] : g_results) {
        if (key.second == static_cast<int>(Config::Naive)) continue;
        std::printf("physics_rest,%d,%s,%.2f,%.2f,%.0f,%.0f\n", key.first,
                    Name(static_cast<Config>(key.second)), r.freezes, r.thaws, r.maxThaws,
                    r.maxAwake);
    }
    for (int n : {100, 300, 600, 1000, 2000}) {
        auto e = g_results.find({n, static_cast<int>(Config::Engine)});
        auto v = g_results.find({n, static_cast<int>(Config::Naive)});
        if (e == g_results.end() || v == g_results.end() || e->second.mean <= 0) continue;
        std::printf("physics_ratio,%d,naive/engine,%.2f,%.2f\n", n, v->second.mean / e->second.mean,
                    v->second.p99 / e->second.p99);
    }
    for (int n : {100, 300, 600, 1000, 2000}) {
        auto e = g_results.find({n, static_cast<int>(Config::Engine)});
        auto a = g_results.find({n, static_cast<int>(Config::AllCores)});
        if (e == g_results.end() || a == g_results.end() || a->second.mean <= 0) continue;
        std::printf("physics_ratio,%d,engine/allcores(%d threads),%.2f,%.2f\n", n, g_threads,
                    e->second.mean / a->second.mean, e->second.p99 / a->second.p99);
    }
    return 0;
}
