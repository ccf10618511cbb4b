#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The engine's stored key-value preferences: string and int values by key, written into an
// open transaction and made durable by Flush.
class IPrefs {
  public:
    virtual ~IPrefs() = default;
    virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual int GetInt(const std::string& key, int def = 0) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void Flush() = 0;
    // Flush that says whether everything written so far is now durable. After a failed commit
    // the written values stay pending and the next commit writes them again.
    virtual bool Commit() {
        Flush();
        return true;
    }
};

// SQLite file (or ":memory:"). Values are cached in memory, so reads never touch the disk;
// writes go into one transaction that Flush commits. A kill at any moment leaves every
// flushed value in place (WAL journal).
class SqlitePrefs final : public IPrefs {
  public:
    // Returns null and fills `error` when the database cannot be opened or created; `damaged`
    // then tells whether the file itself is unreadable (not a database, corrupt).
    static std::unique_ptr<SqlitePrefs> Open(const std::string& path, std::string* error,
                                             bool* damaged = nullptr);
    // Open, but a file SQLite cannot read is renamed aside (kept for a later look; its new
    // path in `setAside`) and a fresh store is started in its place.
    static std::unique_ptr<SqlitePrefs> OpenOrStartFresh(const std::string& path,
                                                         std::string* error, std::string* setAside);
    ~SqlitePrefs() override;

    std::string GetString(const std::string& key, const std::string& def = "") override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int def = 0) override;
    void SetInt(const std::string& key, int value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void Flush() override;
    bool Commit() override;

    const std::string& path() const { return _path; }
    // Caps the database at `pages` pages, so tests can meet a full disk.
    void LimitPagesForTests(int pages);

  private:
    struct Value {
        bool isInt = false;
        int64_t i = 0;
        std::string s;
    };
    SqlitePrefs() = default;
    bool Exec(const char* sql);
    bool Begin();
    void Write(const std::string& key);
    bool WriteRow(const std::string& key);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    bool _inTransaction = false;
    bool _writeFailed = false;
    std::string _path;
    // Keys written (or deleted) since the last successful commit.
    std::set<std::string, std::less<>> _pending;
    std::map<std::string, Value, std::less<>> _cache;
};

// The process-wide store. Until one is installed an in-memory store is used, which is what
// tests want.
class Prefs {
  public:
    static IPrefs& Get();
    static void Install(std::unique_ptr<IPrefs> prefs);
    static void ResetInMemory();
};

}  // namespace engine
