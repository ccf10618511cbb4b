/*
 * Draws the activity's two animated effects and connects them, with its dialogs, to the dialog
 * manager and RealMgr. RegisterRealUi stores the hooks; a later call to one starts a package
 * flight or a burst of coins on the top layer. Both build nodes from UI packages and leave the
 * motion to tween sequences. A flight ends by a tap or at its last step and reports back to
 * LuckyPackageMgr; the coins report nothing.
 */
#include "real/ui/RealUi.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "core/SVibrationManager.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Random.h"
#include "real/RealMgr.h"
#include "real/RealUtil.h"
#include "real/ui/RealDialogs.h"
#include "sdk/GameStatisticsHelper.h"
#include "ui/MainSceneUI.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/tw.h"

using namespace engine;

namespace {
constexpr const char* TAG = LuckyPackageMgr::TAG;

// The package button flying across the table; tapping it opens the package dialog.
class LuckyPackageNode {
  public:
    static void Show() {
        GObjectPtr obj = UIPackage::CreateObject(RealMgr::UiPackageName, "LuckyPackage");
        GComponent* layer = SGameUIManager::instance().topLayer();
        LuckyPackageMgr& mgr = RealMgr::Instance().LuckyPackageMgr;
        if (!obj) {
            spdlog::error("{}: no package item to show", TAG);
            // A package that could not be built is reported as ended, so the manager gets its end
            // notice on this path too.
            mgr.OnLuckyPackageDestroy();
            return;
        }
        layer->AddChild(obj);
        GObject* n = obj.get();
        // The flag is shared because destroy is copied into both the click handler and the last
        // tween step; a plain captured bool would give each copy its own.
        auto destroyed = std::make_shared<bool>(false);
        // Destroying happens once, by a tap or at the end of the flight.
        auto destroy = [n, destroyed](const char* why) {
            if (*destroyed) return;
            *destroyed = true;
            RealUtil::Log(TAG, why);
            tw::StopAllTween(n);
            n->RemoveFromParent();
            if (RealMgr::hasInstance()) RealMgr::Instance().LuckyPackageMgr.OnLuckyPackageDestroy();
        };
        n->onClick.Add([destroy] {
            SDialogManager::instance().OpenDialog<LuckyPackageDialog>();
            destroy("on Click, destroy");
        });
        const float w = n->width(), h = n->height();
        const float W = layer->width(), H = layer->height();
        // Positions now refer to the button's middle, which is why the points below are offset by
        // half its size.
        n->SetPivot(0.5f, 0.5f, true);
        const glm::vec2 pts[4] = {{w / 2 + 20, 0.8f * H},
                                  {W - w / 2, 0.55f * H},
                                  {w / 2 + 20, 200.f},
                                  {W - w / 2 - 50, H - h / 2 - 20}};
        n->SetXY(pts[0].x, pts[0].y);
        n->SetAlpha(0.f);
        std::vector<TWActionPtr> steps{tw::AlphaTo(0.3f, 1.f)};
        float total = 0.6f;
        for (int i = 1; i < 4; ++i) {
            // Each leg runs at 300 units a second. On a 720 x 1280 layer with a 100 x 100 button,
            // the first goes from (70, 1024) to (670, 704), 680 units, in about 2.27 s.
            const float t = glm::length(pts[i] - pts[i - 1]) / 300.f;
            total += t;
            steps.push_back(tw::MoveTo(t, pts[i].x, pts[i].y));
        }
        steps.push_back(tw::AlphaTo(0.3f, 0.f));
        steps.push_back(tw::Callback([destroy] { destroy("time out, auto destroy"); }));
        tw::RunTween(n, tw::Sequence(steps));
        RealUtil::Log(TAG, "on LuckyPackage Show.  time = " + std::to_string(total));
    }
};

// The ball prize's coins fly from the screen's middle to the coin counter.
void FlyCoins() {
    GComponent* layer = SGameUIManager::instance().topLayer();
    const glm::vec2 from{layer->width() * 0.5f, layer->height() * 0.6f};
    // The HUD's coin supply counter; without a HUD, the bottom middle where it sits.
    glm::vec2 to{layer->width() * 0.5f, layer->height() - 120.f};
    // coinIconCenterXY is in global coordinates, while the coins are children of the layer.
    if (MainSceneUI* hud = MainSceneUI::instance())
        to = layer->GlobalToLocal(hud->coinIconCenterXY());
    for (int i = 0; i < 10; ++i) {
        GObjectPtr coin = UIPackage::CreateObjectFromURL("ui://main/金币旋转动画");
        if (!coin) coin = UIPackage::CreateObject(RealMgr::UiPackageName, "金币");
        if (!coin) return;
        layer->AddChild(coin);
        GObject* c = coin.get();
        c->SetPivot(0.5f, 0.5f, true);
        c->SetXY(from.x, from.y);
        c->SetAlpha(0.f);
        // Staggers the coins: the first starts at 0.05 s and pauses 0.1 s after spreading, the
        // tenth starts at 0.23 s and pauses 0.19 s.
        const float start = i * 0.02f + 0.05f;
        const float flight = i * 0.01f + 0.1f;
        const float angle =
            static_cast<float>(engine::Random::Range(0, 37)) * 10.f * 3.14159265f / 180.f;
        // Coins scatter on a flattened ring, with a radius of 80 to 250 units across and 48 to 150
        // down, plus a little jitter; x and y draw their radius separately.
        const glm::vec2 spread{from.x + std::cos(angle) * 10.f * engine::Random::Range(8.f, 25.f) +
                                   engine::Random::Range(-10.f, 10.f),
                               from.y + std::sin(angle) * 6.f * engine::Random::Range(8.f, 25.f) +
                                   engine::Random::Range(-2.f, 4.f)};
        tw::RunTween(c, tw::Sequence(tw::Delay(start), tw::AlphaTo(0.05f, 1.f),
                                     tw::Callback([] { SVibrationManager::ShortVibrate(); }),
                                     tw::MoveTo(0.3f, spread.x, spread.y, Ease::OutQuart),
                                     tw::Delay(flight), tw::MoveTo(0.8f, to.x, to.y, Ease::InQuad),
                                     tw::AlphaTo(0.2f, 0.f), tw::RemoveSelf(0.3f)));
        // Runs beside the sequence above. The final move begins at start + flight + 0.35, so the
        // shrink begins 0.15 s into it and ends 0.25 s before the coin arrives.
        tw::RunTween(c, tw::Sequence(tw::Delay(start + flight + 0.5f), tw::ScaleTo(0.4f, 0.3f)));
    }
}
}  // namespace

void RegisterRealUi() {
    SDialogManager& dm = SDialogManager::instance();
    dm.RegisterClass<RealMainDialog>();
    dm.RegisterClass<RealForeshowDialog>();
    dm.RegisterClass<RealPrizeInfoDialog>();
    dm.RegisterClass<RealPrizeRedeemDialog>();
    dm.RegisterClass<PrizeRewardDialog>();
    dm.RegisterClass<RealRuleDialog>();
    dm.RegisterClass<LuckyPackageDialog>();
    UIPackage::BindClassPackage<PrizeItemNode>(PrizeItemNode::URL);
    RealUiHooks& hooks = RealMgr::Instance().uiHooks();
    hooks.hasAnyDialog = [] { return SDialogManager::instance().hasAnyDialog(); };
    // Loads a package on first request only; a name already loaded is left alone.
    hooks.addPackage = [](const std::string& name) {
        if (!UIPackage::GetByName(name)) UIPackage::AddPackage(name);
    };
    hooks.showLuckyPackage = [] { LuckyPackageNode::Show(); };
    hooks.flyCoins = [] { FlyCoins(); };
}
