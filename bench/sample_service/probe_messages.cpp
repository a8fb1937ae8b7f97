// The probe's cases of messages: deletions, topics and their pictures, id
// lists, topic search, places and links.
#include "AbuseProbe.h"

namespace abuse_probe {

std::string signInAs(int port, const std::string& account) {
  CommandAttrs body;
  body.set("un", account).set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  auto a = command(port, "login", body);
  return a ? a->string("sid").value_or("") : "";
}

namespace {

// A picture fetched by address: how long it took (negative: no picture came).
double pictureTime(int port) {
  const auto start = Clock::now();
  const int fd = connectTo(port);
  if (fd < 0) return -1;
  timeval tv{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET /pic/head/xiaoyu HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const bool ok = readUntilClosed(fd).rfind("HTTP/1.1 200", 0) == 0;
  return ok ? since(start) : -since(start);
}

}  // namespace

// Four clients each ask at once to delete 900,000 private messages by id
// while a bystander reads its home list every 50 ms and a picture is fetched
// a second in; then the four send deletions of 1,000 ids back to back for 5 s.
void deletions() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::int64_t> ids(900000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(1000000 + i);
  CommandAttrs body;
  body.set("hostId", "chenmo").set("msgIdList", ids);
  const auto start = Clock::now();
  std::vector<std::string> answers(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const auto one = Clock::now();
      const auto a = command(s.port, "deletePriMsg", body, sid, 120);
      answers[t] = a ? "ret " + std::to_string(retOf(a)) + " after " + std::to_string(since(one)) + " s"
                     : "no answer within " + std::to_string(since(one)) + " s";
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double picture = pictureTime(s.port);
  for (auto& t : threads) t.join();
  const double attack = since(start);
  report("four deletions of 900,000 ids at once, all answered (or given up) after " + std::to_string(attack) + " s:");
  for (const auto& a : answers) report("  " + a);
  report("a picture asked for a second in: " + (picture >= 0 ? "came after " + std::to_string(picture) + " s"
                                                              : "none after " + std::to_string(-picture) + " s"));
  report(bystander.finish());

  Bystander second(s.port, signInAs(s.port, "linxi"));
  std::vector<std::int64_t> some(1000);
  for (std::size_t i = 0; i < some.size(); ++i) some[i] = static_cast<std::int64_t>(2000000 + i);
  CommandAttrs bounded;
  bounded.set("hostId", "chenmo").set("msgIdList", some);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::map<std::int32_t, int> rets;
  std::mutex retsMutex;
  threads.clear();
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        const auto ret = retOf(command(s.port, "deletePriMsg", bounded, sid, 120));
        ++sent;
        std::lock_guard<std::mutex> g(retsMutex);
        ++rets[ret];
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  stop = true;
  for (auto& t : threads) t.join();
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("then 5 s of deletions of 1,000 ids from four clients back to back: " + std::to_string(sent.load()) +
         " answered (" + counts + " )");
  report(second.finish());
}

namespace {

// Writes `count` topics named "made0", "made1", ... into the data file of a
// service not yet started.
void addTopics(const std::filesystem::path& data, int count) {
  if (count == 0) return;
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO topics(name, summary, picture) VALUES (?, '', '')", -1, &put, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string name = "made" + std::to_string(i);
    sqlite3_bind_text(put, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(put);
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

// Topics: how many one account makes from four posts of 1,549 names each
// (8 KiB, "#k1#k2#...#") and a first subscription to each; then the hot
// list (the client's first page, 30) and a subscription by name at the 8
// seeded topics and at 6,200 more written into the data file: one call,
// eight at once, and a bystander's reads meanwhile.
void topics() {
  {
    Service s;
    const std::string sid = signIn(s.port);
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> names;
    for (int post = 0; post < 4; ++post) {
      std::string text = "#";
      for (int i = 0; i < 1549; ++i) {
        std::string name(1, static_cast<char>('a' + post));
        name += digits[i / 1296];
        name += digits[i / 36 % 36];
        name += digits[i % 36];
        names.push_back(name);
        text += name + "#";
      }
      CommandAttrs body;
      body.set("content", text);
      retOf(command(s.port, "postMsg", body, sid));
    }
    const auto start = Clock::now();
    std::map<std::int32_t, int> rets;
    for (const auto& name : names) {
      CommandAttrs body;
      body.set("topicName", name).set("keepType", std::int8_t{0});
      ++rets[retOf(command(s.port, "keepTopic", body, sid))];
    }
    CommandAttrs first;
    first.set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{30}).set("classId", std::int32_t{2147483647});
    const auto list = command(s.port, "getHotTopic", first, sid);
    report("one account, 6,196 first subscriptions to names of its 4 posts in " + std::to_string(since(start)) + " s: " +
           std::to_string(rets[0]) + " made, " + std::to_string(rets[-413]) + " refused; topics in all: " +
           std::to_string(list ? list->int32("total").value_or(-1) : -1));
  }
  for (int extra : {0, 6200}) {
    Service s(0, 0, [extra](const std::filesystem::path& data) { addTopics(data, extra); });
    const std::string sid = signIn(s.port);
    CommandAttrs first;
    first.set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{30}).set("classId", std::int32_t{2147483647});
    auto median = [&](const std::string& function, const CommandAttrs& body) {
      std::vector<double> times;
      for (int i = 0; i < 5; ++i) {
        const auto one = Clock::now();
        command(s.port, function, body, sid, 120);
        times.push_back(since(one));
      }
      std::sort(times.begin(), times.end());
      return times[2];
    };
    CommandAttrs keep;
    keep.set("topicName", "读书笔记").set("keepType", std::int8_t{0});
    const auto list = command(s.port, "getHotTopic", first, sid);
    report(std::to_string(list ? list->int32("total").value_or(-1) : -1) + " topics: the hot list's first page " +
           std::to_string(median("getHotTopic", first) * 1000) + " ms, a subscription by name " +
           std::to_string(median("keepTopic", keep) * 1000) + " ms (medians of 5)");
    Bystander bystander(s.port, signInAs(s.port, "linxi"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&] { command(s.port, "getHotTopic", first, sid, 120); });
    for (auto& t : threads) t.join();
    report("  eight hot lists at once: all answered after " + std::to_string(since(start)) + " s");
    report("  " + bystander.finish());
  }
}

namespace {

// Writes 600 accounts "m0000" ... "m0599" and 200 picture posts of xiaoyu
// under the first seeded topic, each mentioning 60 of them (a page of 100
// names all 600), into the data file of a service not yet started.
void addMentionedPictures(const std::filesystem::path& data) {
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  std::string topic;
  sqlite3_stmt* name = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM topics ORDER BY id LIMIT 1", -1, &name, nullptr);
  if (sqlite3_step(name) == SQLITE_ROW) topic = reinterpret_cast<const char*>(sqlite3_column_text(name, 0));
  sqlite3_finalize(name);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* account = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                     "VALUES (?1, ?1, '', 1, 0, '', '北京', 900000 + ?2, 0, 0)",
                     -1, &account, nullptr);
  char id[8];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(id, sizeof id, "m%04d", i);
    sqlite3_bind_text(account, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(account, 2, i);
    sqlite3_step(account);
    sqlite3_reset(account);
  }
  sqlite3_finalize(account);
  sqlite3_stmt* post = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(time, author, type, content, root_id, root_author, parent_id, parent_author, "
                     "pictures, lat, lon, address, channel, grp, forwards) "
                     "VALUES (?, 'xiaoyu', 1, ?, 0, '', 0, '', 'msg/3', 0, 0, '', 0, 0, 0)",
                     -1, &post, nullptr);
  for (int m = 0; m < 200; ++m) {
    std::string text = "#" + topic + "#";
    for (int k = 0; k < 60; ++k) {
      std::snprintf(id, sizeof id, "m%04d", (m * 60 + k) % 600);
      text += std::string(" @") + id;
    }
    sqlite3_bind_int(post, 1, 1300000000 + m);
    sqlite3_bind_text(post, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(post);
    sqlite3_reset(post);
  }
  sqlite3_finalize(post);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

// An account's pictures under a topic: 200 picture posts each mentioning 60
// of 600 accounts, with 10,000 topics besides the seeded: the median time of
// a page of 100 ("getTopicPicList") and of the account's topics
// ("getTopicPics"), 15 each, and the service's processor time for them.
void topicPictures() {
  Service s(0, 0, [](const std::filesystem::path& data) {
    addMentionedPictures(data);
    addTopics(data, 10000);
  });
  const std::string sid = signIn(s.port);
  // The answer's bytes with the port written as "PORT" (FNV-1a): the same
  // for builds that answer alike.
  std::uint64_t digest = 0;
  auto median = [&](const std::string& function, const CommandAttrs& body, std::size_t* bytes) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const auto one = Clock::now();
      const auto a = command(s.port, function, body, sid, 120);
      times.push_back(since(one));
      if (!bytes || !a) continue;
      const auto encoded = a->encode();
      std::string text(encoded.begin(), encoded.end());
      const std::string port = "127.0.0.1:" + std::to_string(s.port);
      for (auto at = text.find(port); at != std::string::npos; at = text.find(port, at))
        text.replace(at, port.size(), "127.0.0.1:PORT");
      *bytes = encoded.size();
      digest = 14695981039346656037ull;
      for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  CommandAttrs page;
  page.set("topicId", std::int64_t{1}).set("hostId", "xiaoyu").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{100});
  std::size_t bytes = 0;
  const double cpu0 = s.cpu();
  const double list = median("getTopicPicList", page, &bytes);
  const double cpu1 = s.cpu();
  CommandAttrs topicsOf;
  topicsOf.set("hostId", "xiaoyu").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
  const double albums = median("getTopicPics", topicsOf, nullptr);
  const double cpu2 = s.cpu();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  report("a page of 100 pictures naming 600 accounts (\"getTopicPicList\", " + std::to_string(bytes) +
         " bytes, digest " + hex + "): median " + std::to_string(list * 1000) + " ms, processor " +
         std::to_string((cpu1 - cpu0) / 15 * 1000) + " ms a request");
  report("the account's topics among 10,008 (\"getTopicPics\"): median " + std::to_string(albums * 1000) +
         " ms, processor " + std::to_string((cpu2 - cpu1) / 15 * 1000) + " ms a request");
}

// Lists of ids past their bounds: four clients each ask at once for the
// messages of 900,000 ids and to mute the reminders of 900,000, while a
// bystander reads its home list every 50 ms.
void idLists() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::int64_t> ids(900000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(1 + i % 40);
  CommandAttrs fetch;
  fetch.set("msgIdList", ids);
  CommandAttrs mute;
  mute.set("type", std::int8_t{1}).set("msgIdList", ids);
  const auto start = Clock::now();
  std::vector<std::string> answers(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const auto one = Clock::now();
      const char* function = t % 2 == 0 ? "getMsgInfo" : "shieldRemind";
      const auto a = command(s.port, function, t % 2 == 0 ? fetch : mute, sid, 120);
      answers[t] = std::string(function) + (a ? ": ret " + std::to_string(retOf(a)) + " after " +
                                                    std::to_string(since(one)) + " s"
                                              : ": no answer within " + std::to_string(since(one)) + " s");
    });
  for (auto& t : threads) t.join();
  report("two fetches and two mutings of 900,000 ids at once, all answered (or given up) after " +
         std::to_string(since(start)) + " s:");
  for (const auto& a : answers) report("  " + a);
  report(bystander.finish());
}

// A topic search at the 8 seeded topics and at 100,000 more written into the
// data file: a word of a seeded topic and a word of every topic made.
void topicSearch() {
  for (int extra : {0, 100000}) {
    Service s(0, 0, [extra](const std::filesystem::path& data) { addTopics(data, extra); });
    const std::string sid = signIn(s.port);
    std::string line = std::to_string(8 + extra) + " topics:";
    for (const char* word : {"读书", "made"}) {
      CommandAttrs body;
      body.set("keyword", word).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
      std::vector<double> times;
      std::int32_t found = -1;
      for (int i = 0; i < 5; ++i) {
        const auto one = Clock::now();
        const auto a = command(s.port, "searchTopic", body, sid, 120);
        times.push_back(since(one));
        if (a) found = a->int32("tNum").value_or(-1);
      }
      std::sort(times.begin(), times.end());
      line += std::string(" \"") + word + "\" " + std::to_string(times[2] * 1000) + " ms (" + std::to_string(found) +
              " found)";
    }
    report(line + " (medians of 5)");
  }
}

namespace {

// The message `id` as the service keeps it (its text and place).
std::optional<brisel::Msg> storedMessage(int port, const std::string& sid, std::int64_t id) {
  CommandAttrs body;
  body.set("msgIdList", std::vector<std::int64_t>{id});
  auto a = command(port, "getMsgInfo", body, sid);
  if (!a) return std::nullopt;
  auto list = a->structList<brisel::Msg>("msgList");
  if (!list || list->empty()) return std::nullopt;
  return list->front();
}

std::optional<std::int64_t> postAt(int port, const std::string& sid, const std::string& text, std::int64_t lat,
                                   std::int64_t lon, const std::string& address, std::int32_t* ret = nullptr) {
  brisel::GpsInf gps;
  gps.latitude = lat;
  gps.longitude = lon;
  gps.address = address;
  CommandAttrs body;
  body.set("postType", std::int8_t{0}).set("content", text).set("gpsinf", gps);
  // With a picture: the banners' hot spots are located picture posts.
  body.set("picURL", "http://127.0.0.1:" + std::to_string(port) + "/pic/msg/1");
  auto a = command(port, "postMsg", body, sid);
  if (ret) *ret = retOf(a);
  if (retOf(a) != 0) return std::nullopt;
  return a->int64("msgId");
}

}  // namespace

// Two posts at the first wall with places of 7 MiB, then ten clients without
// a session fetching the banners five times each (the hot spots carry the
// places); and a post at a latitude of 1,000,000 degrees.
void places() {
  Service s;
  const std::string sid = signIn(s.port);
  int kept = 0;
  for (int i = 0; i < 2; ++i)
    kept += postAt(s.port, sid, "这里", 39915000 + i, 116404000, std::string(7 * 1024 * 1024, 'a' + i)) ? 1 : 0;
  const double before = s.memory("VmRSS");
  std::atomic<std::size_t> bytes{0};
  const std::string p = packet("getBannerSetInfoById", CommandAttrs{});
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < 10; ++c)
    clients.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(s.port);
        sendAll(fd, head(p.size()) + p);
        bytes += readUntilClosed(fd).size();
      }
    });
  for (auto& c : clients) c.join();
  report("2 posts with places of 7 MiB: " + std::to_string(kept) + " kept; 10 clients x 5 banner answers without a session: " +
         std::to_string(bytes / (1024.0 * 1024.0)) + " MiB sent in " + std::to_string(since(start)) +
         " s; resident " + std::to_string(before) + " -> peak " + std::to_string(s.memory("VmHWM")) + " MiB, after " +
         std::to_string(s.memory("VmRSS")) + " MiB");
  std::int32_t ret = 0;
  postAt(s.port, sid, "很远", 1000000LL * 1000000LL, 116404000, "远方", &ret);
  report("a post at a latitude of 1,000,000 degrees: ret " + std::to_string(ret));
}

// A post of 8,182 bytes that is mostly short addresses: what is kept of it.
void longLinks() {
  Service s;
  const std::string sid = signIn(s.port);
  std::string text;
  for (int i = 0; text.size() + 14 <= 8182; ++i) text += "http://a.cn/" + std::to_string(i % 10) + " ";
  text.resize(8182, 'x');
  std::int32_t ret = 0;
  const auto id = postAt(s.port, sid, text, 39915000, 116404000, "北京市东城区", &ret);
  const auto m = id ? storedMessage(s.port, sid, *id) : std::nullopt;
  report("a post of " + std::to_string(text.size()) + " bytes of short addresses: ret " + std::to_string(ret) +
         (m ? ", kept and served as " + std::to_string(m->content.size()) + " bytes" : ", nothing kept"));
}

// Four clients send posts the service refuses (a private post to a missing
// account, a comment on a missing message, a post with a bad picture), each
// with a new address, for 5 s; the short links kept are counted by the code
// a post with a new address gets after.
void refusedLinks() {
  Service s;
  const std::string sid = signIn(s.port);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c)
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const std::string text = "看 http://refused.example/" + std::to_string(c) + "/" + std::to_string(i);
        CommandAttrs body;
        std::string function = "postMsg";
        if (i % 3 == 0) body.set("postType", std::int8_t{3}).set("content", text).set("relAccountId", "nobody-here");
        if (i % 3 == 1) function = "comment", body.set("messageId", std::int64_t{99999999}).set("content", text);
        if (i % 3 == 2) body.set("content", text).set("picData", qor::Bytes{'n', 'o', 'p', 'e'});
        command(s.port, function, body, sid);
        ++sent;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  stop = true;
  for (auto& c : clients) c.join();
  const auto id = postAt(s.port, sid, "好的 http://kept.example/after", 39915000, 116404000, "北京市东城区");
  const auto m = id ? storedMessage(s.port, sid, *id) : std::nullopt;
  const std::string code = m && m->content.find("/u") != std::string::npos ? m->content.substr(m->content.rfind("/u") + 2) : "?";
  report(std::to_string(sent.load()) + " refused posts in 5 s from 4 clients; the next post's address got code u" + code +
         " (" + (code == "?" ? std::string("?") : std::to_string(std::stoll(code) - 1)) + " links kept before it)");
}

}  // namespace abuse_probe
