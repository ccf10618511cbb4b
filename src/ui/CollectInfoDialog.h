#pragma once
// The collection screen: what the player holds of the four collectable kinds against their
// redeem goals. It only reads the mystery-item and redeem presenters.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/SDialog.h"

// View data of one chip or animal of the collection.
struct CollectShowData {
    enum class TYPE { ANIMAL = 0, CHIP = 1 };
    TYPE type = TYPE::ANIMAL;
    std::string iconUrl;
    bool isUnlock = false;  // at least one is owned
};

// One chip or animal ("ui://main/Item_收集_小动物"): its icon, locked until one is owned.
class CollectShowItem : public engine::GLabel {
  public:
    static constexpr const char* UI_URL = "ui://main/Item_收集_小动物";

    void OnConstruct() override;
    void Init(const CollectShowData& data);
    void UpdateUi();
    const CollectShowData& data() const { return _data; }

  private:
    CollectShowData _data;
    engine::GLoader* _icon = nullptr;
};

// Opened without arguments. Tabs: 1 dollar bundles, 2 chips, 3 animals, 4 gift cards.
class CollectInfoDialog : public SDialog {
  public:
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    // Shows tab `index` (1 to 4) with the current counts; any other index is ignored.
    void SelectedTabIndex(int index);
    int selectedTab() const { return _selectedTab; }
    // What the selected tab shows (for tests and the automation state).
    int64_t heldCount() const { return _held; }
    int64_t targetCount() const { return _target; }

  private:
    void BuildList(engine::GList* list, std::map<int32_t, CollectShowData>& dic,
                   const std::vector<int32_t>& ids, CollectShowData::TYPE type);

    engine::GComponent* _tabNode = nullptr;
    engine::GProgressBar* _proBar = nullptr;
    engine::GTextField* _titleProNum = nullptr;
    engine::GList* _listAnimal = nullptr;
    engine::GList* _listChip = nullptr;
    engine::GTextField* _centerCount = nullptr;
    // Id → view data; ids ascend, the order the lists show them in.
    std::map<int32_t, CollectShowData> _animalDic;
    std::map<int32_t, CollectShowData> _chipDic;
    int _selectedTab = 0;
    int64_t _held = 0, _target = 0;
};
