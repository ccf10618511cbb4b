#pragma once
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/gui/GComponent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"

// The coin-supply panel at the foot of the table ("ui://main/CoinCountPanel"): how many coins
// the player may still drop and when the next one comes back ("Next in:02m05s").
class CoinCountShowUI : public engine::Behaviour {
  public:
    static void Describe(engine::TypeBuilder<CoinCountShowUI>& t);
    ~CoinCountShowUI() override;

    // The live panel, null once it is destroyed.
    static CoinCountShowUI* instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    engine::GComponent* view() const { return _view.get(); }
    std::string coinCountText() const;
    std::string nextTimeText() const;
    bool nextTimeVisible() const;
    // The coin icon's centre in the UI root's space (where coin offers fly their coins).
    glm::vec2 iconCenterXY() const;

    void RefreshCoinCount();
    void RefreshNextTime();

  private:
    std::string _packageName = "main";
    std::string _itemName = "CoinCountPanel";
    std::shared_ptr<engine::GComponent> _view;
    engine::GObject* _coinCountText = nullptr;
    engine::GObject* _nextInTimeText = nullptr;
    int _lastCoinTime = 0;
};
