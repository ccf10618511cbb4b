#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/platform/Prefs.h"
#include "support/TempDir.h"

using engine::SqlitePrefs;

namespace {

std::unique_ptr<SqlitePrefs> OpenOrDie(const std::string& path) {
    std::string err;
    auto p = SqlitePrefs::Open(path, &err);
    EXPECT_TRUE(p) << err;
    return p;
}

}  // namespace

TEST(Prefs, StringsAndIntsRoundTripThroughFlush) {
    bqtest::TempDir dir;
    {
        auto p = OpenOrDie(dir.file("p.sqlite"));
        p->SetString("a", "hello");
        p->SetInt("n", -42);
        p->SetString("utf", "新通用提示");
        EXPECT_EQ(p->GetString("a"), "hello");
        EXPECT_EQ(p->GetInt("n"), -42);
        p->Flush();
    }
    auto p = OpenOrDie(dir.file("p.sqlite"));
    EXPECT_EQ(p->GetString("a"), "hello");
    EXPECT_EQ(p->GetInt("n"), -42);
    EXPECT_EQ(p->GetString("utf"), "新通用提示");
    EXPECT_EQ(p->GetInt("missing", 7), 7);
    EXPECT_EQ(p->GetString("missing", "d"), "d");
    EXPECT_FALSE(p->HasKey("missing"));
    // An int asked for as a string reads as its digits; a string asked for as an int is the
    // default, never a guess.
    EXPECT_EQ(p->GetString("n"), "-42");
    EXPECT_EQ(p->GetInt("a", 3), 3);
}

TEST(Prefs, UnflushedWritesAreDroppedAndDeletesPersist) {
    bqtest::TempDir dir;
    {
        auto p = OpenOrDie(dir.file("p.sqlite"));
        p->SetInt("kept", 1);
        p->SetInt("gone", 2);
        p->Flush();
        p->DeleteKey("gone");
        p->Flush();
        p->SetInt("unflushed", 3);
    }
    auto p = OpenOrDie(dir.file("p.sqlite"));
    EXPECT_TRUE(p->HasKey("kept"));
    EXPECT_FALSE(p->HasKey("gone"));
    EXPECT_FALSE(p->HasKey("unflushed"));
}

TEST(Prefs, OpenFailureIsReported) {
    std::string err;
    auto p = SqlitePrefs::Open("/nonexistent-dir/for/sure/p.sqlite", &err);
    EXPECT_FALSE(p);
    EXPECT_NE(err.find("/nonexistent-dir/for/sure/p.sqlite"), std::string::npos) << err;
}

// A disk that fills up: the commit fails and says so, nothing of it is half there, and the
// values written meanwhile reach the disk with the first commit that has room again.
TEST(Prefs, FailedCommitKeepsItsValuesForTheNextCommit) {
    bqtest::TempDir dir;
    const std::string big(64 * 1024, 'x');
    {
        auto p = OpenOrDie(dir.file("p.sqlite"));
        p->SetString("a", "1");
        ASSERT_TRUE(p->Commit());
        p->LimitPagesForTests(4);
        p->SetString("a", "2");
        p->SetString("big", big);
        EXPECT_FALSE(p->Commit());
        p->SetString("b", "3");
        EXPECT_FALSE(p->Commit());
        {
            // Another reader sees the last good commit whole.
            auto other = OpenOrDie(dir.file("p.sqlite"));
            EXPECT_EQ(other->GetString("a"), "1");
            EXPECT_FALSE(other->HasKey("big"));
        }
        p->LimitPagesForTests(100000);
        EXPECT_TRUE(p->Commit());
        EXPECT_TRUE(p->Commit());  // nothing left to write
    }
    auto p = OpenOrDie(dir.file("p.sqlite"));
    EXPECT_EQ(p->GetString("a"), "2");
    EXPECT_EQ(p->GetString("big"), big);
    EXPECT_EQ(p->GetString("b"), "3");
}

// A store SQLite cannot read (garbage, cut short) is kept under another name and a new one
// starts, instead of every start failing; a store that merely cannot be reached is not moved.
TEST(Prefs, DamagedStoreIsSetAsideAndAFreshOneStarts) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"garbage",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(5000, 'G');
         }},
        {"truncated",
         [](const std::string& path) {
             {
                 auto p = OpenOrDie(path);
                 for (int i = 0; i < 200; ++i)
                     p->SetString("k" + std::to_string(i), std::string(500, 'v'));
                 p->Flush();
             }
             {
                 // Fold the journal into the file first so the cut hits the records.
                 sqlite3* db = nullptr;
                 sqlite3_open(path.c_str(), &db);
                 sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
                 sqlite3_close(db);
             }
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bqtest::TempDir dir;
        const std::string path = dir.file("p.sqlite");
        c.damage(path);
        std::string plainError;
        EXPECT_FALSE(SqlitePrefs::Open(path, &plainError));
        std::string err, aside;
        auto p = SqlitePrefs::OpenOrStartFresh(path, &err, &aside);
        ASSERT_TRUE(p) << err;
        EXPECT_FALSE(aside.empty());
        EXPECT_TRUE(std::filesystem::exists(aside));
        p->SetString("a", "1");
        EXPECT_TRUE(p->Commit());
    }
    std::string err, aside;
    EXPECT_FALSE(SqlitePrefs::OpenOrStartFresh("/nonexistent-dir/p.sqlite", &err, &aside));
    EXPECT_TRUE(aside.empty());
    EXPECT_FALSE(err.empty());
}

// Rows without a key (written by an older build or by hand) are skipped, not fatal.
TEST(Prefs, RowsWithoutAKeyAreSkipped) {
    bqtest::TempDir dir;
    {
        auto p = OpenOrDie(dir.file("p.sqlite"));
        p->SetString("a", "1");
        p->Flush();
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("p.sqlite").c_str(), &db), SQLITE_OK);
        // The old table allowed a NULL key; rebuild it that way.
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "ALTER TABLE prefs RENAME TO old;"
                      "CREATE TABLE prefs (key TEXT PRIMARY KEY, is_int INTEGER NOT NULL, value);"
                      "INSERT INTO prefs SELECT * FROM old; DROP TABLE old;"
                      "INSERT INTO prefs VALUES (NULL, 0, 'x');",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto p = OpenOrDie(dir.file("p.sqlite"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetString("a"), "1");
    p->SetString("a", "2");
    EXPECT_TRUE(p->Commit());
}

// A child writes and flushes in a loop and is killed at a random moment; every value it
// reported as flushed must be there, and the file must open cleanly.
TEST(Prefs, SurvivesKillDuringWrites) {
    bqtest::TempDir dir;
    std::string path = dir.file("kill.sqlite");
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            std::string err;
            auto p = SqlitePrefs::Open(path, &err);
            if (!p) _exit(3);
            int start = p->GetInt("counter", 0);
            for (int i = start + 1;; ++i) {
                p->SetInt("counter", i);
                p->SetString("blob" + std::to_string(i % 7), std::string(2000, char('a' + i % 26)));
                p->Flush();
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        close(fds[1]);
        int last = 0, v = 0;
        // Let it commit a few hundred times, then kill it mid-stream.
        for (int k = 0; k < 200 + round * 150; ++k) {
            if (read(fds[0], &v, sizeof v) != sizeof v) break;
            last = v;
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_GT(last, 0);
        auto p = OpenOrDie(path);
        ASSERT_TRUE(p);
        EXPECT_GE(p->GetInt("counter"), last) << "round " << round;
    }
}
