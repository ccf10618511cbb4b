/*
 * Works out the points that rewards fly to, sends coins there and registers the dialog classes.
 * The target functions look up the HUD on each call and keep no state, so the HUD may come and go
 * between calls. A flying coin hangs in the top layer and removes itself when its tween ends, so
 * its caller has nothing to clean up.
 */
#include "ui/OfferEffects.h"

#include <cmath>
#include <memory>

#include "core/RandomUtil.h"
#include "core/SPlayer.h"
#include "engine/gui/GRoot.h"
#include "ui/MainSceneUI.h"
#include "ui/OfferDialogs.h"
#include "ui/RewardDialogs.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace OfferEffects {

namespace {
// The centre of a HUD object in top-layer coordinates, else a point of the screen.
glm::vec2 CentreOr(GObject* o, float fx, float fy) {
    GComponent* top = SGameUIManager::instance().topLayer();
    // A HUD object that is off stage counts as missing. On a 1000 × 2000 top layer the fractions
    // 0.9 and 0.35 then give the point (900, 700).
    if (o && o->onStage()) return SUIExtend::ConvertToTargetXY(o, top, 0.5f, 0.5f);
    return {top->width() * fx, top->height() * fy};
}

int RandInt(int lo, int hi) {
    return RandomUtil::FromTo(lo, hi);  // both ends included
}
}  // namespace

glm::vec2 CoinTarget() {
    // The top layer covers the root, so the HUD's root-space point serves as it is.
    if (MainSceneUI* hud = MainSceneUI::instance()) return hud->coinIconCenterXY();
    return CentreOr(nullptr, 0.5f, 0.93f);
}

glm::vec2 CollectTarget() {
    MainSceneUI* hud = MainSceneUI::instance();
    return CentreOr(hud ? hud->collectIcon() : nullptr, 0.9f, 0.35f);
}

glm::vec2 BundleTarget() {
    MainSceneUI* hud = MainSceneUI::instance();
    return CentreOr(hud ? hud->budleIcon() : nullptr, 0.12f, 0.12f);
}

void OnBundleArrived(glm::vec2 at) {
    MainSceneUI* hud = MainSceneUI::instance();
    if (!hud) return;  // no counter to update or float over
    hud->UpdateBundleDollarText();
    hud->ShowFloatText(at.x, at.y, 1);
}

void FlyShowerCoin(glm::vec2 start, glm::vec2 target, float d) {
    GComponent* top = SGameUIManager::instance().topLayer();
    auto node = std::make_shared<GComponent>();
    node->SetTouchable(false);
    node->SetFocusable(false);
    top->AddChild(node);
    node->SetXY(start.x, start.y);
    auto loader = std::make_shared<GLoader>();
    loader->SetSize(90.f, 90.f);
    loader->SetFill(LoaderFill::Scale);
    loader->SetURL("ui://main/金币旋转动画");
    loader->SetPivot(0.5f, 0.5f, true);
    loader->SetXY(0.f, 0.f);
    loader->SetTouchable(false);
    node->AddChild(loader);
    const double a = RandInt(0, 36) * 10.0 * M_PI / 180.0;
    const int r1 = RandInt(8, 25), r2 = RandInt(8, 25);
    // The burst spreads over a flattened ring: 80 to 250 units sideways and 48 to 150 up or down,
    // plus a little jitter. Angle 0 with r1 = 20 lands about 200 to the right of the start.
    glm::vec2 p{start.x + static_cast<float>(std::cos(a)) * r1 * 10.f + RandInt(-10, 10),
                start.y + static_cast<float>(std::sin(a)) * r2 * 6.f + RandInt(-2, 4)};
    const int dir = RandomUtil::sign();
    // After this function returns, the top layer owns the node and the node owns the loader, so
    // the plain pointers hold until RemoveSelf.
    GObject* n = node.get();
    GLoader* clip = loader.get();
    // With d = 0.1 the burst lasts until 0.3 s and the curve until 1.1 s; then the coin fades and
    // grows, and is removed 0.3 s later.
    tw::RunTween(n, tw::Sequence(tw::MoveTo(d + 0.2f, p.x, p.y, Ease::OutQuart),
                                 tw::BezierFromTo(0.8f, p.x, p.y, target.x, target.y, 0.3, 0.3, 0.7,
                                                  0.3, dir),
                                 tw::Callback([n, clip] {
                                     clip->SetPlaying(false);
                                     clip->SetFrame(21);
                                     tw::RunTween(n, tw::AlphaTo(0.2f, 0.f));
                                     tw::RunTween(n, tw::ScaleTo(0.3f, 2.f, Ease::Linear));
                                 }),
                                 tw::RemoveSelf(0.3f)));
    // Runs beside the flight and ends at d + 0.8 s, 0.2 s before the curve does, so it never
    // competes with the final ScaleTo.
    tw::RunTween(n, tw::Sequence(tw::Delay(d + 0.4f), tw::ScaleTo(0.4f, 0.3f, Ease::Linear)));
}

void RegisterDialogs() {
    SDialogManager& dm = SDialogManager::instance();
    dm.RegisterClass<ShakeDialog>();
    dm.RegisterClass<WallDialog>();
    dm.RegisterClass<ObtainCoinDialog>();
    dm.RegisterClass<SlotAgainDialog>();
    dm.RegisterClass<CrazyRewardDialog>();
    dm.RegisterClass<MysteryItemDialog>();
    InstallAutomation();
}

}  // namespace OfferEffects
