/*
 * Finds the resources folder and the save folder, and reads packaged files below the first. Each
 * folder is settled on first use and then kept, so SetRoot and SetDataDir belong before the first
 * lookup.
 */
#include "engine/platform/Resources.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
fs::path g_root;
bool g_rootSet = false;
fs::path g_dataDir;
bool g_dataDirSet = false;
}  // namespace

fs::path Paths::ExecutableDir() {
    std::error_code ec;
    // Linux links this path to the running binary; if it cannot be read, the working directory
    // stands in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

std::vector<fs::path> Resources::Candidates() {
    std::vector<fs::path> c;
    if (const char* env = std::getenv("BQ_RESOURCES"); env && *env) c.emplace_back(env);
    fs::path exeDir = Paths::ExecutableDir();
    c.push_back(exeDir / "resources");
    c.push_back(exeDir / ".." / "share" / "brimquay" / "resources");
#ifdef BQ_SOURCE_RESOURCES
    c.emplace_back(BQ_SOURCE_RESOURCES);
#endif
    return c;
}

const fs::path& Resources::Root() {
    if (!g_rootSet) {
        // Set before the search, so a search without a match is not repeated: the root stays
        // empty, and Exists and ReadText find nothing.
        g_rootSet = true;
        for (const auto& c : Candidates()) {
            std::error_code ec;
            if (fs::is_directory(c / "jsonmeta", ec)) {
                // Resolves links and "..": without links, /opt/bin/../share/brimquay/resources
                // becomes /opt/share/brimquay/resources.
                g_root = fs::weakly_canonical(c, ec);
                if (ec) g_root = c;
                break;
            }
        }
    }
    return g_root;
}

void Resources::SetRoot(const fs::path& root) {
    g_root = root;
    g_rootSet = true;
}

fs::path Resources::PathOf(const std::string& relPath) {
    return Root() / relPath;
}

bool Resources::Exists(const std::string& relPath) {
    std::error_code ec;
    // With an empty root the path would be looked up in the working directory.
    return !Root().empty() && fs::is_regular_file(PathOf(relPath), ec);
}

std::optional<std::string> Resources::ReadText(const std::string& relPath) {
    if (Root().empty()) return std::nullopt;
    std::ifstream in(PathOf(relPath), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Paths::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return fs::path(xdg) / "brimquay";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "brimquay";
    }
    return fs::current_path() / ".brimquay";
}

const fs::path& Paths::DataDir() {
    if (!g_dataDirSet) {
        g_dataDir = DefaultDataDir();
        g_dataDirSet = true;
    }
    return g_dataDir;
}

void Paths::SetDataDir(const fs::path& dir) {
    g_dataDir = dir;
    g_dataDirSet = true;
}

}  // namespace engine
