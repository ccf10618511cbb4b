#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "CoreFixture.h"
#include "support/RecordingPrefs.h"

namespace {

WorldData::IntEntry Ints(std::vector<int32_t> v) {
    return std::make_shared<std::vector<int32_t>>(std::move(v));
}
WorldData::FloatEntry Floats(std::vector<float> v) {
    return std::make_shared<std::vector<float>>(std::move(v));
}

// The table snapshot is written by a worker: the frame only copies it.
class WorldSaveTest : public CoreFixture {
  protected:
    bqtest::RecordingPrefs* prefs = nullptr;
    void SetUp() override {
        CoreFixture::SetUp();
        auto p = std::make_unique<bqtest::RecordingPrefs>();
        prefs = p.get();
        engine::Prefs::Install(std::move(p));
        dm().CheckInit();
    }
    SDataManager& dm() { return SDataManager::instance(); }
    WorldData& world() { return dm().worldDataOption.data; }
    void Fill(int items, float x) {
        world().entityTypeList.clear();
        world().entityTransformList.clear();
        for (int i = 0; i < items; ++i) {
            world().entityTypeList.push_back(Ints({0, i, 0, 0}));
            world().entityTransformList.push_back(Floats({x, 0.1f * i, -1.5f, 0, 0, 0, 1}));
        }
    }
    bool Stored() const { return prefs->values.count("Kelpwick_WorldData") > 0; }
    WorldData Saved() const {
        std::string text;
        EXPECT_TRUE(SDataManager::Decode(prefs->values.at("Kelpwick_WorldData"), text, nullptr));
        return nlohmann::json::parse(text).get<WorldData>();
    }
    // Frames until the worker's text has landed (bounded: a stuck worker fails the test).
    void UntilStored() {
        for (int i = 0; i < 1000000 && !Stored(); ++i) {
            dm().Update(1.f / 60.f);
            if (!Stored()) std::this_thread::yield();
        }
        ASSERT_TRUE(Stored());
    }
};

TEST_F(WorldSaveTest, TheFlatCopyWritesWhatTheRecordItselfWrites) {
    Fill(3, 0.013f);
    world().entityTypeList.push_back(nullptr);  // a corrupt save's null entries survive
    world().entityTransformList.insert(world().entityTransformList.begin() + 1, nullptr);
    world().entityTransformList.push_back(Floats({1.f, 2.f}));  // odd sizes too
    world().slotBucketTweenPos = 7.25f;
    world().wallTweenPos = 0.1f;
    world().version = 3;
    EXPECT_EQ(WorldDataCopy::Of(world()).ToJson(), nlohmann::json(world()));
}

TEST_F(WorldSaveTest, ASnapshotRewrittenRightAfterTheCopyIsSavedAsCopied) {
    Fill(200, 1.5f);
    dm().worldDataOption.SetDirty(true);
    dm().Update(1.f / 60.f);  // due: copied and handed to the worker
    // The table refresh rewrites the buffers in place while the worker runs.
    for (auto& e : world().entityTransformList)
        (*e)[0] = -9.f;
    UntilStored();
    const WorldData saved = Saved();
    ASSERT_EQ(saved.entityTransformList.size(), 200u);
    EXPECT_FLOAT_EQ((*saved.entityTransformList[123])[0], 1.5f);
    EXPECT_FLOAT_EQ((*saved.entityTransformList[123])[1], 12.3f);
}

TEST_F(WorldSaveTest, QuitAndNewerSavesNeverLoseOrReorderAWorkersText) {
    struct Case {
        const char* name;
        void (*after)(SDataManager&);
        float expectX;
    };
    const Case cases[] = {
        // Quitting right after the hand-over waits for the worker.
        {"quit", [](SDataManager& m) { m.SaveAllAndFlush(); }, 1.f},
        // A newer synchronous write of the same record lands after the older text.
        {"commit", [](SDataManager& m) { m.CommitNow({&m.worldDataOption}); }, 2.f},
    };
    for (const Case& c : cases) {
        prefs->values.clear();
        Fill(50, 1.f);
        dm().worldDataOption.SetDirty(true);
        dm().Update(1.f / 60.f);
        Fill(50, 2.f);
        c.after(dm());
        ASSERT_TRUE(Stored()) << c.name;
        EXPECT_FLOAT_EQ((*Saved().entityTransformList[7])[0], c.expectX) << c.name;
        // Nothing older arrives later.
        for (int i = 0; i < 5; ++i)
            dm().Update(1.f / 60.f);
        EXPECT_FLOAT_EQ((*Saved().entityTransformList[7])[0], c.expectX) << c.name;
    }
}

}  // namespace
