// The desktop SDK: its fixed answers, the tester's settings file, simulated ads that reward
// from another thread, and the analytics log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "SdkFixture.h"
#include "core/Util.h"
#include "sdk/SdkCallbacks.h"
#include "support/TempDir.h"

using nlohmann::json;

// Gtest does not let one suite mix TEST and TEST_F, so the settings tests that need no running
// game use the separate DesktopSdkSettingsTest name.
class DesktopSdkTest : public SdkFixture {};

TEST_F(DesktopSdkTest, AnswersWithItsFixedValues) {
    SdkDesktopProxy sdk{DesktopSdkSettings{}};
    // Players get neither debug logging nor the developer test mode.
    json cfg = json::parse(sdk.GetInitConfig());
    // The whole object is compared, so an extra or missing member fails the test just as a changed
    // value does.
    EXPECT_EQ(cfg, (json{{"log", false}, {"testmode", false}, {"adtest", false}}));
    EXPECT_TRUE(sdk.ShowOpenAd(1001, nullptr, nullptr));
    EXPECT_TRUE(sdk.Load2ShowAd(1201, nullptr, nullptr));
    EXPECT_TRUE(sdk.HadCache(1401));
    EXPECT_TRUE(sdk.IsLoadingReady());
    EXPECT_TRUE(sdk.HadInitNtpTime());
    EXPECT_FALSE(sdk.IsUpdateUser());
    EXPECT_EQ(sdk.GetNotchScreen(), 0);
    EXPECT_EQ(sdk.GetRewardAdTimes(), 0);
    EXPECT_EQ(sdk.GetAppName(), "Brimquay");
    EXPECT_FALSE(sdk.GetEmail().empty());
    // A name without content answers with an empty text, not an error; real_reward below is one
    // that has built-in content.
    EXPECT_EQ(sdk.GetAbContent("ab_ad_interval"), "");
    json real = json::parse(sdk.GetAbContent("real_reward"));
    EXPECT_EQ(real["lucky_gift_switch"], 1);
    EXPECT_EQ(real["lucky_gift_open"], 3);
    GameSdkData d = sdk.GetTestSDKData();
    EXPECT_TRUE(d.openMoney && d.openRate && d.loadingReady && d.big_bundle_switch &&
                d.big_initial_switch);
    EXPECT_EQ(d.numerical_version, 1000);
    EXPECT_FALSE(d.auditModeSwitch);
    // Compared with a default-constructed GameSdkData instead of a literal, so the test follows
    // the struct if its default energy is changed.
    EXPECT_EQ(d.crazyModeEnergy, GameSdkData{}.crazyModeEnergy);

    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The two clock readings happen at different moments, hence the 5 s tolerance. It is still
    // tight enough to catch a wrong unit: a time in seconds would be off by a factor of 1000.
    EXPECT_NEAR(static_cast<double>(sdk.GetCurrentNtpTime()), static_cast<double>(nowMs), 5000.0);
}

TEST_F(DesktopSdkTest, DefaultRewardedAdRewardsAtOnceOnTheCallingThread) {
    SdkDesktopProxy sdk{DesktopSdkSettings{}};
    int rewards = 0;
    // No frame runs between this call and the check, so the reward has to be given before the call
    // returns. The empty Loom queue then shows that it did not take the detour through the
    // main-thread queue.
    sdk.Load2ShowRewardAd(1401, nullptr, [&] { ++rewards; });
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Loom::Current().pendingCount(), 0u);
}

TEST_F(DesktopSdkTest, SimulatedAdRewardsFromAnotherThreadOnTheMainThreadNextFrame) {
    DesktopSdkSettings s;
    // A duration above zero turns the instant reward into an ad that plays on another thread; 50
    // ms keeps the test short.
    s.adSeconds = 0.05;
    SdkDesktopProxy sdk{s};
    int overlays = 0;
    SdkDesktopProxy::SetAdOverlayHook(
        [&](int position, const std::string& placement, bool rewarded, double seconds) {
            EXPECT_EQ(position, 1401);
            EXPECT_EQ(placement, "ji_1");  // the event tag the request carried
            EXPECT_TRUE(rewarded);
            EXPECT_DOUBLE_EQ(seconds, 0.05);
            ++overlays;
        });
    const std::thread::id mainThread = std::this_thread::get_id();
    // Starts as the id of no thread, so the comparison with mainThread also fails if the callback
    // never runs.
    std::thread::id rewardThread;
    int rewards = 0;
    const SdkStaticsBean bean = SdkStaticsBean::Builder().SetEbk1("ji_1").Build();
    sdk.Load2ShowRewardAd(1401, &bean, [&] {
        rewardThread = std::this_thread::get_id();
        ++rewards;
    });
    // The overlay hook has already run when Load2ShowRewardAd returns, while the reward is still
    // to come.
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(rewards, 0);  // the ad is still playing

    // The platform thread only queues the reward.
    for (int i = 0; i < 400 && Loom::Current().pendingCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above polls for at most 400 x 5 ms = 2 s. A fatal check is used because without a
    // queued reward the steps below would prove nothing.
    ASSERT_EQ(Loom::Current().pendingCount(), 1u);
    EXPECT_EQ(rewards, 0);

    Frame(1.f / 60.f);  // the next frame drains the queue on this thread
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(rewardThread, mainThread);
    // The reward is queued before the ad has necessarily been counted as finished, so pendingAds()
    // is polled for up to 2 s and not checked at once.
    for (int i = 0; i < 400 && sdk.pendingAds() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sdk.pendingAds(), 0);
}

TEST_F(DesktopSdkTest, ClosingTheGameDuringASimulatedAdDoesNotWaitForIt) {
    DesktopSdkSettings s;
    // Ten minutes is far beyond the 5 s limit checked below, so a destructor that waited for the
    // ad to end could not pass.
    s.adSeconds = 600;
    auto start = std::chrono::steady_clock::now();
    {
        // The inner scope destroys the proxy while its ad is still playing; that destruction is
        // what gets timed.
        SdkDesktopProxy sdk{s};
        sdk.Load2ShowRewardAd(1401, nullptr, [] { FAIL() << "no reward for an ad cut short"; });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Runs whatever the destroyed proxy may have left in the queue, so a reward queued during
    // shutdown would reach the FAIL above.
    Loom::Current().Update();
}

TEST_F(DesktopSdkTest, AnAdReportedTwiceRewardsOnce) {
    int rewards = 0;
    SdkAdCallbackImp cb([&] { ++rewards; });
    // Two threads report the same ad at the same time, and a third report follows once both are
    // joined. This covers the race as well as the plain repeat.
    std::thread a([&] { cb.OnRewarded(1401); });
    std::thread b([&] { cb.OnRewarded(1401); });
    a.join();
    b.join();
    cb.OnRewarded(1401);
    // The reward runs here on the test's own thread, which is why a plain int is enough for the
    // counter.
    Loom::Current().Update();
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(cb.hadReward());
}

TEST_F(DesktopSdkTest, ShareEventsArriveThroughTheMainThreadQueue) {
    // The members start at zero or false, so a value that differs shows that the event has
    // arrived.
    struct Receiver : ISdkFissionCallback {
        double reward = 0;
        int type = 0;
        bool fission = false;
        double target = 0;
        void ShowShareReward(int t, double v) override {
            type = t;
            reward = v;
        }
        void OnShareSwitchStateChange(bool f, bool, int, double v) override {
            fission = f;
            target = v;
        }
    } r;
    SdkFissionCallbackImp::SetReceiver(&r);
    SdkDesktopProxy sdk{DesktopSdkSettings{}};
    // Between them these two calls produce both events: the share reward (type 1, 7.36) and the
    // switch state (open, target 60).
    sdk.EnterShare(1);
    sdk.SetShareListener(nullptr);
    EXPECT_EQ(r.type, 0);  // nothing before the queue is drained
    Loom::Current().Update();
    EXPECT_EQ(r.type, 1);
    EXPECT_DOUBLE_EQ(r.reward, 7.36);
    EXPECT_TRUE(r.fission);
    EXPECT_DOUBLE_EQ(r.target, 60.0);
    // The receiver is a static pointer to an object on this stack frame, so it must be cleared
    // before the test returns.
    SdkFissionCallbackImp::SetReceiver(nullptr);
}

TEST(DesktopSdkSettingsTest, ConfigFileOverridesOnlyWhatItNames) {
    DesktopSdkSettings s;
    std::string err;
    ASSERT_TRUE(s.ApplyConfigText(R"({"log":true,"auditModeSwitch":true,"numerical_version":300,
        "real_reward":{"lucky_gift_switch":0},"remote":{"ab_ad_interval":"{\"crazy_on\":150}"},
        "ntpOffsetSeconds":86400,"adSeconds":2.5,"crashReportAppId":""})",
                                  &err))
        << err;
    EXPECT_TRUE(s.log);
    EXPECT_FALSE(s.testmode);
    EXPECT_TRUE(s.testData.auditModeSwitch);
    EXPECT_EQ(s.testData.numerical_version, 300);
    EXPECT_TRUE(s.testData.openMoney);  // untouched fixed answer
    // real_reward is given as a JSON object and kept as its compact text. Entries under "remote"
    // are already text, so ab_ad_interval only loses its escaping.
    EXPECT_EQ(s.remote["real_reward"], R"({"lucky_gift_switch":0})");
    EXPECT_EQ(s.remote["ab_ad_interval"], R"({"crazy_on":150})");
    // Seconds in the file become milliseconds in the settings: 86400 x 1000 = 86400000, one day.
    EXPECT_EQ(s.ntpOffsetMs, 86400000);
    EXPECT_DOUBLE_EQ(s.adSeconds, 2.5);
    EXPECT_EQ(s.crashReportAppId, "");
}

TEST(DesktopSdkSettingsTest, MalformedConfigIsRefusedWithAReasonAndChangesNothing) {
    struct Case {
        const char* text;
        // Only a part of the expected message, searched for with find(), so the wording around it
        // may change.
        const char* reason;
    };
    const Case cases[] = {
        {"{\"log\": tru", "not valid JSON"},
        {"[1,2]", "must be a JSON object"},
        {R"({"log":"yes"})", "\"log\" must be true or false"},
        {R"({"numerical_version":"300"})", "\"numerical_version\" must be a whole number"},
        {R"({"openMoney":1})", "\"openMoney\" must be true or false"},
        {R"({"adSeconds":-1})", "\"adSeconds\""},
        {R"({"remote":{"eid":5}})", "remote content \"eid\""},
        {R"({"logg":true})", "unknown setting \"logg\""},
        {R"({"testmode":true,"crazy":1})", "unknown setting \"crazy\""},
    };
    for (const Case& c : cases) {
        DesktopSdkSettings s;
        std::string err;
        EXPECT_FALSE(s.ApplyConfigText(c.text, &err)) << c.text;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.text << " -> " << err;
        // Bites in the last case: its testmode value is valid, yet it must not be applied because
        // "crazy" beside it is unknown.
        EXPECT_FALSE(s.testmode) << c.text;  // nothing applied
    }
    DesktopSdkSettings s;
    std::string err;
    EXPECT_FALSE(s.ApplyConfigFile("/nonexistent/sdk.json", &err));
    EXPECT_NE(err.find("/nonexistent/sdk.json"), std::string::npos);
}

TEST_F(DesktopSdkTest, AnalyticsLogGetsOneJsonLinePerEvent) {
    bqtest::TempDir dir;
    DesktopSdkSettings s;
    s.analyticsLog = dir.file("events.jsonl");
    {
        // The proxy is destroyed before the log is read, so nothing it might still hold back is
        // missed.
        SdkDesktopProxy sdk{s};
        sdk.Statics512("s_index", "", "", {});
        sdk.Statics512("c_redeem", "3", "1", {{"k", "v"}});
    }
    std::ifstream in(s.analyticsLog);
    std::string line;
    std::vector<json> lines;
    while (std::getline(in, line))
        lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "s_index");
    EXPECT_EQ(lines[0]["text"], "");
    EXPECT_EQ(lines[1]["class"], 512);
    EXPECT_EQ(lines[1]["ebk1"], "3");
    EXPECT_EQ(lines[1]["params"]["k"], "v");
    // The text joins the keys first and the parameters after them, each as "name,value#". With
    // both keys and the parameters empty, as in the first event, it is empty too.
    EXPECT_EQ(lines[1]["text"], "eb_key1,3#eb_key2,1#k,v#");
}

TEST_F(DesktopSdkTest, StartupCopiesTheSwitchesIntoTheGame) {
    DesktopSdkSettings s;
    s.log = true;
    s.testmode = true;
    StartDesktop(s, true);
    SPlayer::instance().CheckInit();
    EXPECT_TRUE(SdkMgr::Instance().needLog);
    EXPECT_TRUE(Util::IsLog);
    EXPECT_TRUE(Util::IsTestMode);
    // These flags are static and outlive the fixture, so they are put back for the tests that run
    // later in the same process.
    Util::SetIsLog(false);
    Util::IsTestMode = false;
}
