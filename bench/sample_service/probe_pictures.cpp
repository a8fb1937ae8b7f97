// The probe's cases of pictures and large requests: undeclared bytes,
// pictures, big uploads, big reads and big bodies.
#include "AbuseProbe.h"

namespace abuse_probe {

namespace {
// The whole reply to one command (head and body), as a client that reads it receives it.
std::string commandReply(int port, const std::string& function, const CommandAttrs& body, const std::string& sid,
                         double bound = 120) {
  const int fd = connectTo(port);
  if (fd < 0) return {};
  timeval tv{static_cast<long>(bound), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string p = packet(function, body, sid);
  sendAll(fd, head(p.size()) + p);
  return readUntilClosed(fd);
}

}  // namespace

std::string inMiB(double bytes) { return std::to_string(bytes / (1024.0 * 1024.0)) + " MiB"; }

// Bytes of the data folder's store and its log.
double storeBytes(const Service& s) {
  double total = 0;
  for (const char* file : {"sample.sqlite", "sample.sqlite-wal"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(s.dir / "data" / file, ec);
    if (!ec) total += static_cast<double>(size);
  }
  return total;
}

// One account posts 8 messages through postMsg2 with a picture address of
// 7 MiB beside its parameters, while a follower reads its home list every
// 50 ms; then another follower's home list of 50, and six clients that ask
// for theirs and read nothing while a sign-in is timed.
void undeclared() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CommandAttrs body;
  body.set("postType", std::int8_t{0}).set("content", "看图");
  body.set("picURL", "http://127.0.0.1:" + std::to_string(s.port) + "/pic/up/" + std::string(7 * 1024 * 1024, 'a'));
  std::map<std::int32_t, int> rets;
  std::size_t firstAnswer = 0;
  const auto start = Clock::now();
  for (int i = 0; i < 8; ++i) {
    const std::string reply = commandReply(s.port, "postMsg2", body, sid);
    if (i == 0) firstAnswer = reply.size();
    const auto at = reply.find("\r\n\r\n");
    nrloop::HttpRequestRecord http;
    if (at != std::string::npos) http.body = reply.substr(at + 4);
    ++rets[retOf(nrloop::CommandServer::decode(http).body)];
  }
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("8 postMsg2 posts with a picture address of 7 MiB in " + std::to_string(since(start)) + " s:" + counts +
         "; the first answer " + inMiB(static_cast<double>(firstAnswer)));
  report(bystander.finish());
  const std::string follower = signInAs(s.port, "chenmo");
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{50});
  report("a follower's home list of 50: " + inMiB(static_cast<double>(commandReply(s.port, "getMsgList", home, follower).size())));
  const std::string p = packet("getMsgList", home, follower);
  const Connections unread(s.port, 6, head(p.size()) + p, 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Bystander during(s.port, signInAs(s.port, "linxi"));
  const auto login = Clock::now();
  const std::string other = signInAs(s.port, "aqiang");
  report(std::string("six clients asking for that list and reading nothing, a sign-in: ") +
         (other.empty() ? "no answer within " : "answered in ") + std::to_string(since(login)) + " s");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  report(during.finish());
  report("resident peak " + std::to_string(s.memory("VmHWM")) + " MiB");
}

// A picture of about 3.8 MiB (noise, which no encoding makes smaller); `n`
// makes each distinct.
qor::Bytes noisePicture(std::uint32_t n, int side) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(side) * side);
  std::uint32_t state = 2166136261u ^ n;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = 0xFF000000u | (state >> 8);
  }
  auto image = pf::gfx::Image::create(side, side, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

// One account uploads 40 distinct pictures of about 3.8 MiB in a row while
// another reads its home list every 50 ms; then another account uploads
// 1,000 small pictures.
void pictures() {
  Service s;
  const std::string sid = signIn(s.port);
  std::vector<qor::Bytes> pictures;
  for (std::uint32_t i = 0; i < 40; ++i) pictures.push_back(noisePicture(i));
  const double held = storeBytes(s);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::map<std::int32_t, int> rets;
  std::string refusal;
  const auto start = Clock::now();
  for (const auto& picture : pictures) {
    const auto a = command(s.port, "uploadPic", CommandAttrs().set("picData", picture), sid);
    ++rets[retOf(a)];
    if (retOf(a) != 0 && a && refusal.empty()) refusal = a->string("errorstring").value_or("");
  }
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("40 distinct pictures of " + inMiB(static_cast<double>(pictures.front().size())) + " from one account in " +
         std::to_string(since(start)) + " s:" + counts + (refusal.empty() ? "" : " (\"" + refusal + "\")"));
  report("the store and its log grew " + inMiB(storeBytes(s) - held));
  report(bystander.finish());
  const std::string other = signInAs(s.port, "chenmo");
  const qor::Bytes small = noisePicture(7, 8);
  rets.clear();
  for (int i = 0; i < 1000; ++i) ++rets[retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", small), other))];
  counts.clear();
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("1,000 pictures of " + std::to_string(small.size()) + " bytes from another account:" + counts);
}

// The counts of answers by "ret", as a text.
std::string retCounts(const std::map<std::int32_t, int>& rets) {
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  return counts;
}

// Distinct pictures of about 3.8 MiB uploaded by one account, `parallel` at
// once (1: in a row), until `count` were sent; the answers by "ret".
std::vector<qor::Bytes> noisePictures(int count) {
  std::vector<qor::Bytes> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(noisePicture(static_cast<std::uint32_t>(i)));
  return pictures;
}

namespace {
std::map<std::int32_t, int> uploadNoise(int port, const std::string& sid, const std::vector<qor::Bytes>& pictures,
                                        int parallel) {
  const int count = static_cast<int>(pictures.size());
  std::mutex m;
  std::map<std::int32_t, int> rets;
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < parallel; ++t)
    senders.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        const auto ret = retOf(command(port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(i)]), sid, 300));
        std::lock_guard<std::mutex> g(m);
        ++rets[ret];
      }
    });
  for (auto& t : senders) t.join();
  return rets;
}

}  // namespace

// Big uploads and the bystander: a race of 70 distinct pictures of 3.8 MiB
// from one account at once; then, with the bounds of time lifted (600 s:
// 100,000 pictures, 4 GiB), one account's uploads in a row up to its 256 MiB.
void bigUploads() {
  {
    Service s;
    const std::string sid = signIn(s.port);
    const auto pictures = noisePictures(70);
    Bystander bystander(s.port, signInAs(s.port, "linxi"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    const auto rets = uploadNoise(s.port, sid, pictures, 70);
    report("a race of 70 distinct pictures of 3.8 MiB from one account, in " + std::to_string(since(start)) + " s:" +
           retCounts(rets));
    report(bystander.finish());
  }
  gOptions = {"--picture-window-count", "100000", "--picture-window-bytes", "1073741824"};
  Service s;
  gOptions.clear();
  const std::string sid = signIn(s.port);
  const auto pictures = noisePictures(72);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  const auto rets = uploadNoise(s.port, sid, pictures, 1);
  report("72 distinct pictures of 3.8 MiB in a row from one account (bound 256 MiB kept), in " +
         std::to_string(since(start)) + " s:" + retCounts(rets) + "; store and log " + inMiB(storeBytes(s)));
  report(bystander.finish());
}

// A GET on a fresh connection answered 200.
bool fetched(int port, const std::string& path) {
  const int fd = connectTo(port);
  if (fd < 0) return false;
  timeval tv{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return readUntilClosed(fd).rfind("HTTP/1.1 200", 0) == 0;
}

// Eight clients fetch one upload of about 3.9 MiB at its full size back to
// back (each on a fresh connection) for 6 s, while another account reads
// its home list every 50 ms.
void bigReads() {
  Service s;
  const std::string sid = signIn(s.port);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3, 1170)), sid);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("the upload was refused");
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, failed{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] {
      while (!stop) (fetched(s.port, path) ? reads : failed)++;
    });
  std::this_thread::sleep_for(std::chrono::seconds(6));
  stop = true;
  for (auto& t : readers) t.join();
  report("8 clients reading an upload of " + inMiB(static_cast<double>(noisePicture(3, 1170).size())) + " for 6 s: " +
         std::to_string(reads.load()) + " reads" + (failed ? ", " + std::to_string(failed.load()) + " failed" : ""));
  report(bystander.finish());
}

// Bodies of megabytes that their commands refuse: a version text of 7.9 MiB
// (no session), a post's 7 MiB picture without its text and 7.5 MiB after a
// signed-in command's attribute map, eight of each in a row (after two
// more); the service's processor time a request and the answer (a ret, or
// the envelope's iRet).
void bigBodies() {
  Service s;
  const std::string sid = signIn(s.port);
  qor::Bytes trailed = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}).encode();
  trailed.insert(trailed.end(), 7500 * 1024, 't');
  struct Case {
    const char* label;
    const char* function;
    qor::Bytes plain;
    std::string sid;
  };
  const Case cases[] = {
      {"checkForUpDate with a 7.9 MiB version text", "checkForUpDate",
       CommandAttrs().set("ver", std::string(7900 * 1024, '9')).encode(), ""},
      {"postMsg2 without its text, a 7 MiB picture", "postMsg2",
       CommandAttrs().set("picData", qor::Bytes(7 * 1024 * 1024, 0x5a)).set("postType", std::int8_t{0}).encode(), sid},
      {"getMsgList with 7.5 MiB after its attribute map", "getMsgList", trailed, sid},
  };
  for (const Case& c : cases) {
    qor::BundlePacket p;
    p.requestId = 7;
    p.servantName = "DivezOderUzadez";
    p.funcName = c.function;
    CommandAttrs envelope;
    envelope.set("version", std::int32_t{0});
    if (!c.sid.empty()) envelope.set("sid", c.sid);
    envelope.set("brisel", CCrypt().encrypt(c.plain));
    p.attrs().attributes() = envelope.map();
    qor::Bytes out;
    p.encode(out);
    const std::string request = head(out.size()) + std::string(out.begin(), out.end());
    std::string answer;
    double before = s.cpu();
    // Two first, unmeasured: the first large requests of a process cost it
    // the growth of its memory.
    for (int i = -2; i < 8; ++i) {
      if (i == 0) before = s.cpu();
      const int fd = connectTo(s.port);
      if (fd < 0) continue;
      sendAll(fd, request);
      const std::string in = readUntilClosed(fd);
      const auto at = in.find("\r\n\r\n");
      if (at == std::string::npos) continue;
      nrloop::HttpRequestRecord http;
      http.body = in.substr(at + 4);
      const auto record = nrloop::CommandServer::decode(http);
      answer = record.body ? "ret " + std::to_string(record.body->int32("ret").value_or(-99999))
                           : "iRet " + std::to_string(record.envelope.int32("iRet").value_or(-99999));
    }
    report(std::string(c.label) + ": " + answer + ", service processor time " +
           std::to_string((s.cpu() - before) / 8 * 1000) + " ms a request");
  }
}

}  // namespace abuse_probe
