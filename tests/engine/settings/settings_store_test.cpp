/*
 * Checks that settings read back with their type, fall back to the caller's default and survive
 * closing and reopening. One table of awkward keys and values feeds the round-trip tests for
 * memory, Flush and destructor. The behaviour tests run once on a memory store and once on a file
 * store, so both must act alike. The persistence tests open several stores on one file with an
 * hour-long delay, which leaves Flush and the destructor as the ways to disk; the last test
 * shortens the delay to exercise the timer instead.
 */
#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/settings/settings_test_util.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// A value compare that holds for NaN too, since a stored NaN must read back as NaN.
bool SameValue(const std::optional<SettingValue>& a, const SettingValue& b) {
  // Compares the held type first, so int 3 and float 3 differ, and std::get<float>(b) below cannot
  // throw.
  if (!a || a->index() != b.index()) return false;
  if (const float* f = std::get_if<float>(&*a)) {
    const float g = std::get<float>(b);
    return (std::isnan(*f) && std::isnan(g)) || *f == g;
  }
  return *a == b;
}

// One round trip: the label for failure messages, the key and the value, whose held type must
// survive as well.
struct ValueCase {
  const char* what;
  std::string key;
  SettingValue value;
};

const std::vector<ValueCase>& ValueCases() {
  // Built once, on the first call. The strings with an embedded NUL pass their length, 7 and 12,
  // because construction from a plain literal would stop at the NUL and store just "nul" and
  // "before".
  static const std::vector<ValueCase> cases = {
      {"cash", "Doller", 1250},
      {"int zero", "PlayerUnlock", 0},
      {"int lowest", "low", INT_MIN},
      {"int highest", "high", INT_MAX},
      {"float", "Mileage", 1234.5678f},
      {"float negative tiny", "tiny", -1.0e-38f},
      {"float whole", "whole", 3.0f},
      {"float infinity", "inf", std::numeric_limits<float>::infinity()},
      {"float NaN", "nan", std::numeric_limits<float>::quiet_NaN()},
      {"key with a space", "Game Won", 3},
      {"string", "name", std::string("player one")},
      {"empty string", "empty", std::string()},
      {"quotes in key and value", "it's \"quoted\"", std::string("O'Brien said \"hi\"")},
      {"SQL in key and value", "x'); DROP TABLE settings; --",
       std::string("'; DELETE FROM settings; --")},
      {"unicode", "ключ 日本 🚗", std::string("значение — 値 ✓")},
      {"newline and tab", "line\nbreak", std::string("a\tb\nc")},
      {"embedded NUL", std::string("nul\0key", 7), std::string("before\0after", 12)},
      {"empty key", "", 7},
  };
  return cases;
}

// --- Behaviour shared by the in-memory and the database-backed store --------------------------

enum class StoreKind { InMemory, OnDisk };

class SettingsStoreBehaviour : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    store_ = GetParam() == StoreKind::InMemory
                 ? SettingsStore::InMemory()
                 : SettingsStore::Open({.file = dir_ / "settings.db", .flushDelay = 200ms});
  }

  // Declared before store_ and therefore destroyed after it: the store closes its file before the
  // folder is deleted.
  TempDir dir_;
  std::unique_ptr<SettingsStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsStoreBehaviour,
                         ::testing::Values(StoreKind::InMemory, StoreKind::OnDisk),
                         [](const auto& info) {
                           // Becomes part of the test's name, where GoogleTest allows no spaces or
                           // dashes.
                           return info.param == StoreKind::InMemory ? "InMemory" : "OnDisk";
                         });

TEST_P(SettingsStoreBehaviour, ReadsBackWhatWasWrittenWithItsType) {
  // Everything is written before anything is read, so two keys that the store confused, for
  // instance by cutting one at its NUL, would show as a wrong value.
  for (const ValueCase& c : ValueCases()) store_->Set(c.key, c.value);
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(store_->HasKey(c.key));
    EXPECT_TRUE(SameValue(store_->Find(c.key), c.value));
    EXPECT_EQ(store_->TypeOf(c.key), TypeName(c.value));
  }
  // The typed getters see the same values.
  EXPECT_EQ(store_->GetInt("Doller"), 1250);
  EXPECT_EQ(store_->GetFloat("Mileage"), 1234.5678f);
  EXPECT_EQ(store_->GetString("name"), "player one");
}

TEST_P(SettingsStoreBehaviour, MissingKeysReadAsTheDefault) {
  EXPECT_FALSE(store_->HasKey("Doller"));
  EXPECT_EQ(store_->GetInt("Doller", 1), 1);
  EXPECT_EQ(store_->GetInt("VideosWatched"), 0);
  EXPECT_EQ(store_->GetFloat("Mileage"), 0.f);
  EXPECT_EQ(store_->GetFloat("Mileage", 2.5f), 2.5f);
  EXPECT_EQ(store_->GetString("name"), "");
  EXPECT_EQ(store_->GetString("name", "nobody"), "nobody");
  // Find takes no default, so its empty optional tells a missing key apart from a stored value
  // that happens to equal the default.
  EXPECT_EQ(store_->Find("Doller"), std::nullopt);
  EXPECT_EQ(store_->TypeOf("Doller"), "");
}

TEST_P(SettingsStoreBehaviour, AKeyOfAnotherTypeReadsAsTheDefault) {
  store_->SetInt("int", 5);
  store_->SetFloat("float", 5.5f);
  store_->SetString("string", "5");

  // Each row names a stored key and what the three getters return for it. -1, -1.f and "default"
  // are the fallbacks passed in below, so they mark a type mismatch. No conversion takes place:
  // int 5 does not read as 5.0f, nor the string "5" as 5.
  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    std::string asString;
  };
  const std::vector<Case> cases = {
      {"int", 5, -1.f, "default"},
      {"float", -1, 5.5f, "default"},
      {"string", -1, -1.f, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store_->GetInt(c.key, -1), c.asInt);
    EXPECT_EQ(store_->GetFloat(c.key, -1.f), c.asFloat);
    EXPECT_EQ(store_->GetString(c.key, "default"), c.asString);
  }
}

// A key holds one value across all types. Once the string replaces the int 1, GetInt gives its
// default of -1 and not the old number.
TEST_P(SettingsStoreBehaviour, AWriteReplacesTheValueAndItsType) {
  store_->SetInt("k", 1);
  store_->SetString("k", "now text");
  EXPECT_EQ(store_->TypeOf("k"), "string");
  EXPECT_EQ(store_->GetInt("k", -1), -1);
  store_->SetString("k", "shorter");
  EXPECT_EQ(store_->GetString("k"), "shorter");
  store_->SetFloat("k", 0.25f);
  EXPECT_EQ(store_->GetFloat("k"), 0.25f);
  EXPECT_EQ(store_->GetString("k", "gone"), "gone");
}

TEST_P(SettingsStoreBehaviour, DeleteKeyAndDeleteAllForgetValues) {
  store_->SetInt("a", 1);
  store_->SetInt("b", 2);
  store_->DeleteKey("a");
  // Deleting a key that does not exist must change nothing; b is still 2 afterwards.
  store_->DeleteKey("never there");
  EXPECT_FALSE(store_->HasKey("a"));
  EXPECT_EQ(store_->GetInt("a", 9), 9);
  EXPECT_EQ(store_->GetInt("b"), 2);

  store_->DeleteAll();
  EXPECT_FALSE(store_->HasKey("b"));
  store_->SetInt("c", 3);  // the store is usable after a clear
  EXPECT_EQ(store_->GetInt("c"), 3);
}

TEST(SettingsStoreInMemory, IsNotPersistentAndFlushReturns) {
  auto store = SettingsStore::InMemory();
  store->SetInt("a", 1);
  // There is no file to wait for, so this must return at once instead of blocking.
  store->Flush();
  EXPECT_FALSE(store->IsPersistent());
}

// --- Persistence across reopening --------------------------------------------------------------

class SettingsStorePersistence : public ::testing::Test {
 protected:
  void SetUp() override { log::SetStderrEnabled(false); }

  // A delay no test waits out: whatever reaches the file got there through Flush or the
  // destructor, not through the timer.
  std::unique_ptr<SettingsStore> OpenStore() {
    return SettingsStore::Open({.file = file_, .flushDelay = std::chrono::hours(1)});
  }

  TempDir dir_;
  std::filesystem::path file_ = dir_ / "profile" / "settings.db";  // the folder is created
  // Captures for the whole test. The stores are local to the test bodies, so their opening and
  // closing falls within it.
  CaptureLog log_;
};

TEST_F(SettingsStorePersistence, FlushCommitsEveryWriteWithoutWaitingForTheDelay) {
  auto writer = OpenStore();
  ASSERT_TRUE(writer->IsPersistent());
  for (const ValueCase& c : ValueCases()) writer->Set(c.key, c.value);
  writer->Flush();

  // A second connection sees the values while the first store is still open.
  auto reader = OpenStore();
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameValue(reader->Find(c.key), c.value));
  }
  // Demands no log line of any level, so even a warning during these writes fails the test.
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SettingsStorePersistence, TheDestructorFlushes) {
  {
    auto store = OpenStore();
    for (const ValueCase& c : ValueCases()) store->Set(c.key, c.value);
  }
  auto reopened = OpenStore();
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(SameValue(reopened->Find(c.key), c.value));
  }
}

TEST_F(SettingsStorePersistence, DeletesAndTypeChangesPersist) {
  {
    auto store = OpenStore();
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->SetInt("c", 3);
    // Puts the three keys into the file first. The delete and the type change then have to alter
    // saved rows, not just drop pending writes.
    store->Flush();
    store->DeleteKey("a");
    store->SetString("b", "two");
  }
  {
    auto store = OpenStore();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetString("b"), "two");
    EXPECT_EQ(store->GetInt("c"), 3);
    // A clear followed by writes in the same batch keeps only the later writes.
    store->DeleteAll();
    // If the clear were applied after this write instead of before it, d would be lost as well.
    store->SetInt("d", 4);
  }
  auto store = OpenStore();
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_FALSE(store->HasKey("c"));
  EXPECT_EQ(store->GetInt("d"), 4);
}

TEST_F(SettingsStorePersistence, ManyWritesOfOneKeyKeepTheLast) {
  {
    auto store = OpenStore();
    for (int i = 0; i <= 1000; ++i) {
      store->SetFloat("Mileage", static_cast<float>(i) * 0.5f);
      // Flushes at i = 0, 250, 500, 750 and 1000, so later batches overwrite a saved row while
      // each batch holds many writes of the same key. The last value is 1000 * 0.5 = 500.
      if (i % 250 == 0) store->Flush();
    }
  }
  EXPECT_EQ(OpenStore()->GetFloat("Mileage"), 500.f);
}

TEST_F(SettingsStorePersistence, WritesReachTheFileOnTheirOwn) {
  auto writer = SettingsStore::Open({.file = file_, .flushDelay = 10ms});
  writer->SetInt("Doller", 77);
  // Polls: the writer's timer, not a Flush, must carry the write to the file.
  int seen = 0;
  // Stops as soon as the value is seen; 500 rounds of 10 ms give a slow machine at least 5 seconds
  // before the test fails.
  for (int i = 0; i < 500 && seen != 77; ++i) {
    std::this_thread::sleep_for(10ms);
    seen = OpenStore()->GetInt("Doller");
  }
  EXPECT_EQ(seen, 77);
}

}  // namespace
}  // namespace engine
