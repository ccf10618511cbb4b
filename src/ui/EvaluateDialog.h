#pragma once
#include "ui/SDialog.h"

// The rating request: five stars; five lead to the store's rating page, fewer to a feedback
// mail. Arguments: [0] int entry type (GameStatisticsHelper::EVALUATE_TYPE_NEW_MYSTERY or
// EVALUATE_TYPE_CASH).
class EvaluateDialog : public SDialog {
  public:
    static constexpr int STAR_COUNT = 5;

    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override;

    bool hasClickStar() const { return m_hasClickStar; }
    int rateStarCount() const { return _rateStartCount; }
    int enterType() const { return _enterType; }

  private:
    void OnStar(int index);
    engine::GComponent* Star(int index) const;

    engine::GComponent* m_star_node = nullptr;
    bool m_hasClickStar = false;
    int _enterType = 0;
    int _rateStartCount = 0;
};
