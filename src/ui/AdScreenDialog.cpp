/*
 * Shows a full-screen ad dialog when the desktop SDK proxy asks for one, and decides when the
 * player may leave it. Install sets the hook, which opens the dialog with four positional
 * arguments; InitData reads them, and OnEnter fills in the texts and starts a ticker. From then on
 * each tick adds real time and calls Refresh, the one place that sets whether closing is allowed.
 * OnExit stops the ticker.
 */
#include "ui/AdScreenDialog.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/app/App.h"
#include "engine/gui/GRoot.h"
#include "engine/platform/Time.h"
#include "rules/AdPresenter.h"
#include "sdk/SdkDesktopProxy.h"
#include "sdk/SdkMgr.h"
#include "ui/SDialogManager.h"
#include "ui/SUIExtend.h"

using namespace engine;

namespace {
// Holds the address of each ad point and not a copy, so the table does not depend on those
// constants being constructed before it.
struct Placement {
    const AdPointId* point;
    const char* title;
};
const Placement kPlacements[] = {
    {&AdPointId::OPEN_AD, "Welcome back"},
    {&AdPointId::VIDEO_SHAKE, "Shake the table"},
    {&AdPointId::VIDEO_WALL, "Raise the side walls"},
    {&AdPointId::VIDEO_OBTAIN_COIN, "Free coins"},
    {&AdPointId::VIDEO_SLOT_AGAIN, "Spin again"},
    {&AdPointId::VIDEO_CRAZY_DOUBLE, "Double the fever reward"},
    {&AdPointId::FULL_SLOT_REWARD, "Slot win"},
    {&AdPointId::FULL_SLOT_AGAIN, "Slot spin"},
    {&AdPointId::FULL_MYSTERY_OPEN, "Mystery prize"},
    {&AdPointId::FULL_CRAZY_REWARD, "Fever reward"},
};
// Gives null for an unknown tag. The callers then fall back to a general title or to the tag
// itself, so a new placement still shows something.
const Placement* Find(const std::string& tag) {
    for (const Placement& p : kPlacements)
        if (p.point->eventTag() == tag) return &p;
    return nullptr;
}
// Above every dialog, below the top layer's fly effects and tips.
constexpr int kSortingOrder = 900;
}  // namespace

void AdScreenDialog::Install() {
    SdkDesktopProxy::SetAdOverlayHook(
        [](int position, const std::string& placement, bool rewarded, double seconds) {
            if (!App::instance().host()) return;  // headless: nobody would see it
            SDialogManager& dm = SDialogManager::instance();
            // One ad at a time on a phone too; a new one replaces what the screen shows.
            if (AdScreenDialog* open = dm.GetDialog<AdScreenDialog>()) open->Close();
            // The order must match the indexes in InitData, and the position is widened because it
            // is read back there as int64_t.
            dm.OpenDialog<AdScreenDialog>(
                {static_cast<int64_t>(position), placement, rewarded, seconds});
        });
}

void AdScreenDialog::Uninstall() {
    SdkDesktopProxy::SetAdOverlayHook(nullptr);
}

std::string AdScreenDialog::PlacementTitle(const std::string& tag) {
    const Placement* p = Find(tag);
    return p ? p->title : "Sponsored";
}

std::string AdScreenDialog::PlacementName(const std::string& tag) {
    const Placement* p = Find(tag);
    return p ? std::string(p->point->name()) : tag;
}

// Absent arguments get neutral defaults, and a negative length becomes zero.
void AdScreenDialog::InitData(const DialogArgs& args) {
    _position = TryGetArgs<int64_t>(args, 0, 0);
    _placement = TryGetArgs<std::string>(args, 1, "");
    _rewarded = TryGetArgs<bool>(args, 2, false);
    _seconds = std::max(0.0, TryGetArgs<double>(args, 3, 0.0));
}

void AdScreenDialog::OnInit() {
    SetContentWith("common", "AdScreen", FixMode::Full);
    // The dimming layer first, so it stays under the screen among equals.
    if (modalLayer()) modalLayer()->SetSortingOrder(kSortingOrder);
    SetSortingOrder(kSortingOrder);
}

void AdScreenDialog::OnEnter() {
    SNameTree& n = names();
    const bool open = _position == AdPointId::OPEN_AD_PID;
    n["kindText"].text(_rewarded ? "REWARDED VIDEO" : (open ? "APP OPEN AD" : "ADVERTISEMENT"));
    SNameTree& card = n["card"];
    // An app-open ad can come without a placement tag; its position then supplies the title that
    // would otherwise be the general one.
    card["placementTitle"].text(_placement.empty() && open ? "Welcome back"
                                                           : PlacementTitle(_placement));
    std::string code = PlacementName(_placement);
    card["placementName"].text(code.empty() ? fmt::format("position {}", _position)
                                            : fmt::format("{}  ·  position {}", code, _position));
    card["rewardNote"].text(_rewarded ? "Watch to the end to get your reward"
                                      : "Thanks for supporting Brimquay");
    if (GProgressBar* bar = n["timeBar"].asProgress()) {
        // The small minimum keeps the bar's range above zero for an ad of no length.
        bar->SetMax(std::max(_seconds, 0.01));
        bar->SetValue(0);
    }
    // The ticker's own delta is ignored in favour of unscaled time, so the countdown keeps its
    // pace when game time is slowed or stopped. The callback captures this, so OnExit has to
    // remove it.
    _ticker = GRoot::inst().AddTicker([this](float) { Tick(Time::unscaledDeltaTime()); });
    // Sets the texts and hides the close button at once, without waiting for the first tick.
    Refresh();
}

void AdScreenDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] {
        if (_canClose) Close();
    });
}

void AdScreenDialog::OnExit() {
    if (_ticker) GRoot::inst().RemoveTicker(_ticker);
    _ticker = 0;
}

// Rounds up, so 2.3 seconds left shows as 3. The small subtraction keeps rounding noise such as
// 3.0000001 from showing as 4.
int AdScreenDialog::secondsLeft() const {
    return static_cast<int>(std::ceil(std::max(0.0, _seconds - _elapsed) - 1e-6));
}

void AdScreenDialog::Tick(float dt) {
    if (!isOpen) return;
    _elapsed += dt;
    Refresh();
}

void AdScreenDialog::Refresh() {
    SNameTree& n = names();
    const bool timeUp = _elapsed >= _seconds;
    // The bridge reports the end of the ad from its own clock; the close button waits for it
    // too, so the reward is on its way before the screen can go.
    SdkDesktopProxy* desk = SdkMgr::Instance().desktop();
    // When the time is up but an ad is still pending, a rewarded screen stays at "Reward in 0s"
    // and cannot be closed.
    const bool ended = timeUp && (!desk || desk->pendingAds() == 0);
    // A rewarded ad can never be skipped. Taking the smaller value lets an ad shorter than
    // SKIP_AFTER be closed at its own end.
    const bool skippable = !_rewarded && _elapsed >= std::min(SKIP_AFTER, _seconds);
    _canClose = ended || skippable;
    int left = secondsLeft();
    if (ended) {
        n["timeText"].text(_rewarded ? "Reward granted" : "Ad finished");
    } else if (_rewarded) {
        n["timeText"].text(fmt::format("Reward in {}s", left));
    } else if (skippable) {
        n["timeText"].text(fmt::format("{}s  ·  you may close", left));
    } else {
        // Counts down to the moment the ad may be skipped, not to its end, so the number differs
        // from secondsLeft for longer ads.
        n["timeText"].text(fmt::format(
            "Close in {}s",
            static_cast<int>(std::ceil(std::min(SKIP_AFTER, _seconds) - _elapsed - 1e-6))));
    }
    if (GProgressBar* bar = n["timeBar"].asProgress()) bar->SetValue(std::min(_elapsed, _seconds));
    n["m_btnClose"].visible(_canClose);
}
