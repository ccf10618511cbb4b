#pragma once
// Mystery items: which ones drop (weighted draw with caps), the saved collection counts, the
// bundles and cards lying on the table, and the queue of items waiting to be presented.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/SDataManager.h"
#include "core/SEventDispatch.h"
#include "core/SPresenter.h"
#include "records/MysteryItemData.h"

class MysteryItemPresenter : public SPresenter {
  public:
    enum class EventType {
        // A reward entry was queued (an item reached the reward area, or a queued entry of the
        // last run was restored once the table is up). Main thread, during the physics step or
        // game-init; a handler takes the entry with processWaitForRewardEntry.
        OnAddRewardEntry = 0,
        // Someone asked for a mystery drop; the spawner answers with CalcTwoSpawnItem.
        OnSpawnMysteryEntity = 1,
    };

    class Listener : public SEventDispatch<EventType> {
      public:
        void OnAddRewardEntry(const void* owner, Callback cb) {
            Add(owner, EventType::OnAddRewardEntry, std::move(cb));
        }
        void OnSpawnMysteryEntity(const void* owner, Callback cb) {
            Add(owner, EventType::OnSpawnMysteryEntity, std::move(cb));
        }
    };

    using MysteryItemRewardEntry = ::MysteryItemRewardEntry;

    // One item to drop onto the table.
    struct SpawnItem {
        MysteryItemType type = MysteryItemType::Invalid;
        int32_t flagIndex = 0;  // chip or animal id, else 0

        bool isBundleDollar() const { return type == MysteryItemType::BundleDollar; }
        bool isAmazonCard() const { return type == MysteryItemType::AmazonCard; }
        // The table item kind; animals come as either figure, chosen at each read.
        EntityType entityType() const;
    };

    // Bundles and cards are shown (and drawn) up to this count.
    static constexpr int32_t MAX_SHOW_COUNT = 99;
    // From this many bundles (saved, on the table and drawn in the batch) a bundle draw weighs 1.
    static constexpr int32_t BUNDLE_RARE_COUNT = 97;
    static constexpr int32_t BIG_BUNDLE_WEIGHT = 150;
    // Ids come from saves; beyond this they are corrupt and would allocate without bound.
    static constexpr int32_t MAX_COLLECTION_ID = 10000;

    MysteryItemPresenter() { _logTag = "MysteryItemPresenter"; }

    std::string logTag() const override { return "MysteryItemPresenter"; }
    void Init() override;
    void OnEnter() override;
    nlohmann::json StateJson() const override;

    Listener listener;

    const std::vector<int32_t>& animalIdList() const { return _animalIdList; }
    const std::vector<int32_t>& chipIdList() const { return _chipIdList; }
    const std::vector<int32_t>& validAnimalIdList() const { return _validAnimalIdList; }
    const std::vector<int32_t>& validChipIdList() const { return _validChipIdList; }
    int32_t invalidAnimalId() const { return _data->invalidAnimalId; }
    int32_t invalidChipId() const { return _data->invalidChipId; }

    int32_t amazonCardCount() const;
    int32_t bundleDollarCount() const;
    void AddBundleDollar(int32_t n);
    void AddAmazonCard(int32_t n);
    void AddAnimal(int32_t id, int32_t count);
    void AddChip(int32_t id, int32_t count);
    void AddAllAnimalAndChip();
    int32_t GetAnimalCount(int32_t id) const;
    int32_t GetChipCount(int32_t id) const;
    int32_t animalCollectCount() const;
    int32_t chipCollectCount() const;
    // 0 when every id is excluded (a table with a collection of one).
    int32_t RandomAnimalId() const;
    int32_t RandomChipId() const;

    // Weights of the four kinds (indexed by MysteryItemType) for one draw, with the caps applied;
    // the arguments count items drawn earlier in the same batch.
    std::array<int, 4> SpawnWeights(int64_t otherBundleDollar, int64_t otherAmazonCard) const;
    // One draw; nothing when no kind can be drawn (every weight 0 once the caps apply).
    std::optional<SpawnItem> CalcSpawnItem(int64_t otherBundleDollar, int64_t otherAmazonCard);
    // The batch of one mystery drop: one item in audit mode, else two (three with the big
    // bundle switch). Kinds that cannot be drawn are left out.
    std::vector<SpawnItem> CalcTwoSpawnItem();

    // An item entered the reward area: queue it for the HUD and emit OnAddRewardEntry.
    void RewardFromEntityItem(MysteryItemType itemType, int32_t flagIndex, bool is15Boundle);
    std::optional<MysteryItemRewardEntry> processWaitForRewardEntry();
    const std::vector<MysteryItemRewardEntry>& waitForRewardList() const {
        return _data->waitForRewardList;
    }
    // The player takes a presented item: reports the collection event with the count before
    // adding, then adds the item. An id of 0 or less draws a valid one.
    void CollectRewardItem(MysteryItemType itemType, int32_t flagIndex);

    void SpawnMysteryEntity() { listener.EmitEvent(EventType::OnSpawnMysteryEntity); }

    int64_t bundleDollarCountOnTable = 0;
    int64_t amazonCardCountOnTable = 0;
    MysteryItemType nextRandomItemType = MysteryItemType::Invalid;

  private:
    bool AddToList(std::optional<std::vector<int32_t>>& list, const char* what, int32_t id,
                   int32_t count);
    void EmitRestoredEntries();

    SDataOption<MysteryItemData>* _option = nullptr;
    MysteryItemData* _data = nullptr;
    std::vector<int32_t> _animalIdList;
    std::vector<int32_t> _chipIdList;
    std::vector<int32_t> _validAnimalIdList;
    std::vector<int32_t> _validChipIdList;
    size_t _restoredCount = 0;
};
