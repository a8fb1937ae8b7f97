// What one request may read of the store, whatever it asks and whatever the
// store holds: on a store of 400 accounts and 4,000 posts (all located near
// one another, each naming the user and a topic, each with a comment under
// one post and a private message to the user), the user following all 400,
// every listing of a page reads about what its page shows (SQLite's steps,
// counted by the store's statements), however deep the page, however wide
// the radius, however many accounts the user follows.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GrownStore.h"
#include "SampleSeed.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "SeededData.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// The grown store's size. The cost test only means something while these are far above a page's
// rows: a page of 20 has to be found among 4,000 posts and 400 followed accounts.
constexpr int kCostAccounts = 400;
constexpr int kCostPosts = 4000;
constexpr const char* kCostDigest = "4E543D8E1492A89D32FB4592C1B411C6";  // the seeded accounts' password
// Positions are whole numbers of millionths of a degree, so this is latitude 39.915 and the next
// one longitude 116.404.
constexpr std::int64_t kCentreLat = 39915000;
constexpr std::int64_t kCentreLon = 116404000;

// The words here are what the requests look for: 风景照片 is the searched keyword, 旅行 the topic and
// xiaoyu the mentioned account. Changing one without its request leaves that listing with no grown
// posts to page through.
std::string costText(int i) {
  std::string text = "第" + std::to_string(i) + "条：今天在天安门广场拍了风景照片 #旅行# @xiaoyu ";
  while (text.size() < 300) text += "出来走走看看 walk around ";
  return text;
}

// Reports only success or failure, with SQLite's message dropped, so that statements can be
// chained with && and stop at the first that fails.
bool run(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// The seeded data grown by 400 accounts "cost<i>" and their 4,000 posts,
// which the user "xiaoyu" follows; made once for the binary.
struct CostStore {
  // Set last, once the whole store has been written. Empty therefore means that building it
  // failed, and the test checks this before using the ids below.
  std::filesystem::path folder;
  std::int64_t deepPost = 0;  // the 2,000th newest post
  std::int64_t commented = 0;  // the post with 4,000 comments
  std::int64_t deepComment = 0;  // its 2,000th newest comment
  // Runs when the program ends, as the one instance is a static. The error_code form of remove_all
  // keeps a failed removal from throwing out of a destructor.
  ~CostStore() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

const CostStore& costStore() {
  static CostStore store;
  // A finished store is handed out again as it is; after a failed build the folder is still empty
  // and the next call starts over.
  if (!store.folder.empty()) return store;
  const auto folder = std::filesystem::current_path() / "request-cost-data";
  std::filesystem::remove_all(folder);
  if (!copySeededData(folder, 40)) return store;
  sample_grown::GrownStore shape;
  shape.prefix = "cost";
  shape.accounts = kCostAccounts;
  // The insert into follows below subtracts this same number from each uin to get small follow
  // times, so the two must change together.
  shape.firstUin = 810000000;
  shape.storedSession = [](int i) { return sample::storedSession("cost-session-" + std::to_string(i)); };
  shape.posts = kCostPosts;
  shape.postText = costText;
  const auto file = folder / "sample.sqlite";
  if (!sample_grown::writeGrownStore(file, shape)) return store;
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // The spaces at both ends matter: the condition is glued between SQL words such as WHERE and
  // ORDER BY.
  const std::string grown = " author LIKE 'cost%' ";
  // One transaction for all the changes, each step run only if those before it succeeded. Without
  // the COMMIT further down, closing the connection rolls everything back. Positions spread from
  // the centre by the remainders of the id: post 1234 gets latitude 39915000 + 234 * 10 = 39917340
  // and longitude 116404000 + 237 * 10 = 116406370. As 1000 and 997 share no factor, a pair of
  // offsets returns only after 997,000 ids, while all posts stay within about a hundredth of a
  // degree.
  bool ok = run(db, "BEGIN") &&
            run(db, "UPDATE messages SET lat = " + std::to_string(kCentreLat) + " + (id % 1000) * 10, lon = " +
                        std::to_string(kCentreLon) + " + (id % 997) * 10 WHERE" + grown) &&
            run(db, "UPDATE accounts SET lat = " + std::to_string(kCentreLat) + " + (uin % 1000) * 10, lon = " +
                        std::to_string(kCentreLon) + " + (uin % 997) * 10, gender = 1 WHERE id LIKE 'cost%'") &&
            run(db, "INSERT OR IGNORE INTO follows(follower, followed, time) SELECT 'xiaoyu', lower(id), uin - 810000000 "
                    "FROM accounts WHERE id LIKE 'cost%'") &&
            run(db, "INSERT OR IGNORE INTO mentions(account, time, message_id) SELECT 'xiaoyu', time, id FROM messages "
                    "WHERE" + grown) &&
            run(db, "INSERT INTO private_messages(time, sender, receiver, content) SELECT time, author, 'xiaoyu', "
                    "'你好' FROM messages WHERE" + grown);
  sqlite3_stmt* s = nullptr;
  // The first column of the first row, or 0 if the query fails or finds nothing. A failed prepare
  // leaves the statement null, which sqlite3_finalize accepts.
  auto one = [&](const std::string& sql) -> std::int64_t {
    std::int64_t v = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  };
  // Skips the 2,000 newest grown posts, so a page that starts here has about half of them on
  // either side. This must run before the comments are inserted: the condition does not look at
  // the type, and comments by the same authors would be counted among the posts.
  store.deepPost = one("SELECT id FROM messages WHERE" + grown + "ORDER BY time DESC, id DESC LIMIT 1 OFFSET 2000");
  // The comments below name cost0 as the author of this post, so the lowest id is taken to belong
  // to that account.
  store.commented = one("SELECT MIN(id) FROM messages WHERE" + grown);
  // Turns each grown post into a comment by the same author at the same time, all under one post.
  // The id is moved up by 1,000,000 (post 41 gives comment 1000041) so that it meets no post's id.
  // It comes after the inserts for mentions and private messages, which select by author alone and
  // would otherwise take in the comments as well. Position 0, 0 keeps the comments out of the
  // located rows.
  ok = ok && run(db, "INSERT INTO messages(id, time, author, type, content, root_id, root_author, parent_id, "
                     "parent_author, pictures, lat, lon, address, channel, grp, forwards) SELECT id + 1000000, time, "
                     "author, 3, '说得好', " + std::to_string(store.commented) + ", 'cost0', " +
                     std::to_string(store.commented) + ", 'cost0', '', 0, 0, '', 0, 0, 0 FROM messages WHERE" + grown +
                     "AND type = 1");
  ok = ok && run(db, "COMMIT");
  store.deepComment = one("SELECT id FROM messages WHERE type = 3 AND parent_id = " + std::to_string(store.commented) +
                          " ORDER BY time DESC, id DESC LIMIT 1 OFFSET 2000");
  // Closed before the folder is handed out, because the test copies the database file from it.
  sqlite3_close(db);
  // An id of 0 means its query found nothing, and the store then counts as not built.
  if (ok && store.deepPost && store.deepComment) store.folder = folder;
  return store;
}

// A request and the rows its page may show.
struct CostRow {
  const char* what;
  const char* command;
  std::function<void(CommandAttrs&, const CostStore&)> request;
  // The rows the step allowance is worked out from, not always the page size. For a page reached
  // by reading those before it, it is page number times page size: page 15 of 10 gives 150.
  int page;
};

// The helper lambdas are captured by copy in the rows, since the returned functions are called
// after this function's locals are gone.
std::vector<CostRow> costRows() {
  auto home = [](CommandAttrs& b, const CostStore&) { b.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}); };
  // Leaves msgType to the caller, which is why each row that uses it also sets one, directly or
  // through home.
  auto deep = [](CommandAttrs& b, const CostStore& s) {
    b.set("navigation", std::int8_t{1}).set("refMsgId", s.deepPost).set("pageSize", std::int32_t{20});
  };
  auto centre = [](CommandAttrs& b) { b.set("latitude", kCentreLat).set("longitude", kCentreLon); };
  return {
      {"the home list of 400 accounts followed", "getMsgList", home, 20},
      {"… deep", "getMsgList",
       [=](CommandAttrs& b, const CostStore& s) {
         home(b, s);
         deep(b, s);
       },
       20},
      {"the mentions", "getMsgList",
       [=](CommandAttrs& b, const CostStore& s) {
         deep(b, s);
         b.set("msgType", std::int8_t{2});
       },
       20},
      {"the mentions by accounts followed", "getMsgList",
       [=](CommandAttrs& b, const CostStore& s) {
         deep(b, s);
         b.set("msgType", std::int8_t{9});
       },
       20},
      {"an account's posts", "getMsgList",
       [=](CommandAttrs& b, const CostStore& s) {
         // The host is one of the grown accounts, so the page is picked out of the posts of all
         // 400.
         deep(b, s);
         b.set("msgType", std::int8_t{1}).set("hostId", std::string("cost7"));
       },
       20},
      {"a search's first page", "searchMessage",
       [](CommandAttrs& b, const CostStore&) {
         b.set("keyword", std::string("风景照片")).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{10});
       },
       10},
      // Pages by number (the client sends no key): the rows before the page are read too.
      {"a search's page 15", "searchMessage",
       [](CommandAttrs& b, const CostStore&) {
         b.set("keyword", std::string("风景照片")).set("pNo", std::int32_t{15}).set("pSize", std::int32_t{10});
       },
       150},
      {"a search's page 40", "searchMessage",
       [](CommandAttrs& b, const CostStore&) {
         // Allowed the rows of this page only, unlike page 15: 400 * 10 + 6000 = 10,000 steps,
         // though 390 matches come before it.
         b.set("keyword", std::string("风景照片")).set("pNo", std::int32_t{40}).set("pSize", std::int32_t{10});
       },
       10},
      {"a topic's messages, deep", "getTopicMsgList",
       [](CommandAttrs& b, const CostStore& s) {
         // This command takes its reference as bytes holding the id's decimal digits, not as a
         // number like refMsgId.
         const std::string ref = std::to_string(s.deepPost);
         b.set("topicName", std::string("旅行"))
             .set("pageSize", std::int32_t{20})
             .set("navigation", std::int8_t{1})
             .set("pageRef", qor::Bytes(ref.begin(), ref.end()));
       },
       20},
      {"the messages around, 20,000 km", "getAroundMsgList",
       [=](CommandAttrs& b, const CostStore&) {
         centre(b);
         // Half the way round the earth is about 20,000 km, so the radius leaves out practically
         // no located post and only the page size can bound the reading.
         b.set("radius", std::int32_t{20000}).set("pageSize", std::int32_t{30});
       },
       30},
      {"… deep", "getAroundMsgList",
       [=](CommandAttrs& b, const CostStore& s) {
         centre(b);
         b.set("radius", std::int32_t{20000}).set("pageSize", std::int32_t{30}).set("lastMsgId", s.deepPost);
       },
       30},
      {"the accounts around", "getSurroundingUserList",
       [=](CommandAttrs& b, const CostStore&) {
         centre(b);
         // The allowance is that of a single page, although all 400 grown accounts lie near the
         // centre.
         b.set("pageNo", std::int32_t{0}).set("pageSize", std::int32_t{48});
       },
       48},
      {"a thread's comments, deep", "getMsgsByThread",
       [](CommandAttrs& b, const CostStore& s) {
         b.set("messageId", s.commented)
             .set("navigation", std::int8_t{1})
             .set("refMsgId", s.deepComment)
             .set("pageSize", std::int32_t{20});
       },
       20},
      {"the private conversations", "getPrivateMsgList",
       [](CommandAttrs& b, const CostStore&) {
         b.set("msgType", std::int8_t{1}).set("pageSize", std::int32_t{20});
       },
       20},
      {"whom the user follows, page 10", "getUserList",
       [](CommandAttrs& b, const CostStore&) {
         b.set("userType", std::int8_t{1}).set("pageNo", std::int32_t{10}).set("pageSize", std::int32_t{20});
       },
       200},
      {"… page 40", "getUserList",
       [](CommandAttrs& b, const CostStore&) {
         // Thirty-nine pages of 20 are 780 rows, more than the 400 grown accounts, so this asks
         // far past them and is allowed no more than one page's steps.
         b.set("userType", std::int8_t{1}).set("pageNo", std::int32_t{40}).set("pageSize", std::int32_t{20});
       },
       20},
      {"whom the user follows, page 8", "userRelations",
       [](CommandAttrs& b, const CostStore&) { b.set("type", std::int8_t{1}).set("pNo", std::int32_t{8}); }, 160},
      {"… page 40", "userRelations",
       [](CommandAttrs& b, const CostStore&) { b.set("type", std::int8_t{1}).set("pNo", std::int32_t{40}); }, 20},
      {"accounts known to those followed", "knownUser",
       [](CommandAttrs& b, const CostStore&) { b.set("pSize", std::int32_t{20}); }, 20},
      {"the most followed, page 10", "getHotUser",
       [](CommandAttrs& b, const CostStore&) { b.set("pageNo", std::int32_t{10}).set("pageSize", std::int32_t{20}); },
       200},
      {"accounts found, page 10", "searchAccount",
       [](CommandAttrs& b, const CostStore&) {
         b.set("keyword", std::string("cost")).set("pNo", std::int32_t{10}).set("pSize", std::int32_t{20});
       },
       200},
      {"accounts found, page 40", "searchAccount",
       [](CommandAttrs& b, const CostStore&) {
         // The keyword matches the 400 grown ids, which end well before page 40.
         b.set("keyword", std::string("cost")).set("pNo", std::int32_t{40}).set("pSize", std::int32_t{20});
       },
       20},
  };
}

// Steps a request may run for each row its page may show, and for what
// every request reads besides (its session, its account, the unread counts).
constexpr std::uint64_t kStepsPerRow = 400;
// A page of 20 may take 400 * 20 + 6000 = 14,000 steps. Walking all 4,000 posts at only four steps
// each would already be 16,000 and fail.
constexpr std::uint64_t kStepsBesides = 6000;

TEST(RequestCostTest, EveryListingReadsAboutItsPage) {
  const CostStore& grown = costStore();
  ASSERT_FALSE(grown.folder.empty()) << "the grown store could not be written";
  const auto folder = std::filesystem::current_path() / "request-cost";
  std::filesystem::remove_all(folder);
  // The service works on a copy, so that what a login or a request writes does not change the
  // shared grown store.
  std::filesystem::copy(grown.folder, folder, std::filesystem::copy_options::recursive);
  sample::SampleServiceOptions options;
  options.dataFolder = folder.string();
  std::string error;
  // The service runs inside the test's own process, unlike in the program tests, because the step
  // counter read below is a static of the store and could not be seen from outside.
  auto service = sample::SampleService::start(options, &error);
  ASSERT_TRUE(service) << error;
  auto send = [&](const std::string& function, const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(service->port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  };
  // Signing in comes before the measured loop, so its steps count against no listing.
  const Answer login = send("login", CommandAttrs().set("un", std::string("xiaoyu")).set("pwd", std::string(kCostDigest)), {});
  ASSERT_EQ(login.ret(), 0);
  const std::string sid = login.body->string("sid").value_or("");
  for (const CostRow& row : costRows()) {
    SCOPED_TRACE(std::string(row.what) + " (" + row.command + ")");
    CommandAttrs body;
    row.request(body, grown);
    // The counter is shared by the whole process, so a request's cost is the difference around it.
    // This holds because requests go one at a time and each answer is awaited before the second
    // reading.
    const std::uint64_t before = sample::SampleStore::stepsRun();
    const Answer a = send(row.command, body, sid);
    const std::uint64_t steps = sample::SampleStore::stepsRun() - before;
    // A refused request would read little and pass the step limit, so the answer is checked as
    // well.
    EXPECT_EQ(a.ret(), 0);
    EXPECT_LE(steps, kStepsPerRow * static_cast<std::uint64_t>(row.page) + kStepsBesides);
    std::printf("%-45s %-24s %8llu steps\n", row.what, row.command, static_cast<unsigned long long>(steps));
  }
  // The service is stopped before its data folder is removed from under it.
  service.reset();
  std::filesystem::remove_all(folder);
}

// A store of a version that kept no trees of places and counted threads,
// follows and conversations as it read them: on its next start each is
// filled once from its rows, and reads as the rows say.
TEST(RequestCostTest, AnOlderStoreGetsItsTreesAndCountsAtOpen) {
  const auto folder = std::filesystem::current_path() / "request-cost-older";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string error;
  {
    // The inner scope closes the store before the plain SQLite connection below takes its tables
    // apart.
    auto store = sample::SampleStore::open(folder.string(), &error);
    ASSERT_TRUE(store) << error;
    sample::seedStore(*store, 40);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "sample.sqlite").c_str(), &db), SQLITE_OK);
  // Triggers are dropped by name because SQLite removes with a table only the triggers set on it,
  // not those on other tables that write into it. One left behind would make later writes fail on
  // the missing table.
  for (const char* name : {"message_spots_put", "message_spots_drop", "message_spots_change", "account_spots_put",
                           "account_spots_drop", "account_spots_change", "thread_counts_put", "thread_counts_drop",
                           "thread_counts_change", "thread_inside_put", "thread_inside_drop", "thread_inside_gone",
                           "following_counts_put", "following_counts_drop", "private_partners_put"})
    ASSERT_TRUE(run(db, std::string("DROP TRIGGER ") + name)) << name;
  for (const char* name : {"message_spots", "account_spots", "thread_counts", "thread_inside", "following_counts",
                           "private_partners"})
    ASSERT_TRUE(run(db, std::string("DROP TABLE ") + name)) << name;
  for (const char* name : {"private_pair", "follows_followed_time", "follows_follower_time"})
    ASSERT_TRUE(run(db, std::string("DROP INDEX ") + name)) << name;
  // The marks go together with the tables, so that the store holds no record of the trees and
  // counts having been made.
  ASSERT_TRUE(run(db, "DELETE FROM meta WHERE key LIKE 'seed-addition:%spots-indexed' OR key IN "
                      "('seed-addition:thread-counts-kept', 'seed-addition:following-counts-kept', "
                      "'seed-addition:private-partners-kept')"));
  // Gives -1 when the query fails or finds no row. No count can be -1, so a broken query fails a
  // check below instead of passing as zero.
  auto number = [&](const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  };
  // What the rows say, read before the store opens again.
  const std::int64_t busiest = number("SELECT parent_id FROM messages WHERE type IN (2, 3) GROUP BY parent_id ORDER BY "
                                      "COUNT(*) DESC LIMIT 1");
  const std::int64_t thread = number("SELECT COUNT(*) FROM messages WHERE type IN (2, 3) AND parent_id = " +
                                     std::to_string(busiest));
  const std::int64_t following = number("SELECT COUNT(*) FROM follows WHERE follower = 'xiaoyu'");
  const std::int64_t located = number("SELECT COUNT(*) FROM messages WHERE type IN (1, 2, 4) AND (lat != 0 OR lon != 0)");
  // For each message the other side is taken, in lower case, and counted once: one sent by xiaoyu
  // to ChenMo and one from chenmo to xiaoyu both give chenmo, so one partner.
  const std::int64_t partners = number("SELECT COUNT(DISTINCT CASE WHEN lower(sender) = 'xiaoyu' THEN lower(receiver) "
                                       "ELSE lower(sender) END) FROM private_messages WHERE lower(sender) = 'xiaoyu' OR "
                                       "lower(receiver) = 'xiaoyu'");
  const std::int64_t locatedAccounts = number("SELECT COUNT(*) FROM accounts WHERE lat != 0 OR lon != 0");
  sqlite3_close(db);
  // Empty seeded data would let the comparisons below hold with nothing filled in, so the counts
  // must be above zero first.
  ASSERT_GT(thread, 0);
  ASSERT_GT(located, 0);
  ASSERT_GT(partners, 0);
  ASSERT_GT(locatedAccounts, 1);

  // This opening has to rebuild what was dropped; the checks after it go through the store's own
  // methods and compare with the numbers read from the rows.
  auto store = sample::SampleStore::open(folder.string(), &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->countComments(busiest), thread);
  EXPECT_EQ(store->countFollowing("xiaoyu"), following);
  sample::SampleStore::Page all;
  all.limit = 200;
  // The page holds at most 200, so the expected size is capped too: 350 located messages would
  // give 200, and 120 would give 120.
  EXPECT_EQ(static_cast<std::int64_t>(store->near(kCentreLat, kCentreLon, 90000000, false, all).size()),
            std::min<std::int64_t>(located, 200));
  EXPECT_EQ(static_cast<std::int64_t>(store->partners("xiaoyu").size()), partners);
  EXPECT_EQ(store->countAccountsNear(kCentreLat, kCentreLon, 180000000, 0, "", 1000), locatedAccounts);
  // Released before the folder is removed, so that the database is closed first.
  store.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sample_test
