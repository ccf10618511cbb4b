#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"

// Cached, typed lookup of named children, one level per step: names["cooldown"]["hour"].
// A missing child is cached as a node without owner; its typed views are null and setting a
// property through it is logged and skipped.
class SNameTree {
  public:
    SNameTree() = default;
    explicit SNameTree(engine::GObject* owner) : _owner(owner) {}

    engine::GObject* owner() const { return _owner; }
    // A different owner forgets the cached children.
    void owner(engine::GObject* o);
    // The node of the owner's direct child `name`; logs and returns an empty node when the
    // owner is not a component.
    SNameTree& operator[](const std::string& name);
    void Clear() { _children.reset(); }

    engine::GObject* asObject() const { return _owner; }
    engine::GImage* asImage() const { return _owner ? _owner->asImage() : nullptr; }
    engine::GComponent* asCom() const { return _owner ? _owner->asCom() : nullptr; }
    engine::GButton* asButton() const { return _owner ? _owner->asButton() : nullptr; }
    engine::GLabel* asLabel() const { return _owner ? _owner->asLabel() : nullptr; }
    engine::GProgressBar* asProgress() const { return _owner ? _owner->asProgress() : nullptr; }
    engine::GSlider* asSlider() const { return _owner ? _owner->asSlider() : nullptr; }
    engine::GTextField* asTextField() const { return _owner ? _owner->asTextField() : nullptr; }
    engine::GRichTextField* asRichTextField() const {
        return _owner ? _owner->asRichTextField() : nullptr;
    }
    engine::GTextInput* asTextInput() const { return _owner ? _owner->asTextInput() : nullptr; }
    engine::GLoader* asLoader() const { return _owner ? _owner->asLoader() : nullptr; }
    engine::GList* asList() const { return _owner ? _owner->asList() : nullptr; }
    engine::GGraph* asGraph() const { return _owner ? _owner->asGraph() : nullptr; }
    engine::GGroup* asGroup() const { return _owner ? _owner->asGroup() : nullptr; }
    engine::GMovieClip* asMovieClip() const { return _owner ? _owner->asMovieClip() : nullptr; }
    // The toolkit has no combo boxes, 3D loaders or trees; these views are always null.
    engine::GObject* asComboBox() const { return nullptr; }
    engine::GObject* asLoader3D() const { return nullptr; }
    engine::GObject* asTree() const { return nullptr; }
    void* treeNode() const { return nullptr; }

    std::string text() const { return _owner ? _owner->text() : std::string(); }
    void text(const std::string& t);
    bool visible() const { return _owner && _owner->visible(); }
    void visible(bool v);
    bool touchable() const { return _owner && _owner->touchable(); }
    void touchable(bool v);
    bool grayed() const { return _owner && _owner->grayed(); }
    void grayed(bool v);

  private:
    bool CheckOwner(const char* what) const;
    engine::GObject* _owner = nullptr;
    std::unique_ptr<std::map<std::string, std::unique_ptr<SNameTree>>> _children;
};
