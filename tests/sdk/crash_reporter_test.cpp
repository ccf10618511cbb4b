// A fatal signal leaves a crash report with a backtrace, and the next start finds it.
#include "engine/platform/CrashReporter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace fs = std::filesystem;

// Kept out of line and exported so the backtrace can name it; not instrumented, so the
// sanitizer builds fault for real instead of reporting the access themselves.
#if defined(__clang__)
#define BQ_NO_IPA noinline
#else
#define BQ_NO_IPA noipa
#endif
__attribute__((BQ_NO_IPA, no_sanitize("address", "undefined"))) void BrimquayCrashProbe(int sig);
void BrimquayCrashProbe(int sig) {
    if (sig == SIGABRT) std::abort();
    if (sig == SIGSEGV) {
        // Not null: the undefined-behaviour checker stops at a null store before any signal.
        volatile int* volatile p = reinterpret_cast<volatile int*>(std::uintptr_t{16});
        *p = 1;  // a real invalid access
    }
    std::raise(sig);
}

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

TEST(CrashReporterTest, FatalSignalInAChildLeavesAReportWithABacktrace) {
    struct Case {
        int sig;
        const char* line;
    };
    const Case cases[] = {{SIGSEGV, "signal: 11 SIGSEGV"},
                          {SIGABRT, "signal: 6 SIGABRT"},
                          {SIGFPE, "signal: 8 SIGFPE"}};
    for (const Case& c : cases) {
        bqtest::TempDir dir;
        const fs::path crashes = dir.path() / "crashes";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit noCore{0, 0};  // the report is under test, not a core file
            setrlimit(RLIMIT_CORE, &noCore);
            engine::CrashReporter::SetReportDir(crashes);
            std::string err;
            if (!engine::CrashReporter::Start("test-app", &err)) _exit(3);
            BrimquayCrashProbe(c.sig);
            _exit(4);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child still dies of its signal, so its parent sees the real cause.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.sig);

        std::vector<fs::path> reports;
        for (const auto& e : fs::directory_iterator(crashes))
            if (e.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(e.path());
        ASSERT_EQ(reports.size(), 1u) << c.line;
        const std::string text = ReadAll(reports[0]);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find("app id: test-app"), std::string::npos);
        EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
        // Named frames of this binary (optimisers may fold the probe into a cold or tail part).
        EXPECT_NE(text.find("FatalSignalInAChildLeavesAReportWithABacktrace"), std::string::npos)
            << text;
        if (c.sig == SIGSEGV) {
            EXPECT_NE(text.find("BrimquayCrashProbe"), std::string::npos) << text;
        }
        EXPECT_NE(text.find("end of report"), std::string::npos);

        // The next start is told once where the report is.
        engine::CrashReporter::SetReportDir(crashes);
        auto told = engine::CrashReporter::TakeUnannouncedReports();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], reports[0]);
        EXPECT_NE(engine::CrashReporter::NoticeText(told).find(reports[0].string()),
                  std::string::npos);
        EXPECT_TRUE(engine::CrashReporter::TakeUnannouncedReports().empty());
        // Announcing adds the names in readable form.
        const std::string after = ReadAll(reports[0]);
        EXPECT_NE(after.find("readable backtrace:\n"), std::string::npos);
        EXPECT_NE(after.find("::TestBody()\n"), std::string::npos) << after;
        engine::CrashReporter::SetReportDir({});
    }
}

TEST(CrashReporterTest, NoFolderMeansNoReporter) {
    engine::CrashReporter::SetReportDir({});
    std::string err;
    EXPECT_FALSE(engine::CrashReporter::Start("x", &err));
    EXPECT_FALSE(engine::CrashReporter::started());
    EXPECT_TRUE(engine::CrashReporter::TakeUnannouncedReports().empty());
}
