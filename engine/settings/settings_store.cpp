#include "engine/settings/settings_store.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/log.h"
#include "engine/settings/settings_database.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// After a failed commit the writer waits longer each time, so a full disk or a database held by
// another process does not fill the log, but it never waits longer than this.
constexpr std::chrono::milliseconds kMaxRetryDelay{5000};

// Lets the maps be searched with a string_view, so a write of an existing key allocates nothing.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

}  // namespace

std::string_view TypeName(const SettingValue& value) {
  switch (value.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    default:
      return "string";
  }
}

class SettingsStore::Impl {
 public:
  Impl(std::unique_ptr<SettingsDatabase> database,
       std::vector<std::pair<std::string, SettingValue>> values,
       std::chrono::milliseconds flushDelay)
      : database_(std::move(database)),
        flushDelay_(std::max(flushDelay, std::chrono::milliseconds(0))) {
    for (auto& [key, value] : values) values_.insert_or_assign(std::move(key), std::move(value));
    if (database_) writer_ = std::thread([this] { WriterLoop(); });
  }

  ~Impl() {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    writerWake_.notify_one();
    writer_.join();
  }

  template <class T>
  T Get(std::string_view key, T def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return def;
  }

  std::string GetString(std::string_view key, std::string_view def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) {
      if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    }
    return std::string(def);
  }

  std::optional<SettingValue> Find(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  std::string_view TypeOf(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? std::string_view() : TypeName(it->second);
  }

  template <class T>
  void SetNumber(std::string_view key, T value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
    } else {
      it->second = value;
    }
    MarkDirtyLocked(key);
  }

  void SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), std::string(value));
    } else if (auto* text = std::get_if<std::string>(&it->second)) {
      text->assign(value);  // keeps the capacity
    } else {
      it->second.emplace<std::string>(value);
    }
    MarkDirtyLocked(key);
  }

  bool HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
  }

  void DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    MarkDirtyLocked(key);  // a dirty key missing from the map is deleted from the database
  }

  void DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    if (!database_) return;
    const bool wasIdle = !PendingLocked();
    dirty_.clear();  // the clear covers them
    clearAll_ = true;
    if (wasIdle) WakeWriterLocked();
  }

  void Flush() {
    if (!database_) return;
    std::unique_lock lock(mutex_);
    if (!PendingLocked() && !committing_) return;
    const uint64_t ticket = ++flushRequested_;
    writerWake_.notify_one();
    flushDone_.wait(lock, [&] { return flushServed_ >= ticket; });
  }

  bool IsPersistent() const { return database_ != nullptr; }

 private:
  using ValueMap = std::unordered_map<std::string, SettingValue, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

  bool PendingLocked() const { return clearAll_ || !dirty_.empty(); }

  // The hot path of every write: no clock read and no wake-up unless this write starts a batch.
  void MarkDirtyLocked(std::string_view key) {
    if (!database_ || dirty_.find(key) != dirty_.end()) return;
    const bool wasIdle = !PendingLocked();
    dirty_.emplace(key);
    if (wasIdle) WakeWriterLocked();
  }

  // The batch is due one flush delay after its first write, which bounds what a crash loses.
  void WakeWriterLocked() {
    dueAt_ = Clock::now() + flushDelay_;
    writerWake_.notify_one();
  }

  SettingsBatch TakeBatchLocked() {
    SettingsBatch batch;
    batch.clearAll = std::exchange(clearAll_, false);
    batch.changes.reserve(dirty_.size());
    for (const std::string& key : dirty_) {
      auto it = values_.find(key);
      batch.changes.push_back(
          {key, it == values_.end() ? std::nullopt : std::optional<SettingValue>(it->second)});
    }
    dirty_.clear();
    return batch;
  }

  // The values are read again from the map at the next attempt, so only the keys go back.
  void RequeueLocked(const SettingsBatch& batch) {
    clearAll_ = clearAll_ || batch.clearAll;
    for (const SettingChange& change : batch.changes) {
      if (dirty_.find(change.key) == dirty_.end()) dirty_.insert(change.key);
    }
  }

  std::chrono::milliseconds RetryDelay() const {
    std::chrono::milliseconds delay = std::max(flushDelay_, std::chrono::milliseconds(1));
    for (int i = 1; i < failures_ && delay < kMaxRetryDelay; ++i) delay *= 2;
    return std::min(delay, std::max(kMaxRetryDelay, flushDelay_));
  }

  // Runs on the writer thread for the store's whole life; the database is used only here.
  void WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      writerWake_.wait(lock,
                       [&] { return stop_ || flushRequested_ != flushServed_ || PendingLocked(); });
      if (!stop_ && flushRequested_ == flushServed_) {
        // Let writes gather until the batch is due, so one transaction carries them all.
        writerWake_.wait_until(lock, dueAt_,
                               [&] { return stop_ || flushRequested_ != flushServed_; });
      }
      const bool last = stop_;
      const uint64_t ticket = flushRequested_;
      SettingsBatch batch = TakeBatchLocked();
      committing_ = true;
      lock.unlock();

      std::string error;
      const bool ok = batch.Empty() || database_->Commit(batch, &error);

      lock.lock();
      committing_ = false;
      std::string message;
      if (!ok) {
        RequeueLocked(batch);
        ++failures_;
        const std::chrono::milliseconds retry = RetryDelay();
        dueAt_ = Clock::now() + retry;
        message =
            "settings: saving " + std::to_string(batch.changes.size()) + " changes failed (" +
            error +
            (last ? "); they are lost" : "); retrying in " + std::to_string(retry.count()) + " ms");
      } else if (failures_ > 0) {
        failures_ = 0;
        message = "settings: saving works again";
      }
      if (!message.empty()) {
        // Unlocked, as a log sink may be slow; before Flush returns, so the caller can see it.
        lock.unlock();
        if (ok) {
          log::Info(message);
        } else {
          log::Error(message);
        }
        lock.lock();
      }
      flushServed_ = ticket;
      flushDone_.notify_all();
      if (last) return;
    }
  }

  mutable std::mutex mutex_;
  ValueMap values_;
  // Keys changed since the last batch was taken; a key missing from values_ is a delete.
  KeySet dirty_;
  bool clearAll_ = false;

  const std::unique_ptr<SettingsDatabase> database_;
  const std::chrono::milliseconds flushDelay_;
  Clock::time_point dueAt_{};
  std::condition_variable writerWake_;
  std::condition_variable flushDone_;
  // Flush() waits for a batch taken after its request: tickets requested vs. served.
  uint64_t flushRequested_ = 0;
  uint64_t flushServed_ = 0;
  bool committing_ = false;
  bool stop_ = false;
  int failures_ = 0;  // consecutive failed commits
  std::thread writer_;
};

// --- SettingsStore --------------------------------------------------------------------------

std::unique_ptr<SettingsStore> SettingsStore::Open(const Options& options) {
  SettingsDatabase::Opened opened = SettingsDatabase::Open(options.file);
  return std::unique_ptr<SettingsStore>(new SettingsStore(std::make_unique<Impl>(
      std::move(opened.database), std::move(opened.values), options.flushDelay)));
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
  return std::unique_ptr<SettingsStore>(new SettingsStore(std::make_unique<Impl>(
      nullptr, std::vector<std::pair<std::string, SettingValue>>{}, std::chrono::milliseconds(0))));
}

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

int SettingsStore::GetInt(std::string_view key, int def) const { return impl_->Get<int>(key, def); }
float SettingsStore::GetFloat(std::string_view key, float def) const {
  return impl_->Get<float>(key, def);
}
std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
  return impl_->GetString(key, def);
}

void SettingsStore::SetInt(std::string_view key, int value) { impl_->SetNumber(key, value); }
void SettingsStore::SetFloat(std::string_view key, float value) { impl_->SetNumber(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) {
  impl_->SetString(key, value);
}

void SettingsStore::Set(std::string_view key, SettingValue value) {
  if (const int* i = std::get_if<int>(&value)) {
    SetInt(key, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    SetFloat(key, *f);
  } else {
    SetString(key, std::get<std::string>(value));
  }
}

bool SettingsStore::HasKey(std::string_view key) const { return impl_->HasKey(key); }
void SettingsStore::DeleteKey(std::string_view key) { impl_->DeleteKey(key); }
void SettingsStore::DeleteAll() { impl_->DeleteAll(); }

std::optional<SettingValue> SettingsStore::Find(std::string_view key) const {
  return impl_->Find(key);
}

std::string_view SettingsStore::TypeOf(std::string_view key) const { return impl_->TypeOf(key); }

void SettingsStore::Flush() { impl_->Flush(); }
bool SettingsStore::IsPersistent() const { return impl_->IsPersistent(); }

}  // namespace engine
