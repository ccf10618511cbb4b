/*
 * Draws the mystery items that appear on the table, queues the ones the player wins and adds them
 * to the saved collection. A draw weighs the four kinds by table values, adjusted for what is
 * owned or already out. A won item goes through RewardFromEntityItem into a saved queue, is taken
 * out by processWaitForRewardEntry and is granted by CollectRewardItem. Init binds the record, and
 * OnEnter must follow before any draw, since it builds the lists that chip and animal ids are
 * picked from.
 */
#include "rules/MysteryItemPresenter.h"

#include <algorithm>
#include <array>

#include "core/JsonMeta.h"
#include "core/RandomUtil.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/platform/Log.h"
#include "sdk/GameStatisticsHelper.h"

namespace {

// The enum values serve directly as indices into the weights and labels, so the order of the kinds
// must stay the same in all three.
constexpr size_t kTypeCount = 4;  // the drawable kinds, also the indices of the weight table
// Debug labels of the kinds, in weight-table order.
constexpr std::array<const char*, kTypeCount> kTypeLabels = {"小捆钱", "大筹码", "小动物",
                                                             "亚马逊卡"};

std::vector<int32_t> IdRange(int32_t count) {
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= count; ++id)
        ids.push_back(id);
    return ids;
}

// An excluded id of 0 removes nothing, because ids start at 1. From 1 to 5 with 3 excluded, the
// result is 1, 2, 4, 5.
std::vector<int32_t> Without(const std::vector<int32_t>& ids, int32_t excluded) {
    std::vector<int32_t> out;
    out.reserve(ids.size());
    for (int32_t id : ids) {
        if (id != excluded) out.push_back(id);
    }
    return out;
}

// Ids are one-based, so id 3 reads element 2. A list that does not exist yet, or an id beyond its
// end, counts as 0; ids of 0 or less are rejected before the unsigned cast.
int32_t CountAt(const std::optional<std::vector<int32_t>>& list, int32_t id) {
    if (!list || id <= 0 || static_cast<size_t>(id) > list->size()) return 0;
    return (*list)[static_cast<size_t>(id) - 1];
}

// Counts the different ids owned, not the pieces: a list of 2, 0, 1 gives 2.
int32_t CollectedKinds(const std::optional<std::vector<int32_t>>& list) {
    if (!list) return 0;
    return static_cast<int32_t>(
        std::count_if(list->begin(), list->end(), [](int32_t c) { return c > 0; }));
}

bool IsDrawable(MysteryItemType t) {
    auto v = static_cast<int32_t>(t);
    return v >= 0 && v < static_cast<int32_t>(kTypeCount);
}

}  // namespace

// An animal picks one of two entity types at random on each call, so two calls on the same item
// can disagree. Ask once and keep the answer.
EntityType MysteryItemPresenter::SpawnItem::entityType() const {
    switch (type) {
        case MysteryItemType::BundleDollar:
            return EntityType::BundleDollar;
        case MysteryItemType::Chip:
            return EntityType::Chip;
        case MysteryItemType::Animal:
            return RandomUtil::RandomAorB(EntityType::AnimalA, EntityType::AnimalB);
        default:
            return EntityType::AmazonCard;
    }
}

void MysteryItemPresenter::Init() {
    _option = &SDataManager::instance().mysteryItemDataOption;
    _data = &_option->data;
}

void MysteryItemPresenter::OnEnter() {
    const auto& global = JsonMeta::global();
    // One animal and one chip are excluded from the random picks of this save. The choice is made
    // while the stored id is still 0 and then kept, so the same piece stays out of reach across
    // runs.
    if (_data->invalidAnimalId == 0 && global.animalCount > 0) {
        _data->invalidAnimalId = RandomUtil::FromTo(1, global.animalCount);
        _option->SetDirty(false);
    }
    if (_data->invalidChipId == 0 && global.chipCount > 0) {
        _data->invalidChipId = RandomUtil::FromTo(1, global.chipCount);
        _option->SetDirty(false);
    }
    _animalIdList = IdRange(global.animalCount);
    _chipIdList = IdRange(global.chipCount);
    _validAnimalIdList = Without(_animalIdList, _data->invalidAnimalId);
    _validChipIdList = Without(_chipIdList, _data->invalidChipId);

    // Items queued when the last run closed are presented again once the table is up (the HUD
    // subscribes before that). Entries of an unknown kind cannot be presented: drop them.
    auto& queue = _data->waitForRewardList;
    size_t before = queue.size();
    // Dropping these before the count below matters, as one event is sent for each entry that
    // remains.
    std::erase_if(queue, [](const MysteryItemRewardEntry& e) { return !IsDrawable(e.itemType); });
    if (queue.size() != before) {
        spdlog::error("MysteryItemPresenter: dropped {} saved reward entries of unknown kind",
                      before - queue.size());
        _option->SetDirty(false);
    }
    // The number is fixed now because items won later announce themselves in RewardFromEntityItem;
    // counting the queue when the event fires could announce those twice.
    _restoredCount = queue.size();
    if (_restoredCount > 0) {
        SPlayer::listener().OnGameInitFinish(this, [this] { EmitRestoredEntries(); });
    }
}

// The counter is cleared before the first event, so a second call sends nothing. The loop runs on
// the copy and not on the queue, which handlers may shorten meanwhile.
void MysteryItemPresenter::EmitRestoredEntries() {
    size_t n = _restoredCount;
    _restoredCount = 0;
    for (size_t i = 0; i < n; ++i)
        listener.EmitEvent(EventType::OnAddRewardEntry);
}

// The cap applies to the reported number; the record keeps the full count.
int32_t MysteryItemPresenter::amazonCardCount() const {
    return std::min(_data->amazonCard, MAX_SHOW_COUNT);
}

int32_t MysteryItemPresenter::bundleDollarCount() const {
    return std::min(_data->bundleDollar, MAX_SHOW_COUNT);
}

void MysteryItemPresenter::AddBundleDollar(int32_t n) {
    _data->bundleDollar = SaturatingAdd(_data->bundleDollar, n);
    _option->SetDirty(true);
}

void MysteryItemPresenter::AddAmazonCard(int32_t n) {
    _data->amazonCard = SaturatingAdd(_data->amazonCard, n);
    _option->SetDirty(true);
}

bool MysteryItemPresenter::AddToList(std::optional<std::vector<int32_t>>& list, const char* what,
                                     int32_t id, int32_t count) {
    // The range check comes before the resize, so a bad id can neither index below the list nor
    // make it grow without limit.
    if (id <= 0 || id > MAX_COLLECTION_ID) {
        spdlog::error("{} failed:{}", what, id);
        return false;
    }
    if (!list) list.emplace();
    // The list grows on demand and fills gaps with 0: adding one piece of id 4 to a new list gives
    // 0, 0, 0, 1. The reference is taken after the resize, which may move the elements.
    if (list->size() < static_cast<size_t>(id)) list->resize(static_cast<size_t>(id), 0);
    int32_t& n = (*list)[static_cast<size_t>(id) - 1];
    n = SaturatingAdd(n, count);
    _option->SetDirty(true);
    return true;
}

void MysteryItemPresenter::AddAnimal(int32_t id, int32_t count) {
    AddToList(_data->animalCountList, "AddAnimal", id, count);
}

void MysteryItemPresenter::AddChip(int32_t id, int32_t count) {
    AddToList(_data->chipCountList, "AddChip", id, count);
}

// Walks the lists built in OnEnter, so the excluded animal and chip are not granted here.
void MysteryItemPresenter::AddAllAnimalAndChip() {
    for (int32_t id : _validAnimalIdList)
        AddAnimal(id, 1);
    for (int32_t id : _validChipIdList)
        AddChip(id, 1);
}

int32_t MysteryItemPresenter::GetAnimalCount(int32_t id) const {
    return CountAt(_data->animalCountList, id);
}

int32_t MysteryItemPresenter::GetChipCount(int32_t id) const {
    return CountAt(_data->chipCountList, id);
}

int32_t MysteryItemPresenter::animalCollectCount() const {
    return CollectedKinds(_data->animalCountList);
}

int32_t MysteryItemPresenter::chipCollectCount() const {
    return CollectedKinds(_data->chipCountList);
}

// Returns 0, which is not a valid id, when there is nothing to pick from.
int32_t MysteryItemPresenter::RandomAnimalId() const {
    return _validAnimalIdList.empty() ? 0 : RandomUtil::ArrayRandom(_validAnimalIdList);
}

int32_t MysteryItemPresenter::RandomChipId() const {
    return _validChipIdList.empty() ? 0 : RandomUtil::ArrayRandom(_validChipIdList);
}

std::array<int, kTypeCount> MysteryItemPresenter::SpawnWeights(int64_t otherBundleDollar,
                                                               int64_t otherAmazonCard) const {
    std::array<int, kTypeCount> w{};
    const auto& mystery = JsonMeta::rewardConfig().mystery;
    // A table with fewer than four entries leaves the remaining weights at 0, and extra entries
    // are ignored.
    for (size_t i = 0; i < kTypeCount && i < mystery.size(); ++i)
        w[i] = mystery[i];
    const size_t bundle = static_cast<size_t>(MysteryItemType::BundleDollar);
    const size_t card = static_cast<size_t>(MysteryItemType::AmazonCard);
    // The replacement comes before the caps below, so even the raised weight is cut back once
    // enough bundles are owned or out.
    if (SPlayer::gameSdkData().big_bundle_switch) w[bundle] = BIG_BUNDLE_WEIGHT;

    // Adds up bundles owned, drawn earlier in the same round and lying on the table. Counting all
    // three keeps items not yet collected from slipping past the cap.
    int64_t bundles = _data->bundleDollar + otherBundleDollar + bundleDollarCountOnTable;
    if (bundles >= MAX_SHOW_COUNT) {
        w[bundle] = 0;
    } else if (bundles >= BUNDLE_RARE_COUNT) {
        w[bundle] = 1;
    }
    int64_t cards = _data->amazonCard + otherAmazonCard + amazonCardCountOnTable;
    if (cards >= MAX_SHOW_COUNT) w[card] = 0;
    return w;
}

std::optional<MysteryItemPresenter::SpawnItem> MysteryItemPresenter::CalcSpawnItem(
    int64_t otherBundleDollar, int64_t otherAmazonCard) {
    const std::array<int, kTypeCount> w = SpawnWeights(otherBundleDollar, otherAmazonCard);
    const std::string tag = logTag();
    int index = RandomUtil::RandomWeightIndex(std::span<const int>(w), tag.c_str());
    std::optional<MysteryItemType> type;
    // A negative index means that no kind was drawn, and type stays empty.
    if (index >= 0) type = static_cast<MysteryItemType>(index);
    // In test mode a forced kind replaces the draw, even one that found nothing. It is cleared at
    // once, so it applies to a single item.
    if (Util::IsTestMode && nextRandomItemType != MysteryItemType::Invalid) {
        type = nextRandomItemType;
        nextRandomItemType = MysteryItemType::Invalid;
    }

    Util::LogDebug(tag, "FinalWeights", fmt::format("{}:{}", kTypeLabels[0], w[0]),
                   fmt::format("{}:{}", kTypeLabels[1], w[1]),
                   fmt::format("{}:{}", kTypeLabels[2], w[2]),
                   fmt::format("{}:{}", kTypeLabels[3], w[3]));
    if (!type) {
        Util::LogDebug(tag, "Result", "none");
        return std::nullopt;
    }

    SpawnItem item;
    item.type = *type;
    if (item.type == MysteryItemType::Chip) {
        // The id stays 0 when no chip can be picked; CollectRewardItem tries again for ids of 0 or
        // less. Bundles and cards carry no id and keep the default.
        item.flagIndex = RandomChipId();
    } else if (item.type == MysteryItemType::Animal) {
        item.flagIndex = RandomAnimalId();
    }
    // A forced kind may lie outside the table, so the label is looked up only after the range
    // check.
    const char* label =
        IsDrawable(item.type) ? kTypeLabels[static_cast<size_t>(item.type)] : "invalid";
    Util::LogDebug(tag, "Result", label, item.flagIndex, static_cast<int32_t>(item.type));
    return item;
}

// Draws one item in audit mode, two normally and three with the big bundle switch on. The result
// can be shorter, even empty, because a draw may yield nothing.
std::vector<MysteryItemPresenter::SpawnItem> MysteryItemPresenter::CalcTwoSpawnItem() {
    std::vector<SpawnItem> items;
    items.reserve(3);
    auto first = CalcSpawnItem(0, 0);
    if (first) items.push_back(*first);
    if (SPlayer::auditModeSwitch()) return items;

    // Holds the list by reference, so each later draw counts the items before it. With bundles one
    // short of MAX_SHOW_COUNT and a bundle drawn first, the second draw sees the full count and
    // gives bundles a weight of 0.
    auto countOf = [&items](bool (SpawnItem::*is)() const) {
        return static_cast<int64_t>(std::count_if(items.begin(), items.end(),
                                                  [is](const SpawnItem& s) { return (s.*is)(); }));
    };
    auto second =
        CalcSpawnItem(countOf(&SpawnItem::isBundleDollar), countOf(&SpawnItem::isAmazonCard));
    if (second) items.push_back(*second);

    if (SPlayer::gameSdkData().big_bundle_switch) {
        Util::LogDebug(logTag(), "SwMystery", "小捆钱大数值 开，出3个神秘物品");
        auto third =
            CalcSpawnItem(countOf(&SpawnItem::isBundleDollar), countOf(&SpawnItem::isAmazonCard));
        if (third) items.push_back(*third);
        return items;
    }
    Util::LogDebug(logTag(), "SwMystery", "小捆钱大数值 关，出2个神秘物品");
    return items;
}

void MysteryItemPresenter::RewardFromEntityItem(MysteryItemType itemType, int32_t flagIndex,
                                                bool is15Boundle) {
    _data->waitForRewardList.push_back({itemType, flagIndex, is15Boundle});
    // The item has already left the table and its snapshot: save the queue at once.
    SDataManager::instance().CommitNow({_option});
    // Sent after the entry is queued and saved, so a handler that calls processWaitForRewardEntry
    // at once finds something there. The event carries no item itself.
    listener.EmitEvent(EventType::OnAddRewardEntry);
}

// Hands out entries in the order they were won, or nothing when the queue is empty. The front is
// copied before the erase, which would leave a reference pointing at the next entry. The caller
// then has to grant the item, since it is no longer queued.
std::optional<MysteryItemPresenter::MysteryItemRewardEntry>
MysteryItemPresenter::processWaitForRewardEntry() {
    auto& queue = _data->waitForRewardList;
    if (queue.empty()) return std::nullopt;
    MysteryItemRewardEntry e = queue.front();
    queue.erase(queue.begin());
    _option->SetDirty(false);
    return e;
}

// Statistics receive the count from before the grant, so the first bundle reports 0. For chips and
// animals that number is the different ids owned, not the pieces.
void MysteryItemPresenter::CollectRewardItem(MysteryItemType itemType, int32_t flagIndex) {
    auto& stats = GameStatisticsHelper::instance();
    switch (itemType) {
        case MysteryItemType::BundleDollar:
            stats.ClickCollectBundleDollar(bundleDollarCount());
            AddBundleDollar(1);
            break;
        case MysteryItemType::Chip:
            // An item without an id gets one now. If there is still none to pick, AddChip logs the
            // id 0 and adds nothing.
            if (flagIndex <= 0) flagIndex = RandomChipId();
            stats.ClickCollectChip(chipCollectCount());
            AddChip(flagIndex, 1);
            break;
        case MysteryItemType::Animal:
            if (flagIndex <= 0) flagIndex = RandomAnimalId();
            stats.ClickCollectAnimal(animalCollectCount());
            AddAnimal(flagIndex, 1);
            break;
        case MysteryItemType::AmazonCard:
            stats.ClickCollectAmazon(amazonCardCount());
            AddAmazonCard(1);
            break;
        default:
            spdlog::error("MysteryItemPresenter: cannot collect an item of kind {}",
                          static_cast<int32_t>(itemType));
            break;
    }
    // The entry taken from the queue and what it granted are saved together.
    SDataManager::instance().CommitNow({_option});
}

nlohmann::json MysteryItemPresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();  // asked before the save is bound
    auto counts = [](const std::optional<std::vector<int32_t>>& l) {
        // A collection that was never started shows as null, which keeps it apart from an existing
        // list of zeros.
        return l ? nlohmann::json(*l) : nlohmann::json(nullptr);
    };
    nlohmann::json queue = nlohmann::json::array();
    for (const auto& e : _data->waitForRewardList) {
        queue.push_back({{"itemType", static_cast<int32_t>(e.itemType)},
                         {"flagIndex", e.flagIndex},
                         {"is15Boundle", e.is15Boundle}});
    }
    return {{"amazonCard", _data->amazonCard},
            {"bundleDollar", _data->bundleDollar},
            {"amazonCardCount", amazonCardCount()},
            {"bundleDollarCount", bundleDollarCount()},
            {"animalCountList", counts(_data->animalCountList)},
            {"chipCountList", counts(_data->chipCountList)},
            {"animalCollectCount", animalCollectCount()},
            {"chipCollectCount", chipCollectCount()},
            {"invalidAnimalId", _data->invalidAnimalId},
            {"invalidChipId", _data->invalidChipId},
            {"bundleDollarCountOnTable", bundleDollarCountOnTable},
            {"amazonCardCountOnTable", amazonCardCountOnTable},
            {"waitForRewardList", queue}};
}
