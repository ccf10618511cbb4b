/*
 * Keeps preferences in a SQLite table mirrored by an in-memory map. Open loads the rows into the
 * map; getters read only the map, while setters change the map first and then write the key's row
 * inside an open transaction. Keys stay in a pending set until a commit succeeds, so a lost
 * transaction can be rebuilt from the map. A process-wide slot at the end holds the store in use
 * and falls back to an in-memory database.
 */
#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "engine/platform/Log.h"

namespace engine {

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const std::string& path, std::string* error,
                                               bool* damaged) {
    if (damaged) *damaged = false;
    std::unique_ptr<SqlitePrefs> p(new SqlitePrefs());
    p->_path = path;
    int rc =
        sqlite3_open_v2(path.c_str(), &p->_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](const std::string& what) -> std::unique_ptr<SqlitePrefs> {
        // SQLite leaves the handle null only when it could not allocate one. The mask reduces an
        // extended result code to its primary one: 267 & 0xff is 11, SQLITE_CORRUPT.
        const int code = p->_db ? sqlite3_errcode(p->_db) & 0xff : SQLITE_NOMEM;
        if (damaged) *damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        // The message belongs to the connection, which closes when Open returns and destroys p, so
        // it is copied out here.
        if (error) {
            *error =
                what + " '" + path + "': " + (p->_db ? sqlite3_errmsg(p->_db) : "out of memory");
        }
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("cannot open preferences");
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(p->_db, 2000);
    // WAL with NORMAL sync: a commit survives a killed process; checkpoints fsync.
    if (path != ":memory:" && !p->Exec("PRAGMA journal_mode=WAL")) return fail("cannot set WAL on");
    if (!p->Exec("PRAGMA synchronous=NORMAL") ||
        !p->Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                 "is_int INTEGER NOT NULL, value)")) {
        return fail("cannot prepare preferences");
    }
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(p->_db, "SELECT key, is_int, value FROM prefs", -1, &q, nullptr) !=
        SQLITE_OK) {
        return fail("cannot read preferences");
    }
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        Value v;
        const unsigned char* k = sqlite3_column_text(q, 0);
        if (!k) {
            // Older stores allowed it; such a row can be neither read nor replaced by key.
            spdlog::warn("prefs: skipped a row without a key in '{}'", path);
            continue;
        }
        // The byte count keeps keys with embedded zero bytes whole. It is asked for after the
        // text, so it counts the UTF-8 form.
        std::string key(reinterpret_cast<const char*>(k),
                        static_cast<size_t>(sqlite3_column_bytes(q, 0)));
        v.isInt = sqlite3_column_int(q, 1) != 0;
        if (v.isInt) {
            v.i = sqlite3_column_int64(q, 2);
        } else {
            const unsigned char* t = sqlite3_column_text(q, 2);
            v.s = t ? std::string(reinterpret_cast<const char*>(t),
                                  static_cast<size_t>(sqlite3_column_bytes(q, 2)))
                    : std::string();
        }
        p->_cache[key] = std::move(v);
    }
    // Finalized before the result is checked, because a statement left open would keep the
    // destructor from closing the connection. rc still holds the last step: anything but
    // SQLITE_DONE means a partial read, and a half-filled cache must not be returned.
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return fail("cannot read preferences");
    if (sqlite3_prepare_v2(p->_db,
                           "INSERT INTO prefs(key, is_int, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET is_int=excluded.is_int, "
                           "value=excluded.value",
                           -1, &p->_upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(p->_db, "DELETE FROM prefs WHERE key=?1", -1, &p->_delete, nullptr) !=
            SQLITE_OK) {
        return fail("cannot prepare preferences");
    }
    return p;
}

std::unique_ptr<SqlitePrefs> SqlitePrefs::OpenOrStartFresh(const std::string& path,
                                                           std::string* error,
                                                           std::string* setAside) {
    bool damaged = false;
    std::string why;
    auto p = Open(path, &why, &damaged);
    // Other failures, such as a locked file or a missing folder, leave the file where it is and go
    // back to the caller.
    if (p || !damaged) {
        if (!p && error) *error = why;
        return p;
    }
    // A damaged file would stop every start until someone deleted it by hand: keep it under
    // another name and begin again.
    const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        if (error) *error = why + "; cannot move it aside: " + ec.message();
        return nullptr;
    }
    // The side files belong to the old database and must not be picked up by the new one under the
    // same name. Either may be absent, so errors are ignored.
    for (const char* side : {"-wal", "-shm"}) {
        std::filesystem::rename(path + side, aside + side, ec);
    }
    spdlog::error("prefs: {}; moved it to '{}' and started a new store", why, aside);
    if (setAside) *setAside = aside;
    return Open(path, error);
}

SqlitePrefs::~SqlitePrefs() {
    // Whatever was not flushed is dropped, as a crash would drop it.
    if (_inTransaction && !sqlite3_get_autocommit(_db)) Exec("ROLLBACK");
    // Statements go before the connection, since sqlite3_close refuses while one is alive. After a
    // failed Open they may still be null, which finalize accepts.
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    sqlite3_close(_db);
}

bool SqlitePrefs::Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        spdlog::error("prefs: {} failed: {}", sql, msg ? msg : "?");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Makes sure a transaction is open. _inTransaction is this class's own view;
// sqlite3_get_autocommit returns 0 only while SQLite agrees that one is running.
bool SqlitePrefs::Begin() {
    // A failed write may have made SQLite roll the transaction back on its own; what it held
    // is still pending and goes into the new one.
    if (_inTransaction && !sqlite3_get_autocommit(_db)) return true;
    _inTransaction = Exec("BEGIN");
    if (!_inTransaction) return false;
    for (const std::string& key : _pending) {
        // Stopping early still returns true: WriteRow has set _writeFailed, so the next Commit
        // rolls back and keeps the keys pending.
        if (!WriteRow(key)) break;
    }
    return true;
}

// The cache decides what is written: a key found there is upserted, a missing one is deleted.
// Replaying a pending key therefore stores its latest state, however often it changed.
bool SqlitePrefs::WriteRow(const std::string& key) {
    auto it = _cache.find(key);
    sqlite3_stmt* q = it == _cache.end() ? _delete : _upsert;
    // A statement that has been stepped must be reset before it accepts new bindings.
    sqlite3_reset(q);
    // The statement keeps its bindings after this call, so SQLite takes its own copy of the bytes.
    sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (it != _cache.end()) {
        const Value& v = it->second;
        sqlite3_bind_int(q, 2, v.isInt ? 1 : 0);
        if (v.isInt) {
            sqlite3_bind_int64(q, 3, v.i);
        } else {
            sqlite3_bind_text(q, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        }
    }
    if (sqlite3_step(q) != SQLITE_DONE) {
        spdlog::error("prefs: write of '{}' failed: {}", key, sqlite3_errmsg(_db));
        _writeFailed = true;
        return false;
    }
    return true;
}

void SqlitePrefs::Write(const std::string& key) {
    // Added before Begin, so the key survives a failed BEGIN. When Begin opens a new transaction
    // the row is written twice, which is harmless as both writes store the same state.
    _pending.insert(key);
    if (Begin()) WriteRow(key);
}

std::string SqlitePrefs::GetString(const std::string& key, const std::string& def) {
    auto it = _cache.find(key);
    if (it == _cache.end()) return def;
    // An int reads back as text, so 42 gives "42". GetInt does not convert the other way: a stored
    // string "42" gives its default.
    return it->second.isInt ? std::to_string(it->second.i) : it->second.s;
}

void SqlitePrefs::SetString(const std::string& key, const std::string& value) {
    // The cache must change before Write, because WriteRow takes the value from it.
    Value& v = _cache[key];
    v.isInt = false;
    v.s = value;
    Write(key);
}

int SqlitePrefs::GetInt(const std::string& key, int def) {
    auto it = _cache.find(key);
    if (it == _cache.end() || !it->second.isInt) return def;
    return static_cast<int>(it->second.i);
}

void SqlitePrefs::SetInt(const std::string& key, int value) {
    Value& v = _cache[key];
    v.isInt = true;
    v.i = value;
    v.s.clear();
    Write(key);
}

bool SqlitePrefs::HasKey(const std::string& key) {
    return _cache.count(key) != 0;
}

void SqlitePrefs::DeleteKey(const std::string& key) {
    // With the key gone from the cache, WriteRow picks the DELETE statement. An unknown key needs
    // no write.
    if (_cache.erase(key) == 0) return;
    Write(key);
}

void SqlitePrefs::Flush() {
    Commit();
}

// After SetInt("a", 1) and a failed COMMIT, "a" stays pending; the next Commit finds no open
// transaction, and its Begin writes the row again before committing.
bool SqlitePrefs::Commit() {
    if (!_inTransaction && _pending.empty()) return true;
    if (!Begin()) return false;
    if (!_writeFailed && Exec("COMMIT")) {
        _inTransaction = false;
        _pending.clear();
        return true;
    }
    // Nothing of this transaction is on disk: drop it and keep every key pending, so the next
    // commit writes them all again.
    if (!sqlite3_get_autocommit(_db)) Exec("ROLLBACK");
    _inTransaction = false;
    _writeFailed = false;
    return false;
}

void SqlitePrefs::LimitPagesForTests(int pages) {
    const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
    Exec(sql.c_str());
}

namespace {
std::unique_ptr<IPrefs>& Slot() {
    static std::unique_ptr<IPrefs> s;
    return s;
}
}  // namespace

// The reference holds only until Install or ResetInMemory replaces the store.
IPrefs& Prefs::Get() {
    if (!Slot()) ResetInMemory();
    return *Slot();
}

void Prefs::Install(std::unique_ptr<IPrefs> prefs) {
    // Destroys the previous store, which drops its unflushed writes; Commit it first if they
    // matter.
    Slot() = std::move(prefs);
}

void Prefs::ResetInMemory() {
    std::string err;
    auto p = SqlitePrefs::Open(":memory:", &err);
    if (!p) spdlog::critical("in-memory preferences: {}", err);
    Slot() = std::move(p);
}

}  // namespace engine
