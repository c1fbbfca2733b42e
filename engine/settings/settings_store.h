// The key-value settings store: typed values (int, float, string) read from memory and written
// to an SQLite database by a background thread shortly after each change.
//
// A write never touches the disk on the caller's thread: it updates the in-memory map and marks
// the key dirty; the writer commits every dirty key in one transaction after the flush delay.
// A crash or kill therefore loses at most the writes of the last flush delay, and the database
// stays readable (WAL + transactions). A database that cannot be read is moved aside and the
// store starts from defaults; one that can be read but not written (a read-only folder) gives
// its stored values and keeps changes in memory. Both say so in the log.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The index order is the type's identity; TypeName() names each alternative.
using SettingValue = std::variant<int, float, std::string>;

class SettingsStore {
 public:
  struct Options {
    std::filesystem::path file;
    // How long a write may wait in memory before it is committed; also the most a crash loses.
    std::chrono::milliseconds flushDelay{200};
  };

  // Never fails: an unreadable database is moved aside and replaced by a fresh one; when even
  // that is impossible the store keeps its values in memory only. Both are logged.
  static std::unique_ptr<SettingsStore> Open(const Options& options);
  // Nothing is ever written to disk.
  static std::unique_ptr<SettingsStore> InMemory();

  // Flushes every pending write and stops the writer.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A missing key, or a key holding another type, reads as the default.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.f) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;

  // A write replaces the key's value and its type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void Set(std::string_view key, SettingValue value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Raw access for tools and the automation channel: the stored value with its type.
  std::optional<SettingValue> Find(std::string_view key) const;
  // "int", "float", "string", or "" for a missing key.
  std::string_view TypeOf(std::string_view key) const;

  // Blocks until every write made before the call has been committed (or the attempt failed
  // and was logged; it is retried later). Called at pause and at exit.
  void Flush();

  // False when the store lives in memory only (InMemory, or the database could not be opened).
  bool IsPersistent() const;

 private:
  class Impl;
  explicit SettingsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

std::string_view TypeName(const SettingValue& value);

}  // namespace engine
