#pragma once
// Writes a report (signal, fault address, a symbolised backtrace) into the crashes folder of
// the data directory when the process dies of a fatal signal, and tells the player at the
// next start where the report is. The signal handler only uses async-signal-safe calls: the
// folder is opened and the backtrace machinery warmed up in Start.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class CrashReporter {
  public:
    // Where reports go; Start does nothing until a folder is set (tests leave it unset).
    static void SetReportDir(const std::filesystem::path& dir);
    static const std::filesystem::path& reportDir();

    // Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. False with
    // `error` when the folder cannot be made or opened. Starting again only updates the id.
    static bool Start(const std::string& appId, std::string* error);
    // Restores the previous handlers.
    static void Stop();
    static bool started();

    // Reports written since the player was last told, oldest first; telling clears the list.
    static std::vector<std::filesystem::path> TakeUnannouncedReports();
    // The reports of earlier runs found by the last TakeUnannouncedReports (for the UI and
    // the automation state).
    static const std::vector<std::filesystem::path>& announcedReports();
    static std::string NoticeText(const std::vector<std::filesystem::path>& reports);

    static constexpr const char* PENDING_FILE = "PENDING";
};

}  // namespace engine
