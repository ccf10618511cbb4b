/*
 * Keeps the main scene's balance labels in step with the player's gold and cash, and flies bursts
 * of coins at their icons. A presenter event either writes a label at once or launches a burst,
 * and landing coins then start a roll that Update advances and prints. The two in-flight counters
 * link these paths: while one is above zero, plain balance updates for that currency are held
 * back. Timer and tween callbacks run later, possibly after this object is gone, so they test the
 * shared alive flag before using it.
 */
#include "ui/RewardRefreshAnimation.h"

#include <cmath>
#include <string>

#include "core/AudioConfig.h"
#include "core/RandomUtil.h"
#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "rules/RewardPresenter.h"
#include "ui/MainSceneUI.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace {
constexpr const char* GOLD_COIN_URL = "ui://main/金币旋转动画";
constexpr const char* CASH_COIN_URL = "ui://main/美元旋转";
}  // namespace

// Starting from the value shown avoids a jump when the target changes mid-roll: at 150 on the way
// to 200, a new target of 300 gives a delta of 150 over a fresh half second.
void RewardRefreshAnimation::AnimationEntry::RollTo(int64_t target) {
    targetValue = target;
    startValue = curValue;
    deltaValue = target - curValue;
    passTime = 0;
    duration = 0.5;
    running = true;
}

// The flag stays true for the step that finishes the roll, so the final value is still printed;
// the next idle step clears it.
void RewardRefreshAnimation::AnimationEntry::Update(double dt) {
    if (!running) {
        isValueChange = false;
        return;
    }
    passTime += dt;
    isValueChange = true;
    if (passTime >= duration) {
        // A long frame can push passTime past duration, so the end value is assigned rather than
        // interpolated, which would overshoot.
        curValue = targetValue;
        running = false;
    } else {
        // The cast drops the fraction: start 100, delta 101, 0.25 s of 0.5 s gives 50.5, cut to
        // 50, so 150 is shown.
        curValue = static_cast<int64_t>(passTime / duration * static_cast<double>(deltaValue)) +
                   startValue;
    }
}

const char* RewardRefreshAnimation::TypeName(AnimationType type) {
    switch (type) {
        case AnimationType::Gold:
            return "Gold";
        case AnimationType::Cash:
            return "Cash";
        case AnimationType::Fission:
            return "Fission";
    }
    return "Gold";
}

RewardRefreshAnimation::RewardRefreshAnimation(MainSceneUI* sceneUI) : _sceneUI(sceneUI) {
    RewardPresenter::Listener& l = SPlayer::reward().listener;
    l.OnGoldUpdate(this, [this] {
        // A skipped update is not queued; the coins read the balance afresh when they land or are
        // lost.
        if (_flyGoldCount <= 0) SyncGoldCount();
    });
    l.OnShowGoldFlyEffect(this, [this] { ShowFlyEffect(AnimationType::Gold); });
    l.OnCashUpdate(this, [this] {
        if (_flyCashCount <= 0) SyncCashCount();
    });
    l.OnShowCashFlyEffect(this, [this] { ShowFlyEffect(AnimationType::Cash); });
    l.OnShowFissionRewardEffect(this, [this] { ShowFlyEffect(AnimationType::Fission); });
    SyncCashCount();
    SyncGoldCount();
}

RewardRefreshAnimation::~RewardRefreshAnimation() {
    *_alive = false;
    if (SPlayer::hasInstance()) SPlayer::RemoveAllListener(this);
}

// Stopping the roll matters: a running one would overwrite the synced value on the next Update.
void RewardRefreshAnimation::SyncGoldCount() {
    _goldAnimation.running = false;
    _goldAnimation.curValue = SPlayer::reward().gold();
    _sceneUI->goldString(Util::ToKMBTUnitString(_goldAnimation.curValue));
}

void RewardRefreshAnimation::SyncCashCount() {
    _cashAnimation.running = false;
    _cashAnimation.curValue = SPlayer::reward().cash();
    // Cash is an integer in units of 1/10000, so 12345 is formatted from 1.2345.
    _sceneUI->cashString(
        Util::NumberToString(static_cast<double>(_cashAnimation.curValue) * 0.0001, 3));
}

void RewardRefreshAnimation::Update(float dt) {
    _goldAnimation.Update(dt);
    _cashAnimation.Update(dt);
    ApplyLabels();
}

void RewardRefreshAnimation::ApplyLabels() {
    if (_goldAnimation.isValueChange)
        _sceneUI->goldString(Util::ToKMBTUnitString(_goldAnimation.curValue));
    if (_cashAnimation.isValueChange)
        _sceneUI->cashString(
            Util::NumberToString(static_cast<double>(_cashAnimation.curValue) * 0.0001, 3));
}

void RewardRefreshAnimation::ShowFlyEffect(AnimationType type) {
    // Checked before the sound and vibration, so a missing icon leaves no trace of the effect.
    if (type == AnimationType::Fission && !_sceneUI->fissionIcon()) return;
    SVibrationManager::ShortVibrate();
    SAudioManager::PlayUISound(AudioConfig::rewardMoneyMany());
    // The whole burst is counted before the first coin launches, so a balance update arriving in
    // between already waits. Overlapping bursts add up, two of them giving 40.
    if (type == AnimationType::Gold) _flyGoldCount += FLY_COIN_COUNT;
    if (type == AnimationType::Cash) _flyCashCount += FLY_COIN_COUNT;
    GRoot& root = GRoot::inst();
    const float startX = root.width() * 0.5f, startY = root.height() * 0.5f;
    const std::string vibrateKey = std::string("show_fly_ani_") + TypeName(type);
    std::weak_ptr<bool> alive = _alive;
    for (int i = 0; i < FLY_COIN_COUNT; ++i) {
        // Coins leave one after another: coin 0 launches at 0.05 s with an inner delay of 0.1 s,
        // coin 19 at 0.43 s with 0.29 s.
        const float innerDelay = 0.1f + 0.01f * static_cast<float>(i);
        _sceneUI->timer().SetTimer(0.05f + 0.02f * static_cast<float>(i),
                                   [this, alive, type, startX, startY, innerDelay, vibrateKey] {
                                       if (alive.expired() || !*alive.lock()) return;
                                       FlyOneCoin(type, startX, startY, innerDelay);
                                       SVibrationManager::ShortVibrateLimit(vibrateKey, 1, 0.3f);
                                   });
    }
}

// Flies one coin in two legs, a scatter around the start and then the trip to the icon. Each coin
// reports back through OnCoinArrive or OnCoinLost, which keep the counters right.
void RewardRefreshAnimation::FlyOneCoin(AnimationType type, float startX, float startY,
                                        float innerDelay) {
    GComponent* layer = SGameUIManager::instance().topLayer();
    GObject* target = type == AnimationType::Gold   ? _sceneUI->goldIcon()
                      : type == AnimationType::Cash ? _sceneUI->cashIcon()
                                                    : _sceneUI->fissionIcon();
    GObjectPtr node =
        UIPackage::CreateObjectFromURL(type == AnimationType::Gold ? GOLD_COIN_URL : CASH_COIN_URL);
    // This coin was already counted by ShowFlyEffect, so giving up must still count it down, or
    // the label would stay held back.
    if (!node || !layer || !target) {
        OnCoinLost(type);
        return;
    }
    node->SetTouchable(false);
    node->SetFocusable(false);
    node->SetPivot(0.5f, 0.5f, true);
    node->SetXY(startX, startY);
    layer->AddChild(node);
    // The icon sits in another part of the display tree, so its centre is converted to the
    // coordinates of the layer the coin moves in.
    const glm::vec2 to = SUIExtend::ConvertToTargetXY(target, layer, 0.5f, 0.5f);
    // The angle is a multiple of 20 degrees: a draw of 9 gives 180 degrees, or pi. The radii are
    // scaled by 10 across and 6 down, so the scatter is wider than it is tall.
    const float a = static_cast<float>(RandomUtil::FromTo(0, 18) * 20) * 3.14159265f / 180.f;
    const float r1 = static_cast<float>(RandomUtil::FromTo(8, 25));
    const float r2 = static_cast<float>(RandomUtil::FromTo(8, 25));
    const float ox = static_cast<float>(RandomUtil::FromTo(-10, 10));
    const float oy = static_cast<float>(RandomUtil::FromTo(-2, 4));
    // Shared by the landing and removal callbacks, so whichever comes first counts the coin and
    // the other does nothing. Landing ends in RemoveSelf, which would otherwise count it a second
    // time.
    auto landed = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = _alive;
    GObject* raw = node.get();
    // Removed before it landed (the layer was cleared, the node disposed): it still counts.
    node->onRemovedFromStage.Add(raw, [this, alive, landed, type](EventContext&) {
        if (*landed || alive.expired() || !*alive.lock()) return;
        *landed = true;
        OnCoinLost(type);
    });
    // Coin 0 lands about 1.15 s after the burst starts (0.05 + 0.3 + 0.8), coin 19 about 1.72 s
    // (0.43 + 0.49 + 0.8).
    tw::RunTween(raw,
                 tw::Sequence(tw::MoveTo(innerDelay + 0.2f, startX + std::cos(a) * r1 * 10.f + ox,
                                         startY + std::sin(a) * r2 * 6.f + oy, Ease::OutQuart),
                              tw::MoveTo(0.8f, to.x, to.y, Ease::OutQuart),
                              tw::Callback([this, alive, landed, type, raw] {
                                  if (*landed) return;
                                  *landed = true;
                                  if (GMovieClip* clip = raw->asMovieClip()) {
                                      clip->SetPlaying(false);
                                      clip->SetFrame(0);
                                  }
                                  // Only the report needs the owner; the fade, growth and removal
                                  // below work on the coin alone and run even when the owner is
                                  // gone.
                                  if (!alive.expired() && *alive.lock()) OnCoinArrive(type);
                                  tw::RunTween(raw, tw::AlphaTo(0.2f, 0.f));
                                  tw::RunTween(raw, tw::ScaleTo(0.3f, 2.f));
                                  tw::RunTween(raw, tw::RemoveSelf(0.3f));
                              })));
}

void RewardRefreshAnimation::OnCoinArrive(AnimationType type) {
    RewardPresenter& reward = SPlayer::reward();
    switch (type) {
        case AnimationType::Gold:
            SVibrationManager::ShortVibrateLimit("show_fly_ani_finish_gold", 1, 0.3f);
            SAudioManager::PlayUISoundLimit(AudioConfig::rewardMoneyLittle(), 0.2f, 1);
            // The test is against the number shown, so a landing during a roll restarts it from
            // there. With coins about 0.03 s apart, the label settles roughly half a second after
            // the last one.
            if (reward.gold() != _goldAnimation.curValue) _goldAnimation.RollTo(reward.gold());
            // Counted down before the presenter is told, so an update it sends in response to the
            // last coin is not held back. The presenter hears of each landed coin, not once per
            // burst.
            if (_flyGoldCount > 0) --_flyGoldCount;
            reward.OnGoldFlyEffectFinish();
            break;
        case AnimationType::Cash:
            SVibrationManager::ShortVibrateLimit("show_fly_ani_finish_cash", 1, 0.3f);
            SAudioManager::PlayUISoundLimit(AudioConfig::rewardMoneyLittle(), 0.2f, 1);
            if (reward.cash() != _cashAnimation.curValue) _cashAnimation.RollTo(reward.cash());
            if (_flyCashCount > 0) --_flyCashCount;
            reward.OnCashFlyEffectFinish();
            break;
        // Fission has no label or counter here, so landing gives only feedback, under the same
        // vibration key as cash.
        case AnimationType::Fission:
            SVibrationManager::ShortVibrateLimit("show_fly_ani_finish_cash", 1, 0.3f);
            SAudioManager::PlayUISoundLimit(AudioConfig::rewardMoneyLittle(), 0.2f, 1);
            break;
    }
}

// Unlike a landing, a loss makes no sound and does not notify the presenter. It starts a roll only
// when it takes the counter from 1 to 0 and the label still differs from the balance.
void RewardRefreshAnimation::OnCoinLost(AnimationType type) {
    RewardPresenter& reward = SPlayer::reward();
    // The last coin in the air brings the label to the balance, landed or not.
    if (type == AnimationType::Gold && _flyGoldCount > 0 && --_flyGoldCount == 0 &&
        reward.gold() != _goldAnimation.curValue)
        _goldAnimation.RollTo(reward.gold());
    // The decrement is part of the condition, so the type and positive tests must stay ahead of
    // it; otherwise a lost gold coin would lower the cash counter.
    if (type == AnimationType::Cash && _flyCashCount > 0 && --_flyCashCount == 0 &&
        reward.cash() != _cashAnimation.curValue)
        _cashAnimation.RollTo(reward.cash());
}
