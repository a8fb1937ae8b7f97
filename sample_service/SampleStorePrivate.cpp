// The store's private messages: conversations, their partners, what an
// account deletes of them, and the pictures and voice clips they carry.
#include "SampleStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

std::int64_t SampleStore::putPrivate(const PrivateRow& p) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, p.id != 0 ? "INSERT INTO private_messages(id, time, sender, receiver, content) VALUES (?, ?, ?, ?, ?)"
                               : "INSERT INTO private_messages(time, sender, receiver, content) VALUES (?, ?, ?, ?)");
  if (p.id != 0) s.bind(p.id);
  s.bind(std::int64_t{p.time}).bind(p.from).bind(p.to).bind(p.content).step();
  return sqlite3_last_insert_rowid(db_);
}

std::vector<PrivateRow> SampleStore::conversation(const std::string& a, const std::string& b, const Page& page) {
  const Reading r(*this);
  std::string sql =
      "SELECT id, time, sender, receiver, content FROM private_messages WHERE ((sender = ? COLLATE NOCASE AND "
      "receiver = ? COLLATE NOCASE) OR (sender = ? COLLATE NOCASE AND receiver = ? COLLATE NOCASE)) AND id NOT IN "
      "(SELECT private_id FROM private_hidden WHERE account = ?)";
  if (page.before) sql += " AND id < ?";
  sql += " ORDER BY id DESC LIMIT ?";
  Statement s(r.db(), sql);
  s.bind(a).bind(b).bind(b).bind(a).bind(lowered(a));
  if (page.before) s.bind(*page.before);
  s.bind(std::int64_t{std::max(1, std::min(page.limit, 200))});
  std::vector<PrivateRow> out;
  while (s.step()) out.push_back({s.number(0), static_cast<std::int32_t>(s.number(1)), s.text(2), s.text(3), s.text(4)});
  return out;
}

std::vector<std::string> SampleStore::partners(const std::string& account) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT partner FROM (SELECT CASE WHEN sender = ?1 COLLATE NOCASE THEN receiver ELSE sender END AS "
              "partner, MAX(id) AS last FROM private_messages WHERE (sender = ?1 COLLATE NOCASE OR receiver = ?1 "
              "COLLATE NOCASE) AND id NOT IN (SELECT private_id FROM private_hidden WHERE account = ?2) GROUP BY "
              "partner) ORDER BY last DESC");
  s.bind(account).bind(lowered(account));
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

int SampleStore::deletePrivate(const std::string& account, const std::string& partner,
                               const std::vector<std::int64_t>& ids) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::string party =
      "((sender = ?1 COLLATE NOCASE AND receiver = ?2 COLLATE NOCASE) OR "
      "(sender = ?2 COLLATE NOCASE AND receiver = ?1 COLLATE NOCASE))";
  // The messages stay for the partner: the account's deletion hides them
  // from the account's own views only.
  const std::string hide = "INSERT OR IGNORE INTO private_hidden(account, private_id) SELECT ?3, id FROM private_messages "
                           "WHERE " + party;
  if (ids.empty()) {
    Statement s(db_, hide);
    s.bind(account).bind(partner).bind(lowered(account)).step();
    return sqlite3_changes(db_);
  }
  // The listed ids go in as one array: one statement, each listed message
  // found by its key, however long the list.
  std::string list = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  list += "]";
  Statement s(db_, hide + " AND id IN (SELECT value FROM json_each(?4))");
  s.bind(account).bind(partner).bind(lowered(account)).bind(list).step();
  return sqlite3_changes(db_);
}

int SampleStore::countPrivateTo(const std::string& account, std::int32_t since) {
  const Reading r(*this);
  Statement s(r.db(),
              "SELECT COUNT(*) FROM (SELECT id FROM private_messages INDEXED BY private_receiver_time WHERE receiver = ? "
              "COLLATE NOCASE AND time > ? ORDER BY time DESC LIMIT ?) WHERE id NOT IN "
              "(SELECT private_id FROM private_hidden WHERE account = ?)");
  s.bind(account).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_}).bind(lowered(account)).step();
  return static_cast<int>(s.number(0));
}

void SampleStore::putPrivateAudio(std::int64_t privateId, std::int64_t song, int seconds) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO private_audio(private_id, song, seconds) VALUES (?, ?, ?)");
  s.bind(privateId).bind(song).bind(std::int64_t{seconds}).step();
}

std::optional<AudioRow> SampleStore::privateAudio(std::int64_t privateId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT song, seconds FROM private_audio WHERE private_id = ?");
  s.bind(privateId);
  if (!s.step()) return std::nullopt;
  return AudioRow{s.number(0), "", "", static_cast<int>(s.number(1))};
}

void SampleStore::putPrivatePicture(std::int64_t privateId, const std::string& picture) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO private_pictures(private_id, picture) VALUES (?, ?)");
  s.bind(privateId).bind(picture).step();
}

std::optional<std::string> SampleStore::privatePicture(std::int64_t privateId) {
  const Reading r(*this);
  Statement s(r.db(), "SELECT picture FROM private_pictures WHERE private_id = ?");
  s.bind(privateId);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

}  // namespace sample
