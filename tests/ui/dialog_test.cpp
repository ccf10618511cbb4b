/*
 * Drives the dialog manager, the tips and the name-tree helpers frame by frame against the toolkit
 * root and the packaged UI. A test typically opens a dialog through the manager, advances time
 * with Run, sends touches with Tap, and then reads the hook log, the registry or the children of
 * the root. The dialogs write the log through a static pointer that SetUp aims at the fixture's
 * recorder. Many checks sit just before or after a time limit: showing takes 0.4 s, hiding 0.2 s,
 * and the wait list needs one free second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/JsonMeta.h"
#include "core/SPlayer.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Time.h"
#include "engine/tween/Tween.h"
#include "ui/DemoDialog.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"

using namespace engine;

namespace {
// Records the hooks in the order they run.
struct Recorder {
    std::vector<std::string> log;
};

// The manager constructs the dialog, so a test cannot pass anything to a constructor; the recorder
// and the content item are static and must be set before the open. Hooks log before they act, so a
// failed content load still shows OnInit.
class RecordingDialog : public SDialog {
  public:
    static inline Recorder* rec = nullptr;
    static inline std::string item = "DemoDialog";
    void InitData(const DialogArgs& args) override {
        rec->log.push_back("InitData:" + TryGetArgs<std::string>(args, 0, "?"));
    }
    void OnInit() override {
        rec->log.push_back("OnInit");
        SetContentWith("common", item, FixMode::Center);
    }
    void OnEnter() override { rec->log.push_back("OnEnter"); }
    void InitTouchListener() override {
        rec->log.push_back("InitTouchListener");
        AddButtonClick("okBtn", [this] { Close(); });
    }
    void OnExit() override { rec->log.push_back("OnExit"); }
    void OnClose() override { rec->log.push_back("OnClose"); }
};

// A second type for the registry, which finds dialogs by type; it shares the static recorder and
// content item with its base.
class OtherDialog : public RecordingDialog {};

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs::ResetInMemory();
        Time::Reset();
        TweenManager::Reset();
        GRoot::ResetForTests();
        UIPackage::RemoveAllPackages();
        UIPackage::ClearErrors();
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        RecordingDialog::rec = &rec;
        RecordingDialog::item = "DemoDialog";
    }
    void TearDown() override {
        SDialogManager::ResetForTests();
        SGameUIManager::ResetForTests();
        GRoot::ResetForTests();
        TweenManager::Reset();
        // Cleared last, so a hook that runs during the resets above still has a recorder to write
        // to.
        RecordingDialog::rec = nullptr;
    }
    // One frame the way the game runs it: player root (the manager), tweens, toolkit.
    static void Step(float dt) {
        Time::BeginFrame(dt);
        SDialogManager::instance().Update(dt);
        TweenManager::Update(dt, dt);
        GRoot::inst().Update(dt);
    }
    static void Run(float seconds, float dt = 0.05f) {
        // The margin absorbs float error: six steps of 0.05 may add up to slightly less than 0.3,
        // and without it a seventh step would run and shift the timing checks.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Step(dt);
    }
    // Sends a press and a release at the object's centre through the root's touch handling, so an
    // object that is covered or untouchable does not react.
    static void Tap(GObject* obj) {
        GRoot& r = GRoot::inst();
        glm::vec2 px = r.GlobalToScreen(obj->LocalToGlobal(obj->size() * 0.5f));
        r.HandleTouch(TouchPhase::Began, px);
        r.HandleTouch(TouchPhase::Ended, px);
    }
    Recorder rec;
};
}  // namespace

// The second open runs no hooks and drops its argument: the log holds "InitData:first" and one
// round of hooks, nothing from "second".
TEST_F(DialogTest, SecondOpenReturnsTheSameDialogUnchanged) {
    SDialogManager& dm = SDialogManager::instance();
    auto* a = dm.OpenDialog<RecordingDialog>({std::string("first")});
    auto* b = dm.OpenDialog<RecordingDialog>({std::string("second")});
    EXPECT_EQ(a, b);
    EXPECT_EQ(rec.log, std::vector<std::string>(
                           {"InitData:first", "OnInit", "OnEnter", "InitTouchListener"}));
    EXPECT_EQ(dm.GetDialog<RecordingDialog>(), a);
    EXPECT_EQ(dm.GetDialog<OtherDialog>(), nullptr);
    EXPECT_TRUE(a->isOpen);
    // Content, dimming layer and the dialog itself are on the root, the layer under the dialog.
    GRoot& root = GRoot::inst();
    ASSERT_NE(a->modalLayer(), nullptr);
    EXPECT_LT(root.GetChildIndex(a->modalLayer()), root.GetChildIndex(a));
    EXPECT_EQ(a->modalLayer()->name(), "DialogModalLayer");
    EXPECT_EQ(a->size(), a->contentPane()->size());
    EXPECT_FLOAT_EQ(a->x(), (root.width() - a->width()) / 2.f);
    // After a close, the next open makes a new object.
    a->Close();
    Run(0.3f);
    auto* c = dm.OpenDialog<RecordingDialog>();
    EXPECT_TRUE(c->isOpen);
    EXPECT_EQ(rec.log.back(), "InitTouchListener");
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "InitData:?"), 0);  // no args, no InitData
}

TEST_F(DialogTest, ClosingLeavesTheRegistryAtOnceAndTheScreenAfterTheAnimation) {
    SDialogManager& dm = SDialogManager::instance();
    std::vector<std::string> events;
    int owner = 0;
    // The callback asks the registry what happened. It reads "closed" during Close, which proves
    // that the entry is removed before the subscribers are told.
    dm.listener().OnDialogOpenOrClose(
        &owner, [&] { events.push_back(dm.GetDialog<RecordingDialog>() ? "open" : "closed"); });
    auto* d = dm.OpenDialog<RecordingDialog>();
    EXPECT_TRUE(dm.hasAnyDialog());
    GObject* layer = d->modalLayer();
    Run(0.5f);
    EXPECT_NEAR(layer->alpha(), 0.7f, 1e-4f);
    d->Close();
    EXPECT_FALSE(dm.hasAnyDialog());  // before the 0.2 s hide animation
    EXPECT_TRUE(d->onStage());
    EXPECT_FALSE(d->touchable());
    EXPECT_EQ(events, std::vector<std::string>({"open", "closed"}));
    // OnClose runs inside Close, OnExit after the hide animation.
    EXPECT_EQ(rec.log.back(), "OnClose");
    Run(0.25f);
    EXPECT_EQ(rec.log.back(), "OnExit");
    EXPECT_EQ(GRoot::inst().numChildren(), 0);  // dialog and layer gone
}

TEST_F(DialogTest, TouchesReachTheDialogOnlyAfterTheShowAnimation) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    GObject* ok = d->contentPane()->GetChild("okBtn");
    ASSERT_NE(ok, nullptr);
    // Half of the 0.4 s show animation; the next run brings the total to 0.45 s, just past its
    // end.
    Run(0.2f);
    EXPECT_FALSE(d->touchable());
    Run(0.25f);
    EXPECT_TRUE(d->touchable());
    EXPECT_FLOAT_EQ(d->scale().x, 1.f);
    Tap(ok);
    EXPECT_FALSE(d->isOpen);
}

// The close comes at 0.3 s and hides until 0.5 s, so the check at 0.45 s falls after the planned
// end of the show and before the end of the hide. A show animation left running would make the
// dialog touchable again.
TEST_F(DialogTest, ClosingDuringTheShowAnimationStaysUntouchable) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    Run(0.3f);
    float alphaAtClose = d->alpha();
    d->Close();
    Run(0.15f);  // the show animation would have ended at 0.4 s
    ASSERT_TRUE(d->onStage());
    EXPECT_FALSE(d->touchable());
    EXPECT_LT(d->alpha(), alphaAtClose);  // fading out, not back in
    EXPECT_GT(d->scale().x, 1.f);         // growing towards 1.2, not bouncing back to 1
    Run(0.1f);
    EXPECT_EQ(rec.log.back(), "OnExit");
}

TEST_F(DialogTest, TappingTheDimmingLayerDoesNothing) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    Run(0.5f);
    GRoot& r = GRoot::inst();
    // The dialog is centred, so this point near the root's corner falls on the layer, which takes
    // the touch itself.
    glm::vec2 corner = r.GlobalToScreen({10, 10});
    EXPECT_EQ(r.ObjectUnderPoint(corner), d->modalLayer());
    r.HandleTouch(TouchPhase::Began, corner);
    r.HandleTouch(TouchPhase::Ended, corner);
    EXPECT_TRUE(d->isOpen);
}

TEST_F(DialogTest, CloseTwiceRunsTheSubscribersOnce) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    int closes = 0;
    d->onClose().Add([&] { ++closes; });
    d->Close();
    d->Close();
    Run(0.3f);
    // The dialog has left the root and may be destroyed by now, so the pointer is dropped.
    d = nullptr;
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "OnClose"), 1);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "OnExit"), 1);
}

// The recording dialog wires up okBtn alone, so closing through the frame's button is the work of
// the base class.
TEST_F(DialogTest, CloseButtonsOfTheContentAndItsFrameClose) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    Run(0.5f);
    Tap(d->contentPane()->GetChildByPath("frame.closeButton"));
    EXPECT_FALSE(d->isOpen);
}

// Time behind an open dialog does not count: after those 2 s the first action still needs a full
// second from the close, so it has not run at 0.95 s but has by 1.05 s. It opens another dialog,
// so the second action waits for that one to close and for a new second.
TEST_F(DialogTest, WaitListRunsOneSecondAfterTheScreenIsFree) {
    SDialogManager& dm = SDialogManager::instance();
    auto* d = dm.OpenDialog<RecordingDialog>();
    std::vector<std::string> ran;
    dm.AddDialogToWaitList([&] {
        ran.push_back("first");
        dm.OpenDialog<OtherDialog>();
    });
    dm.AddDialogToWaitList([&] { ran.push_back("second"); });
    Run(2.f);
    EXPECT_TRUE(ran.empty());  // a dialog is open
    d->Close();
    Run(0.95f);
    EXPECT_TRUE(ran.empty());
    Run(0.1f);
    ASSERT_EQ(ran, std::vector<std::string>({"first"}));
    auto* other = dm.GetDialog<OtherDialog>();
    ASSERT_NE(other, nullptr);
    Run(3.f);
    EXPECT_EQ(ran.size(), 1u);  // waits for the second dialog to close
    other->Close();
    Run(0.95f);
    EXPECT_EQ(ran.size(), 1u);
    Run(0.1f);
    EXPECT_EQ(ran, std::vector<std::string>({"first", "second"}));
}

// The third action, added at 0.9 s, starts the second over, so nothing has run at 1.8 s and one
// more step of 0.1 s completes it. After that, an action that leaves the screen free costs no new
// wait, and the three run in consecutive frames.
TEST_F(DialogTest, WaitListActionThatOpensNothingLetsTheNextRunNextFrame) {
    SDialogManager& dm = SDialogManager::instance();
    std::vector<int> ran;
    dm.AddDialogToWaitList([&] { ran.push_back(1); });
    dm.AddDialogToWaitList([&] { ran.push_back(2); });
    Run(0.9f, 0.1f);
    dm.AddDialogToWaitList([&] { ran.push_back(3); });  // restarts the second even on a free screen
    Run(0.9f, 0.1f);
    EXPECT_TRUE(ran.empty());
    Step(0.1f);
    EXPECT_EQ(ran, std::vector<int>({1}));
    Step(0.1f);
    EXPECT_EQ(ran, std::vector<int>({1, 2}));
    Step(0.1f);
    EXPECT_EQ(ran, std::vector<int>({1, 2, 3}));
}

// The interval runs from the moment the handler is added. With 1 s, the taps at 0 s and 0.9 s are
// ignored and do not restart it; at 1.05 s two taps in a row both count, so an accepted tap does
// not restart it either.
TEST_F(DialogTest, ButtonClickIntervalIgnoresEarlyTaps) {
    auto* d = SDialogManager::instance().OpenDialog<DemoDialog>();
    Run(0.5f);
    auto btn = std::make_shared<GButton>();
    btn->SetSize(100, 100);
    d->contentPane()->AddChild(btn);
    int slow = 0, fast = 0;
    d->AddButtonClick(
        btn.get(), [&] { ++slow; }, 1.f);
    auto other = std::make_shared<GButton>();
    other->SetSize(100, 100);
    other->SetXY(200, 0);
    d->contentPane()->AddChild(other);
    d->AddButtonClick(
        other.get(), [&] { ++fast; }, 0.f);
    Tap(btn.get());
    Tap(other.get());
    Run(0.9f);
    Tap(btn.get());
    EXPECT_EQ(slow, 0);
    Run(0.15f);
    Tap(btn.get());
    Tap(btn.get());
    Tap(other.get());
    EXPECT_EQ(slow, 2);
    EXPECT_EQ(fast, 2);
    UIPackage::ClearErrors();
    EXPECT_EQ(d->AddButtonClick("no.such.button", [] {}), nullptr);  // logged, nothing else
}

// The dialog closes itself before OnEnter when its item is not found. The caller still gets a
// pointer, so isOpen tells whether the open worked. Left in the registry, it would hold up the
// wait list.
TEST_F(DialogTest, MissingContentClosesTheDialogInsteadOfBlockingTheScreen) {
    RecordingDialog::item = "NoSuchItem";
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    EXPECT_FALSE(d->isOpen);
    EXPECT_FALSE(SDialogManager::instance().hasAnyDialog());
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "OnEnter"), 0);
    Run(0.5f);
    EXPECT_EQ(GRoot::inst().numChildren(), 0);
}

// The dialog is the subscription key. No frame runs between Close and the second event, so the
// handler must go in Close itself, not when the hide animation ends.
TEST_F(DialogTest, ClosingDropsThePresenterSubscriptions) {
    auto* d = SDialogManager::instance().OpenDialog<RecordingDialog>();
    int calls = 0;
    SPlayer::listener().OnMoneySwitchChange(d, [&] { ++calls; });
    SPlayer::listener().EmitEvent(SPlayer::EventType::OnMoneySwitchChange);
    d->Close();
    SPlayer::listener().EmitEvent(SPlayer::EventType::OnMoneySwitchChange);
    EXPECT_EQ(calls, 1);
}

// Index 7 lies past the six arguments and gives the default. 1 << 40 is 1099511627776, above the
// largest 32-bit int of 2147483647, so it gives the default too instead of a cut-off value.
TEST_F(DialogTest, TryGetArgsChecksIndexAndType) {
    DialogArgs args{int64_t{5}, std::string("x"), 3, 2.5, int64_t{1} << 40, true};
    EXPECT_EQ(SDialog::TryGetArgs<int64_t>(args, 0, -1), 5);
    EXPECT_EQ(SDialog::TryGetArgs<std::string>(args, 1, ""), "x");
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 7, 9), 9);
    // Numbers convert when the value fits exactly (the automation sends int64 and double).
    EXPECT_EQ(SDialog::TryGetArgs<int64_t>(args, 2, -1), 3);
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 0, -1), 5);
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 3, -1), -1);  // 2.5 is not a whole number
    EXPECT_EQ(SDialog::TryGetArgs<double>(args, 3, -1), 2.5);
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 4, -1), -1);  // too large for an int
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 1, -1), -1);
    EXPECT_EQ(SDialog::TryGetArgs<int>(args, 5, -1), -1);  // a bool is not a number
    EXPECT_TRUE(SDialog::TryGetArgs<bool>(args, 5, false));
}

TEST_F(DialogTest, FullDialogFollowsTheRoot) {
    class FullDialog : public RecordingDialog {
        void OnInit() override { SetContentWith("common", "DemoDialog", FixMode::Full); }
    };
    auto* d = SDialogManager::instance().OpenDialog<FullDialog>();
    EXPECT_EQ(d->size(), GRoot::inst().size());
    // Resized while the dialog is open: dialog and content must follow without a reopen.
    GRoot::inst().SetWindowSize(1080, 1080);
    EXPECT_EQ(d->size(), GRoot::inst().size());
    EXPECT_EQ(d->contentPane()->size(), GRoot::inst().size());
}

// ---- tips ----

TEST_F(DialogTest, ThreeTipsInQuickSuccession) {
    // A reference to the live stack, so later checks see it change. When the third tip arrives the
    // second gives way and the first stays; the second fades for 0.1 s outside the stack, hence
    // three children against two entries.
    auto& list = SGameUIManager::instance().bigTipsList();
    SGameUIManager::ShowTips("one");
    SGameUIManager::ShowTips("two");
    ASSERT_EQ(list.size(), 2u);
    BigTips* first = list[0];
    BigTips* second = list[1];
    EXPECT_EQ(first->title(), "one");
    EXPECT_FALSE(first->touchable());
    SGameUIManager::ShowTips("three");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], first);
    BigTips* third = list[1];
    EXPECT_TRUE(second->isCostCount());
    GComponent* top = SGameUIManager::instance().topLayer();
    EXPECT_EQ(top->numChildren(), 3);
    Run(0.15f);
    EXPECT_EQ(top->numChildren(), 2);  // the second faded out in 0.1 s and left
    float h = GRoot::inst().height();
    // Tips start at 40% of the height and rise by 10%. At a height of 1000 the first goes from 400
    // to 300, and the third ends 20 lower, at 320.
    float startY = h * 0.4f;
    Run(1.4f);
    EXPECT_NEAR(first->y(), startY - h * 0.1f, 0.5f);
    EXPECT_NEAR(third->y(), startY - h * 0.1f + 20.f, 0.5f);  // one tip was stacked
    EXPECT_TRUE(list.empty());                                // both left the stack after 1 s
    Run(0.5f);
    EXPECT_EQ(top->numChildren(), 0);
}

// The top layer must stay the last child of the root; the second open checks that a dialog added
// later does not cover it.
TEST_F(DialogTest, TipsAboveEveryDialog) {
    SDialogManager::instance().OpenDialog<RecordingDialog>();
    SGameUIManager::ShowTips("hi");
    GRoot& r = GRoot::inst();
    EXPECT_EQ(r.GetChildAt(r.numChildren() - 1), SGameUIManager::instance().topLayer());
    SDialogManager::instance().OpenDialog<OtherDialog>();
    EXPECT_EQ(r.GetChildAt(r.numChildren() - 1), SGameUIManager::instance().topLayer());
    EXPECT_EQ(SGameUIManager::instance().topLayer()->name(), "UITopLayer");
}

TEST_F(DialogTest, TipForAResultCode) {
    JsonMeta::instance().CheckInit();
    auto& codes = JsonMeta::global().errorCodes;
    // The code table is shared beyond this test, so the edits are undone at the end. A code
    // without an entry shows its own name.
    auto saved = codes;
    codes["NotEnoughGold"] = "Not enough gold!";
    codes.erase("InCooldown");
    EXPECT_EQ(SGameUIManager::TipsText(ResultCode::NotEnoughGold), "Not enough gold!");
    EXPECT_EQ(SGameUIManager::TipsText(ResultCode::InCooldown), "InCooldown");
    SGameUIManager::ShowTips(ResultCode::NotEnoughGold);
    ASSERT_EQ(SGameUIManager::instance().bigTipsList().size(), 1u);
    EXPECT_EQ(SGameUIManager::instance().bigTipsList()[0]->title(), "Not enough gold!");
    codes = saved;
}

TEST_F(DialogTest, NoTipItemShowsNothing) {
    // Registers a "common" package without items, so the tip cannot be built and must not enter
    // the stack. SetUp removes all packages, which keeps this one out of the next test.
    UIPackage::AddPackageFromText("common", R"({"items": {}})");
    SGameUIManager::ShowTips("lost");
    EXPECT_TRUE(SGameUIManager::instance().bigTipsList().empty());
}

// ---- name tree and helpers ----

TEST_F(DialogTest, NameTreeCachesTypedLookups) {
    auto obj = UIPackage::CreateObject("common", "DemoDialog");
    SNameTree names(obj.get());
    SNameTree& frame = names["frame"];
    EXPECT_NE(frame.asCom(), nullptr);
    EXPECT_EQ(&names["frame"], &frame);
    EXPECT_NE(frame["closeButton"].asButton(), nullptr);
    EXPECT_EQ(frame["title"].text(), "Brimquay");
    frame["title"].text("Hello");
    EXPECT_EQ(obj->asCom()->GetChildByPath("frame.title")->text(), "Hello");
    // A missing child still gives a node, whose typed lookups return null, so chained lookups need
    // no check in between.
    SNameTree& missing = names["nothing"];
    EXPECT_EQ(missing.asObject(), nullptr);
    EXPECT_EQ(missing.asButton(), nullptr);
    missing.visible(false);                                     // logged and skipped
    EXPECT_EQ(names["message"]["deeper"].asObject(), nullptr);  // text is not a component
    EXPECT_EQ(names["okBtn"].asLabel(), names["okBtn"].asButton());
    // Taking the owner away also drops what was cached: "frame" resolved above and must now give
    // null.
    names.owner(nullptr);
    EXPECT_EQ(names["frame"].asObject(), nullptr);
}

TEST_F(DialogTest, UIExtendHelpers) {
    auto obj = UIPackage::CreateObject("common", "Button");
    GComponent* btn = obj->asCom();
    SUIExtend::ApplyControllerPage(btn, "button", "down");
    EXPECT_EQ(btn->GetController("button")->selectedPage(), "down");
    SUIExtend::ApplyControllerPage(btn, "nope", "x");  // ignored
    SUIExtend::ApplyControllerPage(btn, "button", "nope");
    EXPECT_EQ(btn->GetController("button")->selectedPage(), "down");
    int before = btn->numChildren();
    GObject* added = SUIExtend::AddChildWithURL(btn, "ui://common/FloatWord");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(btn->GetChildAt(before), added);
    EXPECT_EQ(SUIExtend::AddChildWithURL(btn, "ui://common/Nope"), nullptr);

    GComponent* top = SGameUIManager::instance().topLayer();
    auto a = std::make_shared<GComponent>();
    a->SetSize(200, 100);
    a->SetXY(100, 300);
    GRoot::inst().AddChild(a);
    auto icon = std::make_shared<GGraph>();
    icon->DrawRect(40, 40, 0, 0, 0xFFFFFFFF);
    // With the pivot as anchor, (50, 50) is the icon's centre and (30, 30) its top-left corner.
    icon->SetPivot(0.5f, 0.5f, true);
    icon->SetXY(50, 50);
    a->AddChild(icon);
    // The fractions pick a point of the source: 0.5 its centre, 0 its top-left. With the parent at
    // (100, 300) the centre is (150, 350) and the corner (130, 330). Seen from the icon, the
    // parent's corner is (100 - 130, 300 - 330), or (-30, -30).
    EXPECT_EQ(SUIExtend::ConvertToTargetXY(icon.get(), top, 0.5f, 0.5f), glm::vec2(150, 350));
    EXPECT_EQ(SUIExtend::ConvertToTargetXY(icon.get(), top, 0.f, 0.f), glm::vec2(130, 330));
    EXPECT_EQ(SUIExtend::ConvertToTargetXY(a.get(), icon.get(), 0.f, 0.f), glm::vec2(-30, -30));
}
