/*
 * Implements the concrete UI objects, from shapes, images and text to inputs, clips, loaders,
 * buttons, bars and lists; they keep state, sizes and positions for the renderer to read. JSON
 * definitions reach them through ApplyProperty, where a class handles its own names and passes the
 * rest to its base. Text changes run through UpdateDisplay and UpdateSize to MeasureText, whose
 * measurer is shared by all fields. Labels, buttons and bars find their parts by child name, so
 * ConstructExtension needs the children in place. Lists either lay out all their children or, when
 * virtual, move a small pooled set along with the scroll position.
 */
#include "engine/gui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/gui/GRoot.h"
#include "engine/gui/JsonField.h"
#include "engine/gui/UIPackage.h"

namespace engine {

namespace {
// Callers that pass the current colour as def thereby keep it when the value is not a string.
Color JsonColor(const nlohmann::json& j, Color def) {
    return j.is_string() ? ParseColor(j.get<std::string>(), def) : def;
}

// In UTF-8 the bytes of the form 10xxxxxx continue a character; any other byte starts one.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Counts the bytes that start a character, so a two-byte letter counts once.
size_t CountChars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Decodes one code point at i (advancing i); invalid bytes count as one character.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow and which of its bits belong to the character. E4
    // BD A0 has two to follow: 4, then 0x13D, then 0x4F60.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // At least one byte is consumed whatever the input, so loops built on this function come to an
    // end.
    ++i;
    // Stops at the end of the text or at a byte that starts a new character, so a truncated
    // sequence does not swallow its neighbour.
    for (int k = 0; k < extra && i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]));
         ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Whole numbers print without decimals, others with up to two: 3 gives "3", 2.5 goes from "2.50"
// to "2.5", and 0.001 goes from "0.00" to "0".
std::string FormatNumber(double v) {
    char buf[64];
    if (std::fabs(v - std::round(v)) < 1e-9) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        std::snprintf(buf, sizeof buf, "%.2f", v);
        std::string s = buf;
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    return buf;
}

// Created on first use and empty until SetTextMeasurer is called; MeasureText estimates in the
// meantime.
TextMeasurer& Measurer() {
    static TextMeasurer m;
    return m;
}
// Bumped whenever the metrics change, so cached line breaks are redone.
unsigned& MeasurerGeneration() {
    static unsigned g = 0;
    return g;
}
}  // namespace

// ---- Visual ----

Visual Visual::FromJson(const nlohmann::json& j, const std::string& where) {
    Visual v;
    if (!j.is_object()) return v;
    std::string shape = FieldOr(j, "shape", std::string("rect"), where);
    // An unknown shape name counts as a rectangle.
    v.shape = shape == "ellipse" ? Shape::Ellipse : shape == "none" ? Shape::None : Shape::Rect;
    if (j.contains("fill")) v.fill = JsonColor(j["fill"], v.fill);
    // Read after "fill", so "color" wins when both are present.
    if (j.contains("color")) v.fill = JsonColor(j["color"], v.fill);
    if (j.contains("gradient")) v.fill2 = JsonColor(j["gradient"], 0);
    if (j.contains("lineColor")) v.line = JsonColor(j["lineColor"], 0);
    v.lineSize = FieldOr(j, "lineSize", 0.f, where);
    v.radius = FieldOr(j, "radius", 0.f, where);
    v.texture = FieldOr(j, "texture", std::string(), where);
    v.glyph = FieldOr(j, "glyph", std::string(), where);
    if (j.contains("glyphColor")) v.glyphColor = JsonColor(j["glyphColor"], v.glyphColor);
    if (j.contains("size")) {
        const auto& s = j["size"];
        // The check comes first because reading a float from a value that is not a number would
        // throw.
        if (IsSize(s))
            v.size = {s[0].get<float>(), s[1].get<float>()};
        else
            ReportUIError(where, "\"size\" must be [width, height]");
    }
    // A texture without an explicit shape gets no filled rectangle behind it.
    if (!v.texture.empty() && !j.contains("shape")) v.shape = Shape::None;
    return v;
}

// ---- GGraph ----

void GGraph::DrawRect(float w, float h, float lineSize, Color lineColor, Color fillColor,
                      float radius) {
    // Replaces the size, outline, fill and radius; a gradient, texture or glyph set earlier stays.
    SetSize(w, h);
    _visual.shape = Visual::Shape::Rect;
    _visual.lineSize = lineSize;
    _visual.line = lineColor;
    _visual.fill = fillColor;
    _visual.radius = radius;
}

void GGraph::DrawEllipse(float w, float h, Color fillColor) {
    SetSize(w, h);
    _visual.shape = Visual::Shape::Ellipse;
    _visual.fill = fillColor;
}

// The type checks are part of the conditions, so a known name with a value of the wrong type also
// ends up in GObject::ApplyProperty.
bool GGraph::ApplyProperty(const std::string& prop, const nlohmann::json& value) {
    if (prop == "fill" || prop == "color")
        _visual.fill = JsonColor(value, _visual.fill);
    else if (prop == "gradient")
        _visual.fill2 = JsonColor(value, 0);
    else if (prop == "lineColor")
        _visual.line = JsonColor(value, 0);
    else if (prop == "lineSize" && value.is_number())
        _visual.lineSize = value.get<float>();
    else if (prop == "radius" && value.is_number())
        _visual.radius = value.get<float>();
    else if (prop == "shape" && value.is_string())
        _visual.shape = value == "ellipse" ? Visual::Shape::Ellipse : Visual::Shape::Rect;
    else if (prop == "glyph" && value.is_string())
        _visual.glyph = value.get<std::string>();
    else if (prop == "glyphColor")
        _visual.glyphColor = JsonColor(value, _visual.glyphColor);
    else
        return GObject::ApplyProperty(prop, value);
    return true;
}

// ---- GImage ----

bool GImage::ApplyProperty(const std::string& prop, const nlohmann::json& value) {
    // The tint is kept apart from the visual's fill. It has to be handled before the JSON route
    // below, since Visual::FromJson reads "color" as the fill.
    if (prop == "color") {
        _color = JsonColor(value, _color);
        return true;
    }
    if (prop == "fill" || prop == "gradient" || prop == "radius" || prop == "shape" ||
        prop == "texture" || prop == "glyph" || prop == "lineColor" || prop == "lineSize") {
        nlohmann::json j = nlohmann::json::object();
        j[prop] = value;
        // Parses an object holding just this property and copies back only the matching field. The
        // parsed visual has defaults everywhere else, so copying it whole would wipe the image's
        // other settings.
        Visual v = Visual::FromJson(j);
        if (prop == "fill") _visual.fill = v.fill;
        if (prop == "gradient") _visual.fill2 = v.fill2;
        if (prop == "radius") _visual.radius = v.radius;
        if (prop == "shape") _visual.shape = v.shape;
        if (prop == "texture") _visual.texture = v.texture;
        if (prop == "glyph") _visual.glyph = v.glyph;
        if (prop == "lineColor") _visual.line = v.line;
        if (prop == "lineSize") _visual.lineSize = v.lineSize;
        return true;
    }
    return GObject::ApplyProperty(prop, value);
}

// ---- text measuring ----

void SetTextMeasurer(TextMeasurer m) {
    // The new generation makes text fields break their lines again when next asked. Sizes set
    // earlier by auto-size stay until the field's next UpdateSize.
    Measurer() = std::move(m);
    ++MeasurerGeneration();
}

glm::vec2 MeasureText(const std::string& text, float fontSize, bool bold) {
    if (Measurer()) return Measurer()(text, fontSize, bold);
    // Estimate: Latin glyphs about half an em wide, CJK and emoji a full em.
    float w = 0.f, maxW = 0.f;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, i);
        if (cp == '\n') {
            // The widest line decides the width: "ab\nc" at regular size 20 measures 22 by 48.
            maxW = std::max(maxW, w);
            w = 0.f;
            ++lines;
            continue;
        }
        w += fontSize * (cp >= 0x2E80 ? 1.f : bold ? 0.6f : 0.55f);
    }
    maxW = std::max(maxW, w);
    return {maxW, text.empty() ? fontSize * 1.2f : lines * fontSize * 1.2f};
}

namespace {
// Pieces that a line may not be broken inside: a run of non-space characters below the CJK
// blocks, one space, or one CJK (or emoji) character.
std::vector<std::string> BreakTokens(const std::string& para) {
    std::vector<std::string> out;
    std::string word;
    for (size_t i = 0; i < para.size();) {
        size_t b = i;
        uint32_t cp = NextCodePoint(para, i);
        std::string ch = para.substr(b, i - b);
        // "hi 你好" becomes "hi", a space, "你" and "好", so a line may break between the last two but
        // not inside "hi".
        if (cp == ' ' || cp == '\t' || cp >= 0x2E80) {
            if (!word.empty()) out.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is cleared before being used
            // again.
            word.clear();
            out.push_back(ch);
        } else {
            word += ch;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

bool IsSpace(const std::string& t) {
    return t == " " || t == "\t";
}

void TrimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
}
}  // namespace

// Wraps greedily, one paragraph at a time, where a newline ends a paragraph. A width of 0 or less
// turns wrapping off and leaves only the newlines. The result holds at least one line, which
// callers rely on.
std::vector<std::string> BreakLines(const std::string& text, float fontSize, bool bold,
                                    float maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string para =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A paragraph that fits is taken as it stands, including its trailing spaces.
        if (maxWidth <= 0.f || MeasureText(para, fontSize, bold).x <= maxWidth) {
            lines.push_back(para);
        } else {
            std::string line;
            auto fits = [&](const std::string& s) {
                return MeasureText(s, fontSize, bold).x <= maxWidth;
            };
            for (const std::string& tok : BreakTokens(para)) {
                // With room for four equal characters, "aaa bbb" first collects "aaa ". Adding
                // "bbb" is too wide, so the line is trimmed and stored as "aaa", and "bbb" starts
                // the next one.
                if (fits(line + tok)) {
                    line += tok;
                    continue;
                }
                if (IsSpace(tok)) {  // a space at the wrap point is not carried over
                    TrimRight(line);
                    if (!line.empty()) lines.push_back(std::move(line));
                    line.clear();
                    continue;
                }
                TrimRight(line);
                if (!line.empty()) {
                    lines.push_back(std::move(line));
                    line.clear();
                }
                if (fits(tok)) {
                    line = tok;
                    continue;
                }
                // Longer than a whole line: split between characters.
                for (size_t i = 0; i < tok.size();) {
                    size_t b = i;
                    NextCodePoint(tok, i);
                    std::string ch = tok.substr(b, i - b);
                    // The first character of a line is accepted even when it is too wide on its
                    // own; a very narrow field then gets one character per line instead of empty
                    // lines.
                    if (!line.empty() && !fits(line + ch)) {
                        lines.push_back(std::move(line));
                        line.clear();
                    }
                    line += ch;
                }
            }
            TrimRight(line);
            // Trimming may leave nothing, and then no line is added unless the result would
            // otherwise be empty.
            if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
        }
        if (end == std::string::npos) break;
        // Text that ends in a newline goes round once more with an empty paragraph, so "a\n" gives
        // "a" and an empty line.
        start = end + 1;
    }
    return lines;
}

// ---- GTextField ----

GTextField::GTextField() {
    _touchable = false;  // text does not catch taps meant for what lies under it
}

void GTextField::SetText(const std::string& t) {
    _text = t;
    UpdateDisplay();
}

void GTextField::SetTemplateVars(bool on) {
    _templateVars = on;
    UpdateDisplay();
}

// Values wait in _pendingVars until FlushVars, so several can be set in a chain for a single
// update of the text and its size.
GTextField& GTextField::SetVar(const std::string& name, const std::string& value) {
    _pendingVars[name] = value;
    return *this;
}

// Pending values are merged over the existing ones; variables not mentioned keep theirs.
void GTextField::FlushVars() {
    for (auto& [k, v] : _pendingVars)
        _vars[k] = v;
    _pendingVars.clear();
    UpdateDisplay();
}

void GTextField::SetFontSize(float s) {
    // The lower limit keeps the size positive for measuring and drawing.
    _fontSize = std::max(1.f, s);
    UpdateSize();
}

void GTextField::SetBold(bool b) {
    _bold = b;
    UpdateSize();
}

void GTextField::SetAutoSize(AutoSizeType a) {
    _autoSize = a;
    UpdateSize();
}

void GTextField::SetSingleLine(bool s) {
    _singleLine = s;
    UpdateDisplay();
}

// Only modes with a given width can wrap. With Both the width follows the text, and with Shrink
// the font is reduced instead.
bool GTextField::wraps() const {
    return !_singleLine && (_autoSize == AutoSizeType::None || _autoSize == AutoSizeType::Height);
}

// Returns a reference into the field's single cache entry, so a later call with another size, text
// or width overwrites what the caller holds.
const std::vector<std::string>& GTextField::lines(float fontSize) const {
    // Drawn every frame: break again only when something that moves the breaks has changed.
    float width = wraps() ? _w : 0.f;
    LineCache& c = _lineCache;
    if (!c.valid || c.text != _display || c.fontSize != fontSize || c.width != width ||
        c.bold != _bold || c.generation != MeasurerGeneration()) {
        c.lines = BreakLines(_display, fontSize, _bold, width);
        c.text = _display;
        c.fontSize = fontSize;
        c.width = width;
        c.bold = _bold;
        c.generation = MeasurerGeneration();
        c.valid = true;
    }
    return c.lines;
}

glm::vec2 GTextField::textSize() const {
    // Text that does not wrap can be measured in one go, since MeasureText handles newlines
    // itself.
    if (!wraps()) return MeasureText(_display, _fontSize, _bold);
    glm::vec2 size(0.f);
    for (const std::string& line : lines(_fontSize)) {
        // An empty line is measured as a space so that it adds height, but it does not count
        // towards the width.
        glm::vec2 ls = MeasureText(line.empty() ? " " : line, _fontSize, _bold);
        size.x = std::max(size.x, line.empty() ? 0.f : ls.x);
        size.y += ls.y;
    }
    return size;
}

void GTextField::UpdateDisplay() {
    if (!_templateVars) {
        _display = _text;
    } else {
        std::string out;
        size_t i = 0;
        while (i < _text.size()) {
            // Replaces {name} with the variable's value and {name=default} with the default when
            // the variable is not set. "Hi {name=you}!" gives "Hi you!", or "Hi Ann!" once name is
            // Ann. Without a value or a default the braces vanish.
            size_t open = _text.find('{', i);
            if (open == std::string::npos) {
                out += _text.substr(i);
                break;
            }
            size_t close = _text.find('}', open);
            // An opening brace without a closing one is copied as plain text along with everything
            // after it.
            if (close == std::string::npos) {
                out += _text.substr(i);
                break;
            }
            out += _text.substr(i, open - i);
            std::string inner = _text.substr(open + 1, close - open - 1);
            size_t eq = inner.find('=');
            std::string name = eq == std::string::npos ? inner : inner.substr(0, eq);
            auto it = _vars.find(name);
            if (it != _vars.end())
                out += it->second;
            else if (eq != std::string::npos)
                out += inner.substr(eq + 1);
            // Scanning continues behind the closing brace of the source text, so braces inside an
            // inserted value are not expanded again.
            i = close + 1;
        }
        _display = out;
    }
    UpdateSize();
}

void GTextField::UpdateSize() {
    // With None and Shrink the box belongs to the layout and is left alone.
    if (_autoSize != AutoSizeType::Both && _autoSize != AutoSizeType::Height) return;
    glm::vec2 s = textSize();
    // Rounded up so that the box is not smaller than the text: a width of 41.2 becomes 42.
    if (_autoSize == AutoSizeType::Both)
        SetSize(std::ceil(s.x), std::ceil(s.y));
    else
        SetSize(_w, std::ceil(s.y));
}

void GTextField::HandleSizeChanged() {
    // A new width moves the line breaks, so the height has to follow. UpdateSize keeps the width,
    // so a nested call works out the same height again.
    if (_autoSize == AutoSizeType::Height) UpdateSize();
}

// Unrecognised strings pick a default: left, top, and Both for "autoSize". Setters are used where
// the display text or size depends on the value; colours, stroke and alignment are stored
// directly.
bool GTextField::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "fontSize" && v.is_number())
        SetFontSize(v.get<float>());
    else if (prop == "color")
        _color = JsonColor(v, _color);
    else if (prop == "bold" && v.is_boolean())
        SetBold(v.get<bool>());
    else if (prop == "stroke" && v.is_number())
        _stroke = v.get<float>();
    else if (prop == "strokeColor")
        _strokeColor = JsonColor(v, _strokeColor);
    else if (prop == "singleLine" && v.is_boolean())
        SetSingleLine(v.get<bool>());
    else if (prop == "vars" && v.is_boolean())
        SetTemplateVars(v.get<bool>());
    else if (prop == "align" && v.is_string())
        _align = v == "center"  ? AlignType::Center
                 : v == "right" ? AlignType::Right
                                : AlignType::Left;
    else if (prop == "valign" && v.is_string())
        _valign = v == "middle"   ? VertAlignType::Middle
                  : v == "bottom" ? VertAlignType::Bottom
                                  : VertAlignType::Top;
    else if (prop == "autoSize" && v.is_string())
        SetAutoSize(v == "none"     ? AutoSizeType::None
                    : v == "height" ? AutoSizeType::Height
                    : v == "shrink" ? AutoSizeType::Shrink
                                    : AutoSizeType::Both);
    else
        return GObject::ApplyProperty(prop, v);
    return true;
}

// ---- Clipboard ----

namespace {
struct ClipboardState {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    // Holds the copied text while no set handler is installed, so copy and paste still work inside
    // the program.
    std::string memory;
};
ClipboardState& Clip() {
    static ClipboardState s;
    return s;
}
}  // namespace

// Get and Set check their own handler separately, so both should be given; otherwise one side uses
// the handler and the other the memory text.
void Clipboard::Install(std::function<std::string()> get,
                        std::function<void(const std::string&)> set) {
    Clip().get = std::move(get);
    Clip().set = std::move(set);
}
std::string Clipboard::Get() {
    return Clip().get ? Clip().get() : Clip().memory;
}
void Clipboard::Set(const std::string& text) {
    if (Clip().set)
        Clip().set(text);
    else
        Clip().memory = text;
}

// ---- GTextInput ----

GTextInput::GTextInput() {
    // Undoes the GTextField default, because an input has to receive taps. With auto-size off, the
    // box keeps its size while the user types.
    _touchable = true;
    _focusable = true;
    _autoSize = AutoSizeType::None;
    _singleLine = true;
}

void GTextInput::SetText(const std::string& t) {
    // Text set from code replaces everything, puts the caret at the end and raises no onChanged;
    // the typing rules of InsertText do not apply to it.
    _text = t;
    _caret = _anchor = _text.size();
    UpdateDisplay();
}

void GTextInput::SetPassword(bool p) {
    _password = p;
    UpdateDisplay();
}

void GTextInput::UpdateDisplay() {
    // A password shows one star per character, not per byte. Braces stay as they are, since typed
    // text is not treated as a template.
    _display = _password ? std::string(CountChars(_text), '*') : _text;
    UpdateSize();
}

void GTextInput::SetCaret(size_t off) {
    off = std::min(off, _text.size());
    // Moves back to the start of a character, so an edit cannot cut one in half: offset 1 inside a
    // two-byte letter becomes 0. The end of the text is a valid position.
    while (off > 0 && off < _text.size() && IsContinuation(static_cast<unsigned char>(_text[off])))
        --off;
    _caret = _anchor = off;
}

void GTextInput::SetSelection(size_t from, size_t to) {
    // SetCaret collapses the selection each time, so the first end is remembered and restored as
    // the anchor. The caret finishes at to, and from may be the larger of the two.
    SetCaret(from);
    size_t a = _caret;
    SetCaret(to);
    _anchor = a;
}

std::string GTextInput::selectedText() const {
    return _text.substr(selectionStart(), selectionEnd() - selectionStart());
}

// Raises no event by itself; callers finish with Changed once their whole edit is done.
void GTextInput::DeleteSelection() {
    if (!hasSelection()) return;
    size_t a = selectionStart(), b = selectionEnd();
    _text.erase(a, b - a);
    _caret = _anchor = a;
}

void GTextInput::Changed() {
    // The display is brought up to date first, so that handlers see the field in its new state.
    UpdateDisplay();
    EventContext ctx;
    ctx.sender = ctx.initiator = this;
    ctx.data = _text;
    onChanged.Call(ctx);
}

void GTextInput::InsertText(const std::string& utf8) {
    if (!_editable) return;
    std::string clean;
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i;
        uint32_t cp = NextCodePoint(utf8, i);
        // Control characters are dropped, tabs included; only a newline in a multi-line field is
        // kept. Pasted CR LF pairs thus become single newlines.
        if (cp < 0x20 && !(cp == '\n' && !_singleLine)) continue;
        if (cp == 0x7F) continue;
        clean.append(utf8, start, i - start);
    }
    // With nothing to insert and nothing selected there is no change to report. If there is a
    // selection, it is still deleted.
    if (clean.empty() && !hasSelection()) return;
    // Has to come before the length check, so that replaced characters free their room. With a
    // limit of 5 and "ell" selected in "hello", pasting "abcd" leaves "ho" with room for 3 and
    // gives "habco".
    DeleteSelection();
    if (_maxLength > 0) {
        size_t room = CountChars(_text) >= static_cast<size_t>(_maxLength)
                          ? 0
                          : static_cast<size_t>(_maxLength) - CountChars(_text);
        size_t i = 0, n = 0;
        while (i < clean.size() && n < room) {
            NextCodePoint(clean, i);
            ++n;
        }
        // The loop stopped between characters, so cutting here leaves valid UTF-8. The limit
        // counts characters, not bytes.
        clean.resize(i);
    }
    _text.insert(_caret, clean);
    _caret += clean.size();
    _anchor = _caret;
    Changed();
}

void GTextInput::HandleKey(EditKey key, bool shift) {
    // These two step over whole characters: one byte, then on past any continuation bytes. They
    // stop at the start and the end of the text.
    auto prev = [this](size_t p) {
        if (p == 0) return p;
        --p;
        while (p > 0 && IsContinuation(static_cast<unsigned char>(_text[p])))
            --p;
        return p;
    };
    auto next = [this](size_t p) {
        if (p >= _text.size()) return _text.size();
        ++p;
        while (p < _text.size() && IsContinuation(static_cast<unsigned char>(_text[p])))
            ++p;
        return p;
    };
    switch (key) {
        case EditKey::Left:
            // Without shift, an arrow key collapses a selection to its near end instead of moving
            // on from the caret. With shift only the caret moves, which stretches or shrinks the
            // selection.
            if (hasSelection() && !shift)
                _caret = selectionStart();
            else
                _caret = prev(_caret);
            if (!shift) _anchor = _caret;
            break;
        case EditKey::Right:
            if (hasSelection() && !shift)
                _caret = selectionEnd();
            else
                _caret = next(_caret);
            if (!shift) _anchor = _caret;
            break;
        case EditKey::Home:
            _caret = 0;
            if (!shift) _anchor = _caret;
            break;
        case EditKey::End:
            _caret = _text.size();
            if (!shift) _anchor = _caret;
            break;
        case EditKey::SelectAll:
            _anchor = 0;
            _caret = _text.size();
            break;
        case EditKey::Copy:
            // Copy and cut ignore password fields, so the hidden text does not reach the clipboard
            // this way.
            if (hasSelection() && !_password) Clipboard::Set(selectedText());
            break;
        case EditKey::Cut:
            if (!hasSelection() || !_editable || _password) break;
            Clipboard::Set(selectedText());
            DeleteSelection();
            Changed();
            break;
        case EditKey::Paste:
            // Goes through InsertText, so pasted text meets the same editable check, filter and
            // length limit as typed text.
            InsertText(Clipboard::Get());
            break;
        case EditKey::Backspace:
        case EditKey::Delete:
            if (!_editable) break;
            // With a selection both keys delete just the selection and no neighbouring character.
            if (hasSelection()) {
                DeleteSelection();
            } else if (key == EditKey::Backspace && _caret > 0) {
                size_t p = prev(_caret);
                _text.erase(p, _caret - p);
                _caret = _anchor = p;
            } else if (key == EditKey::Delete && _caret < _text.size()) {
                _text.erase(_caret, next(_caret) - _caret);
                _anchor = _caret;
            } else {
                // Leaves the switch when there is nothing to delete, so no onChanged is raised at
                // the ends of the text.
                break;
            }
            Changed();
            break;
        case EditKey::Enter:
            // In a single-line field Enter submits the text, whether it is editable or not; in a
            // multi-line one it replaces the selection with a newline.
            if (_singleLine) {
                EventContext ctx;
                ctx.sender = ctx.initiator = this;
                ctx.data = _text;
                onSubmit.Call(ctx);
            } else if (_editable) {
                DeleteSelection();
                _text.insert(_caret, "\n");
                _caret = _anchor = _caret + 1;
                Changed();
            }
            break;
    }
}

bool GTextInput::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "prompt" && v.is_string())
        _prompt = v.get<std::string>();
    else if (prop == "maxLength" && v.is_number_integer())
        _maxLength = v.get<int>();
    else if (prop == "password" && v.is_boolean())
        SetPassword(v.get<bool>());
    else if (prop == "editable" && v.is_boolean())
        _editable = v.get<bool>();
    else
        return GTextField::ApplyProperty(prop, v);
    return true;
}

// ---- GMovieClip ----

GMovieClip::GMovieClip() = default;

GMovieClip::~GMovieClip() {
    // The ticker's callback holds a raw pointer to the clip, so it has to go before the clip does.
    if (_ticker) GRoot::inst().RemoveTicker(_ticker);
}

void GMovieClip::SetFrames(std::vector<Visual> f, float interval) {
    _frames = std::move(f);
    // A zero or negative interval would keep the loop in Advance from ending, so it becomes 0.1.
    _interval = interval > 0.f ? interval : 0.1f;
    _frame = 0;
    _elapsed = 0.f;
    // The clip takes its size from the first frame only when it has none yet.
    if (_w == 0 && _h == 0 && !_frames.empty()) SetSize(_frames[0].size.x, _frames[0].size.y);
}

void GMovieClip::SetFrame(int f) {
    // Clamping needs at least one frame; otherwise the upper bound would be -1, below the lower
    // one.
    if (_frames.empty()) return;
    _frame = std::clamp(f, 0, frameCount() - 1);
    _elapsed = 0.f;
}

void GMovieClip::Rewind() {
    _frame = 0;
    _elapsed = 0.f;
    _round = 0;
}

// Starts counting rounds anew and plays on from the current frame. A times of 0 or less loops
// without end, and a negative endAt means stopping on the last frame.
void GMovieClip::SetPlaySettings(int times, int endAt) {
    _times = std::max(0, times);
    _endAt = endAt;
    _round = 0;
    _playing = true;
}

void GMovieClip::Advance(float dt) {
    // A clip with fewer than two frames has nothing to advance, so it does not raise onPlayEnd
    // either.
    if (!_playing || _frames.size() < 2) return;
    _elapsed += dt * _timeScale;
    // Catches up after a long frame and keeps the remainder: 0.25 seconds at an interval of 0.1
    // moves two frames and carries 0.05 over.
    while (_elapsed >= _interval) {
        _elapsed -= _interval;
        if (++_frame >= frameCount()) {
            _frame = 0;
            ++_round;
            if (_times > 0 && _round >= _times) {
                // The clip is stopped and its final frame set before the event, so a handler may
                // start it again. Returning right after leaves such a restart untouched.
                _playing = false;
                _frame = _endAt < 0 ? frameCount() - 1 : std::min(_endAt, frameCount() - 1);
                EventContext ctx;
                ctx.sender = ctx.initiator = this;
                onPlayEnd.Call(ctx);
                return;
            }
        }
    }
}

// The pointer refers into _frames and holds only until SetFrames replaces them.
const Visual* GMovieClip::currentVisual() const {
    if (_frames.empty()) return nullptr;
    return &_frames[static_cast<size_t>(std::clamp(_frame, 0, frameCount() - 1))];
}

void GMovieClip::OnStageChanged(bool on) {
    // One ticker runs while the clip is on stage, and an id of 0 means none. Checking it keeps
    // repeated calls from adding a second.
    if (on && !_ticker) {
        _ticker = GRoot::inst().AddTicker([this](float dt) { Advance(dt); });
    } else if (!on && _ticker) {
        GRoot::inst().RemoveTicker(_ticker);
        _ticker = 0;
    }
}

// ---- GLoader ----

GLoader::GLoader() = default;
GLoader::~GLoader() = default;

void GLoader::Clear() {
    _hasVisual = false;
    _visual = Visual{};
    // Content leaves the stage before it is released, which lets a clip drop its ticker. The
    // component was created by this loader, so it is disposed of here too.
    if (_clip) _clip->SetOnStage(false);
    _clip.reset();
    if (_component) {
        _component->SetOnStage(false);
        _component->Dispose();
    }
    _component.reset();
}

void GLoader::SetURL(const std::string& url) {
    // The address is stored even when its item is missing, so setting the same one again does not
    // retry; set an empty address in between for that.
    if (url == _url) return;
    Clear();
    _url = url;
    if (url.empty()) return;
    // True only when the address begins with the prefix.
    if (url.rfind("ui://", 0) == 0) {
        const PackageItem* item = UIPackage::GetItemByURL(url);
        if (!item) return;
        if (item->type == "image") {
            _visual = Visual::FromJson(item->def);
            _hasVisual = true;
        } else if (item->type == "movieclip") {
            _clip = std::make_shared<GMovieClip>();
            std::vector<Visual> frames;
            if (item->def.contains("frames") && item->def["frames"].is_array())
                for (const auto& f : item->def["frames"])
                    frames.push_back(Visual::FromJson(f));
            _clip->SetFrames(std::move(frames), FieldOr(item->def, "interval", 0.1f, url));
            // Content loaded while the loader is on stage has to be told at once; otherwise
            // OnStageChanged passes it on later.
            if (_onStage) _clip->SetOnStage(true);
        } else if (item->type == "component") {
            auto obj = UIPackage::CreateObjectFromURL(url);
            // If the built object is not a GComponent, the cast gives null and the loader stays
            // empty.
            _component = std::dynamic_pointer_cast<GComponent>(obj);
            if (_component && _onStage) _component->SetOnStage(true);
        }
    } else {
        // Any other address is kept as a bare texture without a shape behind it; the renderer
        // looks it up through its image provider when drawing.
        _visual.shape = Visual::Shape::None;
        _visual.texture = url;
        _hasVisual = true;
    }
    // Empty or unknown addresses return before this point, so the loader keeps its previous size.
    if (_autoSize) {
        glm::vec2 c = contentSize();
        SetSize(c.x, c.y);
    }
}

void GLoader::SetAutoSize(bool a) {
    _autoSize = a;
    if (a) {
        glm::vec2 c = contentSize();
        SetSize(c.x, c.y);
    }
}

glm::vec2 GLoader::contentSize() const {
    // At most one kind of content is set at a time, because SetURL clears the old one before
    // loading.
    if (_hasVisual) return _visual.size;
    if (_clip) return _clip->size();
    if (_component) return _component->size();
    return {0.f, 0.f};
}

bool GLoader::playing() const {
    return _clip && _clip->playing();
}
void GLoader::SetPlaying(bool p) {
    if (_clip) _clip->SetPlaying(p);
}
int GLoader::frame() const {
    return _clip ? _clip->frame() : 0;
}
void GLoader::SetFrame(int f) {
    if (_clip) _clip->SetFrame(f);
}

void GLoader::OnStageChanged(bool on) {
    if (_clip) _clip->SetOnStage(on);
    if (_component) _component->SetOnStage(on);
}

GObject* GLoader::HitTest(glm::vec2 p) {
    // Only the loader itself is tested; the search does not go on into the loaded component.
    return GObject::HitTest(p);
}

bool GLoader::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "url" && v.is_string())
        SetURL(v.get<std::string>());
    else if (prop == "fill" && v.is_string())
        _fill = v == "none"        ? LoaderFill::None
                : v == "scaleFree" ? LoaderFill::ScaleFree
                                   : LoaderFill::Scale;
    else if (prop == "autoSize" && v.is_boolean())
        SetAutoSize(v.get<bool>());
    else if (prop == "color")
        _color = JsonColor(v, _color);
    else if (prop == "playing" && v.is_boolean())
        SetPlaying(v.get<bool>());
    else
        return GObject::ApplyProperty(prop, v);
    return true;
}

// ---- GLabel ----

GTextField* GLabel::GetTextField() const {
    GObject* t = GetChild("title");
    if (!t) return nullptr;
    if (auto* tf = t->asTextField()) return tf;
    // The title may itself be a label, in which case its own title is searched in turn.
    if (auto* l = t->asLabel()) return l->GetTextField();
    return nullptr;
}

std::string GLabel::text() const {
    if (GObject* t = GetChild("title")) return t->text();
    return _title;
}

void GLabel::SetText(const std::string& t) {
    // Kept as well as passed on, so that text() has an answer when there is no title child.
    _title = t;
    if (GObject* c = GetChild("title")) c->SetText(t);
}

std::string GLabel::icon() const {
    return _icon;
}

void GLabel::SetIcon(const std::string& url) {
    _icon = url;
    if (GObject* c = GetChild("icon")) c->SetIcon(url);
}

Color GLabel::titleColor() const {
    GTextField* tf = GetTextField();
    return tf ? tf->color() : 0xFF000000u;
}

void GLabel::SetTitleColor(Color c) {
    if (GTextField* tf = GetTextField()) tf->SetColor(c);
}

float GLabel::titleFontSize() const {
    GTextField* tf = GetTextField();
    return tf ? tf->fontSize() : 0.f;
}

void GLabel::SetTitleFontSize(float s) {
    if (GTextField* tf = GetTextField()) tf->SetFontSize(s);
}

void GLabel::ConstructExtension(const nlohmann::json& ext) {
    // Takes over the text the title child was built with, before the extension's properties may
    // change it.
    if (GObject* t = GetChild("title")) _title = t->text();
    if (!ext.is_object()) return;
    for (auto it = ext.begin(); it != ext.end(); ++it)
        ApplyProperty(it.key(), it.value());
}

bool GLabel::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "titleColor")
        SetTitleColor(JsonColor(v, titleColor()));
    else if (prop == "titleFontSize" && v.is_number())
        SetTitleFontSize(v.get<float>());
    else
        return GComponent::ApplyProperty(prop, v);
    return true;
}

// ---- GButton ----

GButton::GButton() {
    onTouchBegin.Add([this](EventContext&) {
        _down = true;
        SetState(_selected ? "selectedOver" : "down");
    });
    // An end without a matching begin is ignored, so the page changes only for presses that
    // started on this button.
    onTouchEnd.Add([this](EventContext&) {
        if (!_down) return;
        _down = false;
        SetState(_selected ? "down" : "up");
    });
    // A check button toggles with each click, while a radio button can only be switched on;
    // nothing here switches its neighbours off.
    onClick.Add([this](EventContext&) {
        if (!_sound.empty()) GRoot::inst().PlayOneShotSound(_sound);
        if (_changeStateOnClick && _mode == ButtonMode::Check)
            SetSelected(!_selected);
        else if (_changeStateOnClick && _mode == ButtonMode::Radio)
            SetSelected(true);
    });
}

void GButton::SetState(const std::string& page) {
    if (Controller* c = GetController("button")) {
        // SetSelectedPage fails for a page the controller lacks, so buttons without "selectedOver"
        // show "down" instead.
        if (!c->SetSelectedPage(page) && page == "selectedOver") c->SetSelectedPage("down");
    }
}

void GButton::SetSelected(bool s) {
    // Common buttons cannot be selected, so the mode must be set first. ConstructExtension meets
    // this because nlohmann::json iterates its keys in sorted order, with "mode" before
    // "selected".
    if (_mode == ButtonMode::Common) return;
    // Only a real change goes on, so onChanged is not raised for setting the same state twice.
    if (s == _selected) return;
    _selected = s;
    SetState(s ? "down" : "up");
    EventContext ctx;
    ctx.sender = ctx.initiator = this;
    onChanged.Call(ctx);
}

void GButton::FireClick() {
    GRoot::inst().Click(this);
}

void GButton::SetGrayed(bool g) {
    GComponent::SetGrayed(g);
}

void GButton::ConstructExtension(const nlohmann::json& ext) {
    GLabel::ConstructExtension(ext);
}

bool GButton::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "mode" && v.is_string())
        _mode = v == "check"   ? ButtonMode::Check
                : v == "radio" ? ButtonMode::Radio
                               : ButtonMode::Common;
    else if (prop == "sound" && v.is_string())
        _sound = v.get<std::string>();
    else if (prop == "selected" && v.is_boolean())
        SetSelected(v.get<bool>());
    else if (prop == "changeStateOnClick" && v.is_boolean())
        _changeStateOnClick = v.get<bool>();
    else
        return GLabel::ApplyProperty(prop, v);
    return true;
}

// ---- GProgressBar ----

void GProgressBar::SetMin(double v) {
    _min = v;
    Update();
}
void GProgressBar::SetMax(double v) {
    _max = v;
    Update();
}
void GProgressBar::SetValue(double v) {
    _value = v;
    Update();
}
void GProgressBar::SetTitleType(ProgressTitleType t) {
    _titleType = t;
    Update();
}
void GProgressBar::SetReverse(bool r) {
    _reverse = r;
    Update();
}

TweenPtr GProgressBar::TweenValue(double to, float duration, Ease ease) {
    // Each step goes through SetValue, so the bar and its title move along with the number.
    auto t = tween::To<double>([this] { return _value; }, [this](double v) { SetValue(v); }, to,
                               duration);
    t->SetEase(ease).SetTarget(this).SetTag(kToolkitTweenTag);
    return t;
}

std::string GProgressBar::titleText() const {
    double range = _max - _min;
    double pct = range > 0 ? std::clamp((_value - _min) / range, 0.0, 1.0) : 0.0;
    switch (_titleType) {
        case ProgressTitleType::Percent:
            // Rounds to the nearest whole percent: 3 of 8 is 37.5 and shows "38%". The percentage
            // is clamped, whereas the Value texts show the number as it was set.
            return FormatNumber(std::floor(pct * 100.0 + 0.5)) + "%";
        case ProgressTitleType::ValueAndMax:
            return FormatNumber(_value) + "/" + FormatNumber(_max);
        case ProgressTitleType::Value:
            return FormatNumber(_value);
        case ProgressTitleType::Max:
            return FormatNumber(_max);
    }
    return {};
}

void GProgressBar::Update() {
    double range = _max - _min;
    // An empty or inverted range would divide by zero or turn the bar round, so it counts as 0.
    float pct = range > 0 ? static_cast<float>(std::clamp((_value - _min) / range, 0.0, 1.0)) : 0.f;
    if (GObject* bar = GetChild("bar"); bar && _barMaxW >= 0.f) {
        bar->SetWidth(std::round(_barMaxW * pct));
        // In reverse the right edge stays fixed: with start 10, full width 200 and a quarter
        // filled, the bar is 50 wide at x = 160.
        if (_reverse) bar->SetX(_barStartX + _barMaxW - bar->width());
    }
    if (GObject* bar = GetChild("bar_v"); bar && _barMaxH >= 0.f) {
        bar->SetHeight(std::round(_barMaxH * pct));
        if (!_reverse) bar->SetY(_barStartY + _barMaxH - bar->height());  // grows upwards
    }
    if (GObject* t = GetChild("title")) t->SetText(titleText());
}

void GProgressBar::HandleSizeChanged() {
    // The bar keeps its margins when the whole bar is resized.
    (void)0;
}

void GProgressBar::ConstructExtension(const nlohmann::json& ext) {
    // The full size and position must be recorded before any property is applied, because the
    // setters call Update, which resizes the bar.
    if (GObject* bar = GetChild("bar")) {
        _barMaxW = bar->width();
        _barStartX = bar->x();
    }
    if (GObject* bar = GetChild("bar_v")) {
        _barMaxH = bar->height();
        _barStartY = bar->y();
    }
    if (ext.is_object())
        for (auto it = ext.begin(); it != ext.end(); ++it)
            ApplyProperty(it.key(), it.value());
    // Needed even without properties, so that the bar and title show the initial value.
    Update();
}

bool GProgressBar::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "min" && v.is_number())
        SetMin(v.get<double>());
    else if (prop == "max" && v.is_number())
        SetMax(v.get<double>());
    else if (prop == "value" && v.is_number())
        SetValue(v.get<double>());
    else if (prop == "reverse" && v.is_boolean())
        SetReverse(v.get<bool>());
    else if (prop == "titleType" && v.is_string())
        SetTitleType(v == "valueAndMax" ? ProgressTitleType::ValueAndMax
                     : v == "value"     ? ProgressTitleType::Value
                     : v == "max"       ? ProgressTitleType::Max
                                        : ProgressTitleType::Percent);
    else
        return GComponent::ApplyProperty(prop, v);
    return true;
}

// ---- GSlider ----

GSlider::GSlider() {
    auto follow = [this](EventContext& ctx) {
        // An event that another handler has stopped does not move the slider.
        if (ctx.stopped) return;
        SetValueFromPoint(GlobalToLocal(ctx.position));
    };
    onTouchBegin.Add([this, follow](EventContext& ctx) {
        // With _changeOnClick off, a press alone does not jump to the touched point, but dragging
        // still follows the finger.
        if (_changeOnClick) follow(ctx);
    });
    onTouchMove.Add(follow);
}

void GSlider::SetValueFromPoint(glm::vec2 local) {
    // The touch is measured along the bar's full width, or along the slider's own width when no
    // bar was recorded.
    float span = _barMaxW > 0.f ? _barMaxW : _w;
    if (span <= 0.f) return;
    // With the bar starting at 10 and 200 wide, a touch at 60 gives 0.25. In a range of 0 to 10
    // that is 2.5, or 3 with whole numbers, and 7.5 before rounding when reversed.
    double pct = std::clamp((local.x - _barStartX) / span, 0.f, 1.f);
    if (_reverse) pct = 1.0 - pct;
    double v = _min + pct * (_max - _min);
    if (_wholeNumbers) v = std::round(v);
    // A drag within the same step raises no event. Calling SetValue from code raises none either;
    // only touches do.
    if (v == _value) return;
    SetValue(v);
    EventContext ctx;
    ctx.sender = ctx.initiator = this;
    onChanged.Call(ctx);
}

void GSlider::ConstructExtension(const nlohmann::json& ext) {
    if (ext.is_object()) {
        _wholeNumbers = FieldOr(ext, "wholeNumbers", false, resourceURL());
        _changeOnClick = FieldOr(ext, "changeOnClick", true, resourceURL());
    }
    GProgressBar::ConstructExtension(ext);
}

// ---- GList ----

GList::GList() {
    _overflow = Overflow::Scroll;
    _opaque = true;
}

void GList::SetLayout(ListLayout l) {
    _layout = l;
    // Gives the direction in which content outgrows the view: columns that fill downwards are
    // added to the right, so that layout scrolls sideways.
    _scrollVertical = l != ListLayout::SingleRow && l != ListLayout::FlowVertical;
    Layout();
}

void GList::SetGaps(float lineGap, float columnGap) {
    _lineGap = lineGap;
    _columnGap = columnGap;
    Layout();
}

void GList::SetColumnCount(int n) {
    _columnCount = std::max(0, n);
    Layout();
}

// Reuses a pooled object built from the same address, or builds a new one. An empty address stands
// for the default item, and the result is null when that is empty too.
GObjectPtr GList::GetFromPool(const std::string& url) {
    std::string u = url.empty() ? _defaultItem : url;
    for (auto it = _pool.begin(); it != _pool.end(); ++it) {
        if ((*it)->resourceURL() == u) {
            GObjectPtr o = *it;
            _pool.erase(it);
            // Only visibility is reset. Everything else is as the last user left it, so an
            // itemRenderer has to set all that differs between items.
            o->SetVisible(true);
            return o;
        }
    }
    if (u.empty()) return nullptr;
    return UIPackage::CreateObjectFromURL(u);
}

void GList::ReturnToPool(const GObjectPtr& obj) {
    // Disposed objects cannot be used again, so they are dropped instead of pooled.
    if (obj && !obj->isDisposed()) _pool.push_back(obj);
}

GObject* GList::AddItemFromPool(const std::string& url) {
    GObjectPtr o = GetFromPool(url);
    if (!o) return nullptr;
    return AddChild(o);
}

void GList::RemoveChildToPool(GObject* child) {
    ReturnToPool(RemoveChild(child));
}

void GList::RemoveChildrenToPool() {
    // Removes from the end, so the remaining children keep their indices.
    while (numChildren() > 0)
        ReturnToPool(RemoveChildAt(numChildren() - 1));
}

int GList::numItems() const {
    return _virtual ? _numItems : numChildren();
}

void GList::SetNumItems(int n) {
    n = std::max(0, n);
    if (_virtual) {
        _numItems = n;
        RefreshVirtualList();
        return;
    }
    // Holds back the layout that each added or removed child would trigger; OnChildrenChanged at
    // the end does it once for all.
    _layingOut = true;
    while (numChildren() < n) {
        // Without this exit the loop would not end when no item can be built.
        if (!AddItemFromPool()) break;
    }
    while (numChildren() > n)
        ReturnToPool(RemoveChildAt(numChildren() - 1));
    _layingOut = false;
    // Runs before the layout, because filling an item may change its size.
    if (itemRenderer)
        for (int i = 0; i < numChildren(); ++i)
            itemRenderer(i, GetChildAt(i));
    OnChildrenChanged();
}

// The first size found is kept and used for all items, since a virtual list computes positions
// from it. With no children yet, an item is borrowed from the pool, or built, just to be measured.
glm::vec2 GList::ItemSize() {
    if (_itemSize.x > 0 || _itemSize.y > 0) return _itemSize;
    if (numChildren() > 0) return _itemSize = GetChildAt(0)->size();
    if (GObjectPtr probe = GetFromPool()) {
        _itemSize = probe->size();
        ReturnToPool(probe);
    }
    return _itemSize;
}

void GList::SetVirtual() {
    if (_virtual) return;
    // The children present become the initial item count and their objects go to the pool, from
    // which the refresh takes them back.
    _numItems = numChildren();
    RemoveChildrenToPool();
    _virtual = true;
    _scrollVertical = _layout != ListLayout::SingleRow;
    RefreshVirtualList();
}

int GList::ChildIndexToItemIndex(int childIndex) const {
    // With the first item at 20, child 3 stands for item 23. Indices without a child give -1 in
    // both directions.
    if (childIndex < 0 || childIndex >= numChildren()) return -1;
    return _virtual ? _firstIndex + childIndex : childIndex;
}

int GList::ItemIndexToChildIndex(int itemIndex) const {
    int c = _virtual ? itemIndex - _firstIndex : itemIndex;
    return c >= 0 && c < numChildren() ? c : -1;
}

// Shows a window of items using just enough children to fill the view. With items 50 high, gap 10,
// a view of 300 and scroll 125, the extent is 60, six children are used, and the first stands for
// item 2 at y = 120.
void GList::RefreshVirtualList() {
    if (!_virtual || _disposed) return;
    glm::vec2 is = ItemSize();
    bool vertical = _scrollVertical;
    float extent = (vertical ? is.y + _lineGap : is.x + _columnGap);
    // Keeps the divisions below from dividing by zero when the item size is unknown.
    if (extent <= 0.f) extent = 1.f;
    float view = vertical ? _h : _w;
    float total = _numItems > 0 ? _numItems * extent - (vertical ? _lineGap : _columnGap) : 0.f;
    _contentSizeOverride = vertical ? glm::vec2(_w, total) : glm::vec2(total, _h);
    // Calls the base version on purpose: GList::SetScrollPos would call back into this method
    // without end.
    GComponent::SetScrollPos(_scrollPos);  // re-clamp to the new content
    // The extra child covers the case where the first and last items are both partly visible.
    int visible = std::min(_numItems, static_cast<int>(std::ceil(view / extent)) + 1);
    float pos = vertical ? _scrollPos.y : _scrollPos.x;
    // The upper limit keeps the window full at the end of the list instead of running past the
    // last item.
    _firstIndex = std::clamp(static_cast<int>(pos / extent), 0, std::max(0, _numItems - visible));
    _layingOut = true;
    while (numChildren() < visible) {
        if (!AddItemFromPool()) break;
    }
    while (numChildren() > visible)
        ReturnToPool(RemoveChildAt(numChildren() - 1));
    _layingOut = false;
    for (int i = 0; i < numChildren(); ++i) {
        GObject* c = GetChildAt(i);
        // A child has no fixed item. Each refresh moves it and hands it to itemRenderer again with
        // its current index.
        int idx = _firstIndex + i;
        float p = idx * extent;
        if (vertical)
            c->SetXY(0.f, p);
        else
            c->SetXY(p, 0.f);
        WireItem(c);
        if (itemRenderer) itemRenderer(idx, c);
    }
}

void GList::WireItem(GObject* item) {
    item->onClick.Add(this, [this](EventContext& ctx) {
        GObject* it = ctx.sender;
        // The index is looked up at the time of the click, because a pooled child may stand for
        // another item by then. Listeners get the list as sender and the clicked item as
        // initiator.
        int ci = GetChildIndex(it);
        if (ci < 0) return;
        _selectedIndex = ChildIndexToItemIndex(ci);
        EventContext c2 = ctx;
        c2.sender = this;
        c2.initiator = it;
        onClickItem.Call(c2);
    });
}

void GList::Layout() {
    if (_virtual) {
        RefreshVirtualList();
        return;
    }
    float x = 0.f, y = 0.f, lineSize = 0.f, maxX = 0.f, maxY = 0.f;
    int inLine = 0;
    for (int i = 0; i < numChildren(); ++i) {
        GObject* c = GetChildAt(i);
        WireItem(c);
        // Hidden children take up no space, and no gap is left for them.
        if (!c->effectiveVisible()) continue;
        switch (_layout) {
            case ListLayout::SingleColumn:
                // When the pivot is the anchor, xy names the pivot point, so the position is
                // shifted to bring the top-left into place: a child 40 high with pivot 0.5 at y =
                // 100 is set to 120.
                c->SetXY(c->pivotAsAnchor() ? c->pivot().x * c->width() : 0.f,
                         y + (c->pivotAsAnchor() ? c->pivot().y * c->height() : 0.f));
                y += c->height() + _lineGap;
                maxX = std::max(maxX, c->width());
                // The gap after the last item is not part of the content.
                maxY = y - _lineGap;
                break;
            case ListLayout::SingleRow:
                c->SetXY(x, 0.f);
                x += c->width() + _columnGap;
                maxY = std::max(maxY, c->height());
                maxX = x - _columnGap;
                break;
            case ListLayout::FlowHorizontal:
                // A line breaks after _columnCount items, or at the list's width when the count is
                // 0: at width 100 with items of 40 and gap 10, two fit. An item wider than the
                // list still gets a line, because the first in a line is not moved.
                if (inLine > 0 && ((_columnCount > 0 && inLine >= _columnCount) ||
                                   (_columnCount == 0 && x + c->width() > _w))) {
                    x = 0.f;
                    y += lineSize + _lineGap;
                    lineSize = 0.f;
                    inLine = 0;
                }
                c->SetXY(x, y);
                x += c->width() + _columnGap;
                lineSize = std::max(lineSize, c->height());
                ++inLine;
                maxX = std::max(maxX, x - _columnGap);
                maxY = y + lineSize;
                break;
            case ListLayout::FlowVertical:
                // Same rule turned by 90 degrees: here _columnCount limits the items in one
                // column, and lineSize is the widest item in it.
                if (inLine > 0 && ((_columnCount > 0 && inLine >= _columnCount) ||
                                   (_columnCount == 0 && y + c->height() > _h))) {
                    y = 0.f;
                    x += lineSize + _columnGap;
                    lineSize = 0.f;
                    inLine = 0;
                }
                c->SetXY(x, y);
                y += c->height() + _lineGap;
                lineSize = std::max(lineSize, c->width());
                ++inLine;
                maxY = std::max(maxY, y - _lineGap);
                maxX = x + lineSize;
                break;
        }
    }
    _contentSizeOverride = {maxX, maxY};
    // The content may have become smaller, so the scroll position is set again to be clamped.
    GComponent::SetScrollPos(_scrollPos);
}

void GList::OnChildrenChanged() {
    // The flag stops a layout from starting another one through child changes it causes itself.
    if (_layingOut || _disposed) return;
    _layingOut = true;
    Layout();
    _layingOut = false;
}

void GList::HandleSizeChanged() {
    if (_virtual)
        RefreshVirtualList();
    else if (_layout == ListLayout::FlowHorizontal || _layout == ListLayout::FlowVertical)
        Layout();
}

void GList::SetScrollPos(glm::vec2 p) {
    GComponent::SetScrollPos(p);
    // Scrolling changes which items are in view. The base call comes first, so the refresh sees
    // the clamped position.
    if (_virtual) RefreshVirtualList();
}

void GList::ScrollToView(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= numItems()) return;
    glm::vec2 pos, sz;
    if (_virtual) {
        glm::vec2 is = ItemSize();
        // Computed from the index, because the item may have no child object while it is out of
        // view.
        pos = _scrollVertical ? glm::vec2(0.f, itemIndex * (is.y + _lineGap))
                              : glm::vec2(itemIndex * (is.x + _columnGap), 0.f);
        sz = is;
    } else {
        GObject* c = GetChildAt(itemIndex);
        pos = c->xy();
        sz = c->size();
    }
    glm::vec2 s = _scrollPos;
    // Scrolls no further than needed: in a view of 300 at scroll 0, an item from 320 to 370 leads
    // to 70. An item already in view changes nothing.
    if (pos.y < s.y)
        s.y = pos.y;
    else if (pos.y + sz.y > s.y + _h)
        s.y = pos.y + sz.y - _h;
    if (pos.x < s.x)
        s.x = pos.x;
    else if (pos.x + sz.x > s.x + _w)
        s.x = pos.x + sz.x - _w;
    SetScrollPos(s);
}

void GList::ResizeToFit(int itemCount, float minSize) {
    glm::vec2 is = ItemSize();
    // Asking for more items than the list has fits those that exist. Three items of 50 with gap 10
    // need 170.
    int n = std::min(itemCount, numItems());
    if (_scrollVertical) {
        float h = n > 0 ? n * (is.y + _lineGap) - _lineGap : 0.f;
        if (!_virtual && n > 0) {
            // A plain list may hold items of different heights, so the real lower edge of the last
            // one is used.
            GObject* last = GetChildAt(n - 1);
            h = last->y() + last->height();
        }
        SetHeight(std::max(minSize, h));
    } else {
        float w = n > 0 ? n * (is.x + _columnGap) - _columnGap : 0.f;
        SetWidth(std::max(minSize, w));
    }
}

// In a plain list "numItems" builds its items at once from the default item, so "defaultItem" has
// to be applied before it.
bool GList::ApplyProperty(const std::string& prop, const nlohmann::json& v) {
    if (prop == "defaultItem" && v.is_string())
        _defaultItem = v.get<std::string>();
    else if (prop == "layout" && v.is_string())
        SetLayout(v == "row"     ? ListLayout::SingleRow
                  : v == "flowH" ? ListLayout::FlowHorizontal
                  : v == "flowV" ? ListLayout::FlowVertical
                                 : ListLayout::SingleColumn);
    else if (prop == "lineGap" && v.is_number())
        SetGaps(v.get<float>(), _columnGap);
    else if (prop == "columnGap" && v.is_number())
        SetGaps(_lineGap, v.get<float>());
    else if (prop == "columnCount" && v.is_number_integer())
        SetColumnCount(v.get<int>());
    else if (prop == "virtual" && v.is_boolean()) {
        // Turning the mode on is one-way: a value of false is accepted but changes nothing.
        if (v.get<bool>()) SetVirtual();
    } else if (prop == "numItems" && v.is_number_integer())
        SetNumItems(v.get<int>());
    else
        return GComponent::ApplyProperty(prop, v);
    return true;
}

}  // namespace engine
