#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gui/GObject.h"

namespace engine {

// A named set of pages of a component. Selecting a page updates every child property that
// follows this controller and then emits onChanged (data = the new page name).
class Controller {
  public:
    Controller(GComponent* owner, std::string name, std::vector<std::string> pages);
    const std::string& name() const { return _name; }
    const std::vector<std::string>& pages() const { return _pages; }
    int selectedIndex() const { return _selected; }
    // "" when the controller has no pages.
    std::string selectedPage() const;
    int previousIndex() const { return _previous; }
    void SetSelectedIndex(int index);
    // False when no page has this name (the selection stays).
    bool SetSelectedPage(const std::string& page);
    bool HasPage(const std::string& page) const;
    int PageIndex(const std::string& page) const;
    GComponent* owner() const { return _owner; }
    EventListener onChanged;

  private:
    GComponent* _owner;
    std::string _name;
    std::vector<std::string> _pages;
    int _selected = 0;
    int _previous = -1;
};

// A named animation built into a component: timed tweens of its children's properties
// (alpha, scale, xy, visible). Played with the tween facility on scaled time.
class Transition {
  public:
    struct Item {
        std::string target;  // child name; "" is the component itself
        std::string prop;    // alpha, scale, xy, visible
        float time = 0, duration = 0;
        Ease ease = Ease::Linear;
        std::optional<nlohmann::json> from;
        nlohmann::json to;
    };
    Transition(GComponent* owner, std::string name, std::vector<Item> items);
    const std::string& name() const { return _name; }
    // times < 0 repeats until stopped.
    void Play(std::function<void()> onComplete = nullptr, int times = 1, float delay = 0.f);
    void Stop(bool setToComplete = true);
    bool playing() const;
    float totalDuration() const;

  private:
    GComponent* _owner;
    std::string _name;
    std::vector<Item> _items;
    std::shared_ptr<Sequence> _running;
};

enum class Overflow { Visible, Hidden, Scroll };

class GComponent : public GObject {
  public:
    GComponent();
    ~GComponent() override;

    // Children are kept sorted by sorting order; among equals, in insertion order.
    GObject* AddChild(const GObjectPtr& child);
    GObject* AddChildAt(const GObjectPtr& child, int index);
    // Returns the removed child (still alive while the caller holds it).
    GObjectPtr RemoveChild(GObject* child, bool dispose = false);
    GObjectPtr RemoveChildAt(int index, bool dispose = false);
    void RemoveChildren(bool dispose = false);
    int numChildren() const { return static_cast<int>(_children.size()); }
    GObject* GetChildAt(int index) const;
    int GetChildIndex(const GObject* child) const;
    void SetChildIndex(GObject* child, int index);
    // Direct child by name (the first one), or null.
    GObject* GetChild(const std::string& name) const;
    // Dotted path through child components ("right.shakeBtn"), or null when any part is missing.
    GObject* GetChildByPath(const std::string& path) const;
    GObjectPtr ChildPtr(const GObject* child) const;
    const std::vector<GObjectPtr>& children() const { return _children; }
    bool IsAncestorOf(const GObject* obj) const;

    Controller* AddController(std::string name, std::vector<std::string> pages);
    Controller* GetController(const std::string& name) const;
    const std::vector<std::unique_ptr<Controller>>& controllers() const { return _controllers; }
    void ApplyController(const Controller& c);

    Transition* AddTransition(std::string name, std::vector<Transition::Item> items);
    Transition* GetTransition(const std::string& name) const;

    // An opaque component catches touches on its empty area; a transparent one lets them pass
    // to whatever lies below (its children are still hit).
    bool opaque() const { return _opaque; }
    void SetOpaque(bool o) { _opaque = o; }
    Overflow overflow() const { return _overflow; }
    void SetOverflow(Overflow o) { _overflow = o; }
    // Children are clipped to this child's box (a rectangular mask).
    GObject* mask() const { return _mask; }
    void SetMask(GObject* m) { _mask = m; }

    // Scrolling (Overflow::Scroll): children are shifted by -scrollPos.
    glm::vec2 scrollPos() const { return _scrollPos; }
    virtual void SetScrollPos(glm::vec2 p);
    glm::vec2 contentSize() const;
    glm::vec2 maxScroll() const;
    bool scrollVertical() const { return _scrollVertical; }
    void SetScrollVertical(bool v) { _scrollVertical = v; }

    GObject* HitTest(glm::vec2 p) override;
    void SetGrayed(bool g) override;
    bool ApplyProperty(const std::string& prop, const nlohmann::json& value) override;

    // Called once after the package built the children; subclasses read their parts here.
    virtual void ConstructExtension(const nlohmann::json& ext) {}
    // Hook for bound classes (BindClassPackage), after the extension.
    virtual void OnConstruct() {}

    void Dispose() override;
    void OnStageChanged(bool on) override;

  protected:
    virtual void OnChildrenChanged() {}
    bool ClipsChildren() const { return _overflow != Overflow::Visible || _mask != nullptr; }
    friend class GObject;
    friend class UIPackage;

    std::vector<GObjectPtr> _children;
    std::vector<std::unique_ptr<Controller>> _controllers;
    std::vector<std::unique_ptr<Transition>> _transitions;
    bool _opaque = true;
    Overflow _overflow = Overflow::Visible;
    GObject* _mask = nullptr;
    glm::vec2 _scrollPos{0.f};
    bool _scrollVertical = true;
    glm::vec2 _contentSizeOverride{-1.f};
};

}  // namespace engine
