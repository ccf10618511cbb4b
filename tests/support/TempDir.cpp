/*
 * Makes a folder under a random name for one test and deletes it with all its contents on
 * destruction, ignoring errors there.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <random>

namespace bqtest {

TempDir::TempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (const char* t = std::getenv("BQ_TEST_TMP"); t && *t) base = t;
    std::random_device rd;
    for (;;) {
        _path = base / ("bq-" + std::to_string(rd()));
        std::error_code ec;
        // False also for a folder that already exists, so a taken name draws another number.
        if (std::filesystem::create_directories(_path, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

}  // namespace bqtest
