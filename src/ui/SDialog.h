#pragma once
#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/gui/GComponent.h"
#include "engine/gui/Widgets.h"
#include "ui/SNameTree.h"

using DialogArgs = std::vector<std::any>;

// Base of every pop-up screen. Life: created by SDialogManager::OpenDialog → Open (dimming
// layer, show animation; touchable once it ends) → Close (out of the manager at once,
// untouchable, 0.2 s hide animation) → disposed and off the screen (OnExit). Never reopened.
// Everything runs on the main thread.
class SDialog : public engine::GComponent {
  public:
    enum class FixMode { Center = 0, Full = 1 };

    SDialog();
    ~SDialog() override;

    // Hooks, called in this order by Open: InitData (only with arguments), OnInit (call
    // SetContentWith here), DoShowAnimation, OnEnter, InitTouchListener. OnExit runs when the
    // dialog has left the screen; OnClose when Close starts.
    virtual bool useContentAnimation() const { return false; }
    virtual float modelLayerAlpha() const { return 0.7f; }
    virtual void InitData(const DialogArgs& args) {}
    virtual void DoShowAnimation();
    virtual void OnShowAnimationFinish();
    virtual void DoHideAnimation();
    virtual void OnClose() {}
    virtual void OnInit() = 0;
    virtual void OnEnter() = 0;
    virtual void OnExit() = 0;
    virtual void InitTouchListener() = 0;
    virtual void ShowModelLayer();
    virtual void OnTouchModalLayer() {}
    virtual void RemoveModalLayer();
    virtual void OnCloseAnimationFinish();

    // Called by the manager only.
    void Open(const DialogArgs& args);
    // Safe to call more than once.
    void Close();

    void SetContentWith(const std::string& pkgName, const std::string& resName, FixMode fixMode);
    // Registers a click handler on the content child at a dotted path (or on `obj`). With
    // clickInterval > 0 taps during the first clickInterval seconds after registration are
    // ignored. Returns the object, or null (logged) when it does not exist.
    engine::GObject* AddButtonClick(const std::string& path, std::function<void()> callback,
                                    float clickInterval = 0.f);
    engine::GObject* AddButtonClick(engine::GObject* obj, std::function<void()> callback,
                                    float clickInterval = 0.f);
    // Makes obj and everything under it untouchable.
    static void DisabledAllTouch(engine::GComponent* obj);

    // The argument at `index` as a T, else `defaultValue` (too few arguments, or another type).
    // A number of another type (the automation sends int64_t and double) counts when its value
    // fits T exactly.
    template <class T>
    static T TryGetArgs(const DialogArgs& args, size_t index, T defaultValue) {
        if (index >= args.size()) return defaultValue;
        if (const T* v = std::any_cast<T>(&args[index])) return *v;
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (auto n = NumberArg(args[index])) {
                double d = *n;
                if (std::isfinite(d) &&
                    d >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                    d <= static_cast<double>(std::numeric_limits<T>::max()) &&
                    (std::is_floating_point_v<T> || d == std::trunc(d)))
                    return static_cast<T>(d);
            }
        }
        return defaultValue;
    }
    // The value of an int, int64_t, float or double argument.
    static std::optional<double> NumberArg(const std::any& a);

    engine::GComponent* contentPane() const { return _contentPane.get(); }
    engine::GGraph* modalLayer() const { return _modalLayer.get(); }
    SNameTree& names();
    // Parameterless subscribers called once when the dialog closes.
    engine::EventListener& onClose();
    bool isOpen = false;
    // The class name the manager files this dialog under.
    const std::string& className() const { return _className; }
    void SetClassName(std::string n) { _className = std::move(n); }

  protected:
    void DropPlayerListeners();
    void OnRemovedFromStageHandler();

    bool _isRemovePlayerListener = false;
    std::shared_ptr<engine::GComponent> _contentPane;
    std::shared_ptr<engine::GGraph> _modalLayer;
    std::unique_ptr<engine::EventListener> _onClose;
    std::unique_ptr<SNameTree> _names;
    std::string _className;
    bool _exited = false;
};
