// Headless economy simulation: drives the real rule presenters and tuning tables with a simple
// model of the table (no physics) and a player who taps whenever coins are left, and prints
// gold, cash, spins, crazy modes and the time to each cash-out goal per tuning profile.
//
//   economy_sim                 one simulated hour per profile (150, 300, 1000)
//   economy_sim --minutes 600   longer runs (a new day starts every 24 simulated hours)
//   economy_sim --smoke         three simulated minutes per profile (CI)
//   economy_sim --activity      days the real-prize activity takes per prize and start condition
#include <CLI/CLI.hpp>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/JsonMeta.h"
#include "core/RandomUtil.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/STimer.h"
#include "economy_sim_activity.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"

namespace {

// Model of the table, chosen to match what the pusher does on average rather than coin by coin.
struct TableModel {
    // Coins lying on the table before anything falls over the edge.
    int capacity = 110;
    // Each push round, every item beyond the capacity falls with this chance.
    double fallChancePerRound = 0.35;
    float roundSeconds = 2.0f;
    float crazyRoundSeconds = 0.7f;  // the plate runs faster in crazy mode
    // Where a falling item goes.
    double slotShare = 0.06;
    double sideShare = 0.12;  // lost over the sides without pay (walls down)
    // Tower layout: coins per layer of a normal tower and coins of a big tower.
    int towerCoinsPerLayer = 6;
    // A big cash tower is laid as this fixed number of coins; the other towers get 12 layers of
    // towerCoinsPerLayer, so 12 * 6 = 72 coins.
    int bigTowerCoins = 36;
    // Player.
    float tapInterval = 0.4f;
    float adSeconds = 30.f;
    float dialogSeconds = 3.f;
    float reelSeconds = 4.f;
    double spinAgainTakeChance = 0.5;
    double crazyDoubleTakeChance = 0.5;
};

// The value is fixed when the item is laid and travels with it until it leaves, so later changes
// to the spawn values do not touch items already on the table. Chips carry 0.
struct Item {
    EntityType kind;
    int value;
};

struct Stats {
    int64_t tapped = 0, paid = 0, lostSide = 0, slotEntries = 0;
    int spins = 0, wins = 0, spinAgains = 0, crazyModes = 0, coinAds = 0, mysteryItems = 0;
    // Minus one means not reached yet. CheckGoals relies on it to record the first crossing and
    // GoalText to print "not-reached".
    double goldGoalMinute = -1, cashGoalMinute = -1;
};

// Wraps the process-wide SPlayer state, so two instances must not be alive at once: the
// constructor resets that state for itself.
class Sim {
  public:
    Sim(int profile, bool audit, const TableModel& m, uint64_t seed)
        : _profile(profile), _audit(audit), _m(m) {
        // The reset comes before the settings, which it would otherwise wipe, and the settings
        // come before the presenters' Init and OnEnter, so those see the right profile. Seeding
        // here makes a run repeatable for the same seed and options.
        engine::Random::Seed(seed);
        engine::Prefs::ResetInMemory();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        GameSdkData& sdk = SPlayer::gameSdkData();
        sdk.openMoney = true;
        sdk.auditModeSwitch = audit;
        sdk.numerical_version = profile;
        JsonMeta::instance();
        SDataManager::instance().CheckInit();
        // Two separate loops, so that all presenters have finished Init before the first OnEnter
        // runs.
        for (SPresenter* p : SPlayer::instance().presenters())
            p->Init();
        for (SPresenter* p : SPlayer::instance().presenters())
            p->OnEnter();
        SPlayer::slot().EnterMainScene();
        _goldGoal = GoalTarget(profile, 1);
        _cashGoal = GoalTarget(profile, 2);
        Subscribe();
        LayFirstPlayCoins();
    }

    // The listeners capture this and sit in presenters that outlive the Sim, so they must be
    // removed before it goes.
    ~Sim() { SPlayer::RemoveAllListener(this); }

    // The minutes are an absolute point on the simulated clock, not a duration: _t carries on
    // between calls, so Run(60) followed by Run(120) simulates one more hour.
    void Run(double minutes, bool print) {
        const float dt = 0.05f;
        const double end = minutes * 60.0;
        // Rows every 10 minutes for short runs, daily for runs of days.
        const double rowEvery = minutes > 180 ? 86400.0 : 600.0;
        double nextRow = 0;
        if (print) PrintHeader();
        while (_t < end) {
            Step(dt);
            if (print && _t >= nextRow) {
                PrintRow();
                nextRow += rowEvery;
            }
        }
        // Avoids printing the closing row twice. A 60-minute run prints a row on reaching 3600 s
        // and moves nextRow to 4200; 3600 is below 4200 - 600 + 1, so it stops here. A 3-minute
        // run ends at 180 s with nextRow at 600, 180 is not below 1, and the closing row is
        // printed.
        if (print && _t < nextRow - rowEvery + 1.0) return;  // the last row is printed
        if (print) PrintRow();
    }

    const Stats& stats() const { return _s; }
    double minutes() const { return _t / 60.0; }

    void PrintSummary() const {
        auto& r = SPlayer::reward();
        std::printf(
            "profile=%d audit=%d minutes=%.0f gold=%lld cash=%s spins=%d wins=%d "
            "crazy=%d taps=%lld coinAds=%d goldGoal=%s cashGoal=%s\n",
            _profile, _audit ? 1 : 0, minutes(), static_cast<long long>(r.gold()),
            r.cashString().c_str(), _s.spins, _s.wins, _s.crazyModes,
            static_cast<long long>(_s.tapped), _s.coinAds, GoalText(_s.goldGoalMinute).c_str(),
            GoalText(_s.cashGoalMinute).c_str());
    }

  private:
    // Minutes of simulated time as hours and the day it falls on (day 1 is the first day).
    static std::string GoalText(double minute) {
        if (minute < 0) return "not-reached";
        char b[48];
        // Minute 1500 gives 25.0h(day2): 1500 / 60 is 25, and 1500 / 1440 cuts down to 1 before
        // the 1 is added.
        std::snprintf(b, sizeof b, "%.1fh(day%d)", minute / 60.0,
                      static_cast<int>(minute / 1440.0) + 1);
        return b;
    }

    void PrintHeader() const {
        std::printf("# profile %d%s\n", _profile, _audit ? " (audit mode)" : "");
        std::printf("%6s %10s %10s %6s %6s %6s %6s %6s %6s %6s\n", "minute", "gold", "cash$",
                    "taps", "paid", "spins", "wins", "crazy", "energy", "onTable");
    }

    void PrintRow() const {
        auto& r = SPlayer::reward();
        std::printf("%6.0f %10lld %10s %6lld %6lld %6d %6d %6d %6d %6zu\n", minutes(),
                    static_cast<long long>(r.gold()), r.cashString().c_str(),
                    static_cast<long long>(_s.tapped), static_cast<long long>(_s.paid), _s.spins,
                    _s.wins, _s.crazyModes, SPlayer::crazyMode().energy(), _table.size());
    }

    void Subscribe() {
        // Nothing draws the reels here, so a timer reports the end of the spin to the presenter
        // after reelSeconds. That timer advances only while the table runs, so an open dialog
        // holds the reels too.
        auto& slot = SPlayer::slot();
        slot.listener.OnStartSpin(this, [this] {
            _s.spins++;
            _timer.SetTimer(_m.reelSeconds, [] { SPlayer::slot().OnSpinFinish(); });
        });
        slot.listener.OnSpinFinish(this, [this] { OnSpinFinish(); });
        auto& crazy = SPlayer::crazyMode();
        crazy.listener.OnEnterCrazyMode(this, [this] { OnEnterCrazy(); });
        crazy.listener.OnExitCrazyMode(this, [this] { OnExitCrazy(); });
    }

    // The coin carpet of a brand-new game: 72 green coins.
    void LayFirstPlayCoins() {
        // Audit mode overrides the profile with value 1. The 72 coins stay below the capacity of
        // 110, so nothing falls until at least 39 more items have been laid.
        int v = _audit ? 1 : _profile == 1000 ? 20 : _profile == 300 ? 20 : 10;
        for (int i = 0; i < 72; ++i)
            AddItem({EntityType::GreenCoin, v});
        SPlayer::game().hadFinishFirstPlayCoin(true);
    }

    // Keeps the presenter's on-table sums in step with _table; RemoveFromSums is the counterpart.
    // A green coin must be in _table before RebuildTableCash runs, because that walks the
    // container.
    void AddItem(Item it) {
        auto& r = SPlayer::reward();
        if (it.kind == EntityType::GoldCoin) r.goldValueOnTable(r.goldValueOnTable() + it.value);
        _table.push_back(it);
        if (it.kind == EntityType::GreenCoin) {
            r.greenValueOnTable(r.greenValueOnTable() + it.value);
            RebuildTableCash();
        }
    }

    // Sums the cash from scratch instead of adding a difference, so one conversion state applies
    // to the whole carpet. It walks the table each time a green coin comes or goes.
    void RebuildTableCash() {
        auto& r = SPlayer::reward();
        r.cashCountOnTable(0);
        for (const Item& i : _table)
            if (i.kind == EntityType::GreenCoin)
                r.cashCountOnTable(r.cashCountOnTable() + r.CalcCashWithGreenValueTable(i.value));
    }

    void DropCoin(EntityType kind) {
        auto& r = SPlayer::reward();
        int v = kind == EntityType::GreenCoin ? r.CalcGreenCoinSpawnValue()
                                              : r.CalcGoldCoinSpawnValue();
        AddItem({kind, v});
    }

    // An item leaves the table over the front edge or into the slot opening.
    void PayOut(const Item& it, bool intoSlot) {
        // An item in the slot opening is also paid like one over the front edge; the slot call
        // comes on top of the pay.
        auto& r = SPlayer::reward();
        auto& game = SPlayer::game();
        if (intoSlot) {
            _s.slotEntries++;
            SPlayer::slot().EntityEnterSlotArea(static_cast<int>(it.kind));
        }
        if (it.kind == EntityType::GoldCoin) {
            // Once gold has reached the limit, coins of value 1 and 5 pay a tenth into floatGold
            // instead of their value into gold: a 5 adds 0.5 there. Other values still pay in
            // full, so a 20 adds 20 to gold. The test is made before the balance changes.
            bool limit = r.gold() >= game.goldRatioLimit();
            bool f1 = limit && it.value == 1, f5 = limit && it.value == 5;
            r.AddGoldFromEntity(it.value, f1, f5);
            RemoveFromSums(it);
            if (f1)
                r.floatGold(r.floatGold() + 0.1f);
            else if (f5)
                r.floatGold(r.floatGold() + 0.5f);
            else
                r.gold(r.gold() + it.value);
        } else if (it.kind == EntityType::GreenCoin) {
            // Converted once, before the coin leaves the sums and before the balance grows, so the
            // presenter and the balance get the same amount.
            int64_t amount = r.CalcCashWithGreenValue(it.value);
            r.AddGreenFromEntity(amount);
            RemoveFromSums(it);
            r.cash(r.cash() + amount);
        } else {
            // Chips add no gold or cash, but they count as paid and charge the crazy mode energy
            // like a coin.
            _s.mysteryItems++;
        }
        _s.paid++;
        SPlayer::crazyMode().AddEnergy(1);
        // Goals are tested only here, so gold or cash granted outside PayOut, such as a doubled
        // crazy reward, is noticed at the next paid item.
        CheckGoals();
    }

    // The item must already be out of _table, as PushRound ensures by popping it first; otherwise
    // RebuildTableCash would count it again.
    void RemoveFromSums(const Item& it) {
        auto& r = SPlayer::reward();
        if (it.kind == EntityType::GoldCoin) r.goldValueOnTable(r.goldValueOnTable() - it.value);
        if (it.kind == EntityType::GreenCoin) {
            r.greenValueOnTable(r.greenValueOnTable() - it.value);
            RebuildTableCash();
        }
    }

    // Thresholds of the gold and cash cash-out goals of the profile.
    static int64_t GoalTarget(int profile, int id) {
        // Profiles other than 300 and 1000 use the base table. An id that is missing gives 0,
        // which CheckGoals takes as no goal.
        const RedeemConfig& c = JsonMeta::redeemConfig();
        const auto& map = profile == 1000 ? c.config1000 : profile == 300 ? c.config300 : c.config;
        auto it = map.find(std::to_string(id));
        return it == map.end() ? 0 : it->second.collectTarget;
    }

    void CheckGoals() {
        auto& r = SPlayer::reward();
        if (_s.goldGoalMinute < 0 && _goldGoal > 0 && r.gold() >= _goldGoal)
            _s.goldGoalMinute = minutes();
        if (_s.cashGoalMinute < 0 && _cashGoal > 0 && r.cash() >= _cashGoal)
            _s.cashGoalMinute = minutes();
    }

    void PushRound() {
        // At or below capacity the loop does not run. With 150 items the excess is 40 and about 14
        // fall. Taps alone lay about 5 coins per two-second round, so the excess settles near 5 /
        // 0.35, or 14 items.
        int excess = static_cast<int>(_table.size()) - _m.capacity;
        int falls = 0;
        for (int i = 0; i < excess; ++i)
            if (RandomUtil::IsInChance(_m.fallChancePerRound)) falls++;
        bool walls = SPlayer::pusherHand().IsWallRaiseUp();
        for (int i = 0; i < falls && !_table.empty(); ++i) {
            // The oldest item goes first, since AddItem appends at the back. It is popped before
            // it is paid so that the sums are rebuilt without it.
            Item it = _table.front();
            _table.pop_front();
            // One draw decides the way out: below 0.06 is the slot, from 0.06 to 0.18 the sides,
            // the rest the front edge. With the walls up the side band pays too, so a draw of 0.10
            // is lost or paid depending on the walls, and the front share rises from 0.82 to 0.94.
            double u = RandomUtil::value();
            if (u < _m.slotShare) {
                PayOut(it, true);
            } else if (!walls && u < _m.slotShare + _m.sideShare) {
                _s.lostSide++;
                RemoveFromSums(it);
            } else {
                PayOut(it, false);
            }
        }
    }

    void OnSpinFinish() {
        // A copy, so that the calls on the slot presenter below cannot change the result while it
        // is being examined.
        const BonusResult r = SPlayer::slot().bonusResult();
        auto& slot = SPlayer::slot();
        if (r.isWin) {
            _s.wins++;
            if (r.isTower()) {
                bool green = r.isCashTower();
                // The callback runs after r is gone, so the flags are captured by value. The coins
                // land after 3 s and the slot is told 1.35 s later that the tower is done.
                _timer.SetTimer(3.f, [this, green, big = r.isBigTower] {
                    if (green && big) {
                        // Coins of a big cash tower have a fixed value per profile instead of the
                        // presenter's spawn value: profile 1000 lays 36 * 100 = 3600 of green
                        // value.
                        int v = _profile == 1000 ? 100 : _profile == 300 ? 20 : 10;
                        for (int i = 0; i < _m.bigTowerCoins; ++i)
                            AddItem({EntityType::GreenCoin, v});
                    } else {
                        for (int i = 0; i < 12 * _m.towerCoinsPerLayer; ++i)
                            DropCoin(green ? EntityType::GreenCoin : EntityType::GoldCoin);
                    }
                    _timer.SetTimer(1.35f, [] { SPlayer::slot().OnSlotRewardTowerFinish(); });
                });
            } else if (r.isMysteryItem()) {
                // Value 0 keeps chips out of the gold and green sums, yet they take up capacity
                // and so help push coins off. There is no tower to wait for, so the slot is told
                // at once.
                for (size_t i = 0; i < r.mysteryInfo.size(); ++i)
                    AddItem({EntityType::Chip, 0});
                slot.OnSlotRewardTowerFinish();
            }
        } else if (slot.isSlotAgainShowing()) {
            // Drawn before the dialog opens because the answer sets its length: a video takes 30
            // s, declining 3 s. Either way the callback has to tell the slot how to go on.
            bool take = RandomUtil::IsInChance(_m.spinAgainTakeChance);
            OpenDialog(take ? _m.adSeconds : _m.dialogSeconds, [take] {
                if (take)
                    SPlayer::slot().SpinAgain();
                else
                    SPlayer::slot().OnSlotAgainShowFinish();
            });
            if (take) _s.spinAgains++;
        }
    }

    void OnEnterCrazy() {
        _s.crazyModes++;
        RewardConfig::CrazyCoinEntry e = SPlayer::crazyMode().crazyCoinConfig();
        // Waves follow one another at 0.1 s per coin. With 20 gold, 10 green and a second gold
        // wave they start at 1 s, 3 s and 4 s. The callbacks copy count and kind because this
        // function has returned when they run.
        auto wave = [this](float at, int count, EntityType kind) {
            _timer.SetTimer(at, [this, count, kind] {
                // The whole wave is added to the waiting count before its first coin drops, and
                // each drop takes one off, so the count does not touch zero between coins of a
                // wave.
                auto& c = SPlayer::crazyMode();
                if (kind == EntityType::GoldCoin)
                    c.waitSpawnGoldCoin(c.waitSpawnGoldCoin() + count);
                else
                    c.waitSpawnGreenCoin(c.waitSpawnGreenCoin() + count);
                for (int i = 0; i < count; ++i)
                    _timer.SetTimer(0.1f * static_cast<float>(i) + 0.001f, [this, kind] {
                        DropCoin(kind);
                        auto& cc = SPlayer::crazyMode();
                        if (kind == EntityType::GoldCoin)
                            cc.waitSpawnGoldCoin(cc.waitSpawnGoldCoin() - 1);
                        else
                            cc.waitSpawnGreenCoin(cc.waitSpawnGreenCoin() - 1);
                    });
            });
        };
        wave(1.f, e.goldCoin1, EntityType::GoldCoin);
        wave(1.f + 0.1f * e.goldCoin1, e.greenCoin, EntityType::GreenCoin);
        wave(1.f + 0.1f * (e.goldCoin1 + e.greenCoin), e.goldCoin2, EntityType::GoldCoin);
    }

    // The end reward dialog pays the mode's earnings once more when the player doubles them.
    void OnExitCrazy() {
        auto& c = SPlayer::crazyMode();
        // Read now and captured by value, so whatever the presenter does before the dialog closes
        // cannot alter the amount that is doubled.
        int64_t gold = c.EndRewardGold(), cash = c.crazyModeEarnGreen();
        // The first doubling is accepted without a random draw and costs only the short dialog
        // time instead of a video.
        bool take = _firstCrazyDouble || RandomUtil::IsInChance(_m.crazyDoubleTakeChance);
        float wait =
            _firstCrazyDouble ? _m.dialogSeconds : (take ? _m.adSeconds : _m.dialogSeconds);
        _firstCrazyDouble = false;
        OpenDialog(wait, [take, gold, cash] {
            if (!take) return;
            SPlayer::reward().AddGoldWithFlyEffect(gold);
            if (cash > 0) SPlayer::reward().AddCashWithFlyEffect(cash);
        });
    }

    // A dialog stops the table until it closes.
    void OpenDialog(float seconds, std::function<void()> onClose) {
        // Queued, not replaced: a dialog opened while another is showing starts its countdown when
        // it reaches the front, so 30 s and 3 s hold the table for 33 s.
        _dialogs.push_back({seconds, std::move(onClose)});
        SPlayer::isRunning(false);
    }

    void Step(float dt) {
        _t += dt;
        // Dialogs close one after the other; the table runs when none is open.
        if (!_dialogs.empty()) {
            _dialogs.front().left -= dt;
            if (_dialogs.front().left <= 0) {
                // The callback is moved out because pop_front destroys its dialog. Running is
                // restored before the call, since the callback may open another dialog and stop
                // the table again; the other order would let the table run under it.
                auto cb = std::move(_dialogs.front().onClose);
                _dialogs.pop_front();
                if (_dialogs.empty()) SPlayer::isRunning(true);
                cb();
            }
        }
        // Sampled after the dialogs and before the presenters update, so a dialog opened later in
        // this step stops the table from the next step on. Presenter updates and the day clock go
        // on while the table stands still.
        bool running = SPlayer::isRunning();
        for (SPresenter* p : SPlayer::instance().presenters())
            p->Update(dt);
        if (running) {
            _timer.Update(dt);
            Player(dt);
            _roundLeft -= dt;
            if (_roundLeft <= 0) {
                // Added to the remainder instead of assigned, so a small overshoot does not
                // lengthen the rounds.
                _roundLeft +=
                    SPlayer::crazyMode().isInCrazyMode ? _m.crazyRoundSeconds : _m.roundSeconds;
                PushRound();
            }
            _dripLeft -= dt;
            if (_dripLeft <= 0) {
                _dripLeft += 0.8f;
                Drip();
            }
        }
        _second += dt;
        if (_second >= 1.f) {
            _second -= 1.f;
            for (SPresenter* p : SPlayer::instance().presenters())
                p->OnSecondTick();
            // Time spent in dialogs counts towards the day. The video budget is renewed together
            // with the presenters' daily reset.
            if (++_daySeconds >= 86400) {
                _daySeconds = 0;
                _coinAdsToday = 0;
                for (SPresenter* p : SPlayer::instance().presenters())
                    p->OnNewDay();
            }
        }
    }

    // Lays the coins the slot presenter has waiting, at most 5 per call, with green held back
    // until no gold is waiting. With 7 gold coins waiting, this call drops 5.
    void Drip() {
        auto& slot = SPlayer::slot();
        if (slot.waitSlotGoldCoin() >= 5) {
            slot.SpawnSlotGoldCoin(5);
            for (int i = 0; i < 5; ++i)
                DropCoin(EntityType::GoldCoin);
        } else if (slot.waitSlotGoldCoin() >= 1) {
            slot.SpawnSlotGoldCoin(1);
            DropCoin(EntityType::GoldCoin);
        } else if (slot.waitSlotGreenCoin() >= 5) {
            slot.SpawnSlotCashCoin(5);
            for (int i = 0; i < 5; ++i)
                DropCoin(EntityType::GreenCoin);
        } else if (slot.waitSlotGreenCoin() >= 1) {
            slot.SpawnSlotCashCoin(1);
            DropCoin(EntityType::GreenCoin);
        }
    }

    void Player(float dt) {
        auto& game = SPlayer::game();
        _tapLeft -= dt;
        if (_tapLeft > 0) return;
        _tapLeft = _m.tapInterval;
        if (game.coinCount() > 0) {
            // A green coin is charged to both counts, so green coins are a part of coinCount and
            // not an extra supply.
            game.CostCoinCount(1);
            _s.tapped++;
            if (game.greenCoinCount() > 0) {
                game.CostGreenCoinCount(1);
                DropCoin(EntityType::GreenCoin);
            } else {
                DropCoin(EntityType::GoldCoin);
            }
        } else if (_coinAdsToday < SPlayer::gameSdkData().freeBuyCoinDaily) {
            // Out of coins: watch a video for 50 more.
            _coinAdsToday++;
            _s.coinAds++;
            // The dialog stops the table and with it the tapping, so the 50 coins arrive before
            // the empty purse is looked at again and one shortage does not open two videos.
            OpenDialog(_m.adSeconds, [] { SPlayer::game().AddCoinCount(50); });
        }
    }

    struct Dialog {
        float left;
        std::function<void()> onClose;
    };

    int _profile;
    bool _audit;
    TableModel _m;
    Stats _s;
    // Front is the oldest item and the next to fall.
    std::deque<Item> _table;
    std::deque<Dialog> _dialogs;
    STimer _timer;
    double _t = 0;
    // Starting at zero makes the first step push, drip and tap at once.
    float _second = 0, _roundLeft = 0, _dripLeft = 0, _tapLeft = 0;
    int _daySeconds = 0, _coinAdsToday = 0;
    bool _firstCrazyDouble = true;
    int64_t _goldGoal = 0, _cashGoal = 0;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Brimquay economy simulation"};
    double minutes = 60;
    bool smoke = false, audit = false;
    uint64_t seed = 1;
    std::vector<int> profiles{150, 300, 1000};
    TableModel m;
    app.add_option("--minutes", minutes, "simulated minutes per profile")
        ->check(CLI::PositiveNumber);
    app.add_option("--profile", profiles, "tuning profiles to run (150, 300, 1000)")
        ->check(CLI::IsMember({150, 300, 1000}));
    app.add_option("--seed", seed, "random seed");
    app.add_flag("--audit", audit, "run in audit mode (reduced economy)");
    app.add_flag("--smoke", smoke, "a few simulated minutes per profile (CI)");
    app.add_option("--spin-again", m.spinAgainTakeChance,
                   "chance that the player takes a spin-again video")
        ->check(CLI::Range(0.0, 1.0));
    bool activity = false;
    activity_sim::Player player;
    app.add_flag("--activity", activity, "report the real-prize activity instead");
    app.add_option("--activity-spins", player.spinsPerDay, "activity spin videos a day");
    app.add_option("--activity-bubbles", player.bubblesPerDay, "activity bubble videos a day");
    app.add_option("--activity-packages", player.packagesPerDay, "lucky packages tapped a day");
    CLI11_PARSE(app, argc, argv);
    // Wins over --minutes when both are given.
    if (smoke) minutes = 3;
    if (activity) {
        // The table's cash decides when a round may start: simulated until it is reached.
        auto cashDay = [&](int profile, int dollars) {
            Sim sim(profile, audit, m, seed);
            // Looks once per simulated hour for up to 504 hours, so the answer is in steps of 1/24
            // day: reached at hour 36 gives 1.5.
            for (int hour = 1; hour <= 21 * 24; ++hour) {
                sim.Run(hour * 60.0, false);
                // Cash is held in units of a ten-thousandth of a dollar, so 100 dollars compare as
                // 1000000.
                if (SPlayer::reward().cash() >= static_cast<int64_t>(dollars) * 10000)
                    return hour / 24.0;
            }
            return -1.0;
        };
        activity_sim::Report(profiles, player, seed, cashDay);
        return 0;
    }

    for (int profile : profiles) {
        // Scoped to the loop body so that its listeners are gone before the next profile resets
        // the shared state.
        Sim sim(profile, audit, m, seed);
        sim.Run(minutes, true);
        sim.PrintSummary();
    }
    return 0;
}
