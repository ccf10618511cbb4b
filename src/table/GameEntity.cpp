/*
 * Runs the life of one item on the table, from registering with the main scene to being paid out
 * or lost, and picks its look by type and value. Trigger contacts lead, by the tag of the area, to
 * plain removal or to a payout by type followed by removal. The flags isAttachToScene and
 * isDisposed tie the paths together: the scene hears of a departure at most once, whether
 * RemoveSelf or OnDestroy comes first.
 */
#include "table/GameEntity.h"

#include <algorithm>

#include <spdlog/spdlog.h>
#include "core/SPlayer.h"
#include "engine/physics/Physics.h"

#include "engine/scene/SceneLoader.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "table/MainScene.h"
#include "table/SpawnTemplateConfig.h"

void MaterialConfig::Describe(engine::TypeBuilder<MaterialConfig>& t) {
    t.Field("_goldMaterials", &MaterialConfig::_goldMaterials)
        .Field("_greenMaterials", &MaterialConfig::_greenMaterials)
        .Field("_chipMaterials", &MaterialConfig::_chipMaterials);
}

void MaterialConfig::Awake() {
    s_instance = this;
}

void MaterialConfig::OnDestroy() {
    // Only the registered instance clears the pointer: if another config has run Awake since,
    // destroying the older one must not unset it.
    if (s_instance == this) s_instance = nullptr;
}

// Gold 25 is a known value and looks up 25; gold 7 is not and looks up 1. A known value without an
// entry in the list gives null, with no second try at 1. The result points into the list, so it is
// valid only while the list is unchanged.
const engine::Material* MaterialConfig::Find(const std::vector<ValueMaterial>& list,
                                             std::initializer_list<int32_t> known, int32_t value) {
    // Values without a look of their own wear the value-1 look.
    int32_t want = std::find(known.begin(), known.end(), value) != known.end() ? value : 1;
    for (const ValueMaterial& m : list) {
        if (m.value == want) return &m.material;
    }
    return nullptr;
}

const engine::Material* MaterialConfig::GetMaterial(EntityType type, int32_t flagIndex) const {
    switch (type) {
        case EntityType::GoldCoin:
            return Find(_goldMaterials, {5, 10, 25, 50, 100, 200, 500}, flagIndex);
        case EntityType::GreenCoin:
            return Find(_greenMaterials, {5, 10, 20, 50, 100, 500}, flagIndex);
        case EntityType::Chip:
            // Chips are picked by position, not by a stored value: index 1 is the first element,
            // and 0 or an index past the size is logged and gives null.
            if (flagIndex >= 1 && flagIndex <= static_cast<int32_t>(_chipMaterials.size()))
                return &_chipMaterials[static_cast<size_t>(flagIndex - 1)];
            spdlog::error("Not found chip index:{}", flagIndex);
            return nullptr;
        default:
            return nullptr;
    }
}

void GameEntity::Describe(engine::TypeBuilder<GameEntity>& t) {
    t.Field("_type", &GameEntity::_type)
        .Field("_flagIndex", &GameEntity::_flagIndex)
        .Field("_scaleIndex", &GameEntity::_scaleIndex)
        .Field("is15Boundle", &GameEntity::is15Boundle);
}

void GameEntity::Awake() {
    _rigidBody = gameObject().GetComponent<engine::RigidBody>();
    // The flagIndex setter leaves animals as they are, so no renderer is looked up for them.
    if (_type != EntityType::AnimalA && _type != EntityType::AnimalB)
        _renderer = gameObject().GetComponentInChildren<engine::MeshRenderer>(true);
    // The size that scaleIndex(0) restores after an enlargement, so it must be read before the
    // scale is first changed.
    _rawScale = transform().localScale();
}

void GameEntity::Start() {
    // Items placed in the scene by hand register themselves; spawned ones were registered by
    // the spawner after it set their value (Start runs after that, never before).
    AttachToScene();
}

void GameEntity::flagIndex(int32_t value) {
    if (value == _flagIndex) return;
    // Stored before the look is tried: without a config, a renderer or a matching material the
    // item keeps its old look, yet pays by the new value.
    _flagIndex = value;
    if (_type == EntityType::AnimalA || _type == EntityType::AnimalB) return;
    MaterialConfig* config = MaterialConfig::instance();
    if (!config || !_renderer) return;
    if (const engine::Material* m = config->GetMaterial(_type, value)) _renderer->material = *m;
}

void GameEntity::scaleIndex(int32_t value) {
    if (value == _scaleIndex) return;
    // Any number is stored, but only 1 and 0 touch the transform. With 1 and no template config
    // the size stays as it is.
    _scaleIndex = value;
    if (value == 1) {
        if (SpawnTemplateConfig* c = SpawnTemplateConfig::instance())
            transform().SetLocalScale(c->GetBigLocalScale(_type));
    } else if (value == 0) {
        transform().SetLocalScale(_rawScale);
    }
}

void GameEntity::AttachToScene() {
    // The spawner and Start may both get here; the first call that succeeds sets the flag and
    // later ones return. While the scene is not valid the flag stays false, so a later call can
    // still register the item.
    if (isAttachToScene || isDisposed) return;
    if (!MainScene::isInitValid || !MainScene::instance) return;
    isAttachToScene = true;
    MainScene::instance->OnGameEntityAdd(this);
}

void GameEntity::RemoveSelf() {
    if (isDisposed || !MainScene::isInitValid || !MainScene::instance) return;
    // Set before the scene is told, so a call that comes back here, and the later OnDestroy, find
    // the item already disposed and do not report it again.
    isDisposed = true;
    if (isAttachToScene) MainScene::instance->OnGameEntityRemove(this);
    engine::Destroy(&gameObject());
}

void GameEntity::Update() {
    if (!isDisposed && transform().localPosition().y < -10.f) {
        // Thrown clear of the cabinet past every volume: lost, and counted so.
        CountLeft("Fell");
        RemoveSelf();
    }
}

void GameEntity::OnTriggerEnter(engine::Collider& other) {
    OnEnterArea(other.gameObject().tag());
}

namespace {
// Counts by way of leaving, then by type name. They belong to the process, not to a scene, and
// nothing resets them.
nlohmann::json g_leftCounts = nlohmann::json::object();
}

void GameEntity::CountLeft(const std::string& how) const {
    // The [] operator creates missing levels as null, which is not a number, so the first item of
    // a kind stores 1.
    nlohmann::json& n = g_leftCounts[how][ToString(_type)];
    n = n.is_number() ? n.get<int>() + 1 : 1;
}

nlohmann::json GameEntity::LeftCounts() {
    return g_leftCounts;
}

void GameEntity::OnEnterArea(const std::string& tag) {
    // Destruction waits for the frame's end: an item touching two volumes in one step, or
    // one already taken, must not pay again.
    if (isDisposed || gameObject().isDestroyed()) return;
    // With the scene or the player not ready the contact is dropped without marking the item, so a
    // later contact can still be handled.
    if (!MainScene::isInitValid || !MainScene::instance) return;
    if (!SPlayer::hasInstance() || !SPlayer::instance().isInitValid()) return;
    if (tag == "ItemDestroyArea" || tag == "SlotArea" || tag == "ItemRewardArea") CountLeft(tag);
    if (tag == "ItemDestroyArea") {
        RemoveSelf();
        return;
    }
    // The slot area first tells the slot game and then pays just as the reward area does; any tag
    // other than these two ends here.
    if (tag == "SlotArea") {
        SPlayer::slot().EntityEnterSlotArea(static_cast<int>(_type));
    } else if (tag != "ItemRewardArea") {
        return;
    }
    MainScene& scene = *MainScene::instance;
    RewardPresenter& reward = SPlayer::reward();
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    switch (_type) {
        case EntityType::GoldCoin: {
            // The limit looks at the balance before this coin.
            bool overLimit = reward.gold() >= SPlayer::game().goldRatioLimit();
            // With a limit of 1000, a balance of 999 is still under it, even if this coin carries
            // it past. At 1000 a coin of 1 sets float1, a coin of 5 sets float5, and other values
            // set neither.
            bool float1 = overLimit && _flagIndex == 1;
            bool float5 = overLimit && _flagIndex == 5;
            reward.AddGoldFromEntity(_flagIndex, float1, float5);
            scene.ShowCoinFlyEffect(&gameObject(), 0, _flagIndex, float1, float5);
            break;
        }
        case EntityType::GreenCoin: {
            // The converted amount, not the coin's own value, is both credited and shown in the
            // effect.
            int64_t cash = reward.CalcCashWithGreenValue(_flagIndex);
            reward.AddGreenFromEntity(cash);
            scene.ShowCoinFlyEffect(&gameObject(), 1, cash, false, false);
            break;
        }
        case EntityType::BundleDollar:
            mystery.RewardFromEntityItem(MysteryItemType::BundleDollar, _flagIndex, is15Boundle);
            break;
        case EntityType::AmazonCard:
            mystery.RewardFromEntityItem(MysteryItemType::AmazonCard, _flagIndex, false);
            break;
        case EntityType::AnimalA:
        case EntityType::AnimalB:
            mystery.RewardFromEntityItem(MysteryItemType::Animal, _flagIndex, false);
            break;
        case EntityType::Chip:
            mystery.RewardFromEntityItem(MysteryItemType::Chip, _flagIndex, false);
            break;
    }
    // One energy per paid item, whatever its type or value. Items from the destroy area returned
    // earlier and give none.
    SPlayer::crazyMode().AddEnergy(1);
    // Last, because the coin effects above are handed this game object.
    RemoveSelf();
}

// Covers items destroyed by another way than RemoveSelf, so that the scene does not keep a pointer
// to them. After RemoveSelf the flag is already set and the scene is not told twice.
void GameEntity::OnDestroy() {
    if (!isDisposed && isAttachToScene && MainScene::isInitValid && MainScene::instance)
        MainScene::instance->OnGameEntityRemove(this);
    isDisposed = true;
}
