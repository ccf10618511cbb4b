// A preference store in a fresh SQLite file for benchmarks that measure real commits; the
// folder goes away with the object.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/platform/Prefs.h"

namespace bqbench {

class FilePrefs {
  public:
    explicit FilePrefs(const std::string& tag)
        : _dir(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(_dir);
        auto p = engine::SqlitePrefs::Open((_dir / "prefs.sqlite").string(), &_error);
        if (p) engine::Prefs::Install(std::move(p));
    }
    ~FilePrefs() {
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    FilePrefs(const FilePrefs&) = delete;
    FilePrefs& operator=(const FilePrefs&) = delete;

    bool ok() const { return _error.empty(); }
    const std::string& error() const { return _error; }

  private:
    std::filesystem::path _dir;
    std::string _error;
};

}  // namespace bqbench
