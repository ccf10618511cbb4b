/*
 * Drives the pusher table from loading to teardown, and owns the money that is still travelling to
 * the player's balance. Start restores the saved items and towers, then lets Update run the taps,
 * timers and spawner, while LateUpdate runs the timer that saves the table. Items report their
 * arrival and removal here, which keeps the entity lists and the on-table sums of the reward and
 * mystery presenters in step. Each payout becomes a PendingCredit shared between the pending list
 * and the tweens of its fly effect; whichever gets to Credit first pays it, and later calls do
 * nothing.
 */
#include "table/MainScene.h"

#include <algorithm>
#include <cmath>

#include "core/AudioConfig.h"
#include "core/SAudioManager.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/app/App.h"
#include "engine/gfx/SceneDraw.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/input/Input.h"
#include "engine/platform/Random.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "rules/WorldPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "table/SpawnTemplateConfig.h"
#include "table/TableHud.h"
#include "table/TableSnapshot.h"
#include "ui/SDialogManager.h"

namespace {
// Quit and background notices cannot be removed from the app: each driver gets a generation
// and notices of an older one do nothing.
int g_generation = 0;
// Stays true once set, so a table loaded later does not add a second pair of handlers.
bool g_noticesInstalled = false;

// The handlers look up MainScene::instance when they fire instead of capturing a driver, so one
// installation serves whichever table is current.
void InstallNotices() {
    if (g_noticesInstalled) return;
    g_noticesInstalled = true;
    engine::App& app = engine::App::instance();
    // Payouts in flight and the latest table must reach the store before it is flushed; the
    // player root saves again afterwards, which writes nothing new.
    auto flush = [] {
        MainScene* s = MainScene::instance;
        // Between two tables the instance is null and there is nothing to settle or save.
        if (!s || !MainScene::isInitValid) return;
        s->SettleAllPendingCredits();
        s->SaveSnapshot();
        SDataManager::instance().SaveAllAndFlush();
    };
    app.AddQuitHandler(flush);
    app.AddBackgroundHandler([flush](bool background) {
        // The notice comes with false as well, on the return to the foreground, which needs no
        // flush.
        if (background) flush();
    });
}
}  // namespace

void MainScene::Describe(engine::TypeBuilder<MainScene>& t) {
    t.Field("_scene", &MainScene::_scene);
}

// The newest driver takes over the static instance, which is why OnDestroy checks that it still
// owns it. Without a scene root, sceneScale keeps the value it had.
void MainScene::Awake() {
    instance = this;
    isInitValid = true;
    _generation = ++g_generation;
    if (_scene) sceneScale = _scene->localScale().z;
    SPlayer::instance().CheckInit();
    InstallNotices();
}

// The order matters: the spawner is initialised before items are loaded into it, saved items come
// back before the towers, and the player object is told that the game is ready after both. The
// listeners are keyed by this object, so OnDestroy can drop them with one call.
void MainScene::Start() {
    engine::Scene* scene = gameObject().scene();
    // The volumes stay as triggers; only their meshes go.
    for (const char* tag : {"ItemRewardArea", "ItemDestroyArea"}) {
        for (engine::GameObject* g : scene->FindGameObjectsWithTag(tag)) {
            if (auto* r = g->GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
        }
    }
    _spawnManager.Init(_scene);
    if (SpawnTemplateConfig* c = SpawnTemplateConfig::instance()) c->RemoveAllPointObject();

    SPlayer::crazyMode().listener.OnEnterCrazyMode(this, [this] { EnterCrazyMode(); });
    SPlayer::crazyMode().listener.OnExitCrazyMode(this, [this] { ExitCrazyMode(); });
    SPlayer::slot().listener.OnSpinFinish(this, [this] { SlotSpinReward(); });

    _isUseTouch = IsUseTouch();
    InitTouchListener();

    _spawnManager.LoadEntityFromData();
    // A tower restored half-built still owes the slot its finish notice, so it gets the same
    // callback as a freshly won one.
    TableSnapshot::RestoreTowers(_spawnManager, [this] { OnSlotRewardTowerFinish(); });

    SPlayer::instance().OnGameInitFinish();
    // The game is held for the first 0.3 seconds. After that a check every 0.1 seconds sets the
    // running flag from whether a dialog is open, so a value set elsewhere lasts until the next
    // check at most.
    SPlayer::isRunning(false);
    _timer.SetTimer(0.3f, [this] {
        SPlayer::isRunning(true);
        _tableStarted = true;
        _timer.SetTimer(
            0.1f, [] { SPlayer::isRunning(!SDialogManager::instance().hasAnyDialog()); },
            "CheckDialog", 0);
    });

    SAudioManager::SetMainBackgroundMusic(AudioConfig::mainBackgroundMusic());
    SAudioManager::PlayMusic(AudioConfig::mainBackgroundMusic());

    _lateTimer.SetTimer(
        1.f, [this] { SaveSnapshot(); }, "UpdateEntityDataList", 0);

    GameTagHelper::instance().EnterMainScene();
    SPlayer::slot().EnterMainScene();
    GameStatisticsHelper::instance().ShowMain();

    if (Util::IsLog)
        _timer.SetTimer(
            3.f, [] { SPlayer::reward().PrintLogCashAndGold("MainScene"); }, "PrintLog", 0);
    _timer.SetTimer(1.f, [] { SPlayer::slot().CheckEntityEnterSlotReward(); });
}

void MainScene::Update() {
    float dt = engine::Time::deltaTime();
    // The HUD may come up after the table (or be replaced): follow its view.
    TableHud* hud = TableHud::current();
    engine::GComponent* view = hud ? hud->mainView() : nullptr;
    // The pointer comparison catches a HUD that appeared, vanished or was swapped. The expiry test
    // catches a new view allocated at the address of the old one, where the pointers match but the
    // subscription went with the old view.
    if (view != _touchView || (_touchView && _touchViewAlive.expired())) InitTouchListener();
    _timer.Update(dt);
    _spawnManager.Update(dt);
}

// The snapshot has a timer of its own so that it is taken here and not in the middle of Update,
// where the spawner is advancing.
void MainScene::LateUpdate() {
    _lateTimer.Update(engine::Time::deltaTime());
}

void MainScene::OnDestroy() {
    // Not saved here: the items are already leaving; the last second's snapshot stands.
    SettleAllPendingCredits();
    _spawnManager.Destroy();
    SPlayer::RemoveAllListener(this);
    if (_pointerHandle) engine::Input::instance().Remove(_pointerHandle);
    _pointerHandle = 0;
    DropTouchView();
    // Items removed from now on must not call into this object.
    if (instance == this) {
        // Skipped when a newer driver has already replaced this one in Awake; clearing it then
        // would cut off the live table.
        instance = nullptr;
        isInitValid = false;
    }
}

bool MainScene::IsUseTouch() {
    // Desktop builds read the mouse.
    return false;
}

// The raw pointer is kept for comparison; the view is reached through the weak pointer, so one
// that has already been freed is not touched.
void MainScene::DropTouchView() {
    if (auto v = _touchViewAlive.lock()) v->onTouchBegin.Remove(this);
    _touchView = nullptr;
    _touchViewAlive.reset();
}

// May be called repeatedly: the old view subscription is dropped first, and the pointer listener
// is added just once because its handle is kept. With no HUD the raw listener alone serves the
// table.
void MainScene::InitTouchListener() {
    DropTouchView();
    TableHud* hud = TableHud::current();
    engine::GComponent* view = hud ? hud->mainView() : nullptr;
    if (view) {
        _touchView = view;
        _touchViewAlive = view->weak_from_this();
        view->onTouchBegin.Add(this, [this, view](engine::EventContext& ctx) {
            engine::GObject* hit = ctx.initiator;
            if (!hit) return;
            // A HUD button or a dialog took it.
            if (hit != view && hit->touchable()) return;
            // The event carries UI coordinates, while OnTouch expects a window point like the one
            // the pointer listener passes.
            OnTouch(engine::GRoot::inst().GlobalToScreen(ctx.position));
        });
    }
    if (!_pointerHandle) {
        // Taps that no UI object takes (no HUD, or a HUD that lets them through) reach the
        // table here; the UI hears every press first.
        _pointerHandle = engine::Input::instance().AddPointerListener(
            [this](const engine::PointerEvent& e) {
                if (e.phase != engine::PointerPhase::Began) return false;
                if (!isInitValid || instance != this) return false;
                OnTouch({e.x, e.y});
                return true;
            },
            1000);
    }
}

// Both touch routes end here. The checks run from the empty purse to the cool-down to the spawn,
// and the player pays last.
void MainScene::OnTouch(glm::vec2 point) {
    GamePresenter& game = SPlayer::game();
    if (game.coinCount() <= 0) {
        if (!SDialogManager::instance().hasAnyDialog())
            SDialogManager::instance().OpenDialogByName("ObtainCoinDialog");
        return;
    }
    if (_timer.HasTimer(TOUCH_INTERVAL)) return;
    // The timer does nothing when it fires; its presence is the cool-down. It starts before the
    // spawn, so a tap that misses the table also blocks the next 0.2 seconds, which limits drops
    // to about five a second.
    _timer.SetTimer(
        TOUCH_INTERVAL_SECONDS, [] {}, TOUCH_INTERVAL);
    bool green = game.greenCoinCount() > 0;
    // The coin is charged only once it exists: a tap that finds no table costs nothing.
    GameEntity* e = _spawnManager.SpawnObjectWithTouchPoint(
        green ? EntityType::GreenCoin : EntityType::GoldCoin, point);
    if (!e) return;
    game.CostCoinCount(1);
    // A green coin is also one of the ordinary coins, so both counters drop: 10 coins with 2 green
    // become 9 with 1 green.
    if (green) game.CostGreenCoinCount(1);
    ++_tapsDropped;
}

// The item stores its own list position. Iterators of a std::list survive the insertion and
// removal of other elements, so OnGameEntityRemove can erase it without a search.
void MainScene::OnGameEntityAdd(GameEntity* e) {
    _entities.push_back(e);
    e->linkNode = std::prev(_entities.end());
    e->hasLinkNode = true;
    RewardPresenter& reward = SPlayer::reward();
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    switch (e->entityType()) {
        case EntityType::GoldCoin:
            // The value is frozen here because the flag can change later: a coin registered at 5
            // and then raised to 10 still takes 5 off the sum when it leaves.
            e->registeredValue = e->flagIndex();
            reward.goldValueOnTable(reward.goldValueOnTable() + e->registeredValue);
            break;
        case EntityType::GreenCoin:
            _greenCoinEntities.push_back(e);
            e->greenCoinLinkNode = std::prev(_greenCoinEntities.end());
            e->hasGreenCoinLinkNode = true;
            e->registeredValue = e->flagIndex();
            reward.greenValueOnTable(reward.greenValueOnTable() + e->registeredValue);
            UpdateTotalGreenCoinCashCount();
            break;
        case EntityType::BundleDollar:
            mystery.bundleDollarCountOnTable += 1;
            break;
        case EntityType::AmazonCard:
            mystery.amazonCardCountOnTable += 1;
            break;
        // Animals and chips are listed but have no on-table sum.
        default:
            break;
    }
}

void MainScene::OnGameEntityRemove(GameEntity* e) {
    // Makes a second removal harmless; without it the sums would be reduced twice and a dead
    // iterator erased.
    if (!e->hasLinkNode) return;
    RewardPresenter& reward = SPlayer::reward();
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    switch (e->entityType()) {
        case EntityType::GoldCoin:
            reward.goldValueOnTable(reward.goldValueOnTable() - e->registeredValue);
            break;
        case EntityType::GreenCoin:
            // The coin must be off the green list before the cash total below is recalculated, or
            // it would still be counted.
            if (e->hasGreenCoinLinkNode) _greenCoinEntities.erase(e->greenCoinLinkNode);
            e->hasGreenCoinLinkNode = false;
            reward.greenValueOnTable(reward.greenValueOnTable() - e->registeredValue);
            UpdateTotalGreenCoinCashCount();
            break;
        case EntityType::BundleDollar:
            mystery.bundleDollarCountOnTable -= 1;
            break;
        case EntityType::AmazonCard:
            mystery.amazonCardCountOnTable -= 1;
            break;
        default:
            break;
    }
    _entities.erase(e->linkNode);
    e->hasLinkNode = false;
}

// Rebuilds the total from each green coin's current flag rather than adjusting it by
// registeredValue, so it walks the whole green list on each green coin added or removed.
void MainScene::UpdateTotalGreenCoinCashCount() {
    RewardPresenter& reward = SPlayer::reward();
    int64_t sum = 0;
    for (GameEntity* g : _greenCoinEntities)
        sum += reward.CalcCashWithGreenValueTable(g->flagIndex());
    reward.cashCountOnTable(sum);
}

size_t MainScene::pendingCreditCount() const {
    // Credit marks a payout as settled before it prunes the list, so settled entries have to be
    // filtered out here and in the sums below.
    return static_cast<size_t>(
        std::count_if(_pending.begin(), _pending.end(), [](const auto& c) { return !c->settled; }));
}

int64_t MainScene::pendingGold() const {
    int64_t sum = 0;
    for (const auto& c : _pending)
        if (!c->settled && c->coinType == 0 && !c->isFloatGold1 && !c->isFloatGold5)
            sum += c->amount;
    return sum;
}

// Tenths keep the sum in whole numbers: one 0.1 coin and two 0.5 coins in flight give 1 + 5 + 5 =
// 11. Whole-gold payouts add 0, as pendingGold covers them.
int64_t MainScene::pendingGoldTenths() const {
    int64_t sum = 0;
    for (const auto& c : _pending)
        if (!c->settled && c->coinType == 0) sum += c->isFloatGold1 ? 1 : c->isFloatGold5 ? 5 : 0;
    return sum;
}

int64_t MainScene::pendingCash() const {
    int64_t sum = 0;
    for (const auto& c : _pending)
        if (!c->settled && c->coinType == 1) sum += c->amount;
    return sum;
}

void MainScene::Credit(PendingCredit& c) {
    if (c.settled) return;
    // Set before any balance changes, so the landing callback, the kill handlers and a settle on
    // quit can all call this and still pay once.
    c.settled = true;
    RewardPresenter& reward = SPlayer::reward();
    if (c.coinType == 1) {
        reward.cash(reward.cash() + c.amount);
        s_creditedCash += c.amount;
    } else if (c.isFloatGold1) {
        reward.floatGold(reward.floatGold() + 0.1f);
        s_creditedGoldTenths += 1;
    } else if (c.isFloatGold5) {
        reward.floatGold(reward.floatGold() + 0.5f);
        s_creditedGoldTenths += 5;
    } else {
        reward.gold(reward.gold() + c.amount);
        s_creditedGold += c.amount;
    }
    SAudioManager::PlayUISoundLimit(AudioConfig::rewardMoneyLittle(), 0.2f, 1);
    // This may release the list's reference to c itself, so callers must hold their own shared
    // pointer during the call, and c must not be used after this line.
    if (instance) std::erase_if(instance->_pending, [](const auto& p) { return p->settled; });
}

void MainScene::SettleAllPendingCredits() {
    // Credit erases from _pending, which would invalidate a loop over it. The copy also keeps each
    // payout alive while it is credited.
    auto pending = _pending;
    for (auto& c : pending)
        Credit(*c);
}

void MainScene::SaveSnapshot() {
    // Nothing is written before the presenters are ready. hasInstance comes first because the
    // second test needs the player object.
    if (!SPlayer::hasInstance() || !SPlayer::instance().isInitAllPresenter()) return;
    TableSnapshot::Save(*this);
}

// The label rises for one second and then fades; the coin icon starts at that one-second mark and
// lands 1.45 seconds later, so the balance changes about 2.45 seconds after the call.
void MainScene::ShowCoinFlyEffect(engine::GameObject* obj, int coinType, int64_t coinCount,
                                  bool isFloatGold1, bool isFloatGold5) {
    SVibrationManager::ShortVibrateLimit("main_scene_show_coin_fly", 1, 1.f);
    if (SAudioManager::AllowPlayUISoundLimit("coin_pick_up"))
        SAudioManager::PlayUISoundLimit(AudioConfig::coinPickUp(), "coin_pick_up", 0.3f, 1);

    auto credit = std::make_shared<PendingCredit>();
    credit->coinType = coinType;
    credit->amount = coinCount;
    credit->isFloatGold1 = isFloatGold1;
    credit->isFloatGold5 = isFloatGold5;
    // Listed before any UI work, so a quit or scene end at any later point finds the payout and
    // settles it.
    _pending.push_back(credit);

    TableHud* hud = TableHud::current();
    engine::GComponent* view = hud ? hud->mainView() : nullptr;
    // Without a HUD there is nothing to fly to; the payout is never lost for that.
    std::string item = isFloatGold5    ? "金币+0.5"
                       : isFloatGold1  ? "金币+0.1"
                       : coinType == 1 ? "绿币+"
                                       : "金币+";
    engine::GObjectPtr label = view ? engine::UIPackage::CreateObject("main", item) : nullptr;
    if (!label) {
        Credit(*credit);
        return;
    }
    // One label for every amount: its text is the amount.
    if (!isFloatGold1 && !isFloatGold5)
        label->SetText(coinType == 1 ? "+$" + RewardPresenter::ToCashString(coinCount)
                                     : "+" + std::to_string(coinCount));
    // A touchable label would count as a HUD hit in InitTouchListener and swallow taps meant for
    // the table.
    label->SetTouchable(false);
    float rootW = view->width(), rootH = view->height();
    glm::vec2 screenX{0.f};
    if (obj) {
        // The camera has to match the scene before the item's position is projected. Without an
        // object, the label starts at the left edge.
        engine::SyncViewWithScene();
        glm::vec3 s = engine::ViewCamera::Main().WorldToScreen(obj->transform().position());
        screenX = view->GlobalToLocal(engine::GRoot::inst().ScreenToGlobal({s.x, s.y}));
    }
    // Keeps the whole label inside the view: a view 1080 wide and a label 200 wide allow 0 to 880.
    // The inner max covers a label wider than the view, since std::clamp needs its upper bound not
    // to be below the lower one.
    float x = std::clamp(screenX.x, 0.f, std::max(0.f, rootW - label->width()));
    label->SetPivot(0.5f, 0.5f, true);
    // The position refers to the label's centre, hence the added half width: x = 880 places it at
    // 980. It starts fully below the bottom edge.
    label->SetXY(x + label->width() * 0.5f, rootH + label->height());
    label->SetScale(0.8f, 0.8f);
    view->AddChild(label);

    // The tween accessors use a raw pointer; the shared pointer in the fade callback keeps the
    // label alive until it is disposed.
    engine::GObject* L = label.get();
    auto getY = [L] { return L->y(); };
    auto setY = [L](float v) { L->SetY(v); };
    int r = engine::Random::Range(6, 9);
    auto rise = engine::tween::NewSequence();
    // Each step of r is 5 percent of the view height, so r = 6 in a view 1920 high lifts the label
    // by 576. The next step adds a fixed 40.
    rise->Append(engine::tween::To(getY, setY, -rootH * r * 5.f / 100.f, 0.5f)
                     ->SetRelative()
                     .SetEase(engine::Ease::OutQuad)
                     .shared_from_this());
    rise->Append(engine::tween::To(getY, setY, -40.f, 0.5f)
                     ->SetRelative()
                     .SetEase(engine::Ease::OutQuad)
                     .shared_from_this());
    rise->SetTarget(L);
    auto getS = [L] { return L->scale().x; };
    auto setS = [L](float v) { L->SetScale(v, v); };
    auto grow = engine::tween::NewSequence();
    grow->Append(engine::tween::To(getS, setS, 0.95f, 0.5f)
                     ->SetEase(engine::Ease::OutQuad)
                     .shared_from_this());
    grow->Append(engine::tween::To(getS, setS, 1.0f, 0.75f)
                     ->SetEase(engine::Ease::OutQuad)
                     .shared_from_this());
    grow->SetTarget(L);
    auto fade = engine::tween::NewSequence();
    fade->AppendInterval(1.f);
    fade->Append(
        engine::tween::To([L] { return L->alpha(); }, [L](float a) { L->SetAlpha(a); }, 0.f, 0.5f));
    fade->AppendCallback([label] { label->Dispose(); });
    fade->SetTarget(L);

    // The icon leaves a second later and credits the payout when it lands.
    std::string clipItem = coinType == 1 ? "美元旋转" : "金币旋转动画";
    glm::vec2 target = coinType == 1 ? hud->cashTarget() : hud->goldTarget();
    // Tells a launch killed early from one whose callback has run. Once the icon exists, its own
    // sequence owes the payout, and crediting on the launch's kill would pay before the landing.
    auto iconStarted = std::make_shared<bool>(false);
    auto launch =
        engine::tween::DelayedCall(1.f, [credit, iconStarted, clipItem, target, label, view] {
            *iconStarted = true;
            engine::GObjectPtr icon = engine::UIPackage::CreateObject("main", clipItem);
            if (!icon || view->isDisposed()) {
                // No flight will follow, so the payout cannot wait for a landing.
                Credit(*credit);
                return;
            }
            icon->SetTouchable(false);
            icon->SetPivot(0.5f, 0.5f, true);
            // The label is positioned by its centre, so taking off half its height puts the icon's
            // centre on the label's top edge.
            icon->SetXY(label->x(), label->y() - label->height() * 0.5f);
            view->AddChild(icon);
            engine::GObject* I = icon.get();
            auto fly = engine::tween::NewSequence();
            fly->AppendInterval(0.65f);
            fly->Append(engine::tween::To<glm::vec2>([I] { return I->xy(); },
                                                     [I](glm::vec2 p) { I->SetXY(p.x, p.y); },
                                                     target, 0.8f)
                            ->SetEase(engine::Ease::OutQuad)
                            .shared_from_this());
            fly->AppendCallback([credit, I] {
                // On landing the clip stops spinning and returns to its first frame, then fades as
                // a still picture.
                if (auto* mc = I->asMovieClip()) {
                    mc->SetPlaying(false);
                    mc->Rewind();
                }
                Credit(*credit);
            });
            fly->Append(engine::tween::To([I] { return I->alpha(); },
                                          [I](float a) { I->SetAlpha(a); }, 0.f, 0.2f));
            fly->AppendCallback([icon] { icon->Dispose(); });
            // 1.45 is the 0.65 wait plus the 0.8 flight, so the icon swells while it fades. Change
            // it together with those two.
            fly->Insert(1.45f, engine::tween::To([I] { return I->scale().x; },
                                                 [I](float v) { I->SetScale(v, v); }, 2.f, 0.2f));
            // Killed before it landed (the view went away, a tween sweep): credit it now.
            fly->OnKill([credit] { Credit(*credit); });
            fly->SetTarget(I);
        });
    launch->OnKill([credit, iconStarted] {
        if (!*iconStarted) Credit(*credit);
    });
    launch->SetTarget(L);
}

// Three waves follow one another, with coins 0.1 seconds apart. With counts of 10, 5 and 10 they
// start at 1.0, 2.0 and 2.5 seconds. Negative counts are treated as 0, or they would pull the
// later start times forward.
void MainScene::EnterCrazyMode() {
    RewardConfig::CrazyCoinEntry entry = SPlayer::crazyMode().crazyCoinConfig();
    int g1 = std::max(0, entry.goldCoin1), gr = std::max(0, entry.greenCoin),
        g2 = std::max(0, entry.goldCoin2);
    _timer.SetTimer(1.f, [this, g1] { CrazyWave(EntityType::GoldCoin, g1, true); });
    _timer.SetTimer(g1 * 0.1f + 1.f, [this, gr] { CrazyWave(EntityType::GreenCoin, gr, false); });
    _timer.SetTimer((g1 + gr) * 0.1f + 1.f,
                    [this, g2] { CrazyWave(EntityType::GoldCoin, g2, true); });
}

// The waiting counter rises by the whole wave at once and falls by one in each coin's finish
// callback, so it shows how many coins are still to come.
void MainScene::CrazyWave(EntityType type, int count, bool gold) {
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    if (gold) {
        crazy.waitSpawnGoldCoin(crazy.waitSpawnGoldCoin() + count);
    } else {
        crazy.waitSpawnGreenCoin(crazy.waitSpawnGreenCoin() + count);
    }
    for (int i = 0; i < count; ++i) {
        // The delay grows with the index: the first coin goes at once, the fourth after 0.3
        // seconds.
        _spawnManager.SpawnObject(type, 0, engine::Random::Value(), i * 0.1f, [this, gold] {
            if (gold) {
                OnSpawnCrazyModeGoldCoinFinish();
            } else {
                OnSpawnCrazyModeGreenCoinFinish();
            }
        });
    }
}

void MainScene::OnSpawnCrazyModeGoldCoinFinish() {
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    crazy.waitSpawnGoldCoin(crazy.waitSpawnGoldCoin() - 1);
}

void MainScene::OnSpawnCrazyModeGreenCoinFinish() {
    CrazyModePresenter& crazy = SPlayer::crazyMode();
    crazy.waitSpawnGreenCoin(crazy.waitSpawnGreenCoin() - 1);
}

// Waves already scheduled and the waiting counters are left as they are.
void MainScene::ExitCrazyMode() {
    GameTagHelper::instance().ExitCrazyMode();
}

// A tower reports its finish later, through the callback handed to the spawner, while a mystery
// item reports it right after spawning. A lost spin ends here without a report.
void MainScene::SlotSpinReward() {
    const BonusResult& result = SPlayer::slot().bonusResult();
    if (!result.isWin) return;
    if (result.isCashTower()) {
        _spawnManager.AddTowerShapeToSpawnList(
            EntityType::GreenCoin, result.isBigTower ? 18 : 12, 0.f,
            [this] { OnSlotRewardTowerFinish(); }, result.isBigTower);
    } else if (result.isGoldTower()) {
        _spawnManager.AddTowerShapeToSpawnList(
            EntityType::GoldCoin, 12, 0.2f, [this] { OnSlotRewardTowerFinish(); }, false);
    } else if (result.isGoldCoin() || result.isCashCoin()) {
        // These reach the table through the spawner's drip of the waiting counters.
    } else if (result.isMysteryItem() && !result.mysteryInfo.empty()) {
        _spawnManager.SpawnMysteryItem(result.mysteryInfo);
        OnSlotRewardTowerFinish();
    }
}

// Also ends a mystery item payout, not just a tower.
void MainScene::OnSlotRewardTowerFinish() {
    SPlayer::slot().OnSlotRewardTowerFinish();
}
