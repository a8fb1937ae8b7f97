// The room the store takes on disk and who holds it: one figure for the
// store's pages, its log and every file of the data folder, what each
// account's texts and uploads hold (its share of the bound), and the
// reports of each address a day.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "SampleStore.h"
#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace {

// What keeping a text costs, as SQL over a row's columns (`row` "NEW.",
// "OLD." or ""): the row and its entries in the table's indexes (kRowRoom),
// its bytes, and for the texts the full-text indexes hold (originals,
// reposts and converses: their words and their place, by runs of three
// characters) kIndexedByteRoom more a byte; a row of `mentions` and its
// index entry for each "@" of a message (kMentionRoom) and a row of
// `message_pictures` for each of its pictures (their names kept twice
// more). Measured on stores of the service: an indexed text of mixed
// Chinese and ASCII grows the store about 4.1 times its bytes (the trigram
// index 2.8 to 3.8 times, by how many of its runs are new to the index), a
// text of one character about 220 bytes.
std::string messageCost(const std::string& row) {
  const std::string content = "ifnull(" + row + "content, '')";
  const std::string indexed = "(CASE WHEN " + row + "type IN (1, 2, 4) THEN " +
                              std::to_string(1 + SampleStore::kIndexedByteRoom) + " ELSE 1 END)";
  return "(" + std::to_string(SampleStore::kRowRoom) + " + " + indexed + " * (length(CAST(" + content +
         " AS BLOB)) + length(CAST(ifnull(" + row + "address, '') AS BLOB))) + 3 * length(CAST(ifnull(" + row +
         "pictures, '') AS BLOB)) + " + std::to_string(SampleStore::kMentionRoom) + " * (length(" + content +
         ") - length(replace(" + content + ", '@', ''))))";
}

// A row of a text of no other index (`keyed`: the text in the key of an
// index of its table too, kept twice).
std::string plainCost(const std::string& text, bool keyed = false) {
  return "(" + std::to_string(SampleStore::kRowRoom) + " + " + (keyed ? "2 * " : "") + "length(CAST(" + text +
         " AS BLOB)))";
}

// What each account's texts hold, kept up to date by triggers on the
// tables of texts (every way a row comes or goes, an INSERT OR REPLACE
// among them: the store's connection runs with recursive triggers), and
// the reports of each address a day. `again`: the triggers dropped and made
// anew (a store of an earlier run has those of an older cost).
std::string roomSchema(bool again) {
  const auto made = [again](const char* name) {
    return again ? std::string("DROP TRIGGER IF EXISTS ") + name + ";\nCREATE TRIGGER " + name
                 : std::string("CREATE TRIGGER IF NOT EXISTS ") + name;
  };
  const auto in = [&made](const char* name, const char* table, const std::string& owner, const std::string& cost) {
    return made(name) + " AFTER INSERT ON " + table + " BEGIN\n  INSERT INTO room_held(owner, bytes) VALUES (lower(" +
           owner + "), " + cost + ")\n    ON CONFLICT(owner) DO UPDATE SET bytes = bytes + excluded.bytes;\nEND;\n";
  };
  const auto out = [&made](const char* name, const char* table, const std::string& owner, const std::string& cost) {
    return made(name) + " AFTER DELETE ON " + table + " BEGIN\n  UPDATE room_held SET bytes = bytes - " + cost +
           " WHERE owner = lower(" + owner + ");\nEND;\n";
  };
  return std::string(R"SQL(
CREATE TABLE IF NOT EXISTS room_held(owner TEXT PRIMARY KEY, bytes INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS report_days(address TEXT NOT NULL, kind TEXT NOT NULL, day INTEGER NOT NULL,
  count INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(address, kind, day));
CREATE INDEX IF NOT EXISTS report_days_by_day ON report_days(day);
CREATE TABLE IF NOT EXISTS upload_copies(name TEXT NOT NULL, size INTEGER NOT NULL, longer INTEGER NOT NULL,
  length INTEGER NOT NULL, bytes BLOB NOT NULL, PRIMARY KEY(name, size));
CREATE TRIGGER IF NOT EXISTS upload_copies_go AFTER DELETE ON uploads BEGIN
  DELETE FROM upload_copies WHERE name = OLD.name;
END;
)SQL") + in("room_message_in", "messages", "NEW.author", messageCost("NEW.")) +
         out("room_message_out", "messages", "OLD.author", messageCost("OLD.")) +
         in("room_private_in", "private_messages", "NEW.sender", plainCost("ifnull(NEW.content, '')")) +
         out("room_private_out", "private_messages", "OLD.sender", plainCost("ifnull(OLD.content, '')")) +
         in("room_inform_in", "informs", "NEW.account", plainCost("NEW.text")) +
         out("room_inform_out", "informs", "OLD.account", plainCost("OLD.text")) +
         in("room_search_word_in", "search_records", "NEW.account", plainCost("NEW.keyword", true)) +
         out("room_search_word_out", "search_records", "OLD.account", plainCost("OLD.keyword", true));
}

// The same sums over what a store of an earlier run holds (once for each
// way of costing: a store whose sums counted the bytes alone is summed
// again).
std::string roomFill() {
  return "DELETE FROM room_held;\n"
         "INSERT INTO room_held(owner, bytes) SELECT owner, SUM(b) FROM (\n"
         "  SELECT lower(author) AS owner, " + messageCost("") + " AS b FROM messages\n"
         "  UNION ALL SELECT lower(sender), " + plainCost("ifnull(content, '')") + " FROM private_messages\n"
         "  UNION ALL SELECT lower(account), " + plainCost("text") + " FROM informs\n"
         "  UNION ALL SELECT lower(account), " + plainCost("keyword", true) + " FROM search_records) GROUP BY owner;";
}

}  // namespace

void SampleStore::keepRoomLedger() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A row replaced (INSERT OR REPLACE) counts as gone, for the triggers.
  exec(db_, "PRAGMA recursive_triggers=ON;");
  // The log counts in the store's figure: it is copied back once it holds
  // a MiB, and its file cut back to a MiB when it is started again.
  exec(db_, "PRAGMA wal_autocheckpoint=256;");
  exec(db_, "PRAGMA journal_size_limit=1048576;");
  exec(db_, roomSchema(false).c_str());
  // A store whose triggers and sums counted the texts' bytes alone gets
  // both anew, in one step (a kill leaves the older ones to the next start).
  onceInTransaction("room-held-at-cost", [&] {
    exec(db_, roomSchema(true).c_str());
    exec(db_, roomFill().c_str());
  });
}

std::uint64_t SampleStore::heldBytes() {
  namespace fs = std::filesystem;
  std::uint64_t total = usedBytes();
  const fs::path store(path_);
  for (const char* companion : {"-wal", "-shm"}) {
    std::error_code ec;
    const auto size = fs::file_size(path_ + companion, ec);
    if (!ec) total += size;
  }
  // Every other file of the folder (reports, SMS texts, songs): the service
  // is the only one that writes there.
  std::error_code walking;
  const std::string storeName = store.filename().string();
  for (fs::recursive_directory_iterator it(store.parent_path(), fs::directory_options::skip_permission_denied, walking), end;
       !walking && it != end; it.increment(walking)) {
    std::error_code ec;
    if (!it->is_regular_file(ec) || ec) continue;
    if (it.depth() == 0 && it->path().filename().string().rfind(storeName, 0) == 0) continue;  // counted above
    const auto size = it->file_size(ec);
    if (!ec) total += size;
  }
  return total;
}

std::uint64_t SampleStore::accountBytes(const std::string& account) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_,
              "SELECT COALESCE((SELECT bytes FROM room_held WHERE owner = lower(?1)), 0) + "
              "COALESCE((SELECT SUM(o.bytes) FROM upload_owners AS o WHERE o.account = ?2 AND "
              "EXISTS (SELECT 1 FROM uploads AS u WHERE u.name = o.name)), 0) + "
              "COALESCE((SELECT SUM(c.length) FROM upload_owners AS o JOIN upload_copies AS c ON c.name = o.name "
              "WHERE o.account = ?2), 0)");
  s.bind(account).bind(lowered(account)).step();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, s.number(0)));
}

std::uint64_t SampleStore::accountShare(const std::string& account, std::int32_t time) {
  if (maxBytes_ == 0 || shareDivisor_ == 0) return std::numeric_limits<std::uint64_t>::max();
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement born(db_, "SELECT 1 FROM account_births WHERE account = ? AND time > ?");
  born.bind(lowered(account)).bind(std::int64_t{time} - kNewAccountSeconds);
  const std::uint64_t share = maxBytes_ / shareDivisor_;
  return born.step() ? share / 4 : share;
}

SampleStore::Room SampleStore::roomFor(const std::string& account, std::size_t size, std::int32_t time) {
  if (maxBytes_ == 0) return Room::Enough;
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Accounts made within kNewAccountSeconds fill at most three quarters of
  // the store: however many are made, the rest stays for the others.
  Statement born(db_, "SELECT 1 FROM account_births WHERE account = ? AND time > ?");
  born.bind(lowered(account)).bind(std::int64_t{time} - kNewAccountSeconds);
  const std::uint64_t room = born.step() ? maxBytes_ / 4 * 3 : maxBytes_;
  if (heldBytes() + size > room) return Room::StoreFull;
  if (!account.empty() && shareDivisor_ > 0 && accountBytes(account) + size > accountShare(account, time))
    return Room::ShareFull;
  return Room::Enough;
}

void SampleStore::putUploadCopy(const std::string& name, int size, const ResizedUpload& copy) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Only while the picture itself is kept: a copy never outlives it.
  Statement put(db_,
                "INSERT OR REPLACE INTO upload_copies(name, size, longer, length, bytes) "
                "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM uploads WHERE name = ?1)");
  put.bind(name).bind(std::int64_t{size}).bind(std::int64_t{copy.longer})
      .bind(static_cast<std::int64_t>(copy.bytes.size())).bindBlob(copy.bytes).step();
}

std::vector<std::pair<std::string, int>> SampleStore::uploadCopyKeys() {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "SELECT name, size FROM upload_copies");
  std::vector<std::pair<std::string, int>> out;
  while (s.step()) out.emplace_back(s.text(0), static_cast<int>(s.number(1)));
  return out;
}

bool SampleStore::countReport(const std::string& address, const std::string& kind, std::int64_t day, std::size_t bytes,
                              std::size_t maxCount, std::size_t maxBytes) {
  bool counted = false;
  transaction([&] {
    Statement had(db_, "SELECT count, bytes FROM report_days WHERE address = ? AND kind = ? AND day = ?");
    had.bind(address).bind(kind).bind(day);
    const bool there = had.step();
    const std::int64_t count = there ? had.number(0) : 0;
    const std::int64_t held = there ? had.number(1) : 0;
    if (static_cast<std::size_t>(count) + 1 > maxCount || static_cast<std::size_t>(held) + bytes > maxBytes) return;
    Statement put(db_,
                  "INSERT INTO report_days(address, kind, day, count, bytes) VALUES (?, ?, ?, 1, ?) "
                  "ON CONFLICT(address, kind, day) DO UPDATE SET count = count + 1, bytes = bytes + excluded.bytes");
    put.bind(address).bind(kind).bind(day).bind(static_cast<std::int64_t>(bytes)).step();
    // Days gone by count no more.
    Statement old(db_, "DELETE FROM report_days WHERE day < ?");
    old.bind(day - 1).step();
    counted = true;
  });
  return counted;
}

}  // namespace sample
