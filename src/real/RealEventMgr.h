#pragma once
// The activity's event list, keyed by owner. Events are pushed on the main thread from the
// second tick, the rules and the dialogs; a handler may add or remove listeners (the change
// applies from the next push) and may push other events.
#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

enum class RealEventType : int32_t {
    OnFuncAbChanged = 0,
    OnSecondTick = 1,
    OnProgressChanged = 2,  // args[0]: prize id (int32_t)
    RefreshSpin = 3,
    OnNewActivityComing = 4,
    RewardFlyAnimation = 5,  // args[0]: PrizeRewardBean
    // A video reward was paid: args[0] the slot or bubble index (int32_t), args[1] the bean.
    OnSpinReward = 6,
    OnBubbleReward = 7,
    OnLuckyPackageReward = 8,  // args[0]: PrizeRewardBean, args[1]: close type (int32_t)
};

using RealEventArgs = std::vector<std::any>;
using RealCallBack = std::function<void()>;
using RealCallBackArgs = std::function<void(const RealEventArgs&)>;

struct RealListenerItem {
    RealEventType _type;
    RealCallBack _callback;
    RealCallBackArgs _callbackArgs;
    bool _alive = true;
};

class RealEventMgr {
  public:
    static constexpr const char* TAG = "RealEventMgr";

    void AddListener(const void* owner, RealEventType type, RealCallBack cb);
    void AddListener(const void* owner, RealEventType type, RealCallBackArgs cb);
    void RemoveListener(const void* owner);
    void PushEvent(RealEventType type, const RealEventArgs& args = {});
    bool HasListener(const void* owner) const;

  private:
    // Items are never erased during a push (they are marked dead), so a push walks stable
    // nodes; owners and items added during a push are skipped until the next one.
    // Owners in the order they first subscribed.
    std::vector<std::pair<const void*, std::list<RealListenerItem>>> _items;
    std::list<RealListenerItem>* Find(const void* owner);
    const std::list<RealListenerItem>* Find(const void* owner) const;
    int _pushDepth = 0;
    void Compact();
};
