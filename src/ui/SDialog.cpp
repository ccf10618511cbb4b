/*
 * Drives one pop-up from opening to disposal. Open puts a dimming layer and then the dialog on the
 * root, lets the subclass load its content, and starts a tween whose end turns touch on; Close
 * runs the reverse and disposes the dialog when the hide tween ends. Closing and leaving the stage
 * both reach the same cleanup, so flags and null checks let each step take effect once.
 */
#include "ui/SDialog.h"

#include "core/SPlayer.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"
#include "ui/SDialogManager.h"

using namespace engine;

SDialog::SDialog() = default;

// The pointer form of any_cast matches the exact type and yields null otherwise, so each type is
// tried in turn. A bool or an unsigned value gives nullopt, and an int64_t beyond 2^53 may be
// rounded.
std::optional<double> SDialog::NumberArg(const std::any& a) {
    if (const int* v = std::any_cast<int>(&a)) return *v;
    if (const int64_t* v = std::any_cast<int64_t>(&a)) return static_cast<double>(*v);
    if (const float* v = std::any_cast<float>(&a)) return *v;
    if (const double* v = std::any_cast<double>(&a)) return *v;
    return std::nullopt;
}

SDialog::~SDialog() = default;

SNameTree& SDialog::names() {
    // May be built before there is content, with a null owner; SetContentWith sets the owner
    // afterwards.
    if (!_names) _names = std::make_unique<SNameTree>(_contentPane.get());
    return *_names;
}

EventListener& SDialog::onClose() {
    if (!_onClose) _onClose = std::make_unique<EventListener>();
    return *_onClose;
}

void SDialog::Open(const DialogArgs& args) {
    // The manager calls Open again when asked for a dialog that is already open; this makes that
    // call do nothing.
    if (isOpen) return;
    isOpen = true;
    // A hook below may close the dialog, which drops the manager's reference, so this one keeps
    // the object alive until Open returns. It needs the dialog to be owned by a shared_ptr.
    auto keep = std::static_pointer_cast<SDialog>(shared_from_this());
    onRemovedFromStage.Add(this, [this](EventContext&) { OnRemovedFromStageHandler(); });
    if (!args.empty()) InitData(args);
    // Added to the root before the dialog, so it lies beneath it.
    ShowModelLayer();
    GRoot::inst().AddChild(keep);
    SetOpaque(false);
    SDialogManager::instance().OnDialogOpen(this);
    OnInit();
    if (!_contentPane) {
        // A dialog without content would only dim the screen and block it.
        spdlog::error("Dialog {}: no content; closing it", _className);
        // OnEnter and InitTouchListener are skipped on this path, yet OnClose still runs, so an
        // override of it cannot count on them.
        Close();
        return;
    }
    DoShowAnimation();
    OnEnter();
    InitTouchListener();
}

void SDialog::SetContentWith(const std::string& pkgName, const std::string& resName,
                             FixMode fixMode) {
    if (_contentPane) {
        _contentPane->RemoveFromParent();
        _contentPane.reset();
    }
    UIPackage::AddPackage(pkgName);
    auto obj = std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject(pkgName, resName));
    if (!obj) {
        spdlog::error("Dialog {}: cannot create {} as its content", _className,
                      UIPackage::URL(pkgName, resName));
        // The old content was dropped above, so the name tree must not keep pointing at it.
        if (_names) _names->owner(nullptr);
        return;
    }
    _contentPane = obj;
    // The dialog takes the content's size first; the relation added below then makes the content
    // follow the dialog.
    SetSize(obj->width(), obj->height());
    AddChild(obj);
    SetTouchable(false);  // until the show animation ends
    SetFocusable(false);
    obj->AddRelation(this, RelationType::Size);
    if (GObject* frame = obj->GetChild("frame"); frame && frame->asCom()) {
        if (GObject* b = frame->asCom()->GetChild("closeButton"))
            b->onClick.Add([this] { Close(); });
    }
    if (GObject* b = obj->GetChild("closeButton")) b->onClick.Add([this] { Close(); });
    obj->SetOpaque(false);
    GRoot& root = GRoot::inst();
    if (fixMode == FixMode::Full) {
        MakeFullScreen();
        AddRelation(&root, RelationType::Size);
    } else {
        Center(true);
    }
    // Scaling in the show and hide animations then works from the middle.
    SetPivot(0.5f, 0.5f, false);
    names().owner(obj.get());
}

// Content is untouchable until OnShowAnimationFinish, so an override must see that it gets called.
void SDialog::DoShowAnimation() {
    if (!useContentAnimation()) {
        SetScale(0.7f, 0.7f);
        SetAlpha(0.f);
        TweenFade(1.f, 0.4f, Ease::Linear);
        TweenScale({1.f, 1.f}, 0.4f, Ease::OutBounce)->OnComplete([this] {
            OnShowAnimationFinish();
        });
    } else {
        SetAlpha(1.f);
        // Alpha is already 1, so this fade changes nothing visible and serves as a 0.6 s wait
        // before touch is enabled.
        TweenFade(1.f, 0.6f, Ease::Linear)->OnComplete([this] { OnShowAnimationFinish(); });
    }
}

void SDialog::OnShowAnimationFinish() {
    SetTouchable(true);
    SetFocusable(true);
}

// Both tweens last 0.2 s, but only the fade carries the callback, so disposal is requested once.
// An override must also reach OnCloseAnimationFinish, or the closed dialog stays on the root.
void SDialog::DoHideAnimation() {
    TweenScale({1.2f, 1.2f}, 0.2f, Ease::InCirc);
    TweenFade(0.f, 0.2f, Ease::Linear)->OnComplete([this] { OnCloseAnimationFinish(); });
}

void SDialog::OnCloseAnimationFinish() {
    if (!isDisposed()) Dispose();
}

void SDialog::ShowModelLayer() {
    if (_modalLayer) return;
    GRoot& root = GRoot::inst();
    auto layer = std::make_shared<GGraph>();
    layer->DrawRect(root.width(), root.height(), 0.f, 0, 0xFF000000u);
    layer->AddRelation(&root, RelationType::Size);
    layer->SetName("DialogModalLayer");
    root.AddChild(layer);
    layer->SetAlpha(0.f);
    layer->TweenFade(modelLayerAlpha(), 0.2f, Ease::Linear);
    layer->onTouchEnd.Add([this] { OnTouchModalLayer(); });
    _modalLayer = layer;
}

void SDialog::RemoveModalLayer() {
    if (!_modalLayer) return;
    // Emptying the member first turns a second call into a no-op; the lambda below keeps the layer
    // alive until its fade ends.
    auto layer = std::move(_modalLayer);
    _modalLayer.reset();
    layer->onTouchEnd.Clear();  // the dialog may be gone before the fade ends
    layer->StopToolkitTweens();
    layer->TweenFade(0.f, 0.2f, Ease::Linear)->OnComplete([layer] { layer->Dispose(); });
}

void SDialog::DisabledAllTouch(GComponent* obj) {
    if (!obj) return;
    obj->SetTouchable(false);
    for (const auto& c : obj->children()) {
        if (GComponent* com = c->asCom())
            DisabledAllTouch(com);
        else
            c->SetTouchable(false);
    }
}

void SDialog::DropPlayerListeners() {
    if (_isRemovePlayerListener) return;
    _isRemovePlayerListener = true;
    SPlayer::RemoveAllListener(this);
}

void SDialog::Close() {
    if (!isOpen) return;
    // Cleared before any handler runs, so a nested Close returns at once.
    isOpen = false;
    auto keep = shared_from_this();
    // Leaving the registry comes before OnClose and the subscribers, so one of them that opens the
    // same class gets a new dialog, not this one.
    SDialogManager::instance().OnDialogClose(this);
    OnClose();
    if (_onClose) {
        EventContext ctx;
        ctx.sender = ctx.initiator = this;
        _onClose->Call(ctx);
    }
    // A show animation still running would fight the hide one and, when it ends, make the
    // closing dialog touchable again.
    StopToolkitTweens();
    DoHideAnimation();
    DisabledAllTouch(this);
    RemoveModalLayer();
    DropPlayerListeners();
}

// Also covers a dialog disposed without Close, where the listeners and dimming layer are still in
// place.
void SDialog::OnRemovedFromStageHandler() {
    if (_exited) return;
    _exited = true;
    DropPlayerListeners();
    RemoveModalLayer();
    OnExit();
}

GObject* SDialog::AddButtonClick(const std::string& path, std::function<void()> callback,
                                 float clickInterval) {
    GObject* obj = _contentPane ? _contentPane->GetChildByPath(path) : nullptr;
    return AddButtonClick(obj, std::move(callback), clickInterval);
}

GObject* SDialog::AddButtonClick(GObject* obj, std::function<void()> callback,
                                 float clickInterval) {
    if (!obj) {
        spdlog::error("Dialog:AddButtonClick could not found button:{}, in:{}", name(),
                      _contentPane ? _contentPane->resourceURL() : std::string());
        return nullptr;
    }
    if (clickInterval > 0.f) {
        // Captured once and not moved by clicks: with an interval of 0.5, a tap at 0.3 s is
        // dropped, while taps at 0.6 s and 0.7 s both run.
        double startTime = Time::time();
        obj->onClick.Add([startTime, clickInterval, cb = std::move(callback)] {
            if (Time::time() - startTime >= clickInterval) cb();
        });
    } else {
        obj->onClick.Add(std::move(callback));
    }
    return obj;
}
