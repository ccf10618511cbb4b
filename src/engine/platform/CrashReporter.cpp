/*
 * Writes a text report when the process gets a fatal signal and passes it on at the next start.
 * SetReportDir comes first; Start then opens the folder, fills the globals the handler reads and
 * installs the handler, so that little is left to do at crash time. The handler writes the report
 * and adds its name to a pending file. In a later run TakeUnannouncedReports reads that file, adds
 * readable names to the reports and returns their paths, which NoticeText turns into a message.
 */
#include "engine/platform/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {
namespace {

// The index into this list is also the index into g_previous, where Start saves the old actions
// for Stop to put back.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

fs::path g_reportDir;
std::vector<fs::path> g_announced;
bool g_started = false;
// Open from Start to Stop, otherwise -1. The handler opens files relative to it and so never has
// to build a full path.
int g_dirFd = -1;
// A plain array, so the handler can read the id without touching a std::string.
char g_appId[128] = {0};
struct sigaction g_previous[kSignalCount];
volatile sig_atomic_t g_inHandler = 0;
// A stack of its own so a stack overflow can still be reported.
alignas(16) char g_altStack[64 * 1024];

// --- async-signal-safe helpers: no allocation, no stdio, no locks ---
size_t Len(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Carries on after a partial write and retries when a signal interrupts it. Any other failure
// drops the rest of the text, since a crashing process has nobody to tell.
void Put(int fd, const char* s) {
    size_t n = Len(s);
    while (n > 0) {
        ssize_t w = ::write(fd, s, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            return;
        }
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// Decimal or hexadecimal text of `v` into `buf` (at least 24 bytes).
char* Num(char* buf, unsigned long long v, unsigned base) {
    char tmp[24];
    int i = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', then '1', and
    // ends as "1a". Testing at the end makes zero print as "0".
    do {
        unsigned d = static_cast<unsigned>(v % base);
        tmp[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= base;
    } while (v != 0 && i < 23);
    int j = 0;
    while (i > 0)
        buf[j++] = tmp[--i];
    buf[j] = 0;
    return buf;
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (aborted)";
        default:
            return "fatal signal";
    }
}

void Handler(int sig, siginfo_t* info, void*) {
    if (g_inHandler) {
        // Crashed while reporting: give up at once.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // The signal is blocked while its own handler runs, so the raised one stays pending and
        // kills the process on return. The end of the handler relies on the same thing.
        return;
    }
    g_inHandler = 1;
    char num[24];
    char name[96] = "crash-";
    size_t at = Len(name);
    auto append = [&](const char* s) {
        // Stops one short of the array's size to keep room for the closing zero.
        for (size_t i = 0; s[i] && at + 1 < sizeof name; ++i)
            name[at++] = s[i];
        name[at] = 0;
    };
    append(Num(num, static_cast<unsigned long long>(::time(nullptr)), 10));
    append("-");
    append(Num(num, static_cast<unsigned long long>(::getpid()), 10));
    append(".txt");

    int fd =
        g_dirFd >= 0 ? ::openat(g_dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    // Without a report file the handler skips straight to raising the signal again.
    if (fd >= 0) {
        Put(fd, "Brimquay crash report\n");
        Put(fd, "app id: ");
        Put(fd, g_appId);
        Put(fd, "\nsignal: ");
        Put(fd, Num(num, static_cast<unsigned long long>(sig), 10));
        Put(fd, " ");
        Put(fd, SignalName(sig));
        if (info) {
            Put(fd, "\nfault address: 0x");
            Put(fd, Num(num, reinterpret_cast<unsigned long long>(info->si_addr), 16));
        }
        Put(fd, "\npid: ");
        Put(fd, Num(num, static_cast<unsigned long long>(::getpid()), 10));
        Put(fd, "\ntime: ");
        Put(fd, Num(num, static_cast<unsigned long long>(::time(nullptr)), 10));
        // AddReadableBacktrace looks for this line and for "end of report" word for word, so
        // change them together.
        Put(fd, "\nbacktrace:\n");
        void* frames[64];
        int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        Put(fd, "end of report\n");
        ::fsync(fd);
        ::close(fd);
        // The name is added only after the report is synced and closed, so a listed report is a
        // finished one. Appending keeps the names of earlier crashes not yet announced.
        int pending = ::openat(g_dirFd, CrashReporter::PENDING_FILE,
                               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (pending >= 0) {
            Put(pending, name);
            Put(pending, "\n");
            ::fsync(pending);
            ::close(pending);
        }
        Put(2, "brimquay: fatal signal, crash report written to crashes/");
        Put(2, name);
        Put(2, "\n");
    }
    // Die of the same signal, so the parent and the shell see the real cause.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The handler can only write the raw (mangled) frames; the next start adds readable names.
void AddReadableBacktrace(const fs::path& report) {
    std::ifstream in(report);
    if (!in) return;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Keeps a report that already has the section from getting a second one.
    if (text.find("\nreadable backtrace:\n") != std::string::npos) return;
    std::string readable;
    std::istringstream lines(text);
    std::string line;
    bool inTrace = false;
    while (std::getline(lines, line)) {
        if (line == "backtrace:") {
            inTrace = true;
            continue;
        }
        if (!inTrace || line == "end of report") continue;
        // "module(symbol+0x12)[0x...]"
        size_t open = line.find('('), plus = line.find('+', open), close = line.find(')', open);
        std::string name;
        if (open != std::string::npos && plus != std::string::npos && close != std::string::npos &&
            plus > open + 1 && plus < close) {
            std::string mangled = line.substr(open + 1, plus - open - 1);
            int status = -1;
            char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            // A name that cannot be demangled is kept as it stands. The demangler allocates its
            // result with malloc, hence the free, which accepts null too.
            name = (status == 0 && d) ? d : mangled;
            std::free(d);
        } else {
            // No symbol: the module and its offset ("?? module +0x12").
            name.assign("?? ");
            name.append(line, 0, open == std::string::npos ? line.size() : open);
            if (open != std::string::npos && close != std::string::npos) {
                name.push_back(' ');
                name.append(line, open + 1, close - open - 1);
            }
        }
        readable.append("  ").append(name).push_back('\n');
    }
    if (readable.empty()) return;
    std::ofstream out(report, std::ios::app);
    out << "readable backtrace:\n" << readable;
}

}  // namespace

void CrashReporter::SetReportDir(const fs::path& dir) {
    g_reportDir = dir;
}

const fs::path& CrashReporter::reportDir() {
    return g_reportDir;
}

bool CrashReporter::Start(const std::string& appId, std::string* error) {
    // Runs before the started check, so a second call can still change the id. At most 127
    // characters are copied, and the array's last byte stays zero.
    std::strncpy(g_appId, appId.c_str(), sizeof g_appId - 1);
    if (g_started) return true;
    if (g_reportDir.empty()) {
        if (error) *error = "no folder for crash reports";
        return false;
    }
    std::error_code ec;
    fs::create_directories(g_reportDir, ec);
    if (ec) {
        if (error) *error = g_reportDir.string() + ": " + ec.message();
        return false;
    }
    g_dirFd = ::open(g_reportDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_dirFd < 0) {
        if (error) *error = g_reportDir.string() + ": " + std::strerror(errno);
        return false;
    }
    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    // An alternate stack belongs to the calling thread alone, so call Start on the thread whose
    // stack overflow is to be reported.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = Handler;
    // SA_SIGINFO brings the fault address to the handler, and SA_ONSTACK runs it on the stack set
    // above.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask a different fatal signal can still interrupt the handler, which is the
    // case its g_inHandler check catches.
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &g_previous[i]);
    g_started = true;
    return true;
}

void CrashReporter::Stop() {
    if (!g_started) return;
    // The old actions go back before the folder is closed, so the handler is no longer installed
    // when its descriptor goes away.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    ::close(g_dirFd);
    g_dirFd = -1;
    g_started = false;
}

bool CrashReporter::started() {
    return g_started;
}

std::vector<fs::path> CrashReporter::TakeUnannouncedReports() {
    std::vector<fs::path> out;
    if (g_reportDir.empty()) return out;
    const fs::path pending = g_reportDir / PENDING_FILE;
    std::ifstream in(pending);
    // With nothing pending, g_announced keeps the result of an earlier call.
    if (!in) return out;
    std::string line;
    while (std::getline(in, line)) {
        // Only plain names the handler writes; anything else in the file is not ours to open.
        if (line.empty() || line.find('/') != std::string::npos || line.rfind("crash-", 0) != 0)
            continue;
        fs::path p = g_reportDir / line;
        std::error_code ec;
        // A report deleted since the crash is left out; the error code overload keeps a failed
        // lookup from throwing.
        if (fs::is_regular_file(p, ec)) {
            AddReadableBacktrace(p);
            out.push_back(p);
        }
    }
    in.close();
    std::error_code ec;
    // Removing the list is what makes a crash be announced only once.
    fs::remove(pending, ec);
    g_announced = out;
    return out;
}

const std::vector<fs::path>& CrashReporter::announcedReports() {
    return g_announced;
}

// Expects the oldest report first, the order in which the handler appends names, because the last
// one is called the latest.
std::string CrashReporter::NoticeText(const std::vector<fs::path>& reports) {
    if (reports.empty()) return {};
    if (reports.size() == 1)
        return "Brimquay closed unexpectedly last time. A crash report was saved to " +
               reports.back().string();
    return "Brimquay closed unexpectedly " + std::to_string(reports.size()) +
           " times. The latest crash report was saved to " + reports.back().string();
}

}  // namespace engine
