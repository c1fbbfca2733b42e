// What a settings write costs the frame: a write through the store (memory + dirty mark, the
// background writer commits) against the direct alternative, one autocommit SQLite write each.
// Both use a WAL database with synchronous=NORMAL in a fresh folder under the temporary folder.
#include "bench/scratch_folder.h"
#include "engine/settings/settings_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The game's own keys, so the map and the dirty set hold what they hold in play.
constexpr std::array<const char*, 4> kIntKeys = {"Doller", "VideosWatched", "PlayerUnlock",
                                                 "Game Won"};


void BM_SettingsStoreWrite(benchmark::State& state) {
  bench::ScratchFolder folder("bench-settings");
  auto store = engine::SettingsStore::Open({.file = (folder.Path() / "settings.db")});
  int i = 0;
  for (auto _ : state) {
    // Every frame writes the mileage; the other keys change now and then.
    if (i % 4 == 0) {
      store->SetInt(kIntKeys[(i / 4) % kIntKeys.size()], i);
    } else {
      store->SetFloat("Mileage", static_cast<float>(i) * 0.1f);
    }
    ++i;
  }
  // The timer stops with the loop: the final flush in the destructor is the writer's cost.
}
BENCHMARK(BM_SettingsStoreWrite)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_SqliteAutocommitWrite(benchmark::State& state) {
  bench::ScratchFolder folder("bench-settings");
  sqlite3* db = nullptr;
  if (sqlite3_open((folder.Path() / "settings.db").c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db,
                   "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                   "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL,"
                   " value) WITHOUT ROWID;",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)",
                     -1, &upsert, nullptr);
  int i = 0;
  for (auto _ : state) {
    if (i % 4 == 0) {
      sqlite3_bind_text(upsert, 1, kIntKeys[(i / 4) % kIntKeys.size()], -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
      sqlite3_bind_int(upsert, 3, i);
    } else {
      sqlite3_bind_text(upsert, 1, "Mileage", -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, "float", -1, SQLITE_STATIC);
      sqlite3_bind_double(upsert, 3, static_cast<float>(i) * 0.1f);
    }
    if (sqlite3_step(upsert) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(upsert);
    ++i;
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteAutocommitWrite)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
