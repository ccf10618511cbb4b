#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"

class BigTips;

// Owner of the UI top layer (above every dialog: fly effects, floating texts, tips), of the
// class bindings of list items, and of the tip toasts.
class SGameUIManager {
  public:
    static SGameUIManager& instance();
    static void ResetForTests();

    // Once: binds the classes the toolkit creates for four UI items.
    void CheckInit();
    bool isInit() const { return _isInit; }

    // Created on first use: full-screen, follows the root's size, sorting order 1000, lets
    // touches through.
    engine::GComponent* topLayer();

    // A tip toast with the text (nothing when the tip item is missing).
    static void ShowTips(const std::string& msg);
    // The configured message for the code ("errorCodes" of the global settings), else its name.
    static void ShowTips(ResultCode code);
    static std::string TipsText(ResultCode code);

    std::vector<BigTips*>& bigTipsList() { return _bigTipsList; }

  private:
    SGameUIManager() = default;
    bool _isInit = false;
    std::shared_ptr<engine::GComponent> _topLayer;
    std::vector<BigTips*> _bigTipsList;
};

// The tip toast: rises from 40 % of the screen height and fades out after 1.5 s. A tip still
// counted as stacked pushes later ones 20 units lower; with two stacked, the newer one is
// dismissed when a third arrives.
class BigTips : public engine::GLabel {
  public:
    static constexpr const char* UI_URL = "ui://common/新通用提示";
    BigTips();
    ~BigTips() override;
    std::vector<BigTips*>* bigTipsList = nullptr;
    bool isCostCount() const { return _isCostCount; }
    // Leaves the shared list (once).
    void CostCount();

  private:
    void OnAddedToStage();
    bool _isCostCount = false;
};
