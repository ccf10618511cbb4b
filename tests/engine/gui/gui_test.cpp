/*
 * Builds widgets from a small JSON package held in memory and checks how they lay out, react to
 * input, animate and report errors. The fixture clears the static state of tweens, root and
 * packages and loads that package as "t"; tests then create items with Make, attach them to GRoot
 * where input or the stage matters, and feed touches, text, keys and time by hand, so no window or
 * clock is involved. Text is measured by a built-in estimate unless a test sets its own measurer,
 * which makes the expected sizes exact. The final test leaves the fixture and builds the packages
 * that ship with the game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Resources.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
// A small package covering the kinds the screens use.
const char* kPackage = R"({
  "items": {
    "Button": {
      "extension": "button", "size": [200, 80],
      "controllers": [{"name": "button", "pages": ["up", "down"]}],
      "children": [
        {"type": "graph", "name": "bg", "size": [200, 80], "fill": "#3366ff", "radius": 20,
         "relations": [{"type": "size"}],
         "gears": [{"controller": "button", "prop": "color", "pages": {"down": "#112288"}, "default": "#3366ff"}]},
        {"type": "text", "name": "title", "size": [200, 80], "autoSize": "none", "align": "center",
         "valign": "middle", "fontSize": 36, "color": "#ffffff", "text": "OK",
         "relations": [{"type": "size"}]}
      ]
    },
    "Panel": {
      "size": [600, 400],
      "controllers": [{"name": "time", "pages": ["hide", "show"]}],
      "children": [
        {"type": "graph", "name": "bg", "size": [600, 400], "fill": "#ffffff", "relations": [{"type": "size"}]},
        {"type": "component", "name": "right", "size": [300, 400], "xy": [300, 0],
         "relations": [{"type": "right-right"}],
         "children": [{"src": "Button", "name": "shakeBtn", "xy": [50, 50], "title": "Shake"}]},
        {"type": "text", "name": "timeText", "text": "25s", "xy": [10, 10],
         "gears": [{"controller": "time", "prop": "visible", "pages": ["show"]},
                   {"controller": "time", "prop": "xy", "pages": {"show": [20, 30]}, "default": [10, 10]}]},
        {"type": "text", "name": "greet", "vars": true, "text": "Hello {name=friend}, {n} coins"},
        {"type": "component", "name": "centred", "size": [100, 100], "xy": [250, 150],
         "relations": [{"type": "center-center"}, {"type": "middle-middle"}]}
      ]
    },
    "Bar": {
      "extension": "progress", "size": [400, 40],
      "children": [
        {"type": "graph", "name": "bar", "size": [380, 30], "xy": [10, 5], "fill": "#22cc44"},
        {"type": "text", "name": "title", "xy": [150, 0]}
      ],
      "progress": {"max": 200, "value": 50, "titleType": "valueAndMax"}
    },
    "Row": {"extension": "label", "size": [300, 100], "children": [{"type": "text", "name": "title", "text": "row"}]},
    "Coin": {"type": "image", "shape": "ellipse", "fill": "#ffcc00", "size": [64, 64]},
    "Spin": {"type": "movieclip", "interval": 0.1, "frames": [
      {"shape": "ellipse", "size": [64, 64]}, {"shape": "ellipse", "size": [32, 64]},
      {"shape": "ellipse", "size": [8, 64]}]},
    "List": {
      "size": [300, 250],
      "children": [{"type": "list", "name": "list", "size": [300, 250], "defaultItem": "ui://t/Row", "lineGap": 10}]
    },
    "Fade": {
      "size": [100, 100],
      "transitions": [{"name": "in", "items": [
        {"prop": "alpha", "time": 0, "duration": 0.5, "from": 0, "to": 1},
        {"prop": "scale", "time": 0.25, "duration": 0.5, "from": [0.5, 0.5], "to": [1, 1], "ease": "outBack"}]}]
    }
  }
})";

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TweenManager::Reset();
        GRoot::ResetForTests();
        UIPackage::RemoveAllPackages();
        UIPackage::ClearExtensions();
        // Errors gather in a static list, so it has to be empty before the package loads for the
        // check below to mean anything.
        UIPackage::ClearErrors();
        // A fatal failure in SetUp makes the framework skip the test body, so tests can rely on
        // package "t" being there.
        ASSERT_NE(UIPackage::AddPackageFromText("t", kPackage), nullptr);
        ASSERT_TRUE(UIPackage::errors().empty()) << UIPackage::errors().front();
    }
    void TearDown() override {
        // Bound classes and logged errors are left in place here; the next SetUp clears them.
        GRoot::ResetForTests();
        TweenManager::Reset();
        UIPackage::RemoveAllPackages();
    }
    static GComponentPtr Make(const std::string& item) {
        // Gives null both for an item that cannot be built and for one that is not a component, so
        // images and movie clips are created through UIPackage directly.
        return std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject("t", item));
    }
    // The hit is the deepest object; it counts when it lies inside `obj`.
    static bool Within(GObject* hit, GObject* obj) {
        // The walk starts at the hit itself, so an object is within itself, and a null hit ends
        // the loop at once with false.
        for (GObject* o = hit; o; o = o->parent())
            if (o == obj) return true;
        return false;
    }
    static void Tap(glm::vec2 designPoint) {
        // Points are given in design units but touches arrive in window pixels. Converting here
        // keeps the tests independent of the window size.
        GRoot& r = GRoot::inst();
        glm::vec2 px = r.GlobalToScreen(designPoint);
        r.HandleTouch(TouchPhase::Began, px);
        r.HandleTouch(TouchPhase::Ended, px);
    }
};
}  // namespace

TEST_F(GuiTest, DottedPathsReachNestedChildrenAndMissingOnesAreNull) {
    auto panel = Make("Panel");
    ASSERT_TRUE(panel);
    GObject* btn = panel->GetChildByPath("right.shakeBtn");
    ASSERT_NE(btn, nullptr);
    ASSERT_NE(btn->asButton(), nullptr);
    EXPECT_EQ(btn->text(), "Shake");
    // The "title" given where the button is placed ends up in the template's child named "title",
    // replacing its "OK".
    EXPECT_EQ(btn->asCom()->GetChildByPath("title")->text(), "Shake");
    // Covers an unknown last part, an unknown first part, a step into a text field that has no
    // children, an empty path and an empty part between two dots.
    struct Case {
        const char* path;
    } missing[] = {
        {"right.nothing"}, {"nothing.shakeBtn"}, {"timeText.deeper"}, {""}, {"right..shakeBtn"}};
    for (const auto& c : missing)
        EXPECT_EQ(panel->GetChildByPath(c.path), nullptr) << c.path;
    EXPECT_EQ(panel->GetChild("right")->asButton(), nullptr);
    EXPECT_NE(panel->GetChild("right")->asCom(), nullptr);
}

TEST_F(GuiTest, ControllerPagesDriveChildProperties) {
    auto panel = Make("Panel");
    Controller* c = panel->GetController("time");
    ASSERT_NE(c, nullptr);
    GObject* t = panel->GetChild("timeText");
    EXPECT_EQ(c->selectedPage(), "hide");
    // A controller starts on its first page, here "hide", and the visibility gear lists "show"
    // alone, so the text is hidden from the start.
    EXPECT_FALSE(t->effectiveVisible());
    EXPECT_TRUE(t->visible());  // the own flag is left alone
    std::vector<std::string> changes;
    // The event's data is the name of the page just entered.
    c->onChanged.Add([&](EventContext& e) { changes.push_back(e.data); });
    EXPECT_TRUE(c->SetSelectedPage("show"));
    EXPECT_TRUE(t->effectiveVisible());
    EXPECT_EQ(t->xy(), glm::vec2(20, 30));
    // An unknown page is refused without moving the controller or raising an event, which is why
    // the log at the end holds two entries.
    EXPECT_FALSE(c->SetSelectedPage("nope"));
    EXPECT_EQ(c->selectedPage(), "show");
    c->SetSelectedIndex(0);
    EXPECT_FALSE(t->effectiveVisible());
    // The position gear names a place for "show" alone, so the other page falls back to its
    // default.
    EXPECT_EQ(t->xy(), glm::vec2(10, 10));
    EXPECT_EQ(changes, std::vector<std::string>({"show", "hide"}));
}

TEST_F(GuiTest, TemplateVariablesApplyOnFlush) {
    auto panel = Make("Panel");
    GTextField* t = panel->GetChild("greet")->asTextField();
    ASSERT_NE(t, nullptr);
    // A variable without a value shows the default after "="; {n} has none and becomes nothing,
    // which leaves two spaces in a row.
    EXPECT_EQ(t->displayText(), "Hello friend,  coins");
    t->SetVar("n", "12").SetVar("name", "Ann");
    EXPECT_EQ(t->displayText(), "Hello friend,  coins");  // nothing until flushed
    t->FlushVars();
    EXPECT_EQ(t->displayText(), "Hello Ann, 12 coins");
    // A new template is filled in at once from the values already stored, so n is still 12 with no
    // flush. max was not set and takes its default.
    t->SetText("{n}/{max=99}");
    EXPECT_EQ(t->displayText(), "12/99");
    // text() gives back the raw template; the filled-in result is available from displayText()
    // alone.
    EXPECT_EQ(t->text(), "{n}/{max=99}");
    t->SetText("unclosed {brace");
    EXPECT_EQ(t->displayText(), "unclosed {brace");
}

// Without fonts a Latin character measures 0.55 em and a CJK one a full em: at size 10 that is
// 5.5 and 10 units.
TEST(TextLayoutTest, BreakLinesWrapsAtWordsAndCharacters) {
    // A width of 0 sets no limit. At width 40 "hello" takes 27.5 and fits, while "hello world"
    // would take 60.5, so it breaks and the spaces at the break are dropped. A word too long for
    // the line is split by characters: five letters take 27.5 of 30, six would take 33. CJK text
    // may break between two characters, and an empty text still gives one empty line.
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello world", 0.f, {"hello world"}},     {"hello world", 100.f, {"hello world"}},
        {"hello world", 40.f, {"hello", "world"}}, {"hello   world", 40.f, {"hello", "world"}},
        {"a\n\nb", 0.f, {"a", "", "b"}},           {"ab cd\nef", 12.f, {"ab", "cd", "ef"}},
        {"abcdefghij", 30.f, {"abcde", "fghij"}},  {"你好世界", 25.f, {"你好", "世界"}},
        {"Win 你好", 30.f, {"Win", "你好"}},       {"", 30.f, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakLines(c.text, 10.f, false, c.width), c.lines) << c.text << " @ " << c.width;
}

TEST(TextLayoutTest, WrappedFieldMeasuresAndFitsItsLines) {
    GTextField t;
    t.SetFontSize(10.f);
    // In this mode the width is fixed by the caller and the height follows the number of lines,
    // which is what makes the field wrap.
    t.SetAutoSize(AutoSizeType::Height);
    t.SetWidth(40.f);
    t.SetText("hello world");
    ASSERT_TRUE(t.wraps());
    EXPECT_EQ(t.lines(10.f), (std::vector<std::string>{"hello", "world"}));
    // A line is 1.2 times the font size, so two lines at size 10 are 24 high.
    EXPECT_FLOAT_EQ(t.textSize().y, 24.f);
    EXPECT_FLOAT_EQ(t.height(), 24.f);
    t.SetWidth(100.f);  // wider: one line again, and the height follows
    EXPECT_FLOAT_EQ(t.height(), 12.f);
    EXPECT_EQ(t.lines(10.f).size(), 1u);
    // Other metrics (fonts loaded later) break the same text again.
    SetTextMeasurer([](const std::string& s, float size, bool) {
        // Counts a full font size per byte, so "hello world" needs 110 and no longer fits the
        // width of 100.
        return glm::vec2(static_cast<float>(s.size()) * size, size);
    });
    // Neither the text nor the width has changed since the last call, so line breaks kept from
    // before must be dropped when the measurer changes.
    EXPECT_EQ(t.lines(10.f), (std::vector<std::string>{"hello", "world"}));
    // The measurer is global; null brings the built-in estimate back for the tests that follow.
    SetTextMeasurer(nullptr);
    t.SetText("hi you");
    EXPECT_EQ(t.lines(10.f), (std::vector<std::string>{"hi you"}));

    t.SetSingleLine(true);
    EXPECT_FALSE(t.wraps());
    // Switched off again so that the auto size mode below is the one reason left for not wrapping.
    t.SetSingleLine(false);
    t.SetAutoSize(AutoSizeType::Both);  // grows instead of wrapping
    EXPECT_FALSE(t.wraps());
    EXPECT_EQ(t.lines(10.f).size(), 1u);
}

TEST_F(GuiTest, ProgressBarTitleAndBar) {
    auto bar = Make("Bar");
    GProgressBar* p = bar->asProgress();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetChild("title")->text(), "50/200");
    // The bar's full width is taken from its design, 380, and scaled by 50 / 200, giving 95.
    EXPECT_FLOAT_EQ(p->GetChild("bar")->width(), 95.f);
    // The percentage is clamped at both ends: 500 of 200 shows 100% and -3 shows 0%. The plain
    // value keeps its decimals.
    struct Case {
        ProgressTitleType type;
        double value;
        const char* text;
    } cases[] = {
        {ProgressTitleType::Percent, 50, "25%"},      {ProgressTitleType::Percent, 500, "100%"},
        {ProgressTitleType::Value, 12.5, "12.5"},     {ProgressTitleType::Max, 10, "200"},
        {ProgressTitleType::ValueAndMax, 7, "7/200"}, {ProgressTitleType::Percent, -3, "0%"},
    };
    for (const auto& c : cases) {
        p->SetTitleType(c.type);
        p->SetValue(c.value);
        EXPECT_EQ(p->GetChild("title")->text(), c.text);
    }
    p->SetValue(7);
    // 380 * 7 / 200 is 13.3, and the bar is set to whole units, so 13.
    EXPECT_FLOAT_EQ(p->GetChild("bar")->width(), std::round(380.f * 7.f / 200.f));
    p->SetMax(0);  // an empty range shows nothing rather than dividing by zero
    p->SetTitleType(ProgressTitleType::Percent);
    EXPECT_EQ(p->GetChild("title")->text(), "0%");
}

TEST_F(GuiTest, ProgressValueTweenStopsWithToolkitTweens) {
    auto bar = Make("Bar");
    GProgressBar* p = bar->asProgress();
    p->TweenValue(150, 1.f);
    TweenManager::Update(0.5f, 0.5f);
    // The tween starts from the present value: half way from 50 to 150 is 100.
    EXPECT_NEAR(p->value(), 100.0, 1e-3);
    p->StopToolkitTweens();
    TweenManager::Update(1.f, 1.f);
    // Stopping freezes the value where it was; it neither jumps to the target nor returns to the
    // start.
    EXPECT_NEAR(p->value(), 100.0, 1e-3);
}

TEST_F(GuiTest, RelationsFollowResize) {
    auto panel = Make("Panel");
    GObject* bg = panel->GetChild("bg");
    GObject* right = panel->GetChild("right");
    GObject* centred = panel->GetChild("centred");
    // The panel grows by 200 on both axes. "size" passes the whole change on, "right-right" moves
    // x by 200 from 300 to 500, and the centre relations move by half of it, from (250, 150) to
    // (350, 250).
    panel->SetSize(800, 600);
    EXPECT_EQ(bg->size(), glm::vec2(800, 600));
    EXPECT_EQ(right->xy(), glm::vec2(500, 0));
    EXPECT_EQ(centred->xy(), glm::vec2(350, 250));
    // A button's children follow the button.
    GObject* btn = panel->GetChildByPath("right.shakeBtn");
    btn->SetSize(300, 100);
    EXPECT_EQ(btn->asCom()->GetChild("bg")->size(), glm::vec2(300, 100));

    // Objects tied to the root follow the window.
    auto full = std::make_shared<GComponent>();
    full->MakeFullScreen();
    // The relation passes on later changes of the root's size, so it is added before the window is
    // resized below.
    full->AddRelation(&GRoot::inst(), RelationType::Size);
    GRoot::inst().AddChild(full);
    GRoot::inst().SetWindowSize(1080, 1080);  // a square window: the root grows sideways
    // The scale is the smaller of 1080 / 1080 and 1080 / 1920, so the whole design height stays
    // visible.
    EXPECT_FLOAT_EQ(GRoot::inst().contentScaleFactor(), 1080.f / 1920.f);
    EXPECT_EQ(full->size(), GRoot::inst().size());
    EXPECT_FLOAT_EQ(full->height(), 1920.f);
    // 1080 pixels at a scale of 0.5625 are 1920 design units, more than the designed width of
    // 1080.
    EXPECT_FLOAT_EQ(full->width(), 1920.f);
}

TEST_F(GuiTest, RootScalesTheDesignResolution) {
    GRoot& r = GRoot::inst();
    r.SetWindowSize(540, 960);
    EXPECT_FLOAT_EQ(r.contentScaleFactor(), 0.5f);
    EXPECT_EQ(r.size(), glm::vec2(1080, 1920));
    EXPECT_EQ(r.ScreenToGlobal({270, 480}), glm::vec2(540, 960));
    r.SetWindowSize(720, 960);  // wider: the design fits by height, the root is wider
    EXPECT_FLOAT_EQ(r.contentScaleFactor(), 0.5f);
    // By width the scale would be 720 / 1080, about 0.67, but the height allows 0.5; 720 / 0.5
    // gives a root 1440 wide.
    EXPECT_EQ(r.size(), glm::vec2(1440, 1920));
}

TEST_F(GuiTest, HitTestPassesThroughUntouchableAndTransparentLayers) {
    GRoot& root = GRoot::inst();
    auto btn = Make("Button");
    btn->SetXY(100, 100);
    root.AddChild(btn);
    int clicks = 0;
    btn->onClick.Add([&] { ++clicks; });

    auto layer = std::make_shared<GComponent>();  // full-screen, transparent
    layer->SetSize(root.width(), root.height());
    layer->SetOpaque(false);
    // A higher sorting order keeps the layer above the button whatever the order of adding, which
    // the last check depends on.
    layer->SetSortingOrder(1000);
    root.AddChild(layer);
    auto cover = std::make_shared<GGraph>();  // an untouchable picture over the button
    cover->DrawRect(400, 400, 0, 0, 0x80000000u);
    cover->SetTouchable(false);
    layer->AddChild(cover);

    // The hit is the deepest object, such as the title inside the button, so the test asks whether
    // it belongs to the button.
    EXPECT_TRUE(Within(root.HitTest({150, 120}), btn.get()));
    Tap({150, 120});
    EXPECT_EQ(clicks, 1);

    cover->SetTouchable(true);  // now it catches the tap
    // The cover fills (0, 0) to (400, 400) of the layer and so includes this point. A layer that
    // is not opaque lets touches through its empty parts, but its touchable children are still
    // hit.
    EXPECT_EQ(root.HitTest({150, 120}), cover.get());
    Tap({150, 120});
    EXPECT_EQ(clicks, 1);

    cover->SetTouchable(false);
    layer->SetOpaque(true);  // an opaque layer blocks everything below
    EXPECT_EQ(root.HitTest({150, 120}), layer.get());
    layer->SetTouchable(false);  // untouchable: neither it nor its children are hit
    EXPECT_TRUE(Within(root.HitTest({150, 120}), btn.get()));
    // This point is outside the button, and the root does not report itself as a hit, so empty
    // space gives null.
    EXPECT_EQ(root.HitTest({900, 1500}), nullptr);
    // The layer stays on top although the button is added again later.
    root.AddChild(Make("Button"));
    EXPECT_EQ(root.GetChildAt(root.numChildren() - 1), layer.get());
}

TEST_F(GuiTest, ClickNeedsTheTouchToEndOnTheSameObject) {
    GRoot& root = GRoot::inst();
    auto btn = Make("Button");
    root.AddChild(btn);
    std::vector<std::string> log;
    btn->onTouchBegin.Add([&] { log.push_back("begin"); });
    btn->onTouchEnd.Add([&] { log.push_back("end"); });
    btn->onClick.Add([&] { log.push_back("click"); });
    // The button covers 200 by 80 units from the origin, so the first point is inside it and the
    // second is well outside.
    glm::vec2 in = root.GlobalToScreen({50, 40}), out = root.GlobalToScreen({600, 600});
    root.HandleTouch(TouchPhase::Began, in);
    EXPECT_EQ(btn->GetController("button")->selectedPage(), "down");
    root.HandleTouch(TouchPhase::Ended, out);
    // The release is delivered to the object that was pressed even though the finger is elsewhere;
    // otherwise the button would stay on its "down" page.
    EXPECT_EQ(btn->GetController("button")->selectedPage(), "up");
    EXPECT_EQ(log, std::vector<std::string>({"begin", "end"}));
    // Colours are stored with alpha in the top byte, so "#3366ff" becomes 0xFF3366FF. The gear's
    // default applies again once the page is "up".
    EXPECT_EQ(btn->GetChild("bg")->asGraph()->color(), 0xFF3366FFu);
    log.clear();
    // Touching the title text still clicks the button (the event bubbles).
    root.HandleTouch(TouchPhase::Began, in);
    EXPECT_EQ(btn->GetChild("bg")->asGraph()->color(), 0xFF112288u);
    root.HandleTouch(TouchPhase::Ended, in);
    EXPECT_EQ(log, std::vector<std::string>({"begin", "end", "click"}));
}

TEST_F(GuiTest, HandlerMayDisposeTheObjectItIsCalledFor) {
    GRoot& root = GRoot::inst();
    auto btn = Make("Button");
    root.AddChild(btn);
    GObject* raw = btn.get();
    // Captures a plain pointer: a shared one stored in the button's own handler would keep the
    // button alive through itself.
    btn->onClick.Add([raw] { raw->Dispose(); });
    btn.reset();  // only the tree holds it now
    // Dispose takes the button out of the tree, its last owner, while its click is still being
    // delivered, so the dispatch has to keep the object alive until the handlers return.
    Tap({20, 20});
    EXPECT_EQ(root.numChildren(), 0);
}

TEST_F(GuiTest, StageEventsFollowTheTree) {
    std::vector<std::string> log;
    auto panel = Make("Panel");
    GObject* btn = panel->GetChildByPath("right.shakeBtn");
    btn->onAddedToStage.Add([&] { log.push_back("added"); });
    btn->onRemovedFromStage.Add([&] { log.push_back("removed"); });
    EXPECT_FALSE(btn->onStage());
    // The button sits two levels below the panel, so joining the stage has to be announced down
    // the whole branch.
    GRoot::inst().AddChild(panel);
    EXPECT_TRUE(btn->onStage());
    panel->RemoveFromParent();
    EXPECT_FALSE(btn->onStage());
    GRoot::inst().AddChild(panel);
    // Disposing a panel that is on the stage also sends the removal event to its descendants,
    // which gives the second "removed" in the log.
    panel->Dispose();
    EXPECT_TRUE(panel->isDisposed());
    EXPECT_EQ(log, std::vector<std::string>({"added", "removed", "added", "removed"}));
}

TEST_F(GuiTest, DisposeStopsTweensOnTheObject) {
    auto btn = Make("Button");
    btn->TweenFade(0.f, 1.f);
    TweenManager::Update(0.5f, 0.5f);
    float mid = btn->alpha();
    btn->Dispose();
    TweenManager::Update(1.f, 1.f);
    EXPECT_FLOAT_EQ(btn->alpha(), mid);
    // The tween is dropped from the manager as well, so it no longer holds on to the disposed
    // object's alpha.
    EXPECT_EQ(TweenManager::Count(), 0u);
}

TEST_F(GuiTest, TextInputEditing) {
    GTextInput in;
    std::vector<std::string> changes;
    in.onChanged.Add([&](EventContext& e) { changes.push_back(e.data); });
    in.InsertText("héllo");
    EXPECT_EQ(in.text(), "héllo");
    // The caret is a byte offset into UTF-8 text: "héllo" has five characters but six bytes.
    EXPECT_EQ(in.caret(), in.text().size());
    in.HandleKey(EditKey::Left);
    in.HandleKey(EditKey::Left);
    in.HandleKey(EditKey::Left);
    in.HandleKey(EditKey::Left);  // before the two-byte é
    // Four moves go 6, 5, 4, 3, 1; the last one passes both bytes of é in one step, so the caret
    // does not stop inside a character.
    EXPECT_EQ(in.caret(), 1u);
    // The second argument extends the selection instead of just moving the caret.
    in.HandleKey(EditKey::Right, true);  // select é as a whole
    EXPECT_EQ(in.selectedText(), "é");
    // Inserting replaces the selected text and leaves the caret behind the new "e", which the
    // Backspace below then removes.
    in.InsertText("e");
    EXPECT_EQ(in.text(), "hello");
    in.HandleKey(EditKey::Backspace);
    EXPECT_EQ(in.text(), "hllo");
    in.HandleKey(EditKey::Delete);
    EXPECT_EQ(in.text(), "hlo");
    in.HandleKey(EditKey::SelectAll);
    in.HandleKey(EditKey::Cut);
    EXPECT_EQ(in.text(), "");
    EXPECT_EQ(Clipboard::Get(), "hlo");
    in.HandleKey(EditKey::Paste);
    // A paste leaves the caret after the inserted text, so the second copy follows the first.
    in.HandleKey(EditKey::Paste);
    EXPECT_EQ(in.text(), "hlohlo");
    in.HandleKey(EditKey::Home);
    in.HandleKey(EditKey::Backspace);  // nothing before the caret
    EXPECT_EQ(in.text(), "hlohlo");
    in.HandleKey(EditKey::End, false);
    in.HandleKey(EditKey::Left, true);
    // Two extending moves from the end select bytes 4 to 6, the final "lo".
    in.HandleKey(EditKey::Left, true);
    in.HandleKey(EditKey::Copy);
    EXPECT_EQ(Clipboard::Get(), "lo");
    in.HandleKey(EditKey::Left);  // collapses to the selection's start
    // Left with a selection just drops it and stays at its start, 4; moving one more character
    // would give 3.
    EXPECT_EQ(in.caret(), 4u);
    EXPECT_FALSE(in.hasSelection());
    EXPECT_EQ(changes.back(), "hlohlo");
}

TEST_F(GuiTest, TextInputLimitsAndFilters) {
    GTextInput in;
    in.SetMaxLength(5);
    in.InsertText("ab\ncd\tefg");  // control characters are dropped in a one-line field
    // Filtering comes before the limit: the text is first reduced to "abcdefg" and then cut to
    // five. Cutting first would have left "abcd".
    EXPECT_EQ(in.text(), "abcde");
    in.InsertText("x");
    EXPECT_EQ(in.text(), "abcde");
    int submits = 0;
    in.onSubmit.Add([&] { ++submits; });
    // In a one-line field Enter raises the submit event and puts nothing into the text.
    in.HandleKey(EditKey::Enter);
    EXPECT_EQ(submits, 1);
    in.SetEditable(false);
    in.HandleKey(EditKey::Backspace);
    EXPECT_EQ(in.text(), "abcde");
    GTextInput pw;
    pw.SetPassword(true);
    pw.InsertText("s3cr");
    EXPECT_EQ(pw.displayText(), "****");
    pw.HandleKey(EditKey::SelectAll);
    // A known value is placed first, so the check below shows that the copy left the clipboard
    // untouched.
    Clipboard::Set("kept");
    pw.HandleKey(EditKey::Copy);  // a password never reaches the clipboard
    EXPECT_EQ(Clipboard::Get(), "kept");
}

TEST_F(GuiTest, FocusFollowsTapsAndRoutesKeyboardText) {
    GRoot& root = GRoot::inst();
    auto in = std::make_shared<GTextInput>();
    in->SetSize(400, 60);
    in->SetXY(100, 100);
    root.AddChild(in);
    root.HandleText("nothing focused");
    // Without a focused object the typed text is dropped; it is not kept for the field that gets
    // the focus next.
    EXPECT_EQ(in->text(), "");
    Tap({150, 120});
    EXPECT_EQ(root.focus(), in.get());
    EXPECT_TRUE(in->focused());
    root.HandleText("a@b.c");
    root.HandleKey(EditKey::Backspace);
    EXPECT_EQ(in->text(), "a@b.");
    // A tap on empty space clears the focus, which keeps later typing out of the field.
    Tap({900, 1800});
    EXPECT_EQ(root.focus(), nullptr);
    EXPECT_FALSE(in->focused());
}

TEST_F(GuiTest, PackageErrorsNameTheAddress) {
    UIPackage::ClearErrors();
    EXPECT_EQ(UIPackage::CreateObject("t", "Nope"), nullptr);
    ASSERT_FALSE(UIPackage::errors().empty());
    EXPECT_NE(UIPackage::errors().back().find("ui://t/Nope"), std::string::npos);

    EXPECT_EQ(UIPackage::CreateObjectFromURL("ui://no_such_pkg/Item"), nullptr);
    EXPECT_NE(UIPackage::errors().back().find("ui://no_such_pkg"), std::string::npos);
    EXPECT_EQ(UIPackage::CreateObjectFromURL("not an address"), nullptr);

    EXPECT_EQ(UIPackage::AddPackageFromText("bad", "{ not json"), nullptr);
    EXPECT_NE(UIPackage::errors().back().find("ui://bad"), std::string::npos);

    // Bad parts of an item are reported and skipped; the rest is still built.
    UIPackage::ClearErrors();
    // "A" has four children with one mistake in each. An unknown type or source loses the child; a
    // bad field or relation loses just that setting.
    ASSERT_NE(UIPackage::AddPackageFromText("half", R"({"items": {
        "A": {"size": [10, 10], "children": [
            {"type": "wobble", "name": "w"},
            {"src": "Missing", "name": "m"},
            {"type": "text", "name": "ok", "fontSize": "big"},
            {"type": "graph", "name": "g", "relations": [{"type": "sideways"}]}]},
        "Self": {"children": [{"src": "Self"}]}}})"),
              nullptr);
    auto a = UIPackage::CreateObject("half", "A");
    ASSERT_TRUE(a);
    EXPECT_NE(a->asCom()->GetChild("ok"), nullptr);
    // "ok" and "g" survive; "w" and "m" could not be created.
    EXPECT_EQ(a->asCom()->numChildren(), 2);
    // Four mistakes give five entries, because the missing source is reported once for its own
    // address and once for the child that asked for it. The checks below depend on this order.
    ASSERT_EQ(UIPackage::errors().size(), 5u);
    EXPECT_NE(UIPackage::errors()[0].find("ui://half/A children[0] 'w'"), std::string::npos);
    EXPECT_NE(UIPackage::errors()[1].find("ui://half/Missing"), std::string::npos);
    EXPECT_NE(UIPackage::errors()[2].find("ui://half/A children[1] 'm'"), std::string::npos);
    EXPECT_NE(UIPackage::errors()[3].find("'fontSize'"), std::string::npos);
    EXPECT_NE(UIPackage::errors()[4].find("sideways"), std::string::npos);
    auto self = UIPackage::CreateObject("half", "Self");  // no endless recursion
    EXPECT_TRUE(self);
}

// A field of the wrong type is logged and skipped wherever the builder reads it, and an item
// that includes itself twice at every level stops at a bounded number of objects instead of
// growing exponentially.
TEST_F(GuiTest, WrongTypedFieldsAreSkippedAndSelfInclusionIsBounded) {
    // field is the name the last error must mention; item is the JSON of the single item in a
    // throwaway package.
    struct Case {
        const char* field;
        const char* item;
    };
    const Case cases[] = {
        {"shape", R"({"type": "image", "shape": 5})"},
        {"lineSize", R"({"type": "image", "lineSize": "thick"})"},
        {"radius", R"({"type": "image", "radius": [1]})"},
        {"texture", R"({"type": "image", "texture": 7})"},
        {"size", R"({"type": "image", "size": ["a", "b"]})"},
        {"interval", R"({"type": "movieclip", "frames": [{}], "interval": "fast"})"},
        {"target", R"({"children": [{"type": "graph", "name": "g",
                      "relations": [{"target": 1, "type": "width"}]}]})"},
        {"type", R"({"children": [{"type": "graph", "name": "g",
                      "relations": [{"type": false}]}]})"},
        {"interval", R"({"children": [{"type": "movieclip", "interval": {}, "frames": []}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        UIPackage::ClearErrors();
        ASSERT_NE(UIPackage::AddPackageFromText("typed",
                                                std::string(R"({"items": {"X": )") + c.item + "}}"),
                  nullptr);
        // A wrong type costs the field and not the object: the item is still built.
        EXPECT_NE(UIPackage::CreateObject("typed", "X"), nullptr);
        ASSERT_FALSE(UIPackage::errors().empty());
        EXPECT_NE(UIPackage::errors().back().find(c.field), std::string::npos)
            << UIPackage::errors().back();
        // The same package name is used for the next case, so it is freed here.
        UIPackage::RemovePackage("typed");
    }

    UIPackage::ClearErrors();
    ASSERT_NE(UIPackage::AddPackageFromText("twice", R"({"items": {
        "Self": {"children": [{"src": "Self"}, {"src": "Self"}]}}})"),
              nullptr);
    // With two copies per level the number of objects doubles each time, 1024 at level ten, so a
    // limit on depth alone would not be enough.
    EXPECT_TRUE(UIPackage::CreateObject("twice", "Self"));
    // The log has to stay short as well: reporting each refused copy separately would grow as fast
    // as the objects.
    EXPECT_LT(UIPackage::errors().size(), 100u);
    bool bounded = false;
    for (const auto& e : UIPackage::errors())
        bounded = bounded || e.find("builds more than") != std::string::npos;
    EXPECT_TRUE(bounded);
    UIPackage::RemovePackage("twice");
}

TEST_F(GuiTest, PackagePartsMergeIntoOnePackage) {
    bqtest::TempDir dir;
    // The resource root is global, so it is remembered here and put back at the end; other tests
    // load real files through it.
    auto old = Resources::Root();
    // Opening an output stream does not create folders, so they must exist before the first write.
    std::filesystem::create_directories(dir.path() / "ui" / "pp");
    auto write = [&](const std::string& rel, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and complete when the package is read.
        std::ofstream(dir.path() / rel) << text;
    };
    write("ui/pp.json", R"({"items": {"Base": {"size": [1, 1]}}})");
    // Repeats "Base" with another size to show which definition is kept. The name prefixes, not
    // the order of writing, decide the order of the errors below.
    write("ui/pp/b_hud.json", R"({"items": {"Hud": {"size": [2, 2]}, "Base": {"size": [9, 9]}}})");
    write("ui/pp/a_broken.json", "{ not json");
    write("ui/pp/c_dialog.json",
          R"({"items": {"Dlg": {"children": [{"src": "Hud", "name": "hud"}]}}})");
    Resources::SetRoot(dir.path());
    UIPackage::ClearErrors();
    UIPackage* pkg = UIPackage::AddPackage("pp");
    ASSERT_NE(pkg, nullptr);
    // Names come out sorted, "Base" is listed once, and the broken part does not stop the others
    // from loading.
    EXPECT_EQ(pkg->itemNames(), (std::vector<std::string>{"Base", "Dlg", "Hud"}));
    EXPECT_EQ(UIPackage::CreateObject("pp", "Base")->width(), 1.f);  // first definition wins
    // "Dlg" refers to "Hud" from a different part file, so references are resolved over the merged
    // package.
    EXPECT_NE(UIPackage::CreateObject("pp", "Dlg")->asCom()->GetChild("hud"), nullptr);
    // The syntax error in a_broken.json comes before the duplicate found in b_hud.json, as the
    // parts are read in name order.
    ASSERT_EQ(UIPackage::errors().size(), 2u);
    EXPECT_NE(UIPackage::errors()[0].find("a_broken.json"), std::string::npos);
    EXPECT_NE(UIPackage::errors()[1].find("ui://pp/Base: defined twice"), std::string::npos);
    // A package made of parts only exists too.
    std::filesystem::remove(dir.path() / "ui" / "pp.json");
    UIPackage::RemovePackage("pp");
    // The package was removed and is not added again here, so the lookup itself has to load it,
    // now from the folder of parts alone.
    EXPECT_TRUE(UIPackage::Exists("ui://pp/Hud"));
    EXPECT_NE(UIPackage::CollectTexts().find("Hud"), std::string::npos);
    UIPackage::RemovePackage("pp");
    Resources::SetRoot(old);
}

namespace {
// Records whether its children were already present when OnConstruct ran. Subclasses look up their
// children there, so the hook must come after the item's content is built; called earlier,
// GetChild would find no title and the flag would stay false.
class BoundRow : public GComponent {
  public:
    void OnConstruct() override { constructed = GetChild("title") != nullptr; }
    bool constructed = false;
};
}  // namespace

TEST_F(GuiTest, BoundClassIsCreatedForItsItem) {
    UIPackage::BindClassPackage<BoundRow>("ui://t/Row");
    auto row = std::dynamic_pointer_cast<BoundRow>(UIPackage::CreateObjectFromURL("ui://t/Row"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->constructed);
    auto list = Make("List");
    GList* l = list->GetChild("list")->asList();
    GObject* item = l->AddItemFromPool();
    // The list's default item has the bound address, so objects made for its pool get the bound
    // class as well.
    EXPECT_NE(dynamic_cast<BoundRow*>(item), nullptr);
}

TEST_F(GuiTest, ListLaysOutPoolsAndScrolls) {
    auto com = Make("List");
    GRoot::inst().AddChild(com);
    GList* l = com->GetChild("list")->asList();
    ASSERT_NE(l, nullptr);
    std::vector<int> rendered;
    l->itemRenderer = [&](int i, GObject* o) {
        rendered.push_back(i);
        o->SetText("row " + std::to_string(i));
    };
    l->SetNumItems(5);
    ASSERT_EQ(l->numChildren(), 5);
    // Rows are 100 high with a gap of 10, so row i starts at 110 * i. The content is 5 * 100 + 4 *
    // 10 = 540, with no gap after the last row.
    EXPECT_EQ(l->GetChildAt(2)->y(), 220.f);
    EXPECT_EQ(l->contentSize(), glm::vec2(300, 540));
    GObject* third = l->GetChildAt(2);
    l->RemoveChildToPool(third);
    EXPECT_EQ(l->GetChildAt(2)->y(), 220.f);  // the next one moved up
    // The pooled object is handed out again instead of building a new one, and it joins at the
    // end, which makes five rows once more.
    EXPECT_EQ(l->AddItemFromPool(), third);   // reused
    int clicked = -1;
    l->onClickItem.Add([&](EventContext& e) { clicked = l->GetChildIndex(e.initiator); });
    l->SetScrollPos({0, 1000});
    // The furthest position is content minus view: 540 - 250 = 290.
    EXPECT_EQ(l->scrollPos().y, 290.f);  // clamped to the content
    Tap({150, 20});  // 20 below the list's top: content y 310, inside the third item
    // The third row covers 220 to 320, so 310 falls in it. Ignoring the scroll offset would have
    // picked the first row.
    EXPECT_EQ(clicked, 2);
}

TEST_F(GuiTest, VirtualListKeepsOnlyVisibleItems) {
    auto com = Make("List");
    GRoot::inst().AddChild(com);
    GList* l = com->GetChild("list")->asList();
    std::vector<int> last;
    l->itemRenderer = [&](int i, GObject* o) { o->SetText(std::to_string(i)); };
    // Turned on before the count is set, so that no thousand row objects are built first.
    l->SetVirtual();
    l->SetNumItems(1000);
    // A view of 250 over rows spaced 110 apart can touch four rows at most, for example the rows
    // at 0, 110, 220 and 330 when scrolled to 99.
    EXPECT_LE(l->numChildren(), 4);
    EXPECT_FLOAT_EQ(l->contentSize().y, 1000 * 110.f - 10.f);
    l->ScrollToView(500);
    // Children exist just for the rows in view, so item and child indexes differ and have to be
    // converted; a negative result means the row has no object now.
    int c = l->ItemIndexToChildIndex(500);
    ASSERT_GE(c, 0);
    EXPECT_EQ(l->GetChildAt(c)->text(), "500");
    EXPECT_EQ(l->ChildIndexToItemIndex(c), 500);
    l->SetNumItems(2);
    EXPECT_EQ(l->numChildren(), 2);
    // Two rows are 210 high and fit the view of 250, so the old scroll position is no longer valid
    // and falls back to 0.
    EXPECT_EQ(l->scrollPos().y, 0.f);
}

TEST_F(GuiTest, ScrollDragDoesNotClick) {
    auto com = Make("List");
    GRoot::inst().AddChild(com);
    GList* l = com->GetChild("list")->asList();
    l->SetNumItems(6);
    int clicks = 0;
    l->onClickItem.Add([&] { ++clicks; });
    GRoot& r = GRoot::inst();
    r.HandleTouch(TouchPhase::Began, r.GlobalToScreen({100, 200}));
    r.HandleTouch(TouchPhase::Moved, r.GlobalToScreen({100, 150}));
    r.HandleTouch(TouchPhase::Moved, r.GlobalToScreen({100, 100}));
    r.HandleTouch(TouchPhase::Ended, r.GlobalToScreen({100, 100}));
    // The touch ends over a row, but having turned into a scroll it must not count as a click on
    // it.
    EXPECT_EQ(clicks, 0);
    // The finger moved up by 100, so the content scrolls by 100. Six rows leave a range of 650 -
    // 250 = 400, so nothing is clamped.
    EXPECT_NEAR(l->scrollPos().y, 100.f, 1.f);
}

TEST_F(GuiTest, LoaderShowsItemsByAddress) {
    GLoader ld;
    ld.SetSize(100, 100);
    ld.SetURL("ui://t/Coin");
    ASSERT_NE(ld.visual(), nullptr);
    EXPECT_EQ(ld.visual()->shape, Visual::Shape::Ellipse);
    EXPECT_EQ(ld.contentSize(), glm::vec2(64, 64));
    ld.SetURL("ui://t/Spin");
    // One loader is reused for all these addresses, so what it shows must switch between a
    // picture, a clip and a component as the address changes.
    ASSERT_NE(ld.movieClip(), nullptr);
    EXPECT_EQ(ld.movieClip()->frameCount(), 3);
    ld.SetURL("ui://t/Button");
    ASSERT_NE(ld.component(), nullptr);
    ld.SetURL("emoji:🪙");
    ASSERT_NE(ld.visual(), nullptr);
    // An emoji address needs no package item; the whole address is kept as the texture name.
    EXPECT_EQ(ld.visual()->texture, "emoji:🪙");
    UIPackage::ClearErrors();
    ld.SetURL("ui://t/Gone");
    // A failed address also clears what was shown before, so no stale picture is left, and it is
    // logged once.
    EXPECT_EQ(ld.visual(), nullptr);
    EXPECT_EQ(ld.movieClip(), nullptr);
    EXPECT_EQ(UIPackage::errors().size(), 1u);
    ld.SetURL("");
    EXPECT_EQ(ld.url(), "");
}

TEST_F(GuiTest, MovieClipPlaysOnScreenOnly) {
    auto mc = std::dynamic_pointer_cast<GMovieClip>(UIPackage::CreateObject("t", "Spin"));
    ASSERT_TRUE(mc);
    GRoot::inst().Update(0.25f);
    EXPECT_EQ(mc->frame(), 0);  // not on the screen yet
    GRoot::inst().AddChild(mc);
    GRoot::inst().Update(0.25f);
    // At 0.1 s per frame, 0.25 s moves two frames on and leaves 0.05 s over. The 0.1 s below then
    // makes 0.15 s, one more frame, which wraps from 2 to 0.
    EXPECT_EQ(mc->frame(), 2);
    GRoot::inst().Update(0.1f);
    EXPECT_EQ(mc->frame(), 0);  // wrapped
    mc->SetPlaying(false);
    mc->SetFrame(1);
    GRoot::inst().Update(1.f);
    // A paused clip ignores time but still accepts a frame set by hand.
    EXPECT_EQ(mc->frame(), 1);
    mc->Rewind();
    EXPECT_EQ(mc->frame(), 0);
    int ends = 0;
    mc->onPlayEnd.Add([&] { ++ends; });
    // The clip was paused above, so this call also has to start it again. One round of three
    // frames takes 0.3 s, less than the 0.35 s given, so it ends once and stops.
    mc->SetPlaySettings(1, 0);
    GRoot::inst().Update(0.35f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(mc->playing());
    EXPECT_EQ(mc->frame(), 0);
}

TEST_F(GuiTest, TransitionPlaysNamedAnimation) {
    auto com = Make("Fade");
    Transition* t = com->GetTransition("in");
    ASSERT_NE(t, nullptr);
    // The length is the latest end among the items: the scale starts at 0.25 and runs 0.5, giving
    // 0.75.
    EXPECT_FLOAT_EQ(t->totalDuration(), 0.75f);
    bool done = false;
    t->Play([&] { done = true; });
    TweenManager::Update(0.25f, 0.25f);
    // The fade has run 0.25 of its 0.5 s, so alpha is half way from 0 to 1.
    EXPECT_NEAR(com->alpha(), 0.5f, 1e-4f);
    EXPECT_TRUE(t->playing());
    TweenManager::Update(0.6f, 0.6f);
    EXPECT_TRUE(done);
    // The "outBack" easing overshoots its target on the way, so this checks that the final value
    // is exact.
    EXPECT_FLOAT_EQ(com->scale().x, 1.f);
    EXPECT_EQ(com->GetTransition("out"), nullptr);
}

TEST_F(GuiTest, PivotAnchorAndCoordinateConversion) {
    auto a = std::make_shared<GComponent>();
    a->SetSize(200, 100);
    a->SetXY(100, 100);
    GRoot::inst().AddChild(a);
    auto b = std::make_shared<GGraph>();
    b->DrawRect(50, 50, 0, 0, 0xFFFFFFFFu);
    // With the last argument true, the object's position means its pivot and not its top left
    // corner.
    b->SetPivot(0.5f, 0.5f, true);
    b->SetXY(100, 50);  // the pivot sits at the centre of `a`
    a->AddChild(b);
    EXPECT_EQ(b->LocalToGlobal({25, 25}), glm::vec2(200, 150));
    b->SetScale(2, 2);  // scaling happens about the pivot
    EXPECT_EQ(b->LocalToGlobal({25, 25}), glm::vec2(200, 150));
    // Scaled by 2 about the pivot at (200, 150), the corner is 25 * 2 = 50 away on both axes.
    EXPECT_EQ(b->LocalToGlobal({0, 0}), glm::vec2(150, 100));
    EXPECT_EQ(b->GlobalToLocal({150, 100}), glm::vec2(0, 0));
    // The corner of `a` is at (100, 100) globally, 50 left of b's corner, and dividing by b's
    // scale of 2 gives -25.
    EXPECT_EQ(a->TransformPoint({0, 0}, b.get()), glm::vec2(-25, 0));
    // Unscaled, b would start at 175, so hitting it at 160 shows that hit testing takes the scale
    // into account.
    EXPECT_EQ(GRoot::inst().HitTest({160, 110}), b.get());
}

TEST(GuiPackagesTest, EveryShippedPackageBuildsWithoutErrors) {
    // A plain test without the fixture, so it clears the packages and errors that may be left over
    // itself.
    UIPackage::RemoveAllPackages();
    UIPackage::ClearErrors();
    for (const char* name : {"main", "common", "cashout", "effect", "icon", "evaluate", "setting",
                             "gameIns", "real", "real2"}) {
        UIPackage* p = UIPackage::AddPackage(name);
        ASSERT_NE(p, nullptr) << name;
        for (const auto& item : p->itemNames()) {
            const PackageItem* it = p->FindItem(item);
            // Sound items have no display object, so there is nothing to build for them.
            if (it->type == "sound") continue;
            EXPECT_TRUE(UIPackage::CreateObject(name, item)) << it->url();
        }
    }
    // An item can be built although some of its parts were skipped, so the log is checked too.
    // Each entry becomes its own non-fatal failure, which shows them all in one run.
    for (const auto& e : UIPackage::errors())
        ADD_FAILURE() << e;
    // The items other screens rely on.
    for (const char* url :
         {"ui://common/新通用提示", "ui://common/FloatWord", "ui://main/插图小捆钱",
          "ui://main/金币旋转动画", "ui://main/美元旋转", "ui://effect/狂热模式(改）",
          "ui://cashout/兑换-列表", "ui://cashout/兑换-历史记录列表", "ui://main/Item_收集_小动物",
          "ui://common/奖励_小奖励2", "ui://icon/chip_10", "ui://icon/animal_12"})
        EXPECT_TRUE(UIPackage::Exists(url)) << url;
    auto frame = UIPackage::CreateObject("common", "DemoDialog");
    EXPECT_NE(frame->asCom()->GetChildByPath("frame.closeButton"), nullptr);
    EXPECT_EQ(frame->asCom()->GetChildByPath("frame.title")->text(), "Brimquay");
    UIPackage::RemoveAllPackages();
    GRoot::ResetForTests();
}
