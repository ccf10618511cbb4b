/*
 * Checks how table items are saved to and rebuilt from two parallel lists: ints for type, value,
 * scale and bundle flag, floats for position and rotation. Entry i of one list belongs to entry i
 * of the other, so both must keep the same order. Some tests fill the record by hand and let
 * EnterPlay rebuild the items, others write it with UpdateEntityDataList, and one reads the result
 * back after a restart.
 */
#include <gtest/gtest.h>

#include <list>

#include "RulesTestEnv.h"
#include "rules/WorldPresenter.h"

namespace {

class WorldTest : public bqtest::RulesTest {
  protected:
    WorldData& data() { return SDataManager::instance().worldDataOption.data; }

    // Entries are shared pointers, so a record can hold a null entry and a test can see whether a
    // buffer was reused.
    static WorldData::IntEntry Ints(std::vector<int32_t> v) {
        return std::make_shared<std::vector<int32_t>>(std::move(v));
    }
    static WorldData::FloatEntry Floats(std::vector<float> v) {
        return std::make_shared<std::vector<float>>(std::move(v));
    }
    static EntityShowInfo Coin(int32_t value, float x) {
        EntityShowInfo e;
        e.entityType = EntityType::GoldCoin;
        e.flagIndex = value;
        e.position = {x, 0.5f, -1.f};
        // The constructor takes w first, so this is the identity. The saved floats put w last.
        e.rotation = glm::quat(1.f, 0.f, 0.f, 0.f);
        return e;
    }
};

// Missing ints become scale 0 and no bundle, so {3, 2} is type 3 with value 2. Three floats give a
// position only, seven add the rotation, and fewer than three leave the item at the origin.
TEST_F(WorldTest, RestoresShortEntriesWithDefaults) {
    data().entityTypeList = {Ints({3, 2}), Ints({4, 5, 2}), Ints({2, 1, 1, 1})};
    data().entityTransformList = {Floats({1.f, 2.f, 3.f}), Floats({1.f, 2.f}),
                                  Floats({0.f, 1.f, 0.f, 0.1f, 0.2f, 0.3f, 0.9f})};
    EnterPlay();
    const auto& list = SPlayer::world().entityShowList();
    ASSERT_EQ(list.size(), 3u);

    EXPECT_EQ(list[0].entityType, EntityType::AmazonCard);
    EXPECT_EQ(list[0].flagIndex, 2);
    EXPECT_EQ(list[0].scaleIndex, 0);
    EXPECT_FALSE(list[0].is15Boundle);
    EXPECT_EQ(list[0].position, glm::vec3(1.f, 2.f, 3.f));
    // All zeros is not the identity, so a reader can tell a missing rotation from a saved one.
    EXPECT_EQ(list[0].rotation, glm::quat(0.f, 0.f, 0.f, 0.f)) << "no rotation saved";

    EXPECT_EQ(list[1].entityType, EntityType::AnimalA);
    EXPECT_EQ(list[1].scaleIndex, 2);
    EXPECT_FALSE(list[1].is15Boundle);
    EXPECT_EQ(list[1].position, glm::vec3(0.f)) << "fewer than 3 floats: no position";

    EXPECT_TRUE(list[2].is15Boundle);
    EXPECT_FLOAT_EQ(list[2].rotation.x, 0.1f);
    EXPECT_FLOAT_EQ(list[2].rotation.w, 0.9f);
    EXPECT_EQ(list[2].ToString(),
              "entityType:2, flagIndex:1, pos:(0, 1, 0), rotation:(0.1, 0.2, 0.3, 0.9)");
    EXPECT_EQ(SPlayer::world().cachesSize(), 3u);
}

// Only indexes 0 and 3 survive. Index 1 is null, 2 has no value, 4 has an unknown type, 5 has a
// null transform and 6 has none. A bad coin value is mended to 1 and the rest of its entry kept,
// while a missing transform drops the whole item.
TEST_F(WorldTest, UntrustworthyEntriesAreSkippedOrMended) {
    data().entityTypeList = {Ints({0, 0}),     nullptr,      Ints({1}),   Ints({1, -4, 1}),
                             Ints({42, 1, 0}), Ints({6, 3}), Ints({0, 7})};
    // One transform short of the type list: the last type entry has no pose.
    data().entityTransformList = {Floats({0, 0, 0}), Floats({0, 0, 0}), Floats({0, 0, 0}),
                                  Floats({0, 0, 0}), Floats({0, 0, 0}), nullptr};
    EnterPlay();
    const auto& list = SPlayer::world().entityShowList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].entityType, EntityType::GoldCoin);
    EXPECT_EQ(list[0].flagIndex, 1) << "a coin saved with value 0 is worth 1";
    EXPECT_EQ(list[1].entityType, EntityType::GreenCoin);
    EXPECT_EQ(list[1].flagIndex, 1) << "negative coin value";
    EXPECT_EQ(list[1].scaleIndex, 1);
}

TEST_F(WorldTest, EmptyRecordRestoresAnEmptyTable) {
    EnterPlay();
    EXPECT_TRUE(SPlayer::world().entityShowList().empty());
    EXPECT_EQ(SPlayer::world().cachesSize(), 0u);
}

// Writing 300 items makes 300 buffers. Writing ten shortens both lists to ten but keeps all the
// buffers for later use. Since they are rewritten in place, a pointer kept from an earlier write
// shows the new values.
TEST_F(WorldTest, RefreshReusesItsBuffers) {
    EnterPlay();
    WorldPresenter& world = SPlayer::world();
    std::vector<EntityShowInfo> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(Coin(i + 1, static_cast<float>(i)));
    world.UpdateEntityDataList(many);
    ASSERT_EQ(data().entityTypeList.size(), 300u);
    // A plain pointer is enough, as the cache keeps the buffer alive when the list shrinks.
    const std::vector<int32_t>* firstBuffer = data().entityTypeList[0].get();
    EXPECT_EQ((*data().entityTypeList[299])[1], 300);

    std::vector<EntityShowInfo> few(many.begin(), many.begin() + 10);
    few[0].flagIndex = 77;
    world.UpdateEntityDataList(few);
    EXPECT_EQ(world.cachesSize(), 300u) << "buffers are never removed";
    EXPECT_EQ(data().entityTypeList.size(), 10u);
    EXPECT_EQ(data().entityTransformList.size(), 10u);
    EXPECT_EQ(data().entityTypeList[0].get(), firstBuffer) << "same buffer rewritten in place";
    EXPECT_EQ((*data().entityTypeList[0])[1], 77);
    EXPECT_TRUE(SDataManager::instance().worldDataOption.isDirty);
}

TEST_F(WorldTest, SnapshotOfLiveItemsComesBackAfterARestart) {
    struct TableItem {
        EntityType kind;
        int value;
        glm::vec3 pos;
    };
    // A linked list has no index access, so the update may only walk the items in order and
    // convert each one.
    std::list<TableItem> table = {{EntityType::GreenCoin, 5, {0.f, 1.f, 2.f}},
                                  {EntityType::BundleDollar, 0, {1.f, 1.f, 1.f}},
                                  {EntityType::Chip, 4, {-1.f, 0.f, 3.f}}};
    EnterPlay();
    SPlayer::world().UpdateEntityDataList(table, [](const TableItem& t) {
        EntityShowInfo e;
        e.entityType = t.kind;
        e.flagIndex = t.value;
        e.scaleIndex = t.kind == EntityType::BundleDollar ? 1 : 0;
        e.is15Boundle = t.kind == EntityType::BundleDollar;
        e.position = t.pos;
        e.rotation = glm::quat(0.5f, 0.5f, 0.5f, 0.5f);
        return e;
    });
    // Set after the snapshot and not part of it, these two must survive the restart on their own.
    SPlayer::world().wallTweenPos(0.75f);
    SPlayer::world().slotBucketTweenPos(2.5f);

    Restart();
    const auto& list = SPlayer::world().entityShowList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].entityType, EntityType::GreenCoin);
    EXPECT_EQ(list[0].flagIndex, 5);
    EXPECT_EQ(list[1].entityType, EntityType::BundleDollar);
    EXPECT_TRUE(list[1].is15Boundle);
    EXPECT_EQ(list[1].scaleIndex, 1);
    // Exact comparison works because these numbers have exact float forms.
    EXPECT_EQ(list[2].position, glm::vec3(-1.f, 0.f, 3.f));
    EXPECT_EQ(list[2].rotation, glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(SPlayer::world().wallTweenPos(), 0.75f);
    EXPECT_FLOAT_EQ(SPlayer::world().slotBucketTweenPos(), 2.5f);
}

}  // namespace
