#pragma once
// UI panels that sit on the slot machine's screen: the crazy-mode overlay and the touch area
// that opens the slot rules. Each follows its scene object: the object's local rectangle
// (`_size`, centred, in its x/y plane) is projected through the main camera every frame and
// the panel covers it. Panels sit below every other UI (HUD, dialogs).
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/scene/Registry.h"

namespace engine {
class GComponent;
class GObject;
}  // namespace engine

class SlotScreenPanel : public engine::Behaviour {
  public:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    engine::GComponent* view() const { return _view.get(); }
    // Where the panel covers the screen, in UI root coordinates.
    glm::vec4 screenRect() const { return _rect; }

  protected:
    template <class T>
    static void DescribePanel(engine::TypeBuilder<T>& t) {
        t.Field("_item", static_cast<std::string T::*>(&SlotScreenPanel::_item))
            .Field("_size", static_cast<glm::vec2 T::*>(&SlotScreenPanel::_size));
    }
    // Called once the view exists.
    virtual void OnViewReady() {}
    void Place();

    std::string _item;  // ui://package/item; empty: a bare panel
    glm::vec2 _size{1.f, 1.f};
    std::shared_ptr<engine::GComponent> _view;
    glm::vec4 _rect{0.f};
    glm::vec2 _designSize{0.f};  // the item's own size; zero for a bare panel
};

// Shown exactly while crazy mode runs and no spin is shown: what crazy mode has earned so far
// and the seconds it has left.
class SlotMaskLayer : public SlotScreenPanel {
  public:
    static void Describe(engine::TypeBuilder<SlotMaskLayer>& t) { DescribePanel(t); }
    void OnDestroy() override;
    bool isShown() const;

  private:
    friend class SlotScreenPanel;
    void OnViewReady() override;
    void Refresh();
    void UpdateEarn();
    void UpdateTime();
    engine::GObject* _goldText = nullptr;
    engine::GObject* _cashText = nullptr;
    engine::GObject* _timeText = nullptr;
};

// A touch area over the machine: a tap opens the rules on the slot page.
class SlotClickAreaView : public SlotScreenPanel {
  public:
    static void Describe(engine::TypeBuilder<SlotClickAreaView>& t) { DescribePanel(t); }
    // The rules dialog's page for the slot machine.
    static constexpr int GAME_SLOT = 3;

  private:
    friend class SlotScreenPanel;
    void OnViewReady() override;
};
