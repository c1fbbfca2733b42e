// How the settings store survives bad files, failing writes and a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/settings/settings_store.h"
#include "tests/engine/settings/settings_test_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Keeps the text of Error lines alone, in logged order, so a test can demand that one problem is
// reported exactly once.
std::vector<std::string> ErrorLines(const CaptureLog& log) {
  std::vector<std::string> errors;
  for (const LogLine& line : log.Lines()) {
    if (line.level == LogLevel::Error) errors.push_back(line.text);
  }
  return errors;
}

// Every file in the folder whose name starts with prefix.
std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
  // The iterator does not descend into subfolders and its order is unspecified, so callers check
  // the count before they use an element.
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Runs SQL past the store, on a raw connection. sqlite3_open creates a file that does not exist
// yet, so a case can build a foreign database from nothing. A failed ASSERT leaves only this
// helper; the calling test carries on.
void ExecSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  // SQLite allocated the message, so SQLite must free it; a null pointer is accepted.
  sqlite3_free(error);
  sqlite3_close(db);
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. A shorter result
// is the beginning of a longer one.
std::string RandomBytes(size_t count) {
  std::mt19937 random(1234);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// --- Files that are not a readable settings database -----------------------------------------

struct BadFileCase {
  // Label that SCOPED_TRACE adds to a failure, to tell which row of the table broke.
  const char* what;
  // Creates the unusable file at the given path; it runs before the store under test is opened.
  std::function<void(const fs::path&)> make;
};

class SettingsStoreRecovery : public ::testing::Test {
 protected:
  void SetUp() override { log::SetStderrEnabled(false); }

  // Must stay declared before file_, whose initializer builds its path from this folder.
  TempDir dir_;
  fs::path file_ = dir_ / "settings.db";
};

// Each case makes a bad file, opens a store on it and expects four things: a persistent store
// without old values, the original bytes under a new name, one error that names the moved file,
// and a fresh database that keeps later writes.
TEST_F(SettingsStoreRecovery, AnUnreadableFileIsMovedAsideAndTheStoreStartsFromDefaults) {
  const std::vector<BadFileCase> cases = {
      {"garbage bytes", [](const fs::path& f) { WriteFile(f, RandomBytes(8192)); }},
      {"a text file", [](const fs::path& f) { WriteFile(f, "Doller=5000\nMileage=12\n"); }},
      {"a short file", [](const fs::path& f) { WriteFile(f, "SQLite"); }},
      {"another program's database",
       [](const fs::path& f) { ExecSql(f, "CREATE TABLE scores (name TEXT, points INT);"); }},
      {"a settings table of another shape",
       [](const fs::path& f) { ExecSql(f, "CREATE TABLE settings (name TEXT, val);"); }},
      {"a newer schema version",
       [](const fs::path& f) {
         {
           // The inner block closes this store, which saves the value, before the raw connection
           // changes the version. The stored 5 matters: it must not show up in the recovered
           // store.
           auto store = SettingsStore::Open({.file = f});
           store->SetInt("Doller", 5);
         }
         ExecSql(f, "PRAGMA user_version = 2;");
       }},
      {"damaged pages",
       [](const fs::path& f) {
         {
           // 400 values of 200 characters are 80000 bytes before any overhead, well above the
           // 16384 bytes the size check below asks for.
           auto store = SettingsStore::Open({.file = f});
           for (int i = 0; i < 400; ++i)
             store->SetString("key" + std::to_string(i), std::string(200, 'x'));
         }
         std::string bytes = ReadFile(f);
         ASSERT_GT(bytes.size(), 4u * 4096);
         // Replaces bytes 8192 to 12287 and leaves the start of the file alone, so the header
         // still looks like a proper database and the damage has to be found further in.
         bytes.replace(2 * 4096, 4096, RandomBytes(4096));
         WriteFile(f, bytes);
       }},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder per case keeps files moved aside by earlier cases out of the count below.
    TempDir dir;
    const fs::path file = dir / "settings.db";
    c.make(file);
    // Read before the store touches the file, so the later comparison shows that the move kept
    // every byte.
    const std::string original = ReadFile(file);

    // Starts after the bad file is made, so lines logged while making it are not counted as
    // recovery errors.
    CaptureLog log;
    {
      auto store = SettingsStore::Open({.file = file});
      EXPECT_TRUE(store->IsPersistent());
      EXPECT_FALSE(store->HasKey("Doller"));
      EXPECT_EQ(store->GetInt("Doller", 1), 1);
      // The end of this block destroys the store and so saves the 42, which is read back further
      // down by another store.
      store->SetInt("Doller", 42);
    }

    const std::vector<fs::path> moved = FilesStartingWith(dir.Path(), "settings.db.corrupt-");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadFile(moved[0]), original);
    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("settings: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(moved[0].string()), std::string::npos) << errors[0];

    // The fresh database keeps what is written after the recovery.
    log.Clear();
    EXPECT_EQ(SettingsStore::Open({.file = file})->GetInt("Doller"), 42);
    EXPECT_TRUE(ErrorLines(log).empty());
  }
}

TEST_F(SettingsStoreRecovery, ALogOrIndexInTheWayIsMovedAsideAndTheStoredValuesStay) {
  // Beside a log in the way the database does not open; beside an index in the way it reads,
  // but no write is kept.
  for (const std::string sidecar : {"-wal", "-shm"}) {
    // A plain remove would delete an empty folder but fail on one with content, so both are tried.
    // Whatever lies inside must still be readable after the move.
    for (const bool holdsAFile : {false, true}) {
      SCOPED_TRACE(sidecar + (holdsAFile ? ", a folder holding a file" : ", an empty folder"));
      TempDir dir;
      const fs::path file = dir / "settings.db";
      {
        auto store = SettingsStore::Open({.file = file});
        store->SetInt("Doller", 5000);
        store->SetString("Player", "Ada");
      }
      const fs::path inTheWay = dir / ("settings.db" + sidecar);
      // The folder takes the name SQLite uses for its write-ahead log or shared index. This call
      // throws if a regular file still has that name, so the store above must be closed first.
      fs::create_directory(inTheWay);
      if (holdsAFile) WriteFile(inTheWay / "notes.txt", "mine");

      CaptureLog log;
      {
        auto store = SettingsStore::Open({.file = file});
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->GetInt("Doller"), 5000);
        EXPECT_EQ(store->GetString("Player"), "Ada");
        // Reading alone would not prove the recovery, since a store can read yet fail to save. The
        // 7 has to be found by the next store opened on the file.
        store->SetInt("Doller", 7);
      }
      EXPECT_TRUE(FilesStartingWith(dir.Path(), "settings.db.corrupt-").empty()) << "the database is intact";
      EXPECT_EQ(SettingsStore::Open({.file = file})->GetInt("Doller"), 7);
      const std::vector<fs::path> moved = FilesStartingWith(dir.Path(), "settings.db" + sidecar + ".unusable-");
      const std::vector<std::string> errors = ErrorLines(log);
      ASSERT_EQ(moved.size(), 1u);
      if (holdsAFile) {
        EXPECT_EQ(ReadFile(moved[0] / "notes.txt"), "mine");
      }
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(moved[0].string()), std::string::npos) << errors[0];
    }
  }
}

// Opens the store in a folder it may read but not write and reports what it saw; 0 when it had
// the stored values, kept a change in memory and said that changes are not kept.
int OpenReadOnlyAndCheck(const fs::path& file) {
  CaptureLog log;
  auto store = SettingsStore::Open({.file = file});
  // Failures are summed instead of raised with EXPECT because this may run in a child process,
  // where the exit code is all that reaches the parent. Each of the four checks adds 0 or 1, so
  // the result stays between 0 and 4.
  int failures = 0;
  // Counts as a failure when true: a store that cannot write must not claim to be persistent.
  failures += store->IsPersistent();
  failures += store->GetInt("Doller") != 5000;
  store->SetInt("Doller", 9);
  failures += store->GetInt("Doller") != 9;
  const std::vector<std::string> errors = ErrorLines(log);
  // The order matters: the text is looked at only when there is exactly one error, so errors[0]
  // exists.
  failures += errors.size() != 1 || errors[0].find("changes will not be kept") == std::string::npos;
  return failures;
}

TEST_F(SettingsStoreRecovery, AReadOnlyFolderGivesTheStoredValuesAndSaysChangesAreNotKept) {
  {
    auto store = SettingsStore::Open({.file = file_});
    store->SetInt("Doller", 5000);
  }
  // Permission bits do not stop root, so under root the check would find a writable folder and
  // fail.
  if (geteuid() == 0) {
    // Root writes anywhere: the check runs as nobody, who may read the folder but not write it.
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    const auto asNobody = [&] {
      // The group must change first, because after setuid the process no longer has the right to
      // change it. Exit code 100 lies outside the check's 0 to 4 and marks a failed switch.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
      _exit(OpenReadOnlyAndCheck(file_));
    };
    // The statement runs in a child process, so the test process itself keeps its root rights for
    // the checks and the cleanup that follow.
    EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  } else {
    fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    // EXPECT rather than ASSERT, so the next line still runs after a failure and gives back the
    // write permission that TempDir needs to delete the folder's contents.
    EXPECT_EQ(OpenReadOnlyAndCheck(file_), 0);
    fs::permissions(dir_.Path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(FilesStartingWith(dir_.Path(), "settings.db.corrupt-").empty());
  EXPECT_EQ(SettingsStore::Open({.file = file_})->GetInt("Doller"), 5000) << "the file is as it was";
}

// The two recoveries follow each other at once, so the second moved file needs a name that differs
// from the first even within the same moment.
TEST_F(SettingsStoreRecovery, TwoRecoveriesKeepBothMovedFiles) {
  for (int i = 0; i < 2; ++i) {
    WriteFile(file_, RandomBytes(1024 + i));
    // The returned store is destroyed at the end of this statement, so it no longer has the file
    // open when the next round overwrites it with garbage.
    SettingsStore::Open({.file = file_});
  }
  EXPECT_EQ(FilesStartingWith(dir_.Path(), "settings.db.corrupt-").size(), 2u);
}

TEST_F(SettingsStoreRecovery, WithoutAUsableFolderTheStoreWorksInMemory) {
  // A regular file stands where a folder is needed, so the database cannot be opened there and the
  // folder cannot be created either.
  WriteFile(dir_ / "not-a-folder", "x");
  CaptureLog log;
  auto store = SettingsStore::Open({.file = dir_ / "not-a-folder" / "settings.db"});

  EXPECT_FALSE(store->IsPersistent());
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("in memory only"), std::string::npos) << errors[0];
  store->SetInt("Doller", 9);
  // With no file behind the store, Flush still has to return and leave the value readable.
  store->Flush();
  EXPECT_EQ(store->GetInt("Doller"), 9);
}

// --- Failing writes ----------------------------------------------------------------------------

TEST_F(SettingsStoreRecovery, AFailedCommitIsLoggedAndRetried) {
  // With a delay of an hour the timer makes no attempt during the test, so the single error below
  // comes from the Flush call.
  auto store = SettingsStore::Open({.file = file_, .flushDelay = std::chrono::hours(1)});
  ASSERT_TRUE(store->IsPersistent());

  // Another connection holds the write lock, as a second copy of the game or a tool might.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
  // store's commit is refused until the ROLLBACK.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  CaptureLog log;
  store->SetInt("Doller", 31);
  store->Flush();  // returns after the failed attempt instead of waiting for the lock forever
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("settings: saving 1 changes failed", 0), 0u) << errors[0];
  EXPECT_EQ(store->GetInt("Doller"), 31);  // reads never depend on the disk

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // A second change gives the store a reason to save again. The flush after it has to carry both
  // this one and the 31 that failed before.
  store->SetInt("VideosWatched", 2);
  store->Flush();

  auto reader = SettingsStore::Open({.file = file_});
  EXPECT_EQ(reader->GetInt("Doller"), 31);
  EXPECT_EQ(reader->GetInt("VideosWatched"), 2);
  EXPECT_TRUE(log.Contains("settings: saving works again"));
}

// --- A process killed in the middle of a burst of writes ---------------------------------------

// Written by the child, read by the parent after the kill.
struct WriteRecord {
  // 1048576 entries of 8 bytes make 8 MiB. With five writes per sleep of at least 1 ms, filling
  // them takes over 200 seconds, while the longest run lasts 2.6.
  static constexpr int kCapacity = 1 << 20;
  // Number of finished writes: entries of doneAtNs below this index are valid, later ones are not
  // yet filled in.
  std::atomic<int64_t> written;
  int64_t doneAtNs[kCapacity];  // steady clock, the same in both processes
};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs in the forked child and must not return, or the child would go on with the parent's half of
// the test.
[[noreturn]] void WriteUntilKilled(const fs::path& file, std::chrono::milliseconds delay,
                                   WriteRecord* record) {
  auto store = SettingsStore::Open({.file = file, .flushDelay = delay});
  for (int i = 0; i < WriteRecord::kCapacity; ++i) {
    store->SetInt("k" + std::to_string(i), i);
    // Taken after SetInt returns, so the recorded time is never earlier than the write. A write
    // that looks old enough to be checked really is.
    record->doneAtNs[i] = NowNs();
    // The release store pairs with the parent's acquire load: whoever sees count i + 1 also sees
    // the timestamp of entry i.
    record->written.store(i + 1, std::memory_order_release);
    // About 5000 writes a second: far above what a game writes, so batches are big and some
    // kills land inside a commit, yet within what the writer commits under a sanitizer.
    if (i % 5 == 4) std::this_thread::sleep_for(1ms);
  }
  // Reached only when the array is full. The normal exit is what the parent's WIFSIGNALED check
  // reports.
  _exit(0);
}

// Kills a writing process at three different moments and checks the file it leaves. Writes older
// than delay plus margin, 1000 ms, must be there; younger ones may be lost. For the kill after
// 1600 ms that means roughly the first 600 ms of writes are checked.
TEST_F(SettingsStoreRecovery, AKilledWriterLeavesEveryWriteOlderThanTheFlushDelay) {
  constexpr std::chrono::milliseconds kDelay = 200ms;
  constexpr std::chrono::milliseconds kMargin = 800ms;  // scheduling slack when the machine is busy
  for (std::chrono::milliseconds killAfter : {1600ms, 2100ms, 2600ms}) {
    SCOPED_TRACE("killed after " + std::to_string(killAfter.count()) + " ms");
    TempDir dir;
    const fs::path file = dir / "settings.db";
    // A shared anonymous mapping is the same memory in both processes after fork, and what the
    // child wrote there outlives the kill.
    void* shared = mmap(nullptr, sizeof(WriteRecord), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* record = new (shared) WriteRecord{};

    // At this point the parent has no store open, so the child does not inherit an SQLite
    // connection, which must not be used across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteUntilKilled(file, kDelay, record);
    std::this_thread::sleep_for(killAfter);
    // Read just before the signal is sent, so the cutoff falls slightly early and not late.
    const int64_t killedAtNs = NowNs();
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone, with its file locks released, before the parent opens
    // the database.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before the kill";

    const int64_t written = record->written.load(std::memory_order_acquire);
    const int64_t cutoffNs =
        killedAtNs - std::chrono::duration_cast<std::chrono::nanoseconds>(kDelay + kMargin).count();
    CaptureLog log;
    auto store = SettingsStore::Open({.file = file});
    // An interrupted commit is normal for the database and must not be logged as an error. The
    // message after << is evaluated only on failure, so errors[0] is not touched when the list is
    // empty.
    EXPECT_TRUE(ErrorLines(log).empty()) << ErrorLines(log)[0];

    int64_t old = 0, missing = 0, wrong = 0, firstMissing = -1;
    for (int i = 0; i < written; ++i) {
      const std::string key = "k" + std::to_string(i);
      // Checked for young writes too: these may be absent, but a key that is present must hold its
      // own number.
      if (store->HasKey(key) && store->GetInt(key, -1) != i) ++wrong;
      if (record->doneAtNs[i] >= cutoffNs) continue;
      ++old;
      if (!store->HasKey(key)) {
        if (firstMissing < 0) firstMissing = i;
        ++missing;
      }
    }
    // Without this lower limit the test would pass with nothing checked, for example on a machine
    // where the child hardly got to run.
    EXPECT_GT(old, 500) << "too few writes were old enough to check; written " << written;
    EXPECT_EQ(missing, 0) << "first missing k" << firstMissing << " of " << old;
    EXPECT_EQ(wrong, 0);
    munmap(shared, sizeof(WriteRecord));
  }
}

}  // namespace
}  // namespace engine
