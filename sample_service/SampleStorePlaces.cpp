// The store's reads by place: the located posts around a position, newest
// first, and the located accounts nearest a position. Both read through
// R*Trees (SQLite's module) by box, so a list reads about what it shows,
// however many posts or accounts are located elsewhere or were posted long
// before: the posts' tree holds each located post's position, time and
// whether it shows pictures, and a page is read a span of time at a time
// from its key back (the span doubling while the page is not full); the
// accounts' tree holds their positions, and the box grows until it holds
// the accounts asked for.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace storesql {

// Kept by triggers from the messages and accounts tables (filled once for a
// store of an earlier run: buildPlaceIndexes). Positions are millionths of
// a degree, times seconds: both fit the tree's 32-bit numbers.
const char* const kPlaceIndexSchema = R"SQL(
CREATE VIRTUAL TABLE IF NOT EXISTS message_spots USING rtree_i32(id, lat0, lat1, lon0, lon1, time0, time1, pic0, pic1);
CREATE TRIGGER IF NOT EXISTS message_spots_put AFTER INSERT ON messages
  WHEN new.type IN (1, 2, 4) AND (new.lat != 0 OR new.lon != 0) BEGIN
  INSERT OR REPLACE INTO message_spots VALUES (new.id, new.lat, new.lat, new.lon, new.lon, new.time, new.time,
    new.pictures != '', new.pictures != '');
END;
CREATE TRIGGER IF NOT EXISTS message_spots_drop AFTER DELETE ON messages BEGIN
  DELETE FROM message_spots WHERE id = old.id;
END;
CREATE TRIGGER IF NOT EXISTS message_spots_change AFTER UPDATE OF type, time, lat, lon, pictures ON messages BEGIN
  DELETE FROM message_spots WHERE id = old.id;
  INSERT INTO message_spots SELECT new.id, new.lat, new.lat, new.lon, new.lon, new.time, new.time, new.pictures != '',
    new.pictures != '' WHERE new.type IN (1, 2, 4) AND (new.lat != 0 OR new.lon != 0);
END;
CREATE VIRTUAL TABLE IF NOT EXISTS account_spots USING rtree_i32(id, lat0, lat1, lon0, lon1);
CREATE TRIGGER IF NOT EXISTS account_spots_put AFTER INSERT ON accounts WHEN new.lat != 0 OR new.lon != 0 BEGIN
  INSERT OR REPLACE INTO account_spots VALUES (new.rowid, new.lat, new.lat, new.lon, new.lon);
END;
CREATE TRIGGER IF NOT EXISTS account_spots_drop AFTER DELETE ON accounts BEGIN
  DELETE FROM account_spots WHERE id = old.rowid;
END;
CREATE TRIGGER IF NOT EXISTS account_spots_change AFTER UPDATE OF lat, lon ON accounts BEGIN
  DELETE FROM account_spots WHERE id = old.rowid;
  INSERT INTO account_spots SELECT new.rowid, new.lat, new.lat, new.lon, new.lon WHERE new.lat != 0 OR new.lon != 0;
END;
)SQL";

}  // namespace storesql

void SampleStore::buildPlaceIndexes() {
  // Stores of earlier runs: their located posts and accounts go into the
  // trees once, through the indexes of the located rows.
  onceInTransaction("message-spots-indexed", [&] {
    exec(db_, "DELETE FROM message_spots");
    exec(db_,
         "INSERT INTO message_spots SELECT id, lat, lat, lon, lon, time, time, pictures != '', pictures != '' FROM "
         "messages INDEXED BY messages_located WHERE type IN (1, 2, 4) AND (lat != 0 OR lon != 0)");
  });
  onceInTransaction("account-spots-indexed", [&] {
    exec(db_, "DELETE FROM account_spots");
    exec(db_,
         "INSERT INTO account_spots SELECT rowid, lat, lat, lon, lon FROM accounts INDEXED BY accounts_located WHERE "
         "lat != 0 OR lon != 0");
  });
}

namespace {

// The first span of time a page of posts around is read in (seconds); it
// doubles for each span that leaves the page short.
constexpr std::int64_t kFirstSpan = 64;

std::optional<std::int64_t> timeOf(sqlite3* db, std::int64_t id) {
  Statement t(db, "SELECT time FROM messages WHERE id = ?");
  t.bind(id);
  if (!t.step()) return std::nullopt;
  return t.number(0);
}

// The newest (or oldest) time of any message, through messages_time.
std::optional<std::int64_t> endTime(sqlite3* db, bool newest) {
  Statement t(db, std::string("SELECT leading.time FROM messages AS leading INDEXED BY messages_time WHERE leading.time IS "
                              "NOT NULL ORDER BY leading.time ") + (newest ? "DESC" : "ASC") + " LIMIT 1");
  if (!t.step()) return std::nullopt;
  return t.number(0);
}

// (time, id), newest first.
using Key = std::pair<std::int64_t, std::int64_t>;

}  // namespace

std::vector<MessageRow> SampleStore::near(std::int64_t lat, std::int64_t lon, std::int64_t radius, bool picturesOnly,
                                          const Page& page) {
  const std::size_t want = static_cast<std::size_t>(pageLimit(page)) + static_cast<std::size_t>(std::max(0, page.offset));
  std::vector<std::int64_t> ids;
  {
    const Reading r(*this);
    // The page's key: older than `before`, newer than `after` (a message no
    // longer there by its id alone).
    Key upper{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
    Key lower{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
    if (page.before) upper = {timeOf(r.db(), *page.before).value_or(upper.first), *page.before};
    if (page.after) lower = {timeOf(r.db(), *page.after).value_or(lower.first), *page.after};
    const auto newest = endTime(r.db(), true);
    const auto oldest = endTime(r.db(), false);
    if (newest && oldest) {
      Statement box(r.db(), std::string("SELECT id, time0 FROM message_spots WHERE lat0 >= ? AND lat1 <= ? AND lon0 >= ? "
                                        "AND lon1 <= ? AND time0 >= ? AND time1 <= ?") +
                                (picturesOnly ? " AND pic0 >= 1" : ""));
      const std::string readable = "SELECT 1 FROM messages AS m WHERE m.id = ?" + readableCondition("m");
      Statement shown(r.db(), readable);
      std::int64_t high = std::min(upper.first, *newest);
      const std::int64_t low = std::max(lower.first, *oldest);
      std::vector<Key> found;
      for (std::int64_t span = kFirstSpan; ids.size() < want && high >= low; span *= 2) {
        const std::int64_t from = std::max(low, high - span + 1);
        box.reset();
        box.bind(lat - radius).bind(lat + radius).bind(lon - radius).bind(lon + radius).bind(from).bind(high);
        found.clear();
        while (box.step()) {
          const Key k{box.number(1), box.number(0)};
          if (k < upper && lower < k) found.push_back(k);
        }
        std::sort(found.begin(), found.end(), [](const Key& a, const Key& b) { return a > b; });
        for (const Key& k : found) {
          if (ids.size() == want) break;
          shown.reset();
          shown.bind(k.second);
          bindReader(shown);
          if (shown.step()) ids.push_back(k.second);
        }
        high = from - 1;
      }
    }
  }
  const auto skip = std::min(ids.size(), static_cast<std::size_t>(std::max(0, page.offset)));
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(skip));
  return messagesWithIds(ids);
}

namespace {

constexpr const char* kAccountsInBox =
    " FROM account_spots AS s JOIN accounts AS a ON a.rowid = s.id WHERE s.lat0 >= ? AND s.lat1 <= ? AND s.lon0 >= ? "
    "AND s.lon1 <= ? AND (? = 0 OR a.gender = ?) AND a.id != ? COLLATE NOCASE";

void bindBox(Statement& s, std::int64_t lat, std::int64_t lon, std::int64_t latSpan, std::int64_t lonSpan, int gender,
             const std::string& except) {
  s.bind(lat - latSpan).bind(lat + latSpan).bind(lon - lonSpan).bind(lon + lonSpan);
  s.bind(std::int64_t{gender}).bind(std::int64_t{gender}).bind(except);
}

// How much wider than high a box of a span of metres is at a latitude.
double lonWidening(std::int64_t lat) {
  return 1.0 / std::max(0.01, std::cos(static_cast<double>(lat) / 1e6 * M_PI / 180.0));
}

}  // namespace

std::vector<AccountRow> SampleStore::accountsNearest(std::int64_t lat, std::int64_t lon, std::int64_t span, int gender,
                                                     const std::string& except, std::size_t count) {
  const Reading r(*this);
  // The smallest square box (doubling from some 50 m) that holds `count`
  // accounts: the count-th nearest is then within its corner's distance, so
  // a box half as high again, and as much wider as a degree of longitude is
  // shorter there, holds every one of the nearest `count`. No box passes the
  // square of `span`.
  Statement counted(r.db(), std::string("SELECT COUNT(*) FROM (SELECT 1") + kAccountsInBox + " LIMIT ?)");
  std::int64_t side = std::min<std::int64_t>(span, 500);
  for (;; side = std::min(span, side * 2)) {
    counted.reset();
    bindBox(counted, lat, lon, side, side, gender, except);
    counted.bind(static_cast<std::int64_t>(count)).step();
    if (side >= span || static_cast<std::size_t>(counted.number(0)) >= count) break;
  }
  const std::int64_t high = std::min(span, side + side / 2);
  const std::int64_t wide = std::min(span, static_cast<std::int64_t>(std::ceil(static_cast<double>(high) * lonWidening(lat))));
  Statement s(r.db(), std::string("SELECT ") + prefixedColumns(kAccountColumns, "a") + kAccountsInBox + " ORDER BY a.uin");
  bindBox(s, lat, lon, high, wide, gender, except);
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

int SampleStore::countAccountsNear(std::int64_t lat, std::int64_t lon, std::int64_t span, int gender,
                                   const std::string& except, int upTo) {
  const Reading r(*this);
  if (gender == 0) {
    // The tree's rows alone, the account left out counted off when it is there.
    const std::string box = " FROM account_spots AS s WHERE s.lat0 >= ? AND s.lat1 <= ? AND s.lon0 >= ? AND s.lon1 <= ?";
    Statement all(r.db(), "SELECT COUNT(*) FROM (SELECT 1" + box + " LIMIT ?)");
    all.bind(lat - span).bind(lat + span).bind(lon - span).bind(lon + span).bind(std::int64_t{upTo} + 1).step();
    Statement own(r.db(), "SELECT 1" + box + " AND s.id IN (SELECT rowid FROM accounts WHERE id = ? COLLATE NOCASE)");
    own.bind(lat - span).bind(lat + span).bind(lon - span).bind(lon + span).bind(except);
    const std::int64_t count = all.number(0) - (own.step() ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(count, upTo));
  }
  Statement s(r.db(), std::string("SELECT COUNT(*) FROM (SELECT 1") + kAccountsInBox + " LIMIT ?)");
  bindBox(s, lat, lon, span, span, gender, except);
  s.bind(std::int64_t{upTo}).step();
  return static_cast<int>(s.number(0));
}

}  // namespace sample
