#pragma once
// Accounts with a session each, and posts of theirs, written straight into
// the service's store file before the program starts (as a long run would
// have left it): one transaction, one prepared statement of each kind. The
// grown-store test and the probe's cases write their stores with it; each
// says how the store keeps passwords and session ids (the test with the
// service's own functions, the probe, which is a plain program, with its own).

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace sample_grown {

struct GrownStore {
  // Accounts "<prefix><i>" for i below `accounts`, numbered from `firstUin`.
  std::string prefix;
  int accounts = 0;
  std::int64_t firstUin = 0;
  // What the store keeps as an account's password (nothing: empty, no
  // password signs in) and as the session of account i.
  std::function<std::string(const std::string& account)> storedPassword;
  std::function<std::string(int account)> storedSession;
  // Posts: the i-th by account i % posters (0: i % accounts), a second
  // apart and ending now, placed where `postPlace` says (nothing: nowhere).
  int posts = 0;
  int posters = 0;
  std::function<std::string(int post)> postText;
  std::function<std::pair<std::int64_t, std::int64_t>(int post)> postPlace;  // latitude, longitude (millionths)
};

// Writes `grown` into the store file `file`; false when any of it failed.
inline bool writeGrownStore(const std::filesystem::path& file, const GrownStore& grown) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  bool written = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* account = nullptr;
  sqlite3_stmt* session = nullptr;
  sqlite3_stmt* post = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                     "VALUES (?1, ?1, ?2, 1, 0, '', '', ?3, 0, 0)",
                     -1, &account, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO sessions(sid, account) VALUES (?, ?)", -1, &session, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(id, time, author, type, content, root_id, root_author, parent_id, "
                     "parent_author, pictures, lat, lon, address, channel, grp, forwards) VALUES "
                     "((SELECT MAX(id) FROM messages) + 1, ?, ?, 1, ?, 0, '', 0, '', '', ?, ?, '', 0, 0, 0)",
                     -1, &post, nullptr);
  written = written && account && session && post;
  for (int i = 0; written && i < grown.accounts; ++i) {
    const std::string id = grown.prefix + std::to_string(i);
    const std::string password = grown.storedPassword ? grown.storedPassword(id) : std::string();
    const std::string stored = grown.storedSession(i);
    sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(account, 2, password.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(account, 3, grown.firstUin + i);
    written = written && sqlite3_step(account) == SQLITE_DONE;
    sqlite3_reset(account);
    sqlite3_bind_text(session, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(session, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    written = written && sqlite3_step(session) == SQLITE_DONE;
    sqlite3_reset(session);
  }
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 0; written && i < grown.posts; ++i) {
    const std::string author = grown.prefix + std::to_string(i % (grown.posters > 0 ? grown.posters : grown.accounts));
    const std::string text = grown.postText(i);
    const auto [lat, lon] = grown.postPlace ? grown.postPlace(i) : std::pair<std::int64_t, std::int64_t>{0, 0};
    sqlite3_bind_int64(post, 4, lat);
    sqlite3_bind_int64(post, 5, lon);
    sqlite3_bind_int64(post, 1, now - grown.posts + i);
    sqlite3_bind_text(post, 2, author.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(post, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    written = written && sqlite3_step(post) == SQLITE_DONE;
    sqlite3_reset(post);
  }
  sqlite3_finalize(account);
  sqlite3_finalize(session);
  sqlite3_finalize(post);
  written = written && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return written;
}

}  // namespace sample_grown
