#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/SEventDispatch.h"

namespace {

enum class Ev { A = 0, B = 1, C = 2, F = 5 };

struct Dispatch : SEventDispatch<Ev> {};

// Records callbacks in the order they ran.
struct Recorder {
    std::vector<std::string> seen;
    SEventDispatch<Ev>::Callback Note(std::string what) {
        return [this, what] { seen.push_back(what); };
    }
};

int ownerA, ownerB, ownerC;

}  // namespace

TEST(SEventDispatch, CallsSubscribersInOrderAndRemoveDropsEveryKindOfAnOwner) {
    Dispatch d;
    Recorder r;
    d.Add(&ownerA, Ev::A, r.Note("a1"));
    d.Add(&ownerB, Ev::A, r.Note("b1"));
    d.Add(&ownerA, Ev::A, r.Note("a2"));
    d.Add(&ownerA, Ev::B, r.Note("aB"));
    d.EmitEvent(Ev::A);
    d.EmitEvent(Ev::B);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a1", "b1", "a2", "aB"}));

    r.seen.clear();
    d.Remove(&ownerA);
    d.Remove(&ownerC);  // never subscribed: nothing happens
    d.EmitEvent(Ev::A);
    d.EmitEvent(Ev::B);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"b1"}));
    EXPECT_FALSE(d.items.HasOwner(&ownerA));
}

TEST(SEventDispatch, ListsGrowOnlyWhenSubscribing) {
    Dispatch d;
    d.EmitEvent(Ev::C);
    EXPECT_EQ(d.items.kindCount(), 0u);
    EXPECT_TRUE(d.items[Ev::F].empty());
    EXPECT_EQ(d.items.kindCount(), 0u);
    d.Add(&ownerA, Ev::F, [] {});
    EXPECT_EQ(d.items.kindCount(), 6u);
    EXPECT_EQ(d.items[Ev::F].size(), 1u);
}

TEST(SEventDispatch, ChangesDuringAnEmissionApplyWhenItEnds) {
    Dispatch d;
    Recorder r;
    d.Add(&ownerA, Ev::A, [&] {
        r.seen.push_back("a1");
        d.Remove(&ownerA);                      // own owner: the rest of this emission still runs
        d.Add(&ownerC, Ev::A, r.Note("late"));  // not called in this emission
    });
    d.Add(&ownerA, Ev::A, r.Note("a2"));
    d.Add(&ownerB, Ev::A, r.Note("b"));
    d.EmitEvent(Ev::A);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a1", "a2", "b"}));
    EXPECT_FALSE(d.items.isLocked());

    r.seen.clear();
    d.EmitEvent(Ev::A);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"b", "late"}));
}

TEST(SEventDispatch, AddThenRemoveInOneEmissionLeavesNoSubscription) {
    Dispatch d;
    int calls = 0;
    d.Add(&ownerA, Ev::A, [&] {
        d.Add(&ownerB, Ev::B, [&] { ++calls; });
        d.Remove(&ownerB);
    });
    d.EmitEvent(Ev::A);
    d.EmitEvent(Ev::B);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(d.items.HasOwner(&ownerB));
}

// An event emitted from inside another event of the same publisher (a finished spin starting
// the next one): the inner walk's end must not apply the queue under the outer walk.
TEST(SEventDispatch, NestedEmissionDefersChangesUntilTheOutermostWalkEnds) {
    Dispatch d;
    Recorder r;
    d.Add(&ownerA, Ev::A, [&] {
        r.seen.push_back("outer-a");
        d.EmitEvent(Ev::B);
        EXPECT_TRUE(d.items.isLocked()) << "the inner walk unlocked the outer one";
        r.seen.push_back("outer-a-after");
    });
    d.Add(&ownerB, Ev::A, r.Note("outer-b"));
    d.Add(&ownerC, Ev::B, [&] {
        r.seen.push_back("inner");
        d.Remove(&ownerB);  // ownerB's node is the next one of the outer walk
        d.Add(&ownerC, Ev::A, r.Note("added-inner"));
    });
    d.EmitEvent(Ev::A);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"outer-a", "inner", "outer-a-after", "outer-b"}));
    EXPECT_EQ(d.items.lockDepth(), 0);

    r.seen.clear();
    d.EmitEvent(Ev::A);
    EXPECT_EQ(r.seen,
              (std::vector<std::string>{"outer-a", "inner", "outer-a-after", "added-inner"}));
}

TEST(SEventDispatch, ThrowingCallbackDoesNotLeaveTheListLocked) {
    Dispatch d;
    int calls = 0;
    d.Add(&ownerA, Ev::A, [&] {
        d.Add(&ownerB, Ev::A, [&] { ++calls; });
        throw std::runtime_error("boom");
    });
    EXPECT_THROW(d.EmitEvent(Ev::A), std::runtime_error);
    EXPECT_FALSE(d.items.isLocked());
    // The change queued before the throw was applied, and later changes apply at once.
    d.Remove(&ownerA);
    d.EmitEvent(Ev::A);
    EXPECT_EQ(calls, 1);
}

TEST(SLockList, CallbacksWithAnArgument) {
    SLockList<Ev, std::function<void(int)>> l;
    std::vector<int> got;
    l.Add(&ownerA, Ev::B, [&](int v) { got.push_back(v); });
    l.Add(&ownerB, Ev::B, [&](int v) { got.push_back(v * 10); });
    l.Invoke(Ev::B, 7);
    EXPECT_EQ(got, (std::vector<int>{7, 70}));
}
