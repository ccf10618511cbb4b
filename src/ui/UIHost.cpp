/*
 * Ties the UI root to the running app: frame callbacks, input listeners, pictures, clipboard,
 * sounds, dialog classes and the automation commands. Install registers it all and keeps the
 * returned handles in one process-wide State, which Uninstall uses to take the callbacks and
 * listeners out again. In a frame, the Tweens callback steps tweens, then the root, then the
 * text-input state; the DrawUI callback syncs the size, reads wheel and shortcuts, then draws.
 * Pointer events go through OnPointer, which decides at the press whether the UI owns that pointer
 * and holds to the decision until it ends.
 */
#include "ui/UIHost.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/SAudioManager.h"
#include "engine/app/App.h"
#include "engine/app/WindowHost.h"
#include "engine/automation/Automation.h"
#include "engine/gfx/TextureGen.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIRenderer.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"
#include "real/ui/RealUi.h"
#include "ui/DemoDialog.h"
#include "ui/HudSetup.h"
#include "ui/MenuDialogs.h"
#include "ui/OfferEffects.h"
#include "ui/RedeemScreens.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"

namespace UIHost {

namespace {
using namespace engine;

// Everything that must survive between callbacks. The frame callbacks are captureless lambdas, so
// they reach this through S().
struct State {
    bool installed = false;
    // Handles from App::AddCallback and Input's listeners; Uninstall passes them back, so each new
    // registration in Install must be pushed here too.
    std::vector<int> callbacks;
    std::vector<int> inputHandles;
    // Pointers that began on the UI stay with the UI until they end.
    std::vector<int> uiPointers;
    // Created on the first picture request that misses the cache, then shared by all later ones.
    std::unique_ptr<GlyphPainter> glyphs;
    struct Tex {
        // Zero marks a picture that could not be made; its size then stays at the ImVec2 default
        // of 0 by 0.
        GLuint id = 0;
        ImVec2 size;
    };
    // Keyed by the url exactly as asked for, "emoji:" prefix included, not by the rewritten name.
    std::map<std::string, Tex> textures;
    // The last state reported to Input, compared each frame so that start and stop are sent only
    // on a change.
    bool textInput = false;
};
State& S() {
    // Allocated once and never destroyed, so callbacks that run late in shutdown can still use it.
    static auto* s = new State();
    return *s;
}

// Returns the texture for a url, building and caching it on the first request. A picture that
// cannot be made gives an empty id and size 0 by 0; without an ImGui context, `size` is left
// untouched. It must run with the GL context current, since a cache miss uploads at once.
ImTextureID Picture(const std::string& url, ImVec2* size) {
    if (!ImGui::GetCurrentContext()) return ImTextureID{};  // no window, no GL
    State& s = S();
    if (auto it = s.textures.find(url); it != s.textures.end()) {
        if (size) *size = it->second.size;
        return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it->second.id));
    }
    if (!s.glyphs) {
        s.glyphs = std::make_unique<GlyphPainter>();
        std::string err;
        s.glyphs->LoadText(fonts::kSansBold, &err);
        s.glyphs->LoadEmoji(fonts::kEmoji, &err);
    }
    // "emoji:🪙" is the bare emoji; anything else is a generated or packaged picture by name.
    std::string name = url.rfind("emoji:", 0) == 0 ? "emoji/" + url.substr(6) : url;
    Image img;
    std::string err;
    State::Tex tex;
    // A generator that reports success but yields an empty image counts as a failure, so no
    // zero-sized texture is uploaded.
    if (textures::FromName(*s.glyphs, name, &img, &err) && !img.empty()) {
        glGenTextures(1, &tex.id);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        // Only level 0 is uploaded, so the filter must be one without mipmaps; GL's default
        // minifying filter expects them and would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows follow each other without padding; setting this here makes the upload independent
        // of whatever alignment was left in the GL state.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
        tex.size = ImVec2(static_cast<float>(img.width), static_cast<float>(img.height));
    } else {
        spdlog::warn("UI: no picture for {}: {}", url, err);
    }
    s.textures[url] = tex;  // failures are remembered too, so they are reported once
    if (size) *size = tex.size;
    return tex.id ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.id)) : ImTextureID{};
}

TouchPhase ToPhase(PointerPhase p) {
    switch (p) {
        case PointerPhase::Began:
            return TouchPhase::Began;
        case PointerPhase::Moved:
            return TouchPhase::Moved;
        case PointerPhase::Ended:
            return TouchPhase::Ended;
        case PointerPhase::Cancelled:
            return TouchPhase::Cancelled;
    }
    // Reached only for a value outside the enum; cancelling ends the touch rather than leaving it
    // held.
    return TouchPhase::Cancelled;
}

// Called before hit tests and before drawing, so both use the current screen size. Fractions are
// cut off: 1079.6 becomes 1079.
void SyncWindowSize() {
    GRoot::inst().SetWindowSize(static_cast<int>(Screen::width()),
                                static_cast<int>(Screen::height()));
}

// Returns true when the UI takes the event. For example, pointer 3 pressed on a button is
// recorded, its moves go to the UI even after it slides off the button, and its end removes the
// record. A pointer pressed beside the UI is refused here for its whole life.
bool OnPointer(const PointerEvent& e) {
    SyncWindowSize();
    GRoot& root = GRoot::inst();
    State& s = S();
    auto held = std::find(s.uiPointers.begin(), s.uiPointers.end(), e.id);
    if (e.phase == PointerPhase::Began) {
        // Tested before HandleTouch, because handling the press may close or move the very object
        // that was hit.
        bool onUI = root.ObjectUnderPoint({e.x, e.y}) != nullptr;
        // The root is told of a press even when it hits nothing; only the later phases are limited
        // to held pointers.
        root.HandleTouch(TouchPhase::Began, {e.x, e.y}, e.id);
        if (!onUI) return false;
        // A pointer that begins twice without an end in between is still recorded once, so a
        // single erase releases it.
        if (held == s.uiPointers.end()) s.uiPointers.push_back(e.id);
        return true;
    }
    if (held == s.uiPointers.end()) return false;
    // `held` is used again after this call, so handlers run by HandleTouch must not change
    // uiPointers.
    root.HandleTouch(ToPhase(e.phase), {e.x, e.y}, e.id);
    if (e.phase == PointerPhase::Ended || e.phase == PointerPhase::Cancelled)
        s.uiPointers.erase(held);
    return true;
}

void OnKey(Key k) {
    GRoot& root = GRoot::inst();
    switch (k) {
        case Key::Backspace:
            root.HandleKey(EditKey::Backspace);
            break;
        case Key::Delete:
            root.HandleKey(EditKey::Delete);
            break;
        case Key::Enter:
            root.HandleKey(EditKey::Enter);
            break;
        case Key::Left:
            root.HandleKey(EditKey::Left);
            break;
        case Key::Right:
            root.HandleKey(EditKey::Right);
            break;
        case Key::Home:
            root.HandleKey(EditKey::Home);
            break;
        case Key::End:
            root.HandleKey(EditKey::End);
            break;
        default:
            break;
    }
}
// "Dialog.path" starts inside an open dialog's content when the first part names its class;
// any other path starts at the root.
GObject* FindByPath(const std::string& path, const nlohmann::json& cmd, std::string* why) {
    SDialogManager& dm = SDialogManager::instance();
    // An explicit "dialog" field wins: the whole path is then taken relative to that dialog's
    // content.
    std::string dialog = cmd.value("dialog", std::string());
    std::string rest = path;
    if (dialog.empty()) {
        size_t dot = path.find('.');
        std::string head = path.substr(0, dot);
        if (dm.GetDialogByName(head)) {
            dialog = head;
            // "DemoDialog.list.item" gives head "DemoDialog" and rest "list.item"; a bare
            // "DemoDialog" gives an empty rest, which selects the dialog itself below.
            rest = dot == std::string::npos ? "" : path.substr(dot + 1);
        }
    }
    if (!dialog.empty()) {
        SDialog* d = dm.GetDialogByName(dialog);
        if (!d) {
            *why = "no open dialog " + dialog;
            return nullptr;
        }
        if (rest.empty()) return d;
        // A dialog without a content pane ends in the same "has no child" message as a wrong path.
        GObject* o = d->contentPane() ? d->contentPane()->GetChildByPath(rest) : nullptr;
        if (!o) *why = "dialog " + dialog + " has no child " + rest;
        return o;
    }
    GObject* o = GRoot::inst().GetChildByPath(path);
    if (!o) *why = "no UI object at " + path;
    return o;
}

nlohmann::json UiState() {
    SDialogManager& dm = SDialogManager::instance();
    nlohmann::json j;
    j["dialogs"] = dm.openDialogNames();
    j["hasAnyDialog"] = dm.hasAnyDialog();
    j["waitList"] = dm.waitListSize();
    j["tips"] = SGameUIManager::instance().bigTipsList().size();
    j["root"] = {GRoot::inst().width(), GRoot::inst().height()};
    return j;
}

void InstallAutomation() {
    // FindByPath and Click both write their reason into `why`, so the error thrown names the step
    // that refused.
    Automation::SetClickHandler([](const std::string& path, const nlohmann::json& cmd) {
        std::string why;
        GObject* obj = FindByPath(path, cmd, &why);
        if (!obj || !GRoot::inst().Click(obj, &why))
            throw AutomationError("click " + path + ": " + why);
        return nlohmann::json{{"clicked", path}};
    });
    Automation::AddStateProvider("ui", UiState);
    // {"cmd":"openDialog","dialog":"DemoDialog","args":["text"]}: string, number and bool
    // arguments.
    Automation::AddCommand(
        "openDialog",
        [](const nlohmann::json& cmd) {
            std::string name = cmd.value("dialog", std::string());
            DialogArgs args;
            if (cmd.contains("args") && cmd["args"].is_array()) {
                // Null, array and object entries are skipped, so later arguments move up: ["a",
                // null, 3] passes two arguments.
                for (const auto& a : cmd["args"]) {
                    if (a.is_string())
                        args.emplace_back(a.get<std::string>());
                    else if (a.is_number_integer())
                        args.emplace_back(a.get<int64_t>());
                    else if (a.is_number())
                        args.emplace_back(a.get<double>());
                    else if (a.is_boolean())
                        args.emplace_back(a.get<bool>());
                }
            }
            SDialog* d = SDialogManager::instance().OpenDialogByName(name, args);
            if (!d) throw AutomationError("no dialog class " + name);
            return nlohmann::json{{"opened", name}, {"isOpen", d->isOpen}};
        },
        "dialog (class name), args (strings, numbers, booleans): opens it; answers isOpen");
    Automation::AddCommand(
        "showTips",
        [](const nlohmann::json& cmd) {
            // When both are given, "code" wins and "text" is ignored.
            if (cmd.contains("code")) {
                const auto& c = cmd["code"];
                // The upper limit follows this enumerator, so a result code added after it is
                // rejected until this line names the new last one.
                constexpr int kLast = static_cast<int>(ResultCode::UnderReview);
                // The type test comes first so that get never meets a string. The range is checked
                // as int64_t because 4294967296 narrowed to int first could pass as 0.
                if (!c.is_number_integer() || c.get<int64_t>() < 0 || c.get<int64_t>() > kLast)
                    throw AutomationError("showTips: code must be a result code from 0 to " +
                                          std::to_string(kLast) + ", got " + c.dump());
                SGameUIManager::ShowTips(static_cast<ResultCode>(c.get<int>()));
            } else {
                if (!cmd.contains("text") || !cmd["text"].is_string())
                    throw AutomationError("showTips: needs a text string or a result code");
                SGameUIManager::ShowTips(cmd["text"].get<std::string>());
            }
            return nlohmann::json{{"tips", SGameUIManager::instance().bigTipsList().size()}};
        },
        "code (a result code) or text: shows a tip toast");
}
// The window's mouse wheel and the editing shortcuts, which the game's input stream does not
// carry, read from ImGui's view of the same window events.
void WindowShortcuts() {
    // Needs a live ImGui context, which the DrawUI callback checks before calling.
    ImGuiIO& io = ImGui::GetIO();
    GRoot& root = GRoot::inst();
    // ImGui reports a large negative position when there is no mouse, so the wheel is ignored
    // then.
    if (io.MouseWheel != 0.f && io.MousePos.x >= 0.f)
        root.HandleWheel({io.MousePos.x, io.MousePos.y}, io.MouseWheel);
    GObject* f = root.focus();
    // Shortcuts act only while a text input has the focus; Super is accepted beside Ctrl for the
    // Command key on macOS.
    if (!f || !f->asTextInput() || !(io.KeyCtrl || io.KeySuper)) return;
    struct Shortcut {
        ImGuiKey key;
        EditKey edit;
    } shortcuts[] = {{ImGuiKey_A, EditKey::SelectAll},
                     {ImGuiKey_C, EditKey::Copy},
                     {ImGuiKey_X, EditKey::Cut},
                     {ImGuiKey_V, EditKey::Paste}};
    // The false turns key repeat off, so holding Ctrl+V pastes once per press.
    for (const auto& sc : shortcuts)
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(sc.key), false)) root.HandleKey(sc.edit);
}
}  // namespace

void Install() {
    State& s = S();
    // A second call does nothing, which keeps listeners and callbacks from being registered twice.
    if (s.installed) return;
    s.installed = true;
    App& app = App::instance();
    SyncWindowSize();
    // Tweens run before the root's update, so the root works with this frame's positions and not
    // the last one's.
    s.callbacks.push_back(app.AddCallback(FramePhase::Tweens, [] {
        TweenManager::UpdateFromFrameTime();
        GRoot::inst().Update(Time::deltaTime());
        // Phones show their keyboard while a text field has the focus.
        bool wantText = GRoot::inst().focus() && GRoot::inst().focus()->asTextInput();
        if (wantText != S().textInput) {
            S().textInput = wantText;
            if (wantText)
                Input::instance().StartTextInput();
            else
                Input::instance().StopTextInput();
        }
    }));
    s.callbacks.push_back(app.AddCallback(FramePhase::DrawUI, [] {
        if (!ImGui::GetCurrentContext()) return;  // headless: nothing to draw into
        // The size is synced first, so wheel hits and drawing share one layout.
        SyncWindowSize();
        WindowShortcuts();
        UIRenderer::Draw(ImGui::GetBackgroundDrawList());
    }));
    Input& in = Input::instance();
    s.inputHandles.push_back(in.AddPointerListener(OnPointer, -100));
    s.inputHandles.push_back(
        in.AddTextListener([](const std::string& t) { GRoot::inst().HandleText(t); }));
    s.inputHandles.push_back(in.AddKeyListener(OnKey));
    WindowHost::SetFontLoader([] {
        std::string err;
        if (!UIRenderer::LoadFonts(ImGui::GetIO().Fonts, &err)) spdlog::warn("UI: {}", err);
    });
    UIRenderer::SetImageProvider(Picture);
    Clipboard::Install(
        [] {
            // Without SDL's video subsystem, as in headless runs, the clipboard reads as empty and
            // writes are dropped.
            if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return std::string();
            char* t = SDL_GetClipboardText();
            // SDL allocates the returned text, so it is copied and then released with SDL_free; a
            // null result becomes an empty string.
            std::string out = t ? t : "";
            SDL_free(t);
            return out;
        },
        [](const std::string& t) {
            if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(t.c_str());
        });
    GRoot::inst().SetSoundPlayer([](const std::string& url, float volume) {
        SAudioManager::PlayUIPackageSound(url, volume);
    });
    SDialogManager::instance().RegisterClass<DemoDialog>();
    HudSetup::Install();
    RegisterMenuDialogs();
    OfferEffects::RegisterDialogs();
    RedeemScreens::Register();
    RegisterRealUi();
    InstallAutomation();
}

void Uninstall() {
    State& s = S();
    // Does nothing unless installed, so repeated calls are harmless.
    if (!s.installed) return;
    for (int h : s.callbacks)
        App::instance().RemoveCallback(h);
    for (int h : s.inputHandles)
        Input::instance().Remove(h);
    s.callbacks.clear();
    s.inputHandles.clear();
    // A pointer still held now would otherwise count as the UI's if its id came back after a new
    // Install.
    s.uiPointers.clear();
    GRoot::inst().SetSoundPlayer(nullptr);
    UIRenderer::SetImageProvider(nullptr);
    Clipboard::Install(nullptr, nullptr);
    // Lets a later Install register everything again.
    s.installed = false;
}

}  // namespace UIHost
