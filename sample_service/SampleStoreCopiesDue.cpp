// The uploaded pictures whose copies are still to be made: each noted in the
// transaction that keeps it and forgotten once its copies are made (or it is
// dropped), so that a picture kept just before the service was killed gets
// its copies at the next start.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SampleStore.h"
#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace {

const char* const kCopiesDueSchema = R"SQL(
CREATE TABLE IF NOT EXISTS upload_copies_due(name TEXT PRIMARY KEY, account TEXT NOT NULL, time INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS upload_copies_due_go AFTER DELETE ON uploads BEGIN
  DELETE FROM upload_copies_due WHERE name = OLD.name;
END;
)SQL";

}  // namespace

void SampleStore::keepCopiesDue() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  exec(db_, kCopiesDueSchema);
}

void SampleStore::noteCopiesDue(const std::string& name, const std::string& account, std::int32_t time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR IGNORE INTO upload_copies_due(name, account, time) VALUES (?, ?, ?)");
  s.bind(name).bind(account).bind(std::int64_t{time}).step();
}

std::vector<std::pair<std::string, std::string>> SampleStore::copiesDue() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT name, account FROM upload_copies_due ORDER BY time, rowid");
  std::vector<std::pair<std::string, std::string>> out;
  while (s.step()) out.emplace_back(s.text(0), s.text(1));
  return out;
}

void SampleStore::copiesMade(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "DELETE FROM upload_copies_due WHERE name = ?");
  s.bind(name).step();
}

}  // namespace sample
