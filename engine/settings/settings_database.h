// The SQLite side of the settings store: opening and checking the database file, moving an
// unreadable one aside, loading every row, and committing a batch of changes atomically.
// Internal to engine/settings; the store owns one and uses it from its writer thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/settings/settings_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct SettingChange {
  std::string key;
  std::optional<SettingValue> value;  // nullopt deletes the row
};

struct SettingsBatch {
  bool clearAll = false;  // applied before the changes
  std::vector<SettingChange> changes;

  bool Empty() const { return !clearAll && changes.empty(); }
};

class SettingsDatabase {
 public:
  struct Opened {
    std::unique_ptr<SettingsDatabase> database;  // null: keep the settings in memory only
    std::vector<std::pair<std::string, SettingValue>> values;
  };

  // Creates the folder and the database as needed. A write-ahead log or its index that cannot
  // be opened is moved aside ("<file>-wal.unusable-<UTC time>"). A file that still cannot be
  // opened for writing but reads on its own gives its values with no database (they live in
  // memory for this run); only a file that is not a readable settings database is moved aside to
  // "<file>.corrupt-<UTC time>" and a fresh one is made in its place. Every failure is logged
  // once with the "settings:" tag.
  static Opened Open(const std::filesystem::path& file);

  ~SettingsDatabase();
  SettingsDatabase(const SettingsDatabase&) = delete;
  SettingsDatabase& operator=(const SettingsDatabase&) = delete;

  // All or nothing. On failure the transaction is rolled back and *error says why.
  bool Commit(const SettingsBatch& batch, std::string* error);

 private:
  explicit SettingsDatabase(sqlite3* db);
  bool Prepare(std::string* error);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* deleteOne_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace engine
