#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Packaged resources, read by a path relative to resources/ (for example
// "jsonmeta/pusher_global_setting.json").
class Resources {
  public:
    // The folder in use: the first of BQ_RESOURCES, <exe>/resources,
    // <exe>/../share/brimquay/resources and the source tree that holds a "jsonmeta" folder.
    static const std::filesystem::path& Root();
    static void SetRoot(const std::filesystem::path& root);
    static std::optional<std::string> ReadText(const std::string& relPath);
    static std::filesystem::path PathOf(const std::string& relPath);
    static bool Exists(const std::string& relPath);
    static std::vector<std::filesystem::path> Candidates();
};

// Where the game keeps its saves: --data-dir, else $XDG_DATA_HOME/brimquay, else
// ~/.local/share/brimquay.
class Paths {
  public:
    static std::filesystem::path DefaultDataDir();
    static const std::filesystem::path& DataDir();
    static void SetDataDir(const std::filesystem::path& dir);
    static std::filesystem::path ExecutableDir();
};

}  // namespace engine
