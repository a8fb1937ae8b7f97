// The home timeline (the account's own posts and those of the accounts it
// follows) and its count of what is new. A page reads about its own rows,
// however many accounts are followed and whatever others posted: with few
// accounts followed, each one's newest through its range of messages_home,
// merged a row at a time (the accounts and the page's rows, not the accounts
// times the page); with many, the newest posts of everyone through
// messages_timeline_time, each checked against the follows by key (a
// condition in CASE: SQLite reads no later column of a row it has decided
// on, such as the micro-group past a long text), until the page is
// full; only when the followed accounts' posts are too few among the others'
// for that (kHomeWalkRows looked at) is each one read through its range.
#include "SampleStore.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "SampleStoreSql.h"

namespace sample {

using namespace storesql;

namespace {

// Up to this many accounts followed, each is read through its own range.
constexpr int kFewAuthors = 50;
// Past that, at most this many of everyone's newest posts are looked at for
// a page (or a count) before each followed account is read on its own.
constexpr int kHomeWalkRows = 1000;

constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();

// Whether `viewer` follows more than `count` accounts (reads count + 1 rows at most).
bool followsMoreThan(sqlite3* db, const std::string& viewer, int count) {
  Statement s(db, "SELECT COUNT(*) FROM (SELECT 1 FROM follows WHERE follower = ? LIMIT ?)");
  s.bind(lowered(viewer)).bind(std::int64_t{count} + 1).step();
  return s.number(0) > count;
}

// The ids of the newest `want` rows of the authors after the page's bounds:
// each author's newest row, then the next of the author whose row was
// taken, and so on (one row read for each author and each row taken).
std::vector<std::int64_t> mergedAuthors(sqlite3* db, const std::vector<std::string>& authors,
                                        const std::string& condition, const PageBounds& bounds, std::size_t want,
                                        const std::function<void(const std::string&)>& observe) {
  const std::string sql = "SELECT m.time, m.id FROM messages AS m INDEXED BY messages_home WHERE m.author = ? "
                          "COLLATE NOCASE AND m.type IN (1, 2, 4)" + condition + readableCondition("m") + bounds.sql +
                          " AND m.time <= ? AND (m.time < ? OR m.id < ?) ORDER BY m.time DESC, m.id DESC LIMIT 1";
  observe(sql);
  Statement s(db, sql);
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (const auto& author : authors)
    if (seen.insert(lowered(author)).second) distinct.push_back(author);
  // (time, id, author's index), newest on top.
  std::priority_queue<std::tuple<std::int64_t, std::int64_t, std::size_t>> next;
  auto fetch = [&](std::size_t author, std::int64_t time, std::int64_t id) {
    s.reset();
    s.bind(distinct[author]);
    bindReader(s);
    for (auto v : bounds.values) s.bind(v);
    s.bind(time).bind(time).bind(id);
    if (s.step()) next.emplace(s.number(0), s.number(1), author);
  };
  for (std::size_t a = 0; a < distinct.size(); ++a) fetch(a, kNewest, kNewest);
  std::vector<std::int64_t> ids;
  while (!next.empty() && ids.size() < want) {
    const auto [time, id, author] = next.top();
    next.pop();
    ids.push_back(id);
    fetch(author, time, id);
  }
  return ids;
}

// Everyone's newest rows after the page's bounds, those of the viewer and
// of the accounts it follows taken, until `want` are taken or kHomeWalkRows
// were looked at; none when the walk ended before the page was full with
// rows left (the caller then reads each account on its own).
std::optional<std::vector<std::int64_t>> walkedHome(sqlite3* db, const std::string& viewer, const std::string& condition,
                                                    const PageBounds& bounds, std::size_t want,
                                                    const std::function<void(const std::string&)>& observe) {
  const std::string sql = onAlias(
      "SELECT m.id, CASE WHEN (lower(m.author) = ? OR EXISTS (SELECT 1 FROM follows WHERE follower = ? AND followed = "
      "lower(m.author)))" + condition + readableCondition("m") +
          " THEN 1 ELSE 0 END FROM messages AS m INDEXED BY messages_timeline_time WHERE m.type IN (1, 2, 4)" +
          bounds.sql + " ORDER BY m.time DESC, m.id DESC LIMIT " + std::to_string(kHomeWalkRows),
      "newest");
  observe(sql);
  Statement s(db, sql);
  s.bind(lowered(viewer)).bind(lowered(viewer));
  bindReader(s);
  for (auto v : bounds.values) s.bind(v);
  std::vector<std::int64_t> ids;
  for (int looked = 0; ids.size() < want; ++looked) {
    if (looked == kHomeWalkRows) return std::nullopt;
    if (!s.step()) break;
    if (s.number(1)) ids.push_back(s.number(0));
  }
  return ids;
}

// The page's ids out of `ids` (its offset skipped).
std::vector<std::int64_t> pageOfIds(std::vector<std::int64_t> ids, const SampleStore::Page& page) {
  const auto skip = static_cast<std::size_t>(std::max(0, page.offset));
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(skip, ids.size())));
  return ids;
}

std::size_t wanted(const SampleStore::Page& page) {
  return static_cast<std::size_t>(pageLimit(page)) + static_cast<std::size_t>(std::max(0, page.offset));
}

}  // namespace

std::vector<MessageRow> SampleStore::ofAuthors(const std::vector<std::string>& authors, const std::string& condition,
                                               const Page& page) {
  if (authors.empty()) return {};
  std::vector<std::int64_t> ids;
  {
    const Reading r(*this);
    ids = mergedAuthors(r.db(), authors, condition, pageBounds(r.db(), page, "m.time", "m.id"), wanted(page),
                        [&](const std::string& sql) { observePlan(r.db(), sql); });
  }
  return messagesWithIds(pageOfIds(std::move(ids), page));
}

std::vector<MessageRow> SampleStore::homeList(const std::string& viewer, const std::string& condition, const Page& page) {
  std::optional<std::vector<std::int64_t>> ids;
  {
    const Reading r(*this);
    const PageBounds bounds = pageBounds(r.db(), page, "m.time", "m.id");
    auto observe = [&](const std::string& sql) { observePlan(r.db(), sql); };
    if (followsMoreThan(r.db(), viewer, kFewAuthors))
      ids = walkedHome(r.db(), viewer, condition, bounds, wanted(page), observe);
    if (!ids) ids = mergedAuthors(r.db(), homeAuthors(viewer), condition, bounds, wanted(page), observe);
  }
  return messagesWithIds(pageOfIds(std::move(*ids), page));
}

std::vector<std::string> SampleStore::homeAuthors(const std::string& viewer) {
  std::vector<std::string> out{lowered(viewer)};
  const Reading r(*this);
  Statement s(r.db(), "SELECT followed FROM follows WHERE follower = ?");
  s.bind(lowered(viewer));
  while (s.step()) out.push_back(s.text(0));
  return out;
}

std::vector<MessageRow> SampleStore::timeline(const std::string& viewer, const Page& page) {
  return homeList(viewer, kOutsideGroups, page);
}

std::vector<MessageRow> SampleStore::timelinePictures(const std::string& viewer, const Page& page) {
  // Whether a post shows pictures through their index by message (the
  // pictures' names stand past its text in its row).
  return homeList(viewer,
                  std::string(" AND EXISTS (SELECT 1 FROM message_pictures WHERE message_id = m.id)") + kOutsideGroups,
                  page);
}

std::vector<MessageRow> SampleStore::withAudio(const std::string& viewer, const Page& page) {
  return homeList(viewer, " AND m.id IN (SELECT message_id FROM message_audio)", page);
}

std::vector<MessageRow> SampleStore::byAuthors(const std::vector<std::string>& authors, const Page& page) {
  return ofAuthors(authors, kOutsideGroups, page);
}

// Others' home posts after `since`, up to unreadScanRows_: with many
// accounts followed, through everyone's newest posts (kHomeWalkRows at
// most); else, or when those were too few, each account through its own
// range. As the list, it leaves out the posts kept inside their micro-group.
int SampleStore::countTimelineSince(const std::string& viewer, std::int32_t since) {
  const Reading r(*this);
  const std::string me = lowered(viewer);
  if (followsMoreThan(r.db(), viewer, kFewAuthors)) {
    Statement walk(r.db(),
                   "SELECT CASE WHEN lower(newest.author) != ? AND EXISTS (SELECT 1 FROM follows WHERE follower = ? "
                   "AND followed = lower(newest.author)) AND NOT EXISTS (SELECT 1 FROM group_only WHERE message_id = "
                   "newest.id) THEN 1 ELSE 0 END FROM messages AS newest INDEXED BY "
                   "messages_timeline_time WHERE newest.type IN (1, 2, 4) AND newest.time > ? ORDER BY newest.time "
                   "DESC, newest.id DESC LIMIT " + std::to_string(kHomeWalkRows));
    walk.bind(me).bind(me).bind(std::int64_t{since});
    int counted = 0;
    for (int looked = 0; counted < unreadScanRows_ && looked < kHomeWalkRows; ++looked) {
      if (!walk.step()) return counted;
      counted += walk.number(0) ? 1 : 0;
    }
    if (counted >= unreadScanRows_) return counted;
  }
  const auto authors = homeAuthors(viewer);
  const std::string sql = "SELECT COUNT(*) FROM (SELECT 1 FROM messages AS m INDEXED BY messages_home WHERE m.author = ? "
                          "COLLATE NOCASE AND m.type IN (1, 2, 4) AND m.time > ?" + std::string(kOutsideGroups) + " LIMIT ?)";
  observePlan(r.db(), sql);
  Statement s(r.db(), sql);
  std::int64_t total = 0;
  std::set<std::string> seen{me};
  for (const auto& author : authors) {
    if (!seen.insert(lowered(author)).second) continue;
    if (total >= unreadScanRows_) break;
    s.reset();
    s.bind(author).bind(std::int64_t{since}).bind(std::int64_t{unreadScanRows_} - total);
    s.step();
    total += s.number(0);
  }
  return static_cast<int>(total);
}

}  // namespace sample
