#pragma once
// A horizontal strip of multiplier cells that spins to the right and settles with a chosen
// cell centred. The owner component holds the clipped row at "node.container"; its cells are
// labels of "ui://main/滚动条格子倍数". Driven by Update (or Step) from the dialog's frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"

class SlipLayer {
  public:
    static constexpr const char* CELL_URL = "ui://main/滚动条格子倍数";
    static constexpr int MIN_CELLS = 6;

    struct Item {
        engine::GLabel* node = nullptr;
        float multiple = 0.f;
        int multipleIndex = 0;
    };

    explicit SlipLayer(engine::GComponent* owner);
    ~SlipLayer();

    void SetMultipleList(const std::vector<std::string>& strings);
    // Ignored while spinning or stopping. The strip speeds up after `delayTime` seconds.
    void StartSpin(int targetId, float delayTime);
    // From full speed: slows down, then seeks the target cell and eases it into the centre.
    void StopSpin();
    // Five sub-steps of a fifth of dt each, while spinning.
    void Update(float dt);
    void Step(float dt);

    bool spinning() const { return _spinning; }
    bool stopping() const { return _stopping; }
    int velocityStep() const { return _velocityStep; }
    const std::vector<Item>& items() const { return _itemList; }
    engine::GComponent* container() const { return _container; }
    // The multiplier index of the cell nearest the row's centre.
    int CentredMultipleIndex() const;

    // The strip has settled (1 s after the final easing started).
    std::function<void()> onSpinFinish;
    // The final easing starts.
    std::function<void()> onStopRun;

  private:
    void RefreshMultiple();
    void AddItem();
    void LayoutItems();
    void CheckWrap();
    void SetItemMultiple(Item& item, int index, bool first);

    std::vector<float> _multiples{1, 2, 3, 5, 10};
    std::vector<std::string> _multipleStrList{"1", "2", "3", "5", "10"};
    std::vector<Item> _itemList;
    engine::GComponent* _owner = nullptr;
    engine::GComponent* _container = nullptr;
    float _spaceX = 0.f;
    int _velocityStep = 0;
    float _accleTime = 0.f, _accleDuration = 0.f;
    float _velocity = 0.f, _velocityStart = 0.f, _velocityDelta = 0.f;
    bool _spinning = false, _stopping = false;
    int _targetSpinId = 0;
    float _totalWidth = 0.f, _itemWidth = 0.f;
    // Keeps delayed starts and the settle callback from outliving the strip.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
