#pragma once
// A fresh player root over an in-memory preference store and the packaged tables, for the
// presenter tests of this folder.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

#include "core/JsonMeta.h"
#include "core/SDataManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Reachability.h"

namespace bqtest {

class RulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Prefs::ResetInMemory();
        engine::Reachability::Reset();
        engine::Random::Seed(1234);
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        std::string error;
        ASSERT_TRUE(JsonMeta::TryLoad(&error)) << error;
        Util::IsLog = false;
        Util::IsTestMode = false;
        // Outside audit mode unless a test asks for it.
        SPlayer::gameSdkData() = GameSdkData{};
        SPlayer::gameSdkData().auditModeSwitch = false;
    }

    void TearDown() override {
        Util::IsLog = false;
        Util::IsTestMode = false;
        engine::Reachability::Reset();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
    }

    // What CheckInit does for the presenters: every Init, then every OnEnter.
    static void EnterPlay() {
        for (SPresenter* p : SPlayer::instance().presenters())
            p->Init();
        for (SPresenter* p : SPlayer::instance().presenters())
            p->OnEnter();
    }

    // A second run of the game over the same preference store: records are loaded from it.
    static void Restart() {
        SDataManager::instance().SaveAllDataNow();
        SPlayer::ResetForTests();
        SDataManager::ResetForTests();
        SDataManager::instance().CheckInit();
        EnterPlay();
    }

    static GameData& gameData() { return SDataManager::instance().gameDataOption.data; }
};

// Collects every log line written while it lives.
class LogCapture {
  public:
    LogCapture() : _sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
        spdlog::default_logger()->sinks().push_back(_sink);
        _oldLevel = spdlog::get_level();
        spdlog::set_level(spdlog::level::trace);
    }
    ~LogCapture() {
        auto& sinks = spdlog::default_logger()->sinks();
        std::erase(sinks, _sink);
        spdlog::set_level(_oldLevel);
    }
    std::string Text() const {
        std::string out;
        for (const auto& line : _sink->last_formatted())
            out += line;
        return out;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> _sink;
    spdlog::level::level_enum _oldLevel;
};

}  // namespace bqtest
