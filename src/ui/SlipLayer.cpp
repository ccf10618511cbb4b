/*
 * Spins a row by moving its container to the right while CheckWrap takes cells that left on the
 * right and puts them back on the left. Update drives Step, whose _velocityStep goes from 0
 * (waiting) through 1 (speeding up), 2 (constant), 3 (slowing) and 4 (seeking the target) back to
 * 0 for the settling tweens. _spinning stays set from StartSpin until the settle callback, so a
 * new spin cannot start in between.
 */
#include "ui/SlipLayer.h"

#include <cmath>

#include "core/SVibrationManager.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "ui/tw.h"

using namespace engine;

SlipLayer::SlipLayer(GComponent* owner) : _owner(owner) {
    GObject* row = owner ? owner->GetChildByPath("node.container") : nullptr;
    _container = row ? row->asCom() : nullptr;
    if (!_container) {
        spdlog::error("SlipLayer: {} has no node.container", owner ? owner->name() : "(null)");
        return;
    }
    // Cells laid out in the package ("entry0", "entry1", ...) give the cell size.
    if (_container->numChildren() > 0) {
        // Measured before RefreshMultiple, which removes these cells. If there are none, AddItem
        // takes the width of the first cell it creates.
        _itemWidth = _container->GetChildAt(0)->width();
        _totalWidth = (_itemWidth + _spaceX) * static_cast<float>(_container->numChildren());
    }
    RefreshMultiple();
}

SlipLayer::~SlipLayer() {
    *_alive = false;
}

void SlipLayer::SetMultipleList(const std::vector<std::string>& strings) {
    _multipleStrList = strings;
    _multiples.clear();
    for (const auto& s : strings) {
        char* end = nullptr;
        float v = std::strtof(s.c_str(), &end);
        // Text that does not start with a number counts as 0, yet the cell still shows the
        // original string. Both lists keep the same length and are read with the same index.
        _multiples.push_back(end == s.c_str() ? 0.f : v);
    }
    RefreshMultiple();
}

void SlipLayer::SetItemMultiple(Item& item, int index, bool first) {
    const int n = static_cast<int>(_multiples.size());
    // The double modulo also wraps negative indexes: with five multipliers -1 gives 4 and 7 gives
    // 2.
    item.multipleIndex = n > 0 ? ((index % n) + n) % n : 0;
    item.multiple = n > 0 ? _multiples[static_cast<size_t>(item.multipleIndex)] : 0.f;
    if (item.node)
        item.node->SetTitle(first || n == 0
                                ? "x?"
                                : "x" + _multipleStrList[static_cast<size_t>(item.multipleIndex)]);
}

void SlipLayer::RefreshMultiple() {
    if (!_container) return;
    // The items hold raw pointers to the cells, so they are dropped before the cells are.
    _itemList.clear();
    _container->RemoveChildren(true);
    const size_t n = _multiples.size();
    for (size_t i = 0; i < n; ++i)
        AddItem();
    // The default five multipliers give six cells; the sixth has index 5, which wraps to
    // multiplier 0.
    while (_itemList.size() < static_cast<size_t>(MIN_CELLS) && n > 0)
        AddItem();
    LayoutItems();
    CheckWrap();
}

void SlipLayer::AddItem() {
    GObjectPtr obj = UIPackage::CreateObjectFromURL(CELL_URL);
    GLabel* label = obj ? obj->asLabel() : nullptr;
    if (!label) {
        spdlog::error("SlipLayer: no cell item {}", CELL_URL);
        return;
    }
    _container->AddChild(obj);
    if (_itemWidth <= 0.f) _itemWidth = label->width();
    Item item;
    item.node = label;
    const int i = static_cast<int>(_itemList.size());
    SetItemMultiple(item, i, i == 0);
    _itemList.push_back(item);
    _totalWidth = (_itemWidth + _spaceX) * static_cast<float>(_itemList.size());
}

void SlipLayer::LayoutItems() {
    // Centres cell 0 while the container is at x 0: a row 500 wide with cells of 100 places them
    // at 200, 300, 400 and so on.
    const float offset = (_container->width() - _itemWidth) * 0.5f;
    for (size_t j = 0; j < _itemList.size(); ++j)
        _itemList[j].node->SetX((_itemWidth + _spaceX) * static_cast<float>(j) + offset);
}

// Keeps _itemList in left-to-right order. A moved cell takes the multiplier before that of the
// first cell, so the sequence continues unbroken to the left. With a row of 500 and cells of 100,
// a cell wraps once it is past 610.
void SlipLayer::CheckWrap() {
    if (!_container || _itemList.size() < 2) return;
    auto outRight = [this](const Item& it) {
        return it.node->x() + _container->x() > _container->width() + _itemWidth + 10.f;
    };
    // Bounded: a row jump far beyond one lap still ends.
    for (size_t guard = 0; guard < _itemList.size() && outRight(_itemList.back()); ++guard) {
        Item last = _itemList.back();
        _itemList.pop_back();
        const Item& first = _itemList.front();
        last.node->SetX(first.node->x() - _spaceX - _itemWidth);
        SetItemMultiple(last, first.multipleIndex - 1, false);
        _itemList.insert(_itemList.begin(), last);
        if (_spinning) SVibrationManager::ShortVibrateLimit("slip_layer_tick", 1, 0.15f);
    }
}

void SlipLayer::StartSpin(int targetId, float delayTime) {
    if (_spinning || _stopping || !_container) return;
    _targetSpinId = targetId;
    // Step 0 holds the strip still until the delay has passed, though _spinning already blocks a
    // second start.
    _velocityStep = 0;
    _velocity = 0.f;
    _spinning = true;
    tw::StopAllTween(_owner);
    tw::StopAllTween(_container);
    // The tween belongs to the owner component, which may outlive this object. _alive dies with
    // the strip, so an expired pointer means that `this` must not be touched.
    std::weak_ptr<bool> alive = _alive;
    tw::RunTween(_owner, tw::Callback(delayTime, [this, alive] {
                     if (alive.expired()) return;
                     _velocityStep = 1;
                     _accleTime = 0.f;
                     _accleDuration = 0.6f;
                     _velocityStart = 0.f;
                     _velocityDelta = 2000.f;
                 }));
}

void SlipLayer::StopSpin() {
    if (!_spinning || _stopping) return;
    _stopping = true;
    _velocityStep = 3;
    _accleTime = 0.f;
    _accleDuration = 0.6f;
    // Meant to be called at full speed: from 2000 the strip slows to 1000 units per second, not to
    // zero, so that it can still reach the target.
    _velocityStart = _velocity;
    _velocityDelta = -1000.f;
}

void SlipLayer::Update(float dt) {
    if (!_spinning) return;
    // At 2000 units per second a frame of 0.02 s moves 40 units; five sub-steps of 8 let wrapping
    // and the target test react sooner.
    for (int i = 0; i < 5; ++i)
        Step(dt / 5.f);
}

void SlipLayer::Step(float dt) {
    if (!_container) return;
    if (_velocityStep == 1 || _velocityStep == 3) {
        _accleTime = std::min(_accleTime + dt, _accleDuration);
        const float t = _accleDuration > 0.f ? _accleTime / _accleDuration : 1.f;
        // Quartic easing, slow at first when starting and slow at last when stopping. Halfway
        // through, the start has reached 125 of 2000, and the stop has already fallen from 2000 to
        // 1062.5.
        const float k = _velocityStep == 1 ? t * t * t * t : 1.f - std::pow(t - 1.f, 4.f);
        _velocity = _velocityStart + _velocityDelta * k;
        if (_accleTime >= _accleDuration) _velocityStep = _velocityStep == 1 ? 2 : 4;
    }
    if (_velocityStep >= 1 && _velocityStep <= 4)
        _container->SetX(_container->x() + _velocity * dt);
    CheckWrap();
    // The target is matched against the second cell from the left. The id must lie within the
    // multiplier list, or the strip keeps rolling in step 4.
    if (_velocityStep == 4 && _itemList.size() > 1 && _itemList[1].multipleIndex == _targetSpinId) {
        _velocityStep = 0;
        tw::StopAllTween(_container);
        // The container x that centres this cell: with a row of 500, a cell of 100 and the cell at
        // -300, it is 200 + 300 = 500. The tweens overshoot by 35, swing back by 25 and land there
        // after 0.9 s, before the callback at 1 s.
        const float w = (_container->width() - _itemWidth) * 0.5f - _itemList[1].node->x();
        const float y = _container->y();
        tw::RunTween(_container, tw::Sequence(tw::MoveTo(0.6f, w + 35.f, y, Ease::OutQuad),
                                              tw::MoveTo(0.15f, w - 25.f, y, Ease::Linear),
                                              tw::MoveTo(0.15f, w, y, Ease::Linear)));
        if (onStopRun) onStopRun();
        std::weak_ptr<bool> alive = _alive;
        tw::RunTween(_owner, tw::Callback(1.f, [this, alive] {
                         if (alive.expired()) return;
                         // Both flags are cleared before onSpinFinish, so that callback may start
                         // the next spin.
                         _spinning = false;
                         _stopping = false;
                         if (onSpinFinish) onSpinFinish();
                     }));
    }
}

// Gives -1 when there are no cells. On equal distance the cell further left wins, since only a
// strictly smaller distance replaces it.
int SlipLayer::CentredMultipleIndex() const {
    if (!_container || _itemList.empty()) return -1;
    const float centre = _container->width() * 0.5f;
    const Item* best = nullptr;
    float bestDist = 0.f;
    for (const Item& it : _itemList) {
        float d = std::fabs(it.node->x() + _container->x() + _itemWidth * 0.5f - centre);
        if (!best || d < bestDist) {
            best = &it;
            bestDist = d;
        }
    }
    return best->multipleIndex;
}
