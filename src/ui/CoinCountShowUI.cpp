/*
 * Shows the player's coin count and the time until the next coin in a panel laid over the whole UI
 * root. Start builds the view and subscribes to the game presenter, whose events then drive the
 * two refresh methods; these read the current value from the presenter instead of receiving it
 * with the event. Awake publishes the component as the instance. OnDestroy drops the subscriptions
 * before it disposes the view, because the callbacks write to text objects inside that view.
 */
#include "ui/CoinCountShowUI.h"

#include "core/SPlayer.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "rules/GamePresenter.h"
#include "ui/MainSceneUI.h"

using namespace engine;

namespace {
CoinCountShowUI* s_instance = nullptr;
}

void CoinCountShowUI::Describe(TypeBuilder<CoinCountShowUI>& t) {
    t.Field("_packageName", &CoinCountShowUI::_packageName)
        .Field("_itemName", &CoinCountShowUI::_itemName);
}

CoinCountShowUI::~CoinCountShowUI() {
    // Clears the pointer only if it is still this panel's: a newer panel may have replaced it in
    // its own Awake.
    if (s_instance == this) s_instance = nullptr;
}

CoinCountShowUI* CoinCountShowUI::instance() {
    return s_instance;
}

void CoinCountShowUI::Awake() {
    s_instance = this;
}

void CoinCountShowUI::Start() {
    UIPackage::AddPackage(_packageName);
    _view = std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject(_packageName, _itemName));
    // Without a view nothing is subscribed and both text pointers stay null, which the refresh
    // methods and getters tolerate.
    if (!_view) {
        spdlog::error("HUD: cannot create {}", UIPackage::URL(_packageName, _itemName));
        return;
    }
    GRoot& root = GRoot::inst();
    _view->SetName("CoinCountShowUI");
    // The panel spans the screen, so an opaque one would take touches meant for what lies beneath
    // its empty areas.
    _view->SetOpaque(false);
    _view->SetSortingOrder(-90);  // over the HUD, under every dialog
    root.AddChild(_view);
    _view->MakeFullScreen();
    // Keeps the panel full screen when the root is resized later; MakeFullScreen sets the size
    // just once.
    _view->AddRelation(&root, RelationType::Size);
    _coinCountText = _view->GetChildByPath("panel.coinCount");
    _nextInTimeText = _view->GetChildByPath("panel.nextTime");
    RefreshCoinCount();
    RefreshNextTime();
    GamePresenter::Listener& l = SPlayer::game().listener;
    l.OnCoinCountChanged(this, [this] { RefreshCoinCount(); });
    l.OnNextCoinTimeChange(this, [this] { RefreshNextTime(); });
}

void CoinCountShowUI::OnDestroy() {
    if (SPlayer::hasInstance()) SPlayer::RemoveAllListener(this);
    if (s_instance == this) s_instance = nullptr;
    if (_view) {
        _view->RemoveFromParent();
        _view->Dispose();
        _view.reset();
    }
}

void CoinCountShowUI::RefreshCoinCount() {
    if (_coinCountText) _coinCountText->SetText(std::to_string(SPlayer::game().coinCount()));
}

void CoinCountShowUI::RefreshNextTime() {
    if (!_nextInTimeText) return;
    const int s = SPlayer::game().nextCoinTime();
    // Skips the text update while the number of seconds is unchanged.
    if (s == _lastCoinTime) return;
    _lastCoinTime = s;
    // -1 means there is no countdown to show; the hidden text keeps its old content, so visibility
    // has to be checked separately.
    _nextInTimeText->SetVisible(s != -1);
    if (s != -1) _nextInTimeText->SetText(MainSceneUI::NextCoinText(s));
}

std::string CoinCountShowUI::coinCountText() const {
    return _coinCountText ? _coinCountText->text() : std::string();
}
std::string CoinCountShowUI::nextTimeText() const {
    return _nextInTimeText ? _nextInTimeText->text() : std::string();
}
bool CoinCountShowUI::nextTimeVisible() const {
    return _nextInTimeText && _nextInTimeText->visible();
}

glm::vec2 CoinCountShowUI::iconCenterXY() const {
    GObject* icon = _view ? _view->GetChildByPath("panel.m_icon") : nullptr;
    // Without an icon the point is the middle of the root, 120 units above its bottom edge: a root
    // 1000 high gives y = 880.
    if (!icon) return {GRoot::inst().width() * 0.5f, GRoot::inst().height() - 120.f};
    return icon->LocalToGlobal(icon->size() * 0.5f);
}
