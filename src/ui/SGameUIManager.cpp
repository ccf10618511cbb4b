/*
 * Shows tip toasts on a layer that is created on demand above the rest of the UI. ShowTips builds
 * a BigTips, hands it the manager's list and adds it to the layer; from its added-to-stage handler
 * the tip then runs itself by tweens. The list holds raw pointers to tips still counted as
 * stacked, so a tip has to leave it before it dies.
 */
#include "ui/SGameUIManager.h"

#include <algorithm>

#include "core/JsonMeta.h"
#include "core/Util.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "ui/RedeemScreens.h"
#include "ui/tw.h"

using namespace engine;

namespace {
std::unique_ptr<SGameUIManager>& Slot() {
    // The holder is never deleted, so no manager destructor runs during static teardown at exit.
    static auto* s = new std::unique_ptr<SGameUIManager>();
    return *s;
}

void BindItemClasses() {
    UIPackage::BindClassPackage<BigTips>(BigTips::UI_URL);
    RedeemScreens::BindItemClasses();
}
}  // namespace

SGameUIManager& SGameUIManager::instance() {
    auto& s = Slot();
    if (!s) s.reset(new SGameUIManager());
    return *s;
}

void SGameUIManager::ResetForTests() {
    auto& s = Slot();
    if (!s) return;
    // The layer goes before the manager, because tips on it still point at the manager's
    // _bigTipsList.
    if (s->_topLayer) s->_topLayer->Dispose();
    s.reset();
}

void SGameUIManager::CheckInit() {
    if (_isInit) return;
    _isInit = true;
    BindItemClasses();
}

GComponent* SGameUIManager::topLayer() {
    if (!_topLayer) {
        GRoot& root = GRoot::inst();
        auto layer = std::make_shared<GComponent>();
        layer->SetSize(root.width(), root.height());
        layer->AddRelation(&root, RelationType::Size);
        layer->SetName("UITopLayer");
        layer->SetSortingOrder(1000);
        layer->SetOpaque(false);
        root.AddChild(layer);
        _topLayer = layer;
    }
    return _topLayer.get();
}

std::string SGameUIManager::TipsText(ResultCode code) {
    std::string text = ToString(code);
    if (JsonMeta::isInit()) {
        const auto& codes = JsonMeta::global().errorCodes;
        if (auto it = codes.find(text); it != codes.end()) text = it->second;
    }
    return text;
}

void SGameUIManager::ShowTips(ResultCode code) {
    std::string text = TipsText(code);
    Util::LogDebug("ShowTips", text);
    ShowTips(text);
}

void SGameUIManager::ShowTips(const std::string& msg) {
    if (!UIPackage::Exists(BigTips::UI_URL)) return;
    BindItemClasses();  // the tip is a BigTips even before CheckInit ran (tools, tests)
    auto tip = std::dynamic_pointer_cast<BigTips>(UIPackage::CreateObjectFromURL(BigTips::UI_URL));
    if (!tip) return;
    tip->SetTitle(msg);
    // Set before AddChild: without a list OnAddedToStage returns at once, and the tip would get
    // neither its position nor its removal tween.
    tip->bigTipsList = &instance()._bigTipsList;
    instance().topLayer()->AddChild(tip);
}

// ---- BigTips ----

BigTips::BigTips() {
    onAddedToStage.Add([this] { OnAddedToStage(); });
    onRemovedFromStage.Add([this] { CostCount(); });
}

BigTips::~BigTips() {
    CostCount();
}

// Reached from the one-second timer, stage removal, the destructor or a newer tip. The flag turns
// repeats into no-ops until the tip is staged again.
void BigTips::CostCount() {
    if (_isCostCount) return;
    _isCostCount = true;
    if (!bigTipsList) return;
    auto& l = *bigTipsList;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void BigTips::OnAddedToStage() {
    if (!bigTipsList) return;
    auto& list = *bigTipsList;
    if (list.size() > 1) {
        BigTips* last = list.back();
        // Uncounting first shrinks the list, so with two stacked the new tip gets k = 1. Stopping
        // the tweens drops the old timer and removal before the quick fade.
        last->CostCount();
        tw::StopAllTween(last);
        tw::RunTween(last, tw::AlphaTo(0.1f, 0.f));
        tw::RunTween(last, tw::RemoveSelf(0.1f));
    }
    SetOpaque(false);
    SetTouchable(false);
    size_t k = list.size();
    list.push_back(this);
    _isCostCount = false;
    GRoot& root = GRoot::inst();
    SetWidth(root.width());
    SetPivot(0.5f, 0.5f, true);
    SetAlpha(0.f);
    SetScale(1.f, 0.1f);
    SetXY(root.width() * 0.5f, root.height() * 0.4f);
    tw::RunTween(this, tw::AlphaTo(0.1f, 1.f));
    tw::RunTween(this, tw::ScaleTo(0.2f, 1.f, Ease::OutBack));
    // With a root height of 1000 a lone tip moves by -100, from y 400 to 300; with one stacked it
    // moves by -80 and ends at 320.
    float rise = static_cast<float>(std::min<size_t>(k, 15)) * 20.f - root.height() * 0.1f;
    tw::RunTween(this, tw::MoveBy(1.2f, 0.f, rise, Ease::OutSine)->SetDelay(0.3f));
    tw::RunTween(this, tw::Callback(1.f, [this] {
                     if (onStage()) CostCount();
                 }));
    tw::RunTween(this, tw::Sequence(tw::Delay(1.5f), tw::AlphaTo(0.2f, 0.f), tw::RemoveSelf(0.f)));
}
