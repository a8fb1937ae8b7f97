// The probe's command-cost case: the processor time the program spends on
// one request of each listing command, on a store grown as a long run would
// leave it (3,000 accounts, 400 of which posted 8,850 texts of some 7,900
// bytes of mixed Chinese and ASCII, written into the data file; a user
// following all 3,000; located posts and accounts; a long thread; private
// messages from 400 accounts), asked for its deep pages and wide radii. Each
// request is sent alone, five times; the service's processor time (the sum
// of its threads' run time) is read before and after each.
#include "AbuseProbe.h"

#include <dirent.h>

#include <iomanip>

namespace abuse_probe {

namespace {

// Accounts are named "cost" and a number. Each post's author is i % 400, so cost0 to cost49 write
// 23 of the 8,850 posts and cost50 to cost399 write 22.
constexpr int kCostAccounts = 3000;
constexpr int kCostPosters = 400;
constexpr int kCostPosts = 8850;
constexpr int kCostComments = 2000;
// The middle point around which growStore scatters posts and accounts, and the same point
// costCases asks for in the "around" cases; both sides must use one pair.
constexpr std::int64_t kCentreLat = 39915000;
constexpr std::int64_t kCentreLon = 116404000;

// Some 7,900 bytes of mixed Chinese and ASCII, naming a topic and the user:
// characters drawn from the whole common block and short ASCII words, so
// the word index holds as many runs as real texts give it.
std::string costText(int i) {
  // This opening ties the store to the cases: #旅行# is the topic, 风景照片 the search keyword and
  // @xiaoyu the account that signs in. Changing a word here without changing costCases would leave
  // those cases searching for something the posts do not hold.
  std::string text = "第" + std::to_string(i) + "条 #旅行# @xiaoyu 今天在天安门广场拍了风景照片 ";
  // The seed depends on i alone, so post i has the same text in every run and results can be
  // compared; the unsigned arithmetic wraps at 32 bits by definition.
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(i + 1);
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  static const char* const kWords[] = {"ok", "photo", "walk", "coffee", "3pm", "city", "old town", "hi", "lol", "2012"};
  // The size is counted in bytes and tested before each piece. The longest piece is " old town "
  // with 10 bytes, so a text ends between 7,900 and 7,909 bytes and no character is cut in half.
  while (text.size() < 7900) {
    if (next() % 8 == 0) {
      text += std::string(" ") + kWords[(next() >> 8) % 10] + " ";
      continue;
    }
    // The shift drops the low bits, which repeat soonest in a generator of this kind. The result
    // runs from 0x4E00 to 0x9FA5.
    const std::uint32_t c = 0x4E00 + (next() >> 8) % 20902;
    // Written by hand as three UTF-8 bytes, which is right for this whole range: 0x4E00 becomes E4
    // B8 80.
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

// Ids known only once the store is grown: growStore fills them in and costCases puts them into the
// requests. A query that finds nothing leaves 0.
struct Grown {
  std::int64_t deepPost = 0;     // the 4,000th newest post
  std::int64_t commented = 0;    // the post with the long thread
  std::int64_t deepComment = 0;  // its 1,000th newest comment
};

// Runs all the statements in the string. A failure is printed and returned, not thrown; SQLite
// allocates the message, so it goes back through sqlite3_free, which accepts null.
bool run(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) std::cerr << "the probe could not grow the store: " << (message ? message : "?") << "\n";
  sqlite3_free(message);
  return ok;
}

// Gives the first column of the first row. The answer is 0 when the statement does not prepare,
// when there is no row, and when the value is NULL, as MAX gives over no rows.
std::int64_t one(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  std::int64_t v = 0;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return v;
}

// The order matters: accounts first, then posts, then the comments that hang on one of them, then
// the rows derived from both by SQL, and last the ids the cases page from.
void growStore(const std::filesystem::path& data, Grown& grown) {
  writeProbeAccounts(data, "cost", kCostAccounts, 820000000);
  sqlite3* db = nullptr;
  sqlite3_open((data / "sample.sqlite").c_str(), &db);
  // One transaction for all the rows; otherwise each of the 10,850 inserts would commit by itself
  // and growing the store would take far longer.
  run(db, "BEGIN");
  sqlite3_stmt* post = nullptr;
  // Prepared once and reused for posts and comments. The id is one more than the largest so far,
  // so ids rise in the order of the calls.
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(id, time, author, type, content, root_id, root_author, parent_id, "
                     "parent_author, pictures, lat, lon, address, channel, grp, forwards) VALUES ((SELECT MAX(id) FROM "
                     "messages) + 1, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, 0, 0, 0)",
                     -1, &post, nullptr);
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // Writes one message. The parent is bound as root and as parent alike, so a comment answers the
  // post directly; a post passes 0 and an empty name.
  auto put = [&](std::int64_t time, const std::string& author, int type, const std::string& text, std::int64_t parent,
                 const std::string& parentAuthor, std::int64_t lat, std::int64_t lon, const std::string& address) {
    sqlite3_bind_int64(post, 1, time);
    sqlite3_bind_text(post, 2, author.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(post, 3, type);
    sqlite3_bind_text(post, 4, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(post, 5, parent);
    sqlite3_bind_text(post, 6, parentAuthor.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(post, 7, parent);
    sqlite3_bind_text(post, 8, parentAuthor.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(post, 9, lat);
    sqlite3_bind_int64(post, 10, lon);
    sqlite3_bind_text(post, 11, address.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(post);
    // A statement that has been stepped must be reset before it can be bound again, or the next
    // call's binds would fail.
    sqlite3_reset(post);
  };
  // Posts lie one second apart, from now - 10,850 to now - 2,001, so order by time and order by id
  // agree and all are older than the comments. The multipliers spread places over -50,000 to
  // 49,999 around the centre: for i = 13, 13 * 7919 = 102,947 gives a latitude offset of 2,947 -
  // 50,000 = -47,053.
  for (int i = 0; i < kCostPosts; ++i)
    put(now - kCostPosts - kCostComments + i, "cost" + std::to_string(i % kCostPosters), 1, costText(i), 0, "",
        kCentreLat + (i * 7919) % 100000 - 50000, kCentreLon + (i * 104729) % 100000 - 50000,
        "北京市东城区天安门广场");
  // Must be read before the comments go in, because cost0 writes some of those too and its largest
  // id would then be a comment. Here it is post 8,800, its last.
  grown.commented = one(db, "SELECT MAX(id) FROM messages WHERE author = 'cost0'");
  // Five comments from each of the 400 posters, at now - 2,000 to now - 1.
  for (int i = 0; i < kCostComments; ++i)
    put(now - kCostComments + i, "cost" + std::to_string(i % kCostPosters), 3, "说得好 " + std::to_string(i),
        grown.commented, "cost0", 0, 0, "");
  // The statement has to be finalized before sqlite3_close, which refuses to close a connection
  // that still has one.
  sqlite3_finalize(post);
  // The posts were inserted straight into the table, so the mention rows matching their @xiaoyu
  // are added here.
  run(db, "INSERT OR IGNORE INTO mentions(account, time, message_id) SELECT 'xiaoyu', time, id FROM messages WHERE "
          "author LIKE 'cost%' AND type = 1");
  // The number subtracted is the base given to writeProbeAccounts above; the two must change
  // together.
  run(db, "INSERT OR IGNORE INTO follows(follower, followed, time) SELECT 'xiaoyu', lower(id), uin - 820000000 FROM "
          "accounts WHERE id LIKE 'cost%'");
  // Accounts spread twice as wide as the posts, -100,000 to 99,999. For uin 820000001 the latitude
  // offset is 7,919 - 100,000 = -92,081 and the gender 2; SQLite's 64-bit integers hold the
  // products.
  run(db, "UPDATE accounts SET lat = " + std::to_string(kCentreLat) + " + (uin * 7919) % 200000 - 100000, lon = " +
              std::to_string(kCentreLon) + " + (uin * 104729) % 200000 - 100000, gender = 1 + uin % 2 WHERE id LIKE "
              "'cost%'");
  // Reuses the comments as a source: 2,000 messages to xiaoyu, five from each of 400 senders,
  // which makes the 400 conversations.
  run(db, "INSERT INTO private_messages(time, sender, receiver, content) SELECT time, author, 'xiaoyu', '你好 ' || id "
          "FROM messages WHERE author LIKE 'cost%' AND type = 3");
  run(db, "COMMIT");
  // The id breaks ties between posts of the same second, so the row picked is definite.
  grown.deepPost = one(db, "SELECT id FROM messages WHERE type = 1 ORDER BY time DESC, id DESC LIMIT 1 OFFSET 4000");
  grown.deepComment = one(db, "SELECT id FROM messages WHERE type = 3 ORDER BY time DESC, id DESC LIMIT 1 OFFSET 1000");
  sqlite3_close(db);
}

// The service's processor time so far (seconds): its threads' run time.
double serviceSeconds(pid_t pid) {
  // Adds up the first field of each thread's schedstat, its time on a processor in nanoseconds.
  // Only threads alive at the reading are listed, so a difference of two readings covers the
  // threads present at both. An unreadable task directory gives 0.
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double ns = 0;
    // A thread that ends between the listing and the open yields no number and adds nothing.
    if (in >> ns) total += ns / 1e9;
  }
  ::closedir(dir);
  return total;
}

// One row of the table: the label printed, the command sent and its body.
struct CostCase {
  std::string what;
  std::string command;
  CommandAttrs body;
};

// Call it only after growStore has filled g, since the ids are copied into the bodies here.
std::vector<CostCase> costCases(const Grown& g) {
  auto attrs = [] { return CommandAttrs(); };
  // The topic list takes its page reference as the bytes of the decimal number, where the other
  // lists take the id as an integer.
  const std::string deepRef = std::to_string(g.deepPost);
  return {
      {"home list, first page of 20", "getMsgList", attrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20})},
      {"home list, a page 4,000 posts deep", "getMsgList",
       attrs().set("msgType", std::int8_t{0}).set("navigation", std::int8_t{1}).set("refMsgId", g.deepPost).set("pageSize", std::int32_t{20})},
      {"home pictures", "getMsgList",
       attrs().set("msgType", std::int8_t{0}).set("contentType", std::int8_t{4}).set("pageSize", std::int32_t{20})},
      {"own posts (subType 1)", "getMsgList",
       attrs().set("msgType", std::int8_t{0}).set("subType", std::int8_t{1}).set("pageSize", std::int32_t{20})},
      {"an account's posts, deep", "getMsgList",
       attrs().set("msgType", std::int8_t{1}).set("hostId", std::string("cost7")).set("navigation", std::int8_t{1})
           .set("refMsgId", g.deepPost).set("pageSize", std::int32_t{20})},
      {"mentions, deep", "getMsgList",
       attrs().set("msgType", std::int8_t{2}).set("navigation", std::int8_t{1}).set("refMsgId", g.deepPost).set("pageSize", std::int32_t{20})},
      {"mentions by accounts followed", "getMsgList", attrs().set("msgType", std::int8_t{9}).set("pageSize", std::int32_t{20})},
      {"mentions by verified accounts", "getMsgList", attrs().set("msgType", std::int8_t{10}).set("pageSize", std::int32_t{20})},
      {"unread amounts", "getLatestInfo", attrs()},
      {"search, page 1 of 10", "searchMessage",
       attrs().set("keyword", std::string("风景照片")).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{10})},
      {"search, page 20 of 10", "searchMessage",
       attrs().set("keyword", std::string("风景照片")).set("pNo", std::int32_t{20}).set("pSize", std::int32_t{10})},
      {"search, page 40 of 20", "searchMessage",
       attrs().set("keyword", std::string("风景照片")).set("pNo", std::int32_t{40}).set("pSize", std::int32_t{20})},
      {"search for a word no post holds", "searchMessage",
       attrs().set("keyword", std::string("没有人写过的词")).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{10})},
      {"topic messages, first page", "getTopicMsgList", attrs().set("topicName", std::string("旅行")).set("pageSize", std::int32_t{20})},
      {"topic messages, deep", "getTopicMsgList",
       attrs().set("topicName", std::string("旅行")).set("pageSize", std::int32_t{20}).set("navigation", std::int8_t{1})
           .set("pageRef", qor::Bytes(deepRef.begin(), deepRef.end()))},
      {"messages around, radius 20,000 km", "getAroundMsgList",
       attrs().set("latitude", kCentreLat).set("longitude", kCentreLon).set("radius", std::int32_t{20000}).set("pageSize", std::int32_t{30})},
      {"… deep", "getAroundMsgList",
       attrs().set("latitude", kCentreLat).set("longitude", kCentreLon).set("radius", std::int32_t{20000})
           .set("pageSize", std::int32_t{30}).set("lastMsgId", g.deepPost)},
      {"… picture messages (none)", "getAroundMsgList",
       attrs().set("latitude", kCentreLat).set("longitude", kCentreLon).set("radius", std::int32_t{20000})
           .set("pageSize", std::int32_t{30}).set("aroundType", std::int32_t{1})},
      {"accounts around, page 0 of 48", "getSurroundingUserList",
       attrs().set("latitude", kCentreLat).set("longitude", kCentreLon).set("pageNo", std::int32_t{0}).set("pageSize", std::int32_t{48})},
      {"… page 9", "getSurroundingUserList",
       attrs().set("latitude", kCentreLat).set("longitude", kCentreLon).set("pageNo", std::int32_t{9}).set("pageSize", std::int32_t{48})},
      {"a thread of 2,000, deep", "getMsgsByThread",
       attrs().set("messageId", g.commented).set("navigation", std::int8_t{1}).set("refMsgId", g.deepComment).set("pageSize", std::int32_t{20})},
      {"a message of that thread", "getMsgInfo", attrs().set("msgIdList", std::vector<std::int64_t>{g.commented})},
      {"conversations of 400 partners", "getPrivateMsgList", attrs().set("msgType", std::int8_t{1}).set("pageSize", std::int32_t{20})},
      {"one conversation", "getPrivateMsgList",
       attrs().set("msgType", std::int8_t{2}).set("hostId", std::string("cost7")).set("pageSize", std::int32_t{20})},
      {"whom the user follows (3,000), page 10", "getUserList",
       attrs().set("userType", std::int8_t{1}).set("pageNo", std::int32_t{10}).set("pageSize", std::int32_t{20})},
      {"… both ways", "getUserList", attrs().set("userType", std::int8_t{2}).set("pageSize", std::int32_t{20})},
      {"relations, page 10", "userRelations", attrs().set("type", std::int8_t{1}).set("pNo", std::int32_t{10})},
      {"accounts known to those followed", "knownUser", attrs().set("pSize", std::int32_t{20})},
      {"most followed, page 10", "getHotUser", attrs().set("pageNo", std::int32_t{10}).set("pageSize", std::int32_t{20})},
      {"verified accounts", "getFamousUser", attrs().set("pageSize", std::int32_t{20})},
      {"account search, page 1", "searchAccount",
       attrs().set("keyword", std::string("cost")).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{50})},
      {"account search, page 10", "searchAccount",
       attrs().set("keyword", std::string("cost")).set("pNo", std::int32_t{10}).set("pSize", std::int32_t{50})},
      {"topic search", "searchTopic", attrs().set("keyword", std::string("旅行")).set("pSize", std::int32_t{50})},
      {"hot topics", "getHotTopic", attrs().set("pageSize", std::int32_t{30})},
      {"the user's account", "getAccount", attrs()},
      {"walls", "getWallList", attrs().set("pageSize", std::int32_t{20})},
      {"a wall's messages", "getMsgListOfWall", attrs().set("wallId", std::int64_t{1}).set("pageSize", std::int32_t{20})},
      {"banners and hot spots", "getBannerSetInfoById", attrs()},
      {"group mentions", "getWQMsgList", attrs().set("msgType", std::int8_t{2}).set("pSize", std::int32_t{20})},
  };
}

}  // namespace

void commandCosts() {
  Grown grown;
  // grown is captured by reference and filled while the store is prepared, so it is declared
  // before the service and read only afterwards.
  Service s(0, 0, [&grown](const std::filesystem::path& data) { growStore(data, grown); });
  report("store after growing: " + inMiB(storeBytes(s)));
  // xiaoyu is the account growStore built the mentions, follows and private messages around;
  // another account would find those lists nearly empty. Without a session the figures would not
  // be those of the commands, so the case stops.
  const std::string sid = signInAs(s.port, "xiaoyu");
  if (sid.empty()) {
    report("could not sign in");
    return;
  }
  std::cout << "  | command | case | worst (ms) | median (ms) | answer |\n  |---|---|---|---|---|\n";
  for (const auto& c : costCases(grown)) {
    std::vector<double> times;
    std::int32_t ret = 0;
    for (int i = 0; i < 5; ++i) {
      // The two readings enclose the whole exchange, so work by any of the service's threads in
      // that time is counted, while time spent waiting is not.
      const double before = serviceSeconds(s.pid);
      const auto a = command(s.port, c.command, c.body, sid, 120);
      times.push_back((serviceSeconds(s.pid) - before) * 1000);
      ret = retOf(a);
    }
    // Sorting puts the worst last and the median at index 5 / 2 = 2: times of 3, 1, 9, 2 and 4 ms
    // give a worst of 9 and a median of 3. The answer column shows the last of the five requests.
    std::sort(times.begin(), times.end());
    std::ostringstream line;
    line << std::fixed << std::setprecision(2) << "  | " << c.command << " | " << c.what << " | " << times.back() << " | "
         << times[times.size() / 2] << " | " << ret << " |";
    // std::endl flushes, so each row appears as soon as its case is done.
    std::cout << line.str() << std::endl;
  }
}

}  // namespace abuse_probe
