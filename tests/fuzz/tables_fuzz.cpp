// The tuning tables and their validation: the input stands in for the shipped table it looks
// most like (by its top-level keys; by its size when it is no JSON object).
// A bad table is refused with a message, never with an exception or a sanitizer report.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Quiet.h"
#include "core/JsonMeta.h"
#include "engine/platform/Resources.h"

namespace {
std::filesystem::path g_root;
std::vector<std::set<std::string>> g_keys;  // top-level keys of each shipped table
const char* const kTables[] = {JsonMeta::GLOBAL_SETTING, JsonMeta::REWARD_CONFIG,
                               JsonMeta::SLOT_CONFIG, JsonMeta::REDEEM_CONFIG};

void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private copy of the shipped tables, so one table at a time can be replaced.
    const std::filesystem::path shipped = std::filesystem::path(BQ_SOURCE_RESOURCES) / "jsonmeta";
    g_root =
        std::filesystem::temp_directory_path() / ("bq-fuzz-tables-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_root / "jsonmeta");
    for (const char* t : kTables) {
        const std::string f = std::string(t) + ".json";
        std::filesystem::copy_file(shipped / f, g_root / "jsonmeta" / f,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ifstream in(shipped / f, std::ios::binary);
        const auto j = nlohmann::json::parse(in, nullptr, false);
        std::set<std::string> keys;
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                keys.insert(it.key());
        g_keys.push_back(std::move(keys));
    }
    engine::Resources::SetRoot(g_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pick = size % 4;
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object()) {
        size_t best = 0;
        for (size_t t = 0; t < g_keys.size(); ++t) {
            size_t n = 0;
            for (auto it = j.begin(); it != j.end(); ++it)
                n += g_keys[t].count(it.key());
            if (n > best) {
                best = n;
                pick = t;
            }
        }
    }
    const auto file = g_root / "jsonmeta" / (std::string(kTables[pick]) + ".json");
    std::ifstream in(file, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});
    in.close();
    Write(file, text);
    JsonMeta::ResetForTests();
    std::string error;
    JsonMeta::TryLoad(&error);
    Write(file, original);
    return 0;
}
