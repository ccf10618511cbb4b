/*
 * Runs two countdowns kept in the saved game data: the cooldown after a table shake and the time
 * the side walls stay up. ShakeWorld and WallRaiseUp start them, and OnSecondTick takes one off
 * each while the game is running. Changes are marked dirty and announced through the listener.
 * Init has to bind the saved data before the other operations, since most of them use it
 * unchecked.
 */
#include "rules/PusherHandPresenter.h"

#include <algorithm>

#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "records/GameData.h"

void PusherHandPresenter::Init() {
    _option = &SDataManager::instance().gameDataOption;
    _data = &_option->data;
}

// The walls read IsWallRaiseUp when they start, so no event here.
void PusherHandPresenter::OnEnter() {
    _isWallRaiseUp = _data && _data->wallRaiseUpTime > 0;
}

void PusherHandPresenter::Update(float dt) {
    _timer.Update(dt);
}

int PusherHandPresenter::shakeWorldCD() const {
    return _data->shakeWorldCD;
}
int PusherHandPresenter::wallRaiseUpTime() const {
    return _data->wallRaiseUpTime;
}

ResultCode PusherHandPresenter::ShakeWorld() {
    if (_data->shakeWorldCD > 0) return ResultCode::InCooldown;
    // The cooldown is set before either event goes out, so a handler reading shakeWorldCD already
    // gets the new value.
    _data->shakeWorldCD = JsonMeta::global().shakeWorldCD;
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnShakeWorldTimeChanged);
    listener.EmitEvent(EventType::OnShakeWorld);
    return ResultCode::Ok;
}

ResultCode PusherHandPresenter::WallRaiseUp() {
    if (_isWallRaiseUp) return ResultCode::InCooldown;
    _isWallRaiseUp = true;
    // Adds to whatever time is left instead of replacing it; from 0 with a duration of 30, it
    // becomes 30.
    _data->wallRaiseUpTime += JsonMeta::global().wallRaiseUpDuration;
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnWallRaiseUp);
    listener.EmitEvent(EventType::OnWallRaiseUpTimeChanged);
    return ResultCode::Ok;
}

void PusherHandPresenter::OnSecondTick() {
    if (!_data) return;
    if (_data->wallRaiseUpTime > 0 && SPlayer::isRunning()) ReduceWallRaiseUpTime(1);
    if (_data->shakeWorldCD > 0 && SPlayer::isRunning()) ReduceShakeWorldCD(1);
}

void PusherHandPresenter::ReduceWallRaiseUpTime(int delta) {
    if (_data->wallRaiseUpTime <= 0) return;
    _data->wallRaiseUpTime -= delta;
    // With 1 left, a tick stores 0, lowers the walls and then reports the time, so OnWallRaiseDown
    // handlers already read 0.
    if (_data->wallRaiseUpTime <= 0) {
        _data->wallRaiseUpTime = 0;
        WallRaiseDown();
    }
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnWallRaiseUpTimeChanged);
}

void PusherHandPresenter::ReduceShakeWorldCD(int delta) {
    if (_data->shakeWorldCD <= 0) return;
    _data->shakeWorldCD = std::max(_data->shakeWorldCD - delta, 0);
    _option->SetDirty(false);
    listener.EmitEvent(EventType::OnShakeWorldTimeChanged);
}

void PusherHandPresenter::WallRaiseDown() {
    // The flag lets OnWallRaiseDown go out once per raise.
    if (!_isWallRaiseUp) return;
    _isWallRaiseUp = false;
    listener.EmitEvent(EventType::OnWallRaiseDown);
}

nlohmann::json PusherHandPresenter::StateJson() const {
    if (!_data) return nlohmann::json::object();
    return {
        {"shakeWorldCD", shakeWorldCD()},       {"isShakeWorldInCD", isShakeWorldInCD()},
        {"wallRaiseUpTime", wallRaiseUpTime()}, {"isWallRaiseUp", IsWallRaiseUp()},
        {"isFullPushRound", isFullPushRound},
    };
}
