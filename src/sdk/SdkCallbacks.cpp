/*
 * Carries platform events over to the main thread. The ad and app callbacks log on the calling
 * thread and queue their stored action; the share callback copies its arguments into a queued task
 * that both logs and forwards. The share receiver is one unlocked pointer for all callback
 * objects, so it must be set on the main thread, where the queued tasks read it.
 */
#include "sdk/SdkCallbacks.h"

#include <fmt/format.h>

#include <sstream>
#include <thread>

#include "core/Loom.h"
#include "sdk/DebugUtils.h"

namespace {
ISdkFissionCallback* g_fissionReceiver = nullptr;

std::string ThreadName() {
    std::ostringstream os;
    os << std::this_thread::get_id();
    return os.str();
}
}  // namespace

void SdkAdCallbackImp::OnRewarded(int position) {
    // exchange sets the flag and returns its old value in one step, so of two threads reporting
    // together just one sees false and queues the action.
    if (_hadReward.exchange(true)) {
        DebugUtils::Log(fmt::format("SdkManager_Game--OnRewarded again, ignored,{}", position));
        return;
    }
    DebugUtils::Log(fmt::format("SdkManager_Game--OnRewarded,{}", position));
    if (_action) Loom::QueueOnMainThread(_action);
}

void SdkAdCallbackImp::OnAdClosed(int position) {
    DebugUtils::Log(
        fmt::format("SdkManager_Game--OnAdClosed,{}--thread:{}", position, ThreadName()));
}

void SdkAppCallbackImp::OnAppStart() {
    DebugUtils::Log("SdkManager_Game--OnAppStart");
    if (_action) Loom::QueueOnMainThread(_action);
}

void SdkFissionCallbackImp::ShowShareReward(int rewardType, double rewardVal) {
    Loom::QueueOnMainThread([rewardType, rewardVal] {
        DebugUtils::Log(fmt::format("SdkManager_Game--ShowShareReward, rewardType={}, rewardVal={}",
                                    rewardType, rewardVal));
        // The receiver is looked up when the task runs, not when it was queued, so one dropped in
        // between is not called.
        if (g_fissionReceiver) g_fissionReceiver->ShowShareReward(rewardType, rewardVal);
    });
}

void SdkFissionCallbackImp::OnShareSwitchStateChange(bool fissionSwitchOpen, bool crossSwitchOpen,
                                                     int rewardType, double targetRewardVal) {
    Loom::QueueOnMainThread([=] {
        DebugUtils::Log(fmt::format(
            "SdkManager_Game--OnShareSwitchStateChange, fissionSwitchOpen={}, crossSwitchOpen={}, "
            "rewardType={}, targetRewardVal={}",
            fissionSwitchOpen, crossSwitchOpen, rewardType, targetRewardVal));
        if (g_fissionReceiver)
            g_fissionReceiver->OnShareSwitchStateChange(fissionSwitchOpen, crossSwitchOpen,
                                                        rewardType, targetRewardVal);
    });
}

void SdkFissionCallbackImp::SetReceiver(ISdkFissionCallback* receiver) {
    g_fissionReceiver = receiver;
}

ISdkFissionCallback* SdkFissionCallbackImp::receiver() {
    return g_fissionReceiver;
}
