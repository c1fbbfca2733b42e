#include "engine/settings/settings_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bumped when the table changes; a file with another version is not ours to read.
constexpr int kSchemaVersion = 1;
// Another process holding the write lock (a second copy of the game, a tool) is waited for this
// long before the attempt counts as failed; the writer retries later.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value"  // no declared type, so SQLite keeps each value's storage class as bound
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

enum class Outcome { Ok, Unreadable, Failed };

struct Attempt {
  Outcome outcome = Outcome::Failed;
  std::string reason;
  sqlite3* db = nullptr;
  std::vector<std::pair<std::string, SettingValue>> values;
  int skippedRows = 0;
};

// Codes that say the file itself cannot be used. Anything else (busy, out of memory, disk
// full, I/O) may pass, so the file is left alone rather than moved aside.
bool MeansUnreadable(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

std::string Describe(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db != nullptr) {
    const char* detail = sqlite3_errmsg(db);
    if (detail != nullptr && text != detail) text += std::string(": ") + detail;
  }
  return text;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs a constant query and hands each row to onRow. Returns the SQLite code.
template <class OnRow>
int Query(sqlite3* db, const char* sql, OnRow onRow) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::optional<SettingValue> ReadValue(sqlite3_stmt* row) {
  const std::string type = ColumnText(row, 1);
  const int storage = sqlite3_column_type(row, 2);
  if (type == "int" && storage == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(row, 2);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return {};
    return SettingValue(static_cast<int>(v));
  }
  if (type == "float") {
    // SQLite stores NaN as NULL.
    if (storage == SQLITE_NULL) return SettingValue(std::numeric_limits<float>::quiet_NaN());
    if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
      return SettingValue(static_cast<float>(sqlite3_column_double(row, 2)));
    }
    return {};
  }
  if (type == "string" && storage == SQLITE_TEXT) return SettingValue(ColumnText(row, 2));
  return {};
}

// Fails as Unreadable when the file is damaged or is some other database.
Outcome CheckSchema(sqlite3* db, bool* fresh, std::string* reason) {
  int userVersion = -1;
  std::vector<std::string> tables;
  std::vector<std::pair<std::string, int>> columns;
  int rc = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* row) {
    const std::string verdict = ColumnText(row, 0);
    if (verdict != "ok" && reason->empty()) *reason = "integrity check: " + verdict;
  });
  if (rc == SQLITE_OK && !reason->empty()) return Outcome::Unreadable;
  if (rc == SQLITE_OK) {
    rc = Query(db, "PRAGMA user_version",
               [&](sqlite3_stmt* row) { userVersion = sqlite3_column_int(row, 0); });
  }
  if (rc == SQLITE_OK) {
    rc = Query(db,
               "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
               " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
               [&](sqlite3_stmt* row) { tables.push_back(ColumnText(row, 0)); });
  }
  if (rc == SQLITE_OK) {
    rc = Query(db, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid",
               [&](sqlite3_stmt* row) {
                 columns.emplace_back(ColumnText(row, 0), sqlite3_column_int(row, 1));
               });
  }
  if (rc != SQLITE_OK) {
    *reason = Describe(db, rc);
    return MeansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed;
  }
  *fresh = tables.empty() && userVersion == 0;
  if (*fresh) return Outcome::Ok;
  const std::vector<std::pair<std::string, int>> expected = {{"key", 1}, {"type", 0}, {"value", 0}};
  if (userVersion != kSchemaVersion || tables != std::vector<std::string>{"settings"} ||
      columns != expected) {
    *reason = "not a settings database (schema version " + std::to_string(userVersion) + ")";
    return Outcome::Unreadable;
  }
  return Outcome::Ok;
}

// How a file is opened: for reading and writing (the store's own way), or only to read it, first
// as it is (its write-ahead log included), then as the main file alone, as when neither the log
// nor its index can be had.
enum class Access { ReadWrite, ReadOnly, MainFileOnly };

// An SQLite URI naming the file, so it can carry "immutable".
std::string FileUri(const fs::path& file, const char* query) {
  return "file:" + EscapePath(file.string()) + "?" + query;
}

Attempt TryOpen(const fs::path& file, Access access = Access::ReadWrite) {
  Attempt attempt;
  sqlite3* db = nullptr;
  const bool writing = access == Access::ReadWrite;
  int rc = access == Access::MainFileOnly
               ? sqlite3_open_v2(FileUri(file, "immutable=1").c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
               : sqlite3_open_v2(file.c_str(), &db,
                                 (writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                                     SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  auto fail = [&](Outcome outcome, std::string reason) {
    sqlite3_close(db);
    attempt.outcome = outcome;
    attempt.reason = std::move(reason);
    return std::move(attempt);
  };
  if (rc != SQLITE_OK) {
    return fail(MeansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed, Describe(db, rc));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // The checks only read, so a damaged file is moved aside as it was found.
  bool fresh = false;
  std::string reason;
  const Outcome schema = CheckSchema(db, &fresh, &reason);
  if (schema != Outcome::Ok) return fail(schema, reason);

  std::string journalMode = "wal";
  rc = SQLITE_OK;
  if (writing) {
    rc = Query(db, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* row) { journalMode = ColumnText(row, 0); });
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && fresh) rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK && !fresh) {
    rc = Query(db, "SELECT key, type, value FROM settings", [&](sqlite3_stmt* row) {
      if (std::optional<SettingValue> value = ReadValue(row)) {
        attempt.values.emplace_back(ColumnText(row, 0), std::move(*value));
      } else {
        ++attempt.skippedRows;
      }
    });
  }
  if (rc != SQLITE_OK) {
    const std::string text = Describe(db, rc);
    return fail(MeansUnreadable(rc) ? Outcome::Unreadable : Outcome::Failed, text);
  }
  if (journalMode != "wal") {
    // Some file systems cannot share the WAL index; the rollback journal is still crash-safe.
    log::Info("settings: \"" + file.string() + "\" uses journal mode \"" + journalMode + "\"");
  }
  attempt.outcome = Outcome::Ok;
  attempt.db = db;
  return attempt;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

fs::path AsideName(const fs::path& file) {
  const fs::path base = WithSuffix(file, ".corrupt-" + UtcStamp());
  fs::path candidate = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = WithSuffix(base, "-" + std::to_string(n));
  }
  return candidate;
}

// The write-ahead log goes with the file: left behind, SQLite would replay it into the fresh
// database that takes the old one's place. (SQLite usually deletes it itself when the failed
// connection closes; this covers the times it could not.)
bool MoveAside(const fs::path& file, const fs::path& aside, std::string* error) {
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  for (const char* sidecar : {"-wal", "-journal"}) {
    const fs::path from = WithSuffix(file, sidecar);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, WithSuffix(aside, sidecar), ec);
    if (ec && !fs::remove(from, ec)) {
      *error = "cannot move \"" + from.string() + "\": " + ec.message();
      return false;
    }
  }
  fs::remove(WithSuffix(file, "-shm"), ec);  // only an index of the log; rebuilt on open
  return true;
}

// A log or index of the log that SQLite cannot open (a folder in its place, a file it may not
// read or write) makes an intact database fail to open or to take writes. Moved aside, SQLite
// makes a fresh one; a log it cannot open holds nothing it could have read anyway.
void MoveUnusableSidecarsAside(const fs::path& file) {
  for (const char* sidecar : {"-wal", "-shm"}) {
    const fs::path path = WithSuffix(file, sidecar);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) continue;
    bool usable = fs::is_regular_file(status);
    if (usable) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      usable = fd >= 0;
      if (fd >= 0) ::close(fd);
    }
    if (usable) continue;
    const fs::path aside = WithSuffix(path, ".unusable-" + UtcStamp());
    fs::rename(path, aside, ec);
    if (ec) {
      log::Error("settings: \"" + path.string() + "\" cannot be used and cannot be moved aside (" + ec.message() + ")");
      continue;
    }
    log::Error("settings: \"" + path.string() + "\" cannot be used; moved it to \"" + aside.string() + "\"");
  }
}

void LogSkippedRows(const fs::path& file, int skipped) {
  if (skipped == 0) return;
  log::Error("settings: ignored " + std::to_string(skipped) + " unreadable entries in \"" +
             file.string() + "\"");
}

}  // namespace

SettingsDatabase::Opened SettingsDatabase::Open(const fs::path& file) {
  assert(!file.empty() && "SettingsStore::Options::file must name the database file");
  Opened result;
  const std::string name = file.string();
  const std::string memoryOnly = "; keeping settings in memory only";
  if (file.empty()) {
    log::Error("settings: no database file given" + memoryOnly);
    return result;
  }
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    log::Error("settings: cannot create folder \"" + file.parent_path().string() + "\" (" +
               ec.message() + ")" + memoryOnly);
    return result;
  }

  const bool exists = fs::exists(fs::symlink_status(file, ec));
  // Before the first open: beside an index in the way SQLite still reads, but every write fails.
  if (exists) MoveUnusableSidecarsAside(file);
  Attempt attempt = TryOpen(file);
  if (attempt.outcome != Outcome::Ok && exists) {
    // Only a file that does not read even on its own is damaged; one that cannot be written
    // (a read-only folder, a log that is in the way) keeps its values for this run.
    // The main file alone is judged first: that look creates no log beside it.
    Attempt mainFile = TryOpen(file, Access::MainFileOnly);
    sqlite3_close(mainFile.db);
    if (mainFile.outcome == Outcome::Ok) {
      // Its log, when it can be read, holds the latest changes.
      Attempt readOnly = TryOpen(file, Access::ReadOnly);
      sqlite3_close(readOnly.db);
      Attempt& read = readOnly.outcome == Outcome::Ok ? readOnly : mainFile;
      log::Error("settings: cannot write \"" + name + "\" (" + attempt.reason +
                 "); using its stored values, but changes will not be kept");
      LogSkippedRows(file, read.skippedRows);
      result.values = std::move(read.values);
      return result;
    }
    if (mainFile.outcome != Outcome::Unreadable) attempt.outcome = Outcome::Failed;
  }
  if (attempt.outcome == Outcome::Unreadable && exists) {
    const fs::path aside = AsideName(file);
    std::string moveError;
    if (!MoveAside(file, aside, &moveError)) {
      log::Error("settings: cannot read \"" + name + "\" (" + attempt.reason +
                 ") and cannot move it aside (" + moveError + ")" + memoryOnly);
      return result;
    }
    log::Error("settings: cannot read \"" + name + "\" (" + attempt.reason + "); moved it to \"" +
               aside.string() + "\" and starting from defaults");
    attempt = TryOpen(file);
  }
  if (attempt.outcome != Outcome::Ok) {
    log::Error("settings: cannot open \"" + name + "\" (" + attempt.reason + ")" + memoryOnly);
    return result;
  }

  auto database = std::unique_ptr<SettingsDatabase>(new SettingsDatabase(attempt.db));
  std::string error;
  if (!database->Prepare(&error)) {
    log::Error("settings: cannot use \"" + name + "\" (" + error + ")" + memoryOnly);
    return result;
  }
  LogSkippedRows(file, attempt.skippedRows);
  result.database = std::move(database);
  result.values = std::move(attempt.values);
  return result;
}

SettingsDatabase::SettingsDatabase(sqlite3* db) : db_(db) {}

SettingsDatabase::~SettingsDatabase() {
  for (sqlite3_stmt* stmt : {begin_, commit_, rollback_, upsert_, deleteOne_, deleteAll_}) {
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db_);
}

bool SettingsDatabase::Prepare(std::string* error) {
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      // IMMEDIATE takes the write lock up front, so a busy database fails here, not at COMMIT.
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)"},
      {&deleteOne_, "DELETE FROM settings WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM settings"},
  };
  for (const auto& [stmt, sql] : statements) {
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) {
      *error = Describe(db_, rc);
      return false;
    }
  }
  return true;
}

bool SettingsDatabase::Commit(const SettingsBatch& batch, std::string* error) {
  auto step = [&](sqlite3_stmt* stmt, const char* what) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) *error = std::string(what) + ": " + Describe(db_, rc);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  };
  auto fail = [&] {
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    return false;
  };

  if (!step(begin_, "begin")) return fail();
  if (batch.clearAll && !step(deleteAll_, "delete all")) return fail();
  for (const SettingChange& change : batch.changes) {
    // Keys and values reach SQL only as bound parameters.
    const auto key = static_cast<sqlite3_uint64>(change.key.size());
    if (!change.value) {
      sqlite3_bind_text64(deleteOne_, 1, change.key.data(), key, SQLITE_STATIC, SQLITE_UTF8);
      if (!step(deleteOne_, "delete")) return fail();
      continue;
    }
    sqlite3_bind_text64(upsert_, 1, change.key.data(), key, SQLITE_STATIC, SQLITE_UTF8);
    const std::string_view type = TypeName(*change.value);
    sqlite3_bind_text(upsert_, 2, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&*change.value)) {
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&*change.value)) {
      if (std::isnan(*f)) {
        sqlite3_bind_null(upsert_, 3);
      } else {
        sqlite3_bind_double(upsert_, 3, *f);
      }
    } else {
      const std::string& s = std::get<std::string>(*change.value);
      sqlite3_bind_text64(upsert_, 3, s.data(), static_cast<sqlite3_uint64>(s.size()),
                          SQLITE_STATIC, SQLITE_UTF8);
    }
    if (!step(upsert_, "write")) return fail();
  }
  if (!step(commit_, "commit")) return fail();
  return true;
}

}  // namespace engine
