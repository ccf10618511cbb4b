#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/GComponent.h"

namespace engine {

// How a picture is drawn: a generated shape or a texture from the image provider.
struct Visual {
    enum class Shape { Rect, Ellipse, None };
    Shape shape = Shape::Rect;
    Color fill = 0xFFFFFFFFu;
    Color fill2 = 0;  // non-zero: vertical gradient from fill (top) to fill2 (bottom)
    Color line = 0;
    float lineSize = 0.f;
    float radius = 0.f;
    std::string texture;  // image provider address ("emoji:🪙", "textures/coin.png")
    std::string glyph;    // text drawn centred on the shape
    Color glyphColor = 0xFFFFFFFFu;
    glm::vec2 size{0.f};  // natural size
    // Malformed fields are reported for `where` and keep their defaults.
    static Visual FromJson(const nlohmann::json& j, const std::string& where = "ui");
};

class GGraph : public GObject {
  public:
    // A filled rectangle; lineSize 0 draws no outline.
    void DrawRect(float w, float h, float lineSize, Color lineColor, Color fillColor,
                  float radius = 0.f);
    void DrawEllipse(float w, float h, Color fillColor);
    Visual& visual() { return _visual; }
    const Visual& visual() const { return _visual; }
    Color color() const { return _visual.fill; }
    void SetColor(Color c) { _visual.fill = c; }
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  private:
    Visual _visual;
};

class GImage : public GObject {
  public:
    Visual& visual() { return _visual; }
    const Visual& visual() const { return _visual; }
    void SetVisual(Visual v) { _visual = std::move(v); }
    Color color() const { return _color; }  // tint
    void SetColor(Color c) { _color = c; }
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  private:
    Visual _visual;
    Color _color = 0xFFFFFFFFu;
};

enum class AlignType { Left, Center, Right };
enum class VertAlignType { Top, Middle, Bottom };
enum class AutoSizeType { None, Both, Height, Shrink };

// Measures text in design units; the drawing layer installs the real fonts' metrics, otherwise
// an estimate from the character count is used (tests, headless runs).
using TextMeasurer = std::function<glm::vec2(const std::string& text, float fontSize, bool bold)>;
void SetTextMeasurer(TextMeasurer m);
glm::vec2 MeasureText(const std::string& text, float fontSize, bool bold);
// Splits text into the lines it is drawn as: at each '\n' and, when maxWidth > 0, wherever the
// next word would run past maxWidth (CJK characters break anywhere; a word longer than a whole
// line is split between characters). Spaces at a wrap point are dropped.
std::vector<std::string> BreakLines(const std::string& text, float fontSize, bool bold,
                                    float maxWidth);

// A text field. With template variables on, "{name=default}" and "{name}" in the text are
// replaced by the values set with SetVar once FlushVars is called.
class GTextField : public GObject {
  public:
    GTextField();
    std::string text() const override { return _text; }
    void SetText(const std::string& t) override;
    // What is drawn: the text with template variables replaced.
    const std::string& displayText() const { return _display; }
    bool templateVars() const { return _templateVars; }
    void SetTemplateVars(bool on);
    GTextField& SetVar(const std::string& name, const std::string& value);
    void FlushVars();
    float fontSize() const { return _fontSize; }
    void SetFontSize(float s);
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    Color strokeColor() const { return _strokeColor; }
    float stroke() const { return _stroke; }
    void SetStroke(float size, Color c) {
        _stroke = size;
        _strokeColor = c;
    }
    bool bold() const { return _bold; }
    void SetBold(bool b);
    AlignType align() const { return _align; }
    void SetAlign(AlignType a) { _align = a; }
    VertAlignType valign() const { return _valign; }
    void SetVAlign(VertAlignType a) { _valign = a; }
    AutoSizeType autoSize() const { return _autoSize; }
    void SetAutoSize(AutoSizeType a);
    bool singleLine() const { return _singleLine; }
    void SetSingleLine(bool s);
    // Size of the text as drawn (wrapped lines included).
    glm::vec2 textSize() const;
    // True when long lines wrap at the field's width (multi-line, fixed or height-only size).
    bool wraps() const;
    // The display text broken into drawn lines at this font size.
    const std::vector<std::string>& lines(float fontSize) const;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  protected:
    virtual void UpdateDisplay();
    void UpdateSize();
    // A height-fitted field re-wraps when its width changes.
    void HandleSizeChanged() override;
    std::string _text, _display;
    bool _templateVars = false;
    std::map<std::string, std::string> _vars, _pendingVars;
    float _fontSize = 24.f;
    Color _color = 0xFF000000u;
    Color _strokeColor = 0xFF000000u;
    float _stroke = 0.f;
    bool _bold = false;
    AlignType _align = AlignType::Left;
    VertAlignType _valign = VertAlignType::Top;
    AutoSizeType _autoSize = AutoSizeType::Both;
    bool _singleLine = false;
    struct LineCache {
        bool valid = false;
        std::string text;
        float fontSize = 0.f, width = 0.f;
        bool bold = false;
        unsigned generation = 0;
        std::vector<std::string> lines;
    };
    mutable LineCache _lineCache;
};

// Same drawing as a text field; kept as its own kind for lookups by kind.
class GRichTextField : public GTextField {};

// Keyboard editing keys handled by a focused text input.
enum class EditKey {
    Left,
    Right,
    Home,
    End,
    Backspace,
    Delete,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Enter
};

// Clipboard seam; the window installs the system clipboard, tests and headless runs keep text
// in memory.
struct Clipboard {
    static void Install(std::function<std::string()> get,
                        std::function<void(const std::string&)> set);
    static std::string Get();
    static void Set(const std::string& text);
};

// Single- or multi-line editable text. Caret and selection are byte offsets on UTF-8 character
// boundaries. onChanged fires after every edit; onSubmit on Enter in a single-line field.
class GTextInput : public GTextField {
  public:
    GTextInput();
    void SetText(const std::string& t) override;
    const std::string& promptText() const { return _prompt; }
    void SetPromptText(std::string p) { _prompt = std::move(p); }
    int maxLength() const { return _maxLength; }  // in characters; 0 = no limit
    void SetMaxLength(int n) { _maxLength = n; }
    bool password() const { return _password; }
    void SetPassword(bool p);
    bool editable() const { return _editable; }
    void SetEditable(bool e) { _editable = e; }
    size_t caret() const { return _caret; }
    void SetCaret(size_t byteOffset);
    size_t selectionStart() const { return std::min(_anchor, _caret); }
    size_t selectionEnd() const { return std::max(_anchor, _caret); }
    bool hasSelection() const { return _anchor != _caret; }
    void SetSelection(size_t from, size_t to);
    std::string selectedText() const;
    // Inserts at the caret, replacing the selection. Control characters are dropped.
    void InsertText(const std::string& utf8);
    void HandleKey(EditKey key, bool shift = false);
    bool focused() const { return _focused; }
    void SetFocused(bool f) { _focused = f; }
    EventListener onSubmit;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  protected:
    void UpdateDisplay() override;

  private:
    void Changed();
    void DeleteSelection();
    std::string _prompt;
    int _maxLength = 0;
    bool _password = false;
    bool _editable = true;
    bool _focused = false;
    size_t _caret = 0, _anchor = 0;
};

// Frames played at a fixed interval while on the screen and playing.
class GMovieClip : public GObject {
  public:
    GMovieClip();
    ~GMovieClip() override;
    std::vector<Visual>& frames() { return _frames; }
    void SetFrames(std::vector<Visual> f, float interval);
    int frameCount() const { return static_cast<int>(_frames.size()); }
    int frame() const { return _frame; }
    void SetFrame(int f);
    bool playing() const { return _playing; }
    void SetPlaying(bool p) { _playing = p; }
    float interval() const { return _interval; }
    float timeScale() const { return _timeScale; }
    void SetTimeScale(float s) { _timeScale = s; }
    // Back to the first frame (keeps the playing flag).
    void Rewind();
    // Plays `times` rounds (0 = forever), then stops on `endAt` (-1 = last) and emits onPlayEnd.
    void SetPlaySettings(int times, int endAt = -1);
    void Advance(float dt);
    const Visual* currentVisual() const;
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    EventListener onPlayEnd;
    void OnStageChanged(bool on) override;

  private:
    std::vector<Visual> _frames;
    float _interval = 0.1f;
    float _elapsed = 0.f;
    float _timeScale = 1.f;
    int _frame = 0;
    bool _playing = true;
    int _times = 0, _endAt = -1, _round = 0;
    int _ticker = 0;
    Color _color = 0xFFFFFFFFu;
};

enum class LoaderFill { None, Scale, ScaleFree };

// Shows the item at a ui:// address (image, movie clip or component) or an image provider
// address.
class GLoader : public GObject {
  public:
    GLoader();
    ~GLoader() override;
    const std::string& url() const { return _url; }
    void SetURL(const std::string& url);
    std::string icon() const override { return _url; }
    void SetIcon(const std::string& url) override { SetURL(url); }
    LoaderFill fill() const { return _fill; }
    void SetFill(LoaderFill f) { _fill = f; }
    bool autoSize() const { return _autoSize; }
    void SetAutoSize(bool a);
    bool playing() const;
    void SetPlaying(bool p);
    int frame() const;
    void SetFrame(int f);
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    // What is shown: one of these is set (or none for an empty / unknown address).
    const Visual* visual() const { return _hasVisual ? &_visual : nullptr; }
    GMovieClip* movieClip() const { return _clip.get(); }
    GComponent* component() const { return _component.get(); }
    // Natural size of the content, (0, 0) when empty.
    glm::vec2 contentSize() const;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;
    void OnStageChanged(bool on) override;
    GObject* HitTest(glm::vec2 p) override;

  private:
    void Clear();
    std::string _url;
    LoaderFill _fill = LoaderFill::Scale;
    bool _autoSize = false;
    bool _hasVisual = false;
    Visual _visual;
    std::shared_ptr<GMovieClip> _clip;
    std::shared_ptr<GComponent> _component;
    Color _color = 0xFFFFFFFFu;
};

// A component with a "title" text child and an optional "icon" loader child.
class GLabel : public GComponent {
  public:
    std::string text() const override;
    void SetText(const std::string& t) override;
    std::string title() const { return text(); }
    void SetTitle(const std::string& t) { SetText(t); }
    std::string icon() const override;
    void SetIcon(const std::string& url) override;
    Color titleColor() const;
    void SetTitleColor(Color c);
    float titleFontSize() const;
    void SetTitleFontSize(float s);
    GTextField* GetTextField() const;
    void ConstructExtension(const nlohmann::json& ext) override;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  protected:
    std::string _title, _icon;
};

enum class ButtonMode { Common, Check, Radio };

// A label that reacts to touches: its "button" controller (pages "up", "down", "over",
// "selectedOver") follows the press state; Check and Radio buttons keep a selected state.
class GButton : public GLabel {
  public:
    GButton();
    bool selected() const { return _selected; }
    void SetSelected(bool s);
    ButtonMode mode() const { return _mode; }
    void SetMode(ButtonMode m) { _mode = m; }
    const std::string& sound() const { return _sound; }
    void SetSound(std::string url) { _sound = std::move(url); }
    bool changeStateOnClick() const { return _changeStateOnClick; }
    void SetChangeStateOnClick(bool c) { _changeStateOnClick = c; }
    // Same as a tap: touch handlers, state change, sound, click handlers.
    void FireClick();
    void ConstructExtension(const nlohmann::json& ext) override;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;
    void SetGrayed(bool g) override;

  private:
    void SetState(const std::string& page);
    bool _selected = false;
    bool _down = false;
    ButtonMode _mode = ButtonMode::Common;
    std::string _sound;
    bool _changeStateOnClick = true;
};

enum class ProgressTitleType { Percent, ValueAndMax, Value, Max };

// Value between min and max: the child "bar" (or "bar_v") grows with it, the child "title"
// shows it as the title type says.
class GProgressBar : public GComponent {
  public:
    double min() const { return _min; }
    double max() const { return _max; }
    double value() const { return _value; }
    void SetMin(double v);
    void SetMax(double v);
    void SetValue(double v);
    ProgressTitleType titleType() const { return _titleType; }
    void SetTitleType(ProgressTitleType t);
    bool reverse() const { return _reverse; }
    void SetReverse(bool r);
    // A toolkit tween of the value (stopped by StopToolkitTweens).
    TweenPtr TweenValue(double to, float duration, Ease ease = Ease::Linear);
    std::string titleText() const;
    void ConstructExtension(const nlohmann::json& ext) override;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  protected:
    void HandleSizeChanged() override;
    void Update();
    double _min = 0, _max = 100, _value = 50;
    ProgressTitleType _titleType = ProgressTitleType::Percent;
    bool _reverse = false;
    float _barMaxW = -1.f, _barMaxH = -1.f, _barStartX = 0.f, _barStartY = 0.f;
};

// A progress bar the player drags by its "grip" child (or taps on, with changeOnClick).
class GSlider : public GProgressBar {
  public:
    GSlider();
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool w) { _wholeNumbers = w; }
    // Sets the value from a point in local coordinates and emits onChanged when it changed.
    void SetValueFromPoint(glm::vec2 local);
    void ConstructExtension(const nlohmann::json& ext) override;

  private:
    bool _wholeNumbers = false;
    bool _changeOnClick = true;
};

// Members of a group (objects whose group() is it) are shown only while the group is.
class GGroup : public GObject {
  public:
    GObject* HitTest(glm::vec2) override { return nullptr; }
};

enum class ListLayout { SingleColumn, SingleRow, FlowHorizontal, FlowVertical };

// Items laid out in a column, a row or a flow, scrolled when they do not fit. A virtual list
// (SetVirtual) keeps only the items that can be seen and fills them through itemRenderer.
class GList : public GComponent {
  public:
    using ItemRenderer = std::function<void(int index, GObject* item)>;
    GList();
    const std::string& defaultItem() const { return _defaultItem; }
    void SetDefaultItem(std::string url) { _defaultItem = std::move(url); }
    ListLayout layout() const { return _layout; }
    void SetLayout(ListLayout l);
    float lineGap() const { return _lineGap; }
    float columnGap() const { return _columnGap; }
    void SetGaps(float lineGap, float columnGap);
    // Flow layouts: items per line (0 = as many as fit).
    void SetColumnCount(int n);

    // Creates an item from the default item (or `url`), reusing a pooled one when possible.
    GObject* AddItemFromPool(const std::string& url = "");
    GObjectPtr GetFromPool(const std::string& url = "");
    void ReturnToPool(const GObjectPtr& obj);
    void RemoveChildToPool(GObject* child);
    void RemoveChildrenToPool();

    ItemRenderer itemRenderer;
    int numItems() const;
    // Non-virtual: adds or removes pooled items to reach n and renders them all.
    void SetNumItems(int n);
    bool isVirtual() const { return _virtual; }
    void SetVirtual();
    // Virtual: index of the item shown by a child, or -1.
    int ChildIndexToItemIndex(int childIndex) const;
    int ItemIndexToChildIndex(int itemIndex) const;
    void ScrollToView(int itemIndex);
    void RefreshVirtualList();

    int selectedIndex() const { return _selectedIndex; }
    void SetSelectedIndex(int i) { _selectedIndex = i; }
    // Fired with the clicked item as initiator.
    EventListener onClickItem;

    void SetScrollPos(glm::vec2 p) override;
    void ResizeToFit(int itemCount, float minSize = 0.f);
    void Layout();
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

  protected:
    void OnChildrenChanged() override;
    void HandleSizeChanged() override;

  private:
    void WireItem(GObject* item);
    glm::vec2 ItemSize();
    std::string _defaultItem;
    ListLayout _layout = ListLayout::SingleColumn;
    float _lineGap = 0.f, _columnGap = 0.f;
    int _columnCount = 0;
    std::vector<GObjectPtr> _pool;
    bool _virtual = false;
    int _numItems = 0;
    int _firstIndex = 0;
    bool _layingOut = false;
    int _selectedIndex = -1;
    glm::vec2 _itemSize{0.f};
};

}  // namespace engine
