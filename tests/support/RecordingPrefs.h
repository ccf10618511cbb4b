#pragma once
// A preference store that counts writes and keeps what was committed apart from what was only
// written (a kill keeps the former), so tests can see both. `full` makes commits fail, as a
// full disk does.
#include <map>
#include <string>

#include "engine/platform/Prefs.h"

namespace bqtest {

class RecordingPrefs : public engine::IPrefs {
  public:
    std::map<std::string, std::string> values, flushed;
    int writes = 0, flushes = 0, failedCommits = 0;
    bool full = false;

    std::string GetString(const std::string& k, const std::string& def) override {
        auto it = values.find(k);
        return it == values.end() ? def : it->second;
    }
    void SetString(const std::string& k, const std::string& v) override {
        values[k] = v;
        ++writes;
    }
    int GetInt(const std::string& k, int def) override {
        auto it = values.find(k);
        return it == values.end() ? def : std::stoi(it->second);
    }
    void SetInt(const std::string& k, int v) override { SetString(k, std::to_string(v)); }
    bool HasKey(const std::string& k) override { return values.count(k) != 0; }
    void DeleteKey(const std::string& k) override { values.erase(k); }
    void Flush() override { Commit(); }
    bool Commit() override {
        if (full) {
            ++failedCommits;
            return false;
        }
        flushed = values;
        ++flushes;
        return true;
    }
};

}  // namespace bqtest
