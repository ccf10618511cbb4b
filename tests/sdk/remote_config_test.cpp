// Remote switch lookups, the every-second switch refresh, and the once-per-install audit
// decision.
#include <gtest/gtest.h>

#include "SdkFixture.h"
#include "engine/platform/Prefs.h"
#include "rules/CrazyModePresenter.h"
#include "sdk/RiskControllerMgr.h"
#include "sdk/SdkHelper.h"

class RemoteConfigTest : public SdkFixture {};

TEST_F(RemoteConfigTest, LookupsTakeGoodValuesAndFallBackOnBadOnes) {
    struct Case {
        const char* what;
        const char* content;
        // No content below contains -7, so a fallback cannot be mistaken for a value that was
        // read.
        int32_t expected;  // default is -7
    };
    // A value is taken when it is a whole number that fits 32 bits, also when written as text or
    // as a float: 4.0 gives 4, 1.5 is refused, and 5000000000 lies above the limit of 2147483647.
    const Case cases[] = {
        {"whole number", R"({"k":3})", 3},
        {"number as text", R"({"k":"12"})", 12},
        {"float without fraction", R"({"k":4.0})", 4},
        {"empty content", "", -7},
        {"not JSON", "crazy_on=150", -7},
        {"JSON but not an object", "[1,2]", -7},
        {"truncated JSON", R"({"k":3)", -7},
        {"member missing", R"({"other":3})", -7},
        {"member empty text", R"({"k":""})", -7},
        {"member null", R"({"k":null})", -7},
        {"text not a number", R"({"k":"lots"})", -7},
        {"fraction", R"({"k":1.5})", -7},
        {"object", R"({"k":{"v":1}})", -7},
        {"out of 32-bit range", R"({"k":5000000000})", -7},
        // Refused before any conversion: these would be undefined or wrap.
        {"far out of range", R"({"k":1e300})", -7},
        {"above int64 as a float", R"({"k":-9.3e18})", -7},
        {"above int64", R"({"k":18446744073709551615})", -7},
    };
    SdkDesktopProxy& sdk = StartDesktop();
    for (const Case& c : cases) {
        sdk.SetRemoteContent("ab", c.content);
        EXPECT_EQ(SdkHelper::getABConfigVal<int32_t>(&sdk, "ab", "k", -7), c.expected) << c.what;
        // The same lookup through SdkMgr, which uses the bridge installed by StartDesktop, has to
        // agree with the direct one.
        EXPECT_EQ(SdkMgr::Instance().GetAB<int32_t>("ab", "k", -7), c.expected) << c.what;
    }
    // No bridge or no name: the default.
    EXPECT_EQ(SdkHelper::getABConfigVal<int32_t>(nullptr, "ab", "k", 5), 5);
    EXPECT_EQ(SdkHelper::getABConfigVal<int32_t>(&sdk, "", "k", 5), 5);
    EXPECT_EQ(SdkHelper::getABConfigVal<int32_t>(&sdk, "ab", "", 5), 5);
}

TEST_F(RemoteConfigTest, StartupConfigurationReadsBooleans) {
    struct Case {
        const char* text;
        bool log;
    };
    // Besides a real boolean, the text "true" and the number 1 count as true. An array, a missing
    // member, an empty text or broken JSON gives the default that is passed in.
    const Case cases[] = {
        {R"({"log":true})", true},
        {R"({"log":false})", false},
        {R"({"log":"true"})", true},
        {R"({"log":1})", true},
        {R"({})", false},
        {"", false},
        {"{not json", false},
        {R"({"log":[true]})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdkHelper::getInitConfig<bool>(c.text, "log", false), c.log) << c.text;
}

TEST_F(RemoteConfigTest, SwitchRefreshReadsEveryMemberAndKeepsCurrentValuesOnBadContent) {
    SdkDesktopProxy& sdk = StartDesktop();
    SPlayer::instance().CheckInit();
    // The members are spread over three contents: eid drives openMoney, fun_rate_switch drives
    // openRate, and ab_ad_interval carries the intervals, the energy and the bundle switches.
    sdk.SetRemoteContent("eid", R"({"lucky_gold_switch":1})");
    sdk.SetRemoteContent("fun_rate_switch", R"({"fun_rate_switch":1})");
    sdk.SetRemoteContent("ab_ad_interval",
                         R"({"full_slot_time":6,"full_slot_second":90,"full_again":3,)"
                         R"("full_items":1,"full_crazy":2,"crazy_on":150,"numerical_version":300,)"
                         R"("big_bundle_switch":1,"big_initial_switch":2})");
    int moneyChanges = 0;
    SPlayer::listener().OnMoneySwitchChange(this, [&] { ++moneyChanges; });
    // The new contents show up in the player's data only when the refresh runs, so a full second
    // has to pass in a frame.
    Frame(1.f);  // one second: the switches are rebuilt

    // This is a copy, so it has to be fetched again after each refresh.
    GameSdkData d = SPlayer::gameSdkData();
    EXPECT_TRUE(d.openMoney);
    EXPECT_TRUE(d.openRate);
    EXPECT_TRUE(d.loadingReady);
    EXPECT_EQ(d.fullISlot, 6);
    EXPECT_EQ(d.fullISecondSlot, 90);
    EXPECT_EQ(d.fullISlotAgain, 3);
    EXPECT_EQ(d.fullIMystery, 1);
    EXPECT_EQ(d.fullIFever, 2);
    EXPECT_EQ(d.crazyModeEnergy, 150);
    EXPECT_EQ(CrazyModePresenter::MAX_ENERGY(), 150);  // within the second
    EXPECT_EQ(d.numerical_version, 300);
    EXPECT_TRUE(d.big_bundle_switch);
    // big_initial_switch was sent as 2, and only 1 means on.
    EXPECT_FALSE(d.big_initial_switch);
    EXPECT_EQ(d.freeAdDaily, 50);  // not remote
    // One call for openMoney going from off to on; the other switches that changed in the same
    // refresh do not count here.
    EXPECT_EQ(moneyChanges, 1);

    // Broken contents keep what was there.
    sdk.SetRemoteContent("ab_ad_interval", "<html>gateway timeout</html>");
    sdk.SetRemoteContent("eid", R"({"lucky_gold_switch":"yes"})");
    Frame(1.f);
    d = SPlayer::gameSdkData();
    // A bad value keeps the current one and does not return to the default: the energy stays at
    // 150 although the content is now an HTML page, and "yes" leaves openMoney on without a
    // notification.
    EXPECT_TRUE(d.openMoney);
    EXPECT_EQ(d.crazyModeEnergy, 150);
    EXPECT_EQ(d.numerical_version, 300);
    EXPECT_EQ(moneyChanges, 1);

    // A switch value other than 1 turns it off.
    sdk.SetRemoteContent("eid", R"({"lucky_gold_switch":2})");
    Frame(1.f);
    // Unlike "yes", 2 is a readable number, so it is taken as off and the listener hears a second
    // change.
    EXPECT_FALSE(SPlayer::gameSdkData().openMoney);
    EXPECT_EQ(moneyChanges, 2);
}

TEST_F(RemoteConfigTest, AdTestModeCutsTheDailyFreeUses) {
    DesktopSdkSettings s;
    s.adtest = true;
    StartDesktop(s);
    SPlayer::instance().CheckInit();
    Frame(1.f);
    EXPECT_EQ(SPlayer::gameSdkData().freeBuyCoinDaily, 1);
    // Without the ad test mode this limit is 50, as the refresh test above shows.
    EXPECT_EQ(SPlayer::gameSdkData().freeAdDaily, 2);
    EXPECT_EQ(SPlayer::gameSdkData().freeBuyDaily, 1);
}

TEST_F(RemoteConfigTest, DesktopTestSwitchesReachThePlayerAtStart) {
    DesktopSdkSettings s;
    s.testData.crazyModeEnergy = 120;
    StartDesktop(s, /*testData=*/true);
    SPlayer::instance().CheckInit();
    // No frame has run yet, so the test switches must be in place right after CheckInit and not
    // only after the first refresh.
    EXPECT_EQ(SPlayer::gameSdkData().crazyModeEnergy, 120);
    EXPECT_EQ(SPlayer::gameSdkData().numerical_version, 1000);
    EXPECT_FALSE(SPlayer::auditModeSwitch());
}

// A restart keeps the preferences and starts every manager afresh.
static void Restart() {
    // The managers are dropped but the preferences are left alone, which is how a real restart
    // looks to the audit decision.
    SPlayer::ResetForTests();
    SDataManager::ResetForTests();
    engine::App::instance().ResetForTests();
}

TEST_F(RemoteConfigTest, AuditDecisionIsTakenAtTheFirstStartAndKept) {
    struct Case {
        const char* what;
        bool updateUserAtFirstStart;
        const char* remote;
        bool auditMode;
    };
    // A fresh install starts in audit mode unless the remote switch is explicitly 0, so a missing
    // switch counts as on. An update stays out of audit mode even when the switch is 1.
    const Case cases[] = {
        {"fresh install, no remote switch", false, "", true},
        {"fresh install, switch 1", false, R"({"audit_mode_switch":1})", true},
        {"fresh install, switch off", false, R"({"audit_mode_switch":0})", false},
        {"update of an older version", true, R"({"audit_mode_switch":1})", false},
    };
    for (const Case& c : cases) {
        // Each case needs a first start of its own; a decision kept from the previous case would
        // hide the one being tested.
        Reset();
        DesktopSdkSettings s;
        s.updateUser = c.updateUserAtFirstStart;
        // The remote content has to be set before CheckInit and the first frame, because the
        // decision taken there is kept.
        StartDesktop(s).SetRemoteContent("audit_mode", c.remote);
        SPlayer::instance().CheckInit();
        Frame(1.f);
        EXPECT_EQ(SPlayer::auditModeSwitch(), c.auditMode) << c.what;
        // The marker is stored for an "off" decision too; without it the next start could not tell
        // "decided off" from "not decided yet".
        EXPECT_EQ(engine::Prefs::Get().GetInt(RiskControllerMgr::HAD_SET_KEY), 1) << c.what;

        // The next start reports the opposite install kind: the first decision stands.
        Restart();
        // The flipped flag would change the result if the decision were taken again. In the last
        // case the second start looks like a fresh install with switch 1, which alone would give
        // audit mode, yet it must stay off.
        s.updateUser = !c.updateUserAtFirstStart;
        StartDesktop(s).SetRemoteContent("audit_mode", c.remote);
        SPlayer::instance().CheckInit();
        Frame(1.f);
        EXPECT_EQ(SPlayer::auditModeSwitch(), c.auditMode) << c.what << " after a restart";
    }
}
