// The probe's cases of floods: the service settling, floods of requests, of
// parked requests and of uploads, fresh connections and accounts in turn.
#include "AbuseProbe.h"

namespace abuse_probe {

// What the service's memory comes back to after floods: 16 clients of 4
// accounts upload distinct 3.8 MiB pictures and 8 read a 3.9 MiB upload back
// to back for 15 s (each on fresh connections), and the resident size is
// read 1, 4 and 8 s after; then 48 connections ask for the 3.9 MiB upload and
// read nothing for 6 s (the peak over them), are closed, and the resident
// size is read 4 s after.
void settle() {
  Service s;
  const std::string owner = signIn(s.port);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3, 1170)), owner);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("the upload was refused");
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  const char* accounts[] = {"xiaoyu", "chenmo", "aqiang", "meimei"};
  std::vector<std::string> sids;
  for (const char* a : accounts) sids.push_back(signInAs(s.port, a));
  const auto pictures = noisePictures(16);
  const double base = s.memory("VmRSS");
  std::atomic<bool> stop{false};
  std::atomic<int> uploads{0}, reads{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      while (!stop) {
        command(s.port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(c)]),
                sids[static_cast<std::size_t>(c % 4)], 300);
        ++uploads;
      }
    });
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      while (!stop)
        if (fetched(s.port, path)) ++reads;
    });
  std::this_thread::sleep_for(std::chrono::seconds(15));
  stop = true;
  for (auto& t : clients) t.join();
  const double peak = s.memory("VmHWM");
  std::string after;
  for (int wait : {1, 3, 4}) {
    std::this_thread::sleep_for(std::chrono::seconds(wait));
    after += " " + std::to_string(s.memory("VmRSS"));
  }
  report("16 uploading and 8 reading clients for 15 s (" + std::to_string(uploads.load()) + " uploads, " +
         std::to_string(reads.load()) + " reads): resident at start " + std::to_string(base) + " MiB, peak " +
         std::to_string(peak) + " MiB, 1, 4 and 8 s after:" + after + " MiB");
  {
    std::ofstream clear("/proc/" + std::to_string(s.pid) + "/clear_refs");
    clear << "5";
  }
  const double before = s.memory("VmRSS");
  std::vector<int> held;
  for (int i = 0; i < 48; ++i) {
    const int fd = connectTo(s.port, 4096);
    if (fd < 0) continue;
    sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    held.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const double heldPeak = s.memory("VmHWM");
  for (int fd : held) ::close(fd);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  report("48 connections not reading the 3.9 MiB upload for 6 s: resident before " + std::to_string(before) +
         " MiB, peak " + std::to_string(heldPeak) + " MiB, 4 s after they closed " + std::to_string(s.memory("VmRSS")) +
         " MiB");
}

// Keep-alive connections asking for cheap drawn pictures back to back (16
// requests sent at once, their answers read, again), `connections` of them
// for 5 s, while another account's 16x16 upload is fetched at /150 every
// 50 ms on a fresh connection and a third reads its home list every 50 ms.
void floods() {
  for (int connections : {3, 4, 8, 32, 200}) {
    Service s;
    const std::string owner = signInAs(s.port, "linxi");
    auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 16)), owner);
    const std::string url = up ? up->string("picURL").value_or("") : "";
    const std::string path = url.substr(url.find("/pic/")) + "/150";
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::vector<std::thread> flood;
    for (int c = 0; c < connections; ++c)
      flood.emplace_back([&, c] {
        const int fd = connectTo(s.port);
        if (fd < 0) return;
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string batch;
        for (int i = 0; i < 16; ++i)
          batch += "GET /pic/icon/" + std::to_string(c % 4) + "/16 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::string in;
        char buf[65536];
        while (!stop) {
          sendAll(fd, batch);
          for (int got = 0; got < 16;) {
            const auto headEnd = in.find("\r\n\r\n");
            const auto at = in.find("Content-Length: ");
            if (headEnd != std::string::npos && at != std::string::npos && at < headEnd) {
              const std::size_t total = headEnd + 4 + std::stoul(in.substr(at + 16));
              if (in.size() >= total) {
                in.erase(0, total);
                ++got;
                ++answered;
                continue;
              }
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
              ::close(fd);
              return;
            }
            in.append(buf, static_cast<std::size_t>(n));
          }
        }
        ::close(fd);
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu0 = s.cpu();
    const long answered0 = answered.load();
    Every50ms picture([&] { return fetched(s.port, path); });
    Bystander home(s.port, signIn(s.port));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = s.cpu() - cpu0;
    const long inFive = answered.load() - answered0;
    const std::string pictures = picture.finish("another account's upload at /150 on a fresh connection");
    const std::string homes = home.finish();
    stop = true;
    for (auto& t : flood) t.join();
    report(std::to_string(connections) + " keep-alive connections asking for drawn pictures back to back, 5 s: " +
           std::to_string(answered.load()) + " answered; service processor " + std::to_string(cpu) + " s, " +
           std::to_string(inFive ? cpu * 1e6 / static_cast<double>(inFive) : 0) + " us a picture");
    report("  " + pictures);
    report("  " + homes);
  }
}

// Many keep-alive connections each asking a drawn picture as soon as its
// last came (one request waiting on each, all from one thread of the probe),
// the cap raised to let them in: pictures answered in 5 s and the service's
// processor time a picture, at 200, 1,000 and 2,500 connections.
void parkedFlood() {
  for (int connections : {200, 1000, 2500}) {
    gOptions = {"--max-connections", "3000"};
    Service s;
    gOptions.clear();
    const std::string request = "GET /pic/icon/1/16 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<int> fds;
    std::vector<std::string> in(static_cast<std::size_t>(connections));
    for (int c = 0; c < connections; ++c) {
      const int fd = connectTo(s.port);
      if (fd < 0) break;
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      sendAll(fd, request);
      fds.push_back(fd);
    }
    std::vector<pollfd> polled(fds.size());
    long answered = 0, counted = 0;
    double cpu0 = 0;
    const auto start = Clock::now();
    bool measuring = false;
    char buf[65536];
    while (since(start) < 6) {
      if (!measuring && since(start) >= 1) {
        measuring = true;
        cpu0 = s.cpu();
        counted = answered;
      }
      for (std::size_t i = 0; i < fds.size(); ++i) polled[i] = {fds[i], POLLIN, 0};
      if (::poll(polled.data(), polled.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(polled[i].revents & POLLIN)) continue;
        const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
        if (n <= 0) continue;
        in[i].append(buf, static_cast<std::size_t>(n));
        for (;;) {
          const auto headEnd = in[i].find("\r\n\r\n");
          const auto at = in[i].find("Content-Length: ");
          if (headEnd == std::string::npos || at == std::string::npos || at > headEnd) break;
          const std::size_t total = headEnd + 4 + std::stoul(in[i].substr(at + 16));
          if (in[i].size() < total) break;
          in[i].erase(0, total);
          ++answered;
          sendAll(fds[i], request);
        }
      }
    }
    const double cpu = s.cpu() - cpu0;
    const long inFive = answered - counted;
    for (int fd : fds) ::close(fd);
    report(std::to_string(fds.size()) + " keep-alive connections, one picture request waiting on each, 5 s: " +
           std::to_string(inFive) + " answered; service processor " + std::to_string(cpu) + " s, " +
           std::to_string(inFive ? cpu * 1e6 / static_cast<double>(inFive) : 0) + " us a picture");
  }
}

// 16 clients of 4 accounts (4 each) send distinct pictures of 3.8 MiB
// without pause for 25 s, while a fifth account uploads a picture of about
// 120 KB every 50 ms (each on a fresh connection, as the client sends it)
// and a sixth reads its home list every 50 ms; the answers by "ret", the
// resident peak and what stays after.
void uploadFlood() {
  Service s;
  const char* accounts[] = {"xiaoyu", "chenmo", "aqiang", "meimei"};
  std::vector<std::string> sids;
  for (const char* a : accounts) sids.push_back(signInAs(s.port, a));
  const auto pictures = noisePictures(16);
  std::vector<qor::Bytes> small;
  for (std::uint32_t i = 0; i < 8; ++i) small.push_back(noisePicture(1000 + i, 200));
  const std::string bystander = signInAs(s.port, "laozhang");
  const double base = s.memory("VmRSS");
  const double cpuBefore = s.cpu();
  std::atomic<bool> stop{false};
  std::mutex m;
  std::map<std::int32_t, int> rets;
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      while (!stop) {
        const auto ret = retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(c)]),
                                       sids[static_cast<std::size_t>(c % 4)], 300));
        std::lock_guard<std::mutex> g(m);
        ++rets[ret];
      }
    });
  std::atomic<int> next{0};
  TimedUploads own(s.port, false);
  Every50ms upload([&] { return own.once(bystander, small[static_cast<std::size_t>(next++ % 8)], true); });
  Bystander home(s.port, signInAs(s.port, "tiantian"));
  std::this_thread::sleep_for(std::chrono::seconds(25));
  const std::string uploads = upload.finish("another account's upload of " + std::to_string(small.front().size()) + " bytes");
  const std::string homes = home.finish();
  stop = true;
  for (auto& t : clients) t.join();
  const double peak = s.memory("VmHWM");
  const double cpu = s.cpu() - cpuBefore;
  int flood = 0;
  for (const auto& [ret, n] : rets) flood += n;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The service's processor time over the flood, and per 3.8 MiB upload it
  // answered (the 32 kept among them; the rest refused by their bounds).
  report("service processor time " + std::to_string(cpu) + " s, " + std::to_string(flood ? 1000 * cpu / flood : 0) +
         " ms per 3.8 MiB upload answered");
  report("16 clients of 4 accounts uploading 3.8 MiB pictures for 25 s:" + retCounts(rets) + "; resident at start " +
         std::to_string(base) + " MiB, peak " + std::to_string(peak) + " MiB, after " + std::to_string(s.memory("VmRSS")) +
         " MiB");
  report("  " + uploads + ";" + retCounts(own.rets()));
  report("  " + homes);
}

namespace {

// Clients that open a new connection for every request, each sending the
// request `request` gives (for its number and the request's) until stopped;
// counts the answers.
class FreshFlood {
 public:
  FreshFlood(int port, int clients, std::function<std::string(int, long)> request) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([this, port, c, request] {
        for (long i = 0; !stop_; ++i) {
          const int fd = connectTo(port);
          if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
          }
          timeval tv{30, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
          sendAll(fd, request(c, i));
          if (readUntilClosed(fd).rfind("HTTP/1.1 ", 0) == 0) ++answered_;
        }
      });
  }
  ~FreshFlood() { stop(); }
  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  long answered() const { return answered_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> answered_{0};
  std::vector<std::thread> threads_;
};

}  // namespace

// Clients that open a new connection for every request, with a made-up
// session or none: home list reads (16, 32 and 128 clients), drawn pictures
// (32 and 128 clients; the same cached one, and each different), uploads of
// 2 to 3.9 MB with a made-up session (16 clients), and all of them at once,
// each for 6 s, while a signed-in account reads its home list every 50 ms,
// another account's picture is asked every 100 ms on one keep-alive
// connection and a third account uploads a small picture every 50 ms: each
// bystander's longest wait, the flood's answers and the service's processor
// time.
void freshConnections() {
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
  // Made-up sessions: a few hundred, each request one of them.
  std::vector<std::string> madeUp, none;
  for (int i = 0; i < 256; ++i) {
    const std::string p = packet("getMsgList", home, "madeup" + std::to_string(i * 7919));
    madeUp.push_back(head(p.size()) + p);
  }
  {
    const std::string p = packet("getMsgList", home);
    none.push_back(head(p.size()) + p);
  }
  std::vector<std::string> uploads;
  for (int i = 0; i < 16; ++i) {
    const std::size_t size = (2u << 20) + static_cast<std::size_t>(i) * ((19u << 20) / 160);  // 2 to 3.9 MB
    const std::string p = packet("uploadPic", CommandAttrs().set("picData", qor::Bytes(size, static_cast<std::uint8_t>(i))),
                                 "madeup-upload-" + std::to_string(i));
    uploads.push_back(head(p.size()) + p);
  }
  std::vector<qor::Bytes> small;
  for (std::uint32_t i = 0; i < 8; ++i) small.push_back(noisePicture(2000 + i, 200));
  auto get = [](const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"; };
  struct Flood {
    int clients;
    std::function<std::string(int, long)> request;
  };
  auto homeMadeUp = [&](int c, long i) { return madeUp[static_cast<std::size_t>((c * 31 + i) % 256)]; };
  auto homeNone = [&](int, long) { return none.front(); };
  auto samePicture = [&](int, long) { return get("/pic/icon/3/16"); };
  auto eachPicture = [&](int c, long i) { return get("/pic/icon/" + std::to_string(100000 + c * 100000 + i) + "/16"); };
  auto bigUploads = [&](int c, long) { return uploads[static_cast<std::size_t>(c % 16)]; };
  const std::vector<std::pair<std::string, std::vector<Flood>>> runs = {
      {"16 clients, home list, a made-up session", {{16, homeMadeUp}}},
      {"32 clients, home list, a made-up session", {{32, homeMadeUp}}},
      {"128 clients, home list, a made-up session", {{128, homeMadeUp}}},
      {"16 clients, home list, no session", {{16, homeNone}}},
      {"32 clients, home list, no session", {{32, homeNone}}},
      {"128 clients, home list, no session", {{128, homeNone}}},
      {"32 clients, the same cached drawn picture", {{32, samePicture}}},
      {"128 clients, the same cached drawn picture", {{128, samePicture}}},
      {"32 clients, drawn pictures each different", {{32, eachPicture}}},
      {"128 clients, drawn pictures each different", {{128, eachPicture}}},
      {"16 clients, uploads of 2 to 3.9 MB, a made-up session", {{16, bigUploads}}},
      {"all at once: 64 home lists made-up, 64 with no session, 64 pictures each different, 16 uploads",
       {{64, homeMadeUp}, {64, homeNone}, {64, eachPicture}, {16, bigUploads}}},
  };
  for (const auto& [what, floods] : runs) {
    Service s;
    const std::string owner = signInAs(s.port, "linxi");
    auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 300)), owner);
    const std::string url = up ? up->string("picURL").value_or("") : "";
    const std::string picturePath = url.substr(url.find("/pic/")) + "/150";
    fetched(s.port, picturePath);  // its copy made once
    fetched(s.port, "/pic/icon/3/16");
    // Two accounts take turns: each stays within its 60 pictures in 10 minutes.
    const std::string uploaders[] = {signInAs(s.port, "laozhang"), signInAs(s.port, "aqiang")};
    Bystander homeList(s.port, signInAs(s.port, "tiantian"));
    KeepAlivePicture picture(s.port, picturePath);
    std::atomic<int> next{0};
    TimedUploads own(s.port, false);
    Every50ms upload([&] {
      const int n = next++;
      return own.once(uploaders[n % 2], small[static_cast<std::size_t>(n % 8)], true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu0 = s.cpu();
    std::vector<std::unique_ptr<FreshFlood>> running;
    for (const Flood& f : floods) running.push_back(std::make_unique<FreshFlood>(s.port, f.clients, f.request));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    // The floods end first: a bystander's request still waiting then counts
    // until it is answered.
    long answered = 0;
    for (auto& f : running) {
      f->stop();
      answered += f->answered();
    }
    const double cpu = s.cpu() - cpu0;
    const std::string homes = homeList.finish();
    const std::string pictures = picture.finish();
    const std::string uploadsLine = upload.finish("a signed-in upload of " + std::to_string(small.front().size()) + " bytes");
    report(what + ": " + std::to_string(answered) + " flood answers in 6 s; service processor " + std::to_string(cpu) + " s");
    report("  " + homes);
    report("  " + pictures);
    report("  " + uploadsLine + ";" + retCounts(own.rets()));
  }
}

namespace {

// `count` accounts "turn<i>" written into the data file, each with the
// session "turn-session-<i>" (as a client that made them would hold).
void addAccountsWithSessions(const std::filesystem::path& data, int count) {
  writeProbeAccounts(data, "turn", count, 700000000);
}

}  // namespace

// 32 clients on new connections, each home list read naming the next of
// `accounts` accounts (each served twice a while before), for 6 s, while a
// signed-in account reads its home list every 50 ms, another account's
// picture is asked every 100 ms on a keep-alive connection and a third
// uploads a small picture every 50 ms. Then the same with each upload of
// the flood naming the next account.
void accountsInTurn() {
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
  for (int accounts : {100, 300, 1000, 3000}) {
    for (const bool uploading : {false, true}) {
      Service s(0, 0, [accounts](const std::filesystem::path& data) { addAccountsWithSessions(data, accounts); });
      std::vector<std::string> requests;
      const qor::Bytes picture = noisePicture(5, 200);
      for (int i = 0; i < accounts; ++i) {
        const std::string sid = "turn-session-" + std::to_string(i);
        const std::string p = uploading ? packet("uploadPic", CommandAttrs().set("picData", picture), sid)
                                        : packet("getMsgList", home, sid);
        requests.push_back(head(p.size()) + p);
      }
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < accounts; ++i) command(s.port, "getMsgList", home, "turn-session-" + std::to_string(i));
      const std::string owner = signInAs(s.port, "linxi");
      auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 300)), owner);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      const std::string picturePath = url.substr(url.find("/pic/")) + "/150";
      fetched(s.port, picturePath);  // its copy made once
      const std::string uploader = signInAs(s.port, "aqiang");
      Bystander homeList(s.port, signInAs(s.port, "tiantian"));
      KeepAlivePicture kept(s.port, picturePath);
      const qor::Bytes small = noisePicture(2001, 200);
      TimedUploads own(s.port, false);
      Every50ms upload([&] { return own.once(uploader, small, true); });
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      std::atomic<long> next{0};
      FreshFlood flood(s.port, 32, [&](int, long) {
        return requests[static_cast<std::size_t>(next++ % accounts)];
      });
      std::this_thread::sleep_for(std::chrono::seconds(6));
      flood.stop();
      report(std::to_string(accounts) + " accounts in turn, " + (uploading ? "uploads" : "home list reads") +
             ", 32 clients on new connections: " + std::to_string(flood.answered()) + " flood answers in 6 s");
      report("  " + homeList.finish());
      report("  " + kept.finish());
      report("  " + upload.finish("a signed-in upload of " + std::to_string(small.size()) + " bytes"));
    }
  }
}

}  // namespace abuse_probe
