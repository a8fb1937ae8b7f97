// The probe's grown-store case: a store grown by twelve accounts to some
// 124 MiB of posts of 8 KB (written into the data file as a long run would
// have left it), then 64 hostile clients of searches for a word no post
// holds and of mention lists of 100, in three shapes, while a signed-in
// bystander reads its home list every 50 ms and uploads a picture and asks
// its first copy at 460 every 50 ms.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <ctime>

#include "AbuseProbe.h"

namespace abuse_probe {

namespace {

constexpr int kGrownProbeAccounts = 12;
constexpr int kGrownProbePosts = 15685;

// What the store keeps of a session ticket (as the service writes it).
std::string grownTicket(const std::string& sid) {
  const std::string text = "nr-sample-session:" + sid;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out;
  char cell[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", digest[i]);
    out += cell;
  }
  return out;
}

// Twelve accounts "grown<i>" with the sessions "grown-session-<i>", and
// their 15,685 posts of 8 KB of the last hours.
void growStore(const std::filesystem::path& data) {
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* account = nullptr;
  sqlite3_stmt* session = nullptr;
  sqlite3_stmt* post = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                     "VALUES (?1, ?1, '', 1, 0, '', '', ?2, 0, 0)",
                     -1, &account, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO sessions(sid, account) VALUES (?, ?)", -1, &session, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(id, time, author, type, content, root_id, root_author, parent_id, "
                     "parent_author, pictures, lat, lon, address, channel, grp, forwards) VALUES "
                     "((SELECT MAX(id) FROM messages) + 1, ?, ?, 1, ?, 0, '', 0, '', '', 0, 0, '', 0, 0, 0)",
                     -1, &post, nullptr);
  for (int i = 0; i < kGrownProbeAccounts; ++i) {
    const std::string id = "grown" + std::to_string(i);
    const std::string ticket = grownTicket("grown-session-" + std::to_string(i));
    sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(account, 2, 800000000 + i);
    sqlite3_step(account);
    sqlite3_reset(account);
    sqlite3_bind_text(session, 1, ticket.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(session, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(session);
    sqlite3_reset(session);
  }
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const std::string words = "今天天气不错出来走走看看风景顺便拍几张照片 @xiaoyu ";
  for (int i = 0; i < kGrownProbePosts; ++i) {
    const std::string author = "grown" + std::to_string(i % kGrownProbeAccounts);
    std::string text = "第" + std::to_string(i) + "条：";
    while (text.size() + words.size() <= 8100) text += words;
    sqlite3_bind_int64(post, 1, now - kGrownProbePosts + i);
    sqlite3_bind_text(post, 2, author.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(post, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(post);
    sqlite3_reset(post);
  }
  sqlite3_finalize(account);
  sqlite3_finalize(session);
  sqlite3_finalize(post);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

void grownStore() {
  struct Shape {
    const char* what;
    bool search, mentions, oneAccount;
  };
  const Shape shapes[] = {
      {"12 accounts in turn, one search each", true, false, false},
      {"one account's searches", true, false, true},
      {"mention lists of 100", false, true, false},
      {"searches and mention lists", true, true, false},
  };
  // The bystander's uploads are no flood: the window's bounds far past them.
  gOptions = {"--picture-window-count", "100000", "--picture-window-bytes", "1073741824"};
  Service s(0, 0, growStore);
  gOptions.clear();
  report("store after growing: " + inMiB(storeBytes(s)));
  const std::string owner = signInAs(s.port, "xiaoyu");
  for (const Shape& shape : shapes) {
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::map<std::int32_t, int> rets;
    std::mutex retsMutex;
    std::vector<std::thread> hostile;
    for (int c = 0; c < 64; ++c)
      hostile.emplace_back([&, c] {
        for (int i = 0; !stop; ++i) {
          const std::string sid =
              "grown-session-" + std::to_string(shape.oneAccount ? 0 : (c + i) % kGrownProbeAccounts);
          const bool search = shape.search && (!shape.mentions || i % 2 == 0);
          const auto a = search ? command(s.port, "searchMessage",
                                          CommandAttrs()
                                              .set("keyword", "没有人写过的词" + std::to_string(c))
                                              .set("pNo", std::int32_t{1})
                                              .set("pSize", std::int32_t{20}),
                                          sid, 60)
                                : command(s.port, "getMsgList",
                                          CommandAttrs().set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{100}),
                                          sid, 60);
          ++sent;
          std::lock_guard<std::mutex> g(retsMutex);
          ++rets[retOf(a)];
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the shape under way
    Bystander home(s.port, owner);
    std::atomic<std::uint32_t> next{0};
    std::atomic<int> refused{0};
    std::vector<double> copies, uploads;
    std::mutex copiesMutex;
    Every50ms upload([&] {
      const auto sent = Clock::now();
      const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3000 + next++, 500)), owner, 60);
      {
        std::lock_guard<std::mutex> g(copiesMutex);
        uploads.push_back(since(sent));
      }
      const std::string url = up ? up->string("picURL").value_or("") : "";
      if (url.empty()) {
        ++refused;
        return false;
      }
      const auto start = Clock::now();
      const bool copied = fetched(s.port, url.substr(url.find("/pic/")) + "/460");
      std::lock_guard<std::mutex> g(copiesMutex);
      copies.push_back(since(start));
      return copied;
    });
    std::this_thread::sleep_for(std::chrono::seconds(6));
    report(std::string(shape.what) + ", 64 hostile clients:");
    report("  " + home.finish());
    report("  " + upload.finish("a signed-in upload of a 500 px picture and its first copy at 460") + ", " +
           std::to_string(refused.load()) + " refused");
    {
      std::lock_guard<std::mutex> g(copiesMutex);
      report("  the upload alone: " + waitFigures(uploads, "uploads"));
      report("  the copy alone: " + waitFigures(copies, "copies"));
    }
    stop = true;
    for (auto& t : hostile) t.join();
    report("  hostile requests answered: " + std::to_string(sent.load()) + " (" + retCounts(rets) +
           "); service resident " + std::to_string(s.memory("VmRSS")) + " MiB, processor " + std::to_string(s.cpu()) +
           " s");
  }
}

}  // namespace abuse_probe
