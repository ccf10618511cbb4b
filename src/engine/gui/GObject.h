#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/gui/Events.h"
#include "engine/tween/Tween.h"

namespace engine {

class GObject;
class GComponent;
class GGraph;
class GImage;
class GTextField;
class GRichTextField;
class GTextInput;
class GLoader;
class GMovieClip;
class GLabel;
class GButton;
class GProgressBar;
class GSlider;
class GList;
class GGroup;
class GRoot;
class Controller;
struct PackageItem;

using GObjectPtr = std::shared_ptr<GObject>;
using GComponentPtr = std::shared_ptr<GComponent>;

// Colours are 0xAARRGGBB.
using Color = uint32_t;
Color ParseColor(const std::string& text, Color fallback);

// How an object follows another one (its parent or a sibling) when that one moves or resizes.
enum class RelationType {
    Width,  // width changes with the target's width
    Height,
    Size,          // both
    CenterCenter,  // stays horizontally centred the same way
    MiddleMiddle,  // stays vertically centred the same way
    LeftLeft,      // keeps its distance to the target's left edge
    RightRight,    // keeps its distance to the target's right edge
    TopTop,
    BottomBottom,
};
bool ParseRelationType(const std::string& name, RelationType* out);

// Tags that tell the toolkit's own tweens from the ones game code starts on an object.
inline constexpr int kToolkitTweenTag = 0x6755;

// A node of the retained UI tree. Coordinates are in the design space of the root
// (1080 × 1920 units); (x, y) is the top-left corner in the parent's space, or the pivot's
// position when the pivot is used as anchor. Scaling happens about the pivot.
class GObject : public std::enable_shared_from_this<GObject> {
  public:
    GObject();
    virtual ~GObject();
    GObject(const GObject&) = delete;
    GObject& operator=(const GObject&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    // The package address this object was created from ("" when built in code).
    const std::string& resourceURL() const { return _resourceURL; }
    void SetResourceURL(std::string url) { _resourceURL = std::move(url); }

    float x() const { return _x; }
    float y() const { return _y; }
    glm::vec2 xy() const { return {_x, _y}; }
    void SetXY(float x, float y);
    void SetX(float x) { SetXY(x, _y); }
    void SetY(float y) { SetXY(_x, y); }
    float width() const { return _w; }
    float height() const { return _h; }
    glm::vec2 size() const { return {_w, _h}; }
    virtual void SetSize(float w, float h);
    void SetWidth(float w) { SetSize(w, _h); }
    void SetHeight(float h) { SetSize(_w, h); }
    glm::vec2 pivot() const { return _pivot; }
    bool pivotAsAnchor() const { return _pivotAsAnchor; }
    // Keeps the object where it is on screen unless asAnchor changes the meaning of (x, y).
    void SetPivot(float px, float py, bool asAnchor = false);
    glm::vec2 scale() const { return _scale; }
    void SetScale(float sx, float sy);
    float alpha() const { return _alpha; }
    void SetAlpha(float a);
    // Own flag only; see `visibleInTree` for what is actually shown.
    bool visible() const { return _visible; }
    void SetVisible(bool v);
    // Visible flag, the controller's display rule and the group together.
    bool effectiveVisible() const;
    bool touchable() const { return _touchable; }
    void SetTouchable(bool t) { _touchable = t; }
    bool grayed() const { return _grayed; }
    virtual void SetGrayed(bool g) { _grayed = g; }
    // Children with a higher sorting order stay above those with a lower one.
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);
    bool focusable() const { return _focusable; }
    void SetFocusable(bool f) { _focusable = f; }
    GGroup* group() const { return _group; }
    void SetGroup(GGroup* g) { _group = g; }

    // The text or icon the object shows, for the kinds that show one (labels, buttons, text
    // fields, loaders); others ignore it.
    virtual std::string text() const { return {}; }
    virtual void SetText(const std::string&) {}
    virtual std::string icon() const { return {}; }
    virtual void SetIcon(const std::string&) {}

    GComponent* parent() const { return _parent; }
    bool onStage() const { return _onStage; }
    bool isDisposed() const { return _disposed; }
    void RemoveFromParent();
    // Leaves the tree and the screen for good; tweens on it stop and its handlers are dropped.
    virtual void Dispose();

    // Coordinates: "global" means the root's design space.
    glm::vec2 LocalToGlobal(glm::vec2 p) const;
    glm::vec2 GlobalToLocal(glm::vec2 p) const;
    glm::vec2 LocalToParent(glm::vec2 p) const;
    glm::vec2 ParentToLocal(glm::vec2 p) const;
    glm::vec2 TransformPoint(glm::vec2 p, const GObject* target) const;
    // Product of own and ancestors' scales.
    glm::vec2 GlobalScale() const;

    // Centres the object in its parent (or the root); with `restrain` it stays centred.
    void Center(bool restrain = false);
    // Takes the root's size.
    void MakeFullScreen();
    void AddRelation(GObject* target, RelationType type);
    void RemoveRelation(GObject* target, RelationType type);
    void ClearRelations();

    // Toolkit tweens (tagged kToolkitTweenTag); game code uses tw instead.
    TweenPtr TweenMove(glm::vec2 to, float duration, Ease ease = Ease::OutQuad);
    TweenPtr TweenScale(glm::vec2 to, float duration, Ease ease = Ease::OutQuad);
    TweenPtr TweenFade(float to, float duration, Ease ease = Ease::OutQuad);
    void StopToolkitTweens(bool complete = false);

    // The top-most touchable object under `p` (local coordinates), or null.
    virtual GObject* HitTest(glm::vec2 p);
    bool ContainsLocal(glm::vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < _w && p.y < _h; }

    EventListener onClick, onTouchBegin, onTouchMove, onTouchEnd;
    EventListener onAddedToStage, onRemovedFromStage;
    EventListener onSizeChanged, onPositionChanged;
    // Emitted by controllers, inputs, sliders and lists when their value changes.
    EventListener onChanged;

    // Typed views; null when the object is of another kind.
    GComponent* asCom();
    GGraph* asGraph();
    GImage* asImage();
    GTextField* asTextField();
    GRichTextField* asRichTextField();
    GTextInput* asTextInput();
    GLoader* asLoader();
    GMovieClip* asMovieClip();
    GLabel* asLabel();
    GButton* asButton();
    GProgressBar* asProgress();
    GSlider* asSlider();
    GList* asList();
    GGroup* asGroup();

    // Free slot for the owner of the object.
    std::shared_ptr<void> data;

    // Properties that follow a controller's page (see UIPackage for the JSON form).
    struct Gear {
        std::string controller;
        std::string prop;  // visible, xy, size, alpha, scale, text, icon, color, grayed, touchable
        std::vector<std::pair<std::string, std::shared_ptr<nlohmann::json>>> pages;
        std::shared_ptr<nlohmann::json> fallback;  // value for pages not listed (may be null)
    };
    void AddGear(Gear g);
    void ApplyGears(const Controller& c);
    // Applies one property from package data (used by gears and by construction).
    virtual bool ApplyProperty(const std::string& prop, const nlohmann::json& value);

    // Called by GComponent when the object enters or leaves the screen.
    void SetOnStage(bool on);
    virtual void OnStageChanged(bool on) {}

  protected:
    friend class GComponent;
    virtual void HandleSizeChanged() {}
    void NotifyRelationTargetsChanged(float dx, float dy, float dw, float dh);
    void OnRelationTarget(GObject* target, float dx, float dy, float dw, float dh);

    std::string _name;
    std::string _resourceURL;
    float _x = 0, _y = 0, _w = 0, _h = 0;
    glm::vec2 _pivot{0.f};
    bool _pivotAsAnchor = false;
    glm::vec2 _scale{1.f};
    float _alpha = 1.f;
    bool _visible = true;
    bool _gearVisible = true;
    bool _touchable = true;
    bool _grayed = false;
    bool _focusable = false;
    int _sortingOrder = 0;
    GComponent* _parent = nullptr;
    GGroup* _group = nullptr;
    bool _onStage = false;
    bool _disposed = false;
    bool _applyingRelation = false;

    struct Relation {
        GObject* target;
        RelationType type;
    };
    std::vector<Relation> _relations;          // what this object follows
    std::vector<GObject*> _relationFollowers;  // who follows this object
    std::vector<Gear> _gears;
};

}  // namespace engine
