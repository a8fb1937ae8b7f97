// The store's reads of accounts and topics that lists answer: each through
// an index, reading about as many rows as the page it answers (accounts by
// number, the most followed, the verified, those near a position, those a
// search finds; topics in pages and searched).
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace storesql {

// Accounts are found by id without case, by number, as the verified ones in
// order, and by position; the account search reads a word index of ids and
// nicknames; the hot list reads each account's number of followers, kept
// by triggers on the relations.
const char* const kAccountIndexSchema = R"SQL(
CREATE INDEX IF NOT EXISTS accounts_id_nocase ON accounts(id COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS accounts_uin ON accounts(uin);
CREATE INDEX IF NOT EXISTS accounts_verified ON accounts(uin) WHERE vip != 0;
CREATE INDEX IF NOT EXISTS accounts_located ON accounts(lat, lon) WHERE lat != 0 OR lon != 0;
CREATE VIRTUAL TABLE IF NOT EXISTS account_words USING fts5(id, nick, content='accounts', tokenize='trigram',
  detail='none');
CREATE TRIGGER IF NOT EXISTS account_words_put AFTER INSERT ON accounts BEGIN
  INSERT INTO account_words(rowid, id, nick) VALUES (new.rowid, new.id, new.nick);
END;
CREATE TRIGGER IF NOT EXISTS account_words_drop AFTER DELETE ON accounts BEGIN
  INSERT INTO account_words(account_words, rowid, id, nick) VALUES ('delete', old.rowid, old.id, old.nick);
END;
CREATE TRIGGER IF NOT EXISTS account_words_change AFTER UPDATE OF id, nick ON accounts BEGIN
  INSERT INTO account_words(account_words, rowid, id, nick) VALUES ('delete', old.rowid, old.id, old.nick);
  INSERT INTO account_words(rowid, id, nick) VALUES (new.rowid, new.id, new.nick);
END;
CREATE TABLE IF NOT EXISTS follower_counts(account TEXT PRIMARY KEY, followers INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS follower_counts_rank ON follower_counts(followers DESC, account);
CREATE TRIGGER IF NOT EXISTS follower_counts_put AFTER INSERT ON follows BEGIN
  INSERT INTO follower_counts(account, followers) VALUES (new.followed, 1)
    ON CONFLICT(account) DO UPDATE SET followers = followers + 1;
END;
CREATE TRIGGER IF NOT EXISTS follower_counts_drop AFTER DELETE ON follows BEGIN
  UPDATE follower_counts SET followers = followers - 1 WHERE account = old.followed;
END;
CREATE TABLE IF NOT EXISTS following_counts(account TEXT PRIMARY KEY, following INTEGER NOT NULL) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS following_counts_put AFTER INSERT ON follows BEGIN
  INSERT INTO following_counts(account, following) VALUES (new.follower, 1)
    ON CONFLICT(account) DO UPDATE SET following = following + 1;
END;
CREATE TRIGGER IF NOT EXISTS following_counts_drop AFTER DELETE ON follows BEGIN
  UPDATE following_counts SET following = following - 1 WHERE account = old.follower;
END;
CREATE INDEX IF NOT EXISTS follows_followed_time ON follows(followed, time);
CREATE INDEX IF NOT EXISTS follows_follower_time ON follows(follower, time);
)SQL";

}  // namespace storesql

void SampleStore::buildAccountIndexes() {
  onceInTransaction("account-words-indexed", [&] {
    exec(db_, "INSERT INTO account_words(account_words) VALUES ('rebuild')");
  });
  onceInTransaction("follower-counts-kept", [&] {
    exec(db_, "DELETE FROM follower_counts");
    exec(db_, "INSERT INTO follower_counts(account, followers) SELECT followed, COUNT(*) FROM follows GROUP BY followed");
  });
  onceInTransaction("following-counts-kept", [&] {
    exec(db_, "DELETE FROM following_counts");
    exec(db_, "INSERT INTO following_counts(account, following) SELECT follower, COUNT(*) FROM follows GROUP BY follower");
  });
}

namespace {

std::vector<AccountRow> readAccounts(Statement& s) {
  std::vector<AccountRow> out;
  while (s.step()) out.push_back(readAccount(s));
  return out;
}

// How many a list's total counts at most (the lists show as many): a page
// number past it reads no rows.
constexpr std::int64_t kCountedRows = SampleStore::kListedLeaders;

}  // namespace

std::optional<AccountRow> SampleStore::accountByUin(std::int64_t uin) {
  const Reading r(*this);
  Statement s(r.db(), std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE uin = ? ORDER BY uin LIMIT 1");
  s.bind(uin);
  if (!s.step()) return std::nullopt;
  return readAccount(s);
}

// The accounts with followers, the most followed first (then by id).
std::vector<AccountRow> SampleStore::mostFollowed(const std::string& except, std::int64_t offset, int limit) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT " + prefixedColumns(kAccountColumns, "a") +
                          " FROM follower_counts AS leading INDEXED BY follower_counts_rank JOIN accounts AS a ON a.id "
                          "= leading.account COLLATE NOCASE WHERE leading.followers > 0 AND leading.account != ? "
                          "ORDER BY leading.followers DESC, leading.account LIMIT ? OFFSET ?");
  s.bind(lowered(except)).bind(std::int64_t{std::max(1, limit)}).bind(std::max<std::int64_t>(0, offset));
  return readAccounts(s);
}

int SampleStore::countMostFollowed(const std::string& except) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT COUNT(*) FROM (SELECT 1 FROM follower_counts AS leading INDEXED BY follower_counts_rank WHERE "
              "leading.followers > 0 AND leading.account != ? LIMIT ?)");
  s.bind(lowered(except)).bind(kCountedRows).step();
  return static_cast<int>(s.number(0));
}

// The verified accounts in the order of their numbers.
std::vector<AccountRow> SampleStore::verifiedAccounts(const std::string& except, std::int64_t offset, int limit) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT " + prefixedColumns(kAccountColumns, "leading") +
                          " FROM accounts AS leading INDEXED BY accounts_verified WHERE leading.vip != 0 AND "
                          "leading.id != ? COLLATE NOCASE ORDER BY leading.uin LIMIT ? OFFSET ?");
  s.bind(except).bind(std::int64_t{std::max(1, limit)}).bind(std::max<std::int64_t>(0, offset));
  return readAccounts(s);
}

int SampleStore::countVerified(const std::string& except) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT COUNT(*) FROM (SELECT 1 FROM accounts AS leading INDEXED BY accounts_verified WHERE "
              "leading.vip != 0 AND leading.id != ? COLLATE NOCASE LIMIT ?)");
  s.bind(except).bind(kCountedRows).step();
  return static_cast<int>(s.number(0));
}

// Accounts whose id (without case) or nickname holds the keyword: through
// the word index (the newest kSearchedAccounts holding its runs of three
// characters), or, for a keyword of fewer characters, among the newest
// kSearchedAccounts accounts.
std::vector<AccountRow> SampleStore::searchAccounts(const std::string& keyword, int offset, int count) {
  const Reading r(*this);
  const bool indexed = wordIndexed(keyword);
  // In the order accounts were made, each read by its key as the index (or
  // the table) gives it, until the page is found: kSearchedAccounts rows
  // looked at at most.
  const std::string source =
      indexed ? std::string("SELECT ") + prefixedColumns(kAccountColumns, "a") +
                    ", (instr(lower(a.id), lower(?1)) > 0 OR instr(a.nick, ?1) > 0) FROM account_words JOIN accounts AS "
                    "a ON a.rowid = account_words.rowid WHERE account_words MATCH ?2 ORDER BY account_words.rowid LIMIT " +
                    std::to_string(kSearchedAccounts)
              : std::string("SELECT ") + prefixedColumns(kAccountColumns, "leading") +
                    ", (instr(lower(leading.id), lower(?1)) > 0 OR instr(leading.nick, ?1) > 0) FROM accounts AS leading "
                    "ORDER BY leading.rowid LIMIT " + std::to_string(kSearchedAccounts);
  Statement s(r.db(), source);
  s.bind(keyword);
  if (indexed) s.bind(wordMatch(keyword));
  std::vector<AccountRow> out;
  int skipped = 0;
  for (int looked = 0; looked < kSearchedAccounts && out.size() < static_cast<std::size_t>(std::max(0, count)) && s.step();
       ++looked) {
    if (!s.number(10)) continue;
    if (skipped < offset) {
      ++skipped;
      continue;
    }
    out.push_back(readAccount(s));
  }
  return out;
}

std::vector<NamedRow> SampleStore::searchTopics(const std::string& keyword) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT id, name, summary, picture FROM (SELECT id, name, summary, picture FROM topics AS newest ORDER BY "
              "newest.id DESC LIMIT ?) WHERE instr(lower(name), lower(?)) > 0 ORDER BY id");
  s.bind(std::int64_t{kSearchedTopics}).bind(keyword);
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

std::vector<NamedRow> SampleStore::topicPage(std::int64_t offset, int limit) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT id, name, summary, picture FROM topics AS leading ORDER BY leading.id LIMIT ? OFFSET ?");
  s.bind(std::int64_t{std::max(1, limit)}).bind(std::max<std::int64_t>(0, offset));
  std::vector<NamedRow> out;
  while (s.step()) out.push_back({s.number(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

// The topics there are, counted up to kListedLeaders.
int SampleStore::countTopics() {
  const Reading r(*this);
  Statement s(r.db(), "SELECT COUNT(*) FROM (SELECT 1 FROM topics AS leading LIMIT ?)");
  s.bind(std::int64_t{kListedLeaders}).step();
  return static_cast<int>(s.number(0));
}

}  // namespace sample
