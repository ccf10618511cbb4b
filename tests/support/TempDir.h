#pragma once
#include <filesystem>
#include <string>

namespace bqtest {

// A fresh folder for one test, removed when it goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }

  private:
    std::filesystem::path _path;
};

}  // namespace bqtest
