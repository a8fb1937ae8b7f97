// The probe's cases of picture copies: resized copies asked for by many
// clients, bulk copies and costly copies.
#include "AbuseProbe.h"

namespace abuse_probe {

namespace {
// A GET of `path`: its status, the bytes of its body and the time it took.
struct Fetched {
  int status = 0;
  std::size_t bytes = 0;
  double seconds = 0;
};
Fetched fetch(int port, const std::string& path, double bound = 120) {
  Fetched f;
  const auto start = Clock::now();
  const int fd = connectTo(port);
  if (fd < 0) return f;
  timeval tv{static_cast<long>(bound), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string in = readUntilClosed(fd);
  f.seconds = since(start);
  if (in.rfind("HTTP/1.1 ", 0) == 0) f.status = std::atoi(in.c_str() + 9);
  const auto at = in.find("\r\n\r\n");
  if (at != std::string::npos) f.bytes = in.size() - at - 4;
  return f;
}

// A smooth picture (a gradient, which PNG keeps small) of `width` x `height`.
qor::Bytes smoothPicture(int width, int height) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / width) << 16) | (static_cast<std::uint32_t>(y * 255 / height) << 8) | 0x60u;
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

// Clients that ask for a picture at sizes `pick` gives, each as soon as its
// last came back, for `seconds`, while a bystander reads its home list:
// answers, the longest one, and the bystander's waits.
std::string askSizes(const Service& s, const std::string& picture, int clients, double seconds,
                     const std::function<int(int client, int i)>& pick) {
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, failed{0};
  std::mutex m;
  double longest = 0;
  std::vector<std::thread> askers;
  const auto start = Clock::now();
  for (int c = 0; c < clients; ++c)
    askers.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const Fetched f = fetch(s.port, picture + "/" + std::to_string(pick(c, i)));
        (f.status == 200 ? answered : failed)++;
        std::lock_guard<std::mutex> g(m);
        longest = std::max(longest, f.seconds);
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& a : askers) a.join();
  return std::to_string(answered.load()) + " answered (" + std::to_string(failed.load()) + " not) in " +
         std::to_string(since(start)) + " s, the longest " + std::to_string(longest) + " s; " + bystander.finish() +
         "; resident " + std::to_string(s.memory("VmRSS")) + " MiB, peak " + std::to_string(s.memory("VmHWM")) + " MiB";
}

}  // namespace

// Pictures asked at sizes: one 4096 x 2048 PNG (a gradient) asked once and
// again at 4000, 2000 and 120; then eight clients asking sizes 3000-3999 for
// 15 s, and four asking only 120 for 10 s, each with a bystander.
void resize() {
  Service s;
  const std::string sid = signIn(s.port);
  const qor::Bytes png = smoothPicture(4096, 2048);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", png), sid);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("upload refused: " + std::to_string(retOf(up)));
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  report("a 4096 x 2048 PNG of " + std::to_string(png.size()) + " bytes");
  for (int size : {4000, 2000, 120}) {
    const Fetched first = fetch(s.port, path + "/" + std::to_string(size));
    const Fetched again = fetch(s.port, path + "/" + std::to_string(size));
    report("asked at " + std::to_string(size) + ": " + std::to_string(first.status) + ", " + std::to_string(first.bytes) +
           " bytes in " + std::to_string(first.seconds) + " s; again " + std::to_string(again.seconds) + " s");
  }
  report("8 clients asking sizes 3000-3999 for 15 s: " +
         askSizes(s, path, 8, 15, [](int c, int i) { return 3000 + (c * 131 + i * 17) % 1000; }));
  report("4 clients asking 120 for 10 s: " + askSizes(s, path, 4, 10, [](int, int) { return 120; }));
}

namespace {

// A picture of `width` x `height` in blocks of 4 x 4 pixels of noise (a
// 4096 x 2048 one is a PNG of about 2 MiB); `n` makes each distinct.
qor::Bytes blockNoisePicture(std::uint32_t n, int width = 4096, int height = 2048) {
  return nrtest::blockNoisePng(width, height, n);
}

// A path fetched every 50 ms on a fresh connection while an attack runs: the
// median and the longest wait.
class PictureWatcher {
 public:
  PictureWatcher(int port, std::string path) {
    thread_ = std::thread([this, port, path] {
      while (!stop_) {
        const Fetched f = fetch(port, path, 60);
        if (f.status != 200) ++failed_;
        waits_.push_back(f.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~PictureWatcher() { finish(); }
  std::string finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return "a picture fetched every 50 ms: " + waitFigures(waits_, "fetches") +
           (failed_ ? ", " + std::to_string(failed_) + " failed" : std::string());
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int failed_ = 0;
  std::vector<double> waits_;
};

}  // namespace

// Copies asked in bulk: six accounts upload six 4096 x 2048 pictures of 4 x 4
// blocks of noise each (within their bounds); then `clients` clients without
// a session ask a random one of them at a random size for 30 s, each as soon
// as its last came back, while another account fetches its own small picture
// every 50 ms and reads its home list every 50 ms; then that account uploads
// a picture of about 120 KiB. The copies made, the processor time, memory
// and the store.
void bulkCopies(int clients) {
  Service s;
  const char* owners[] = {"xiaoyu", "chenmo", "aqiang", "meimei", "laozhang", "tiantian"};
  std::vector<std::string> paths;
  std::uint32_t n = 0;
  for (const char* owner : owners) {
    const std::string sid = signInAs(s.port, owner);
    for (int i = 0; i < 6; ++i) {
      const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", blockNoisePicture(n++)), sid, 300);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      if (url.empty()) {
        report(std::string("an upload of ") + owner + " refused: " + std::to_string(retOf(up)));
        return;
      }
      paths.push_back(url.substr(url.find("/pic/")));
    }
  }
  const std::string linxi = signInAs(s.port, "linxi");
  const auto own = command(s.port, "uploadPic", CommandAttrs().set("picData", smoothPicture(300, 200)), linxi);
  const std::string ownUrl = own ? own->string("picURL").value_or("") : "";
  const std::string ownPath = ownUrl.substr(ownUrl.find("/pic/")) + "/150";
  const double cpuBefore = s.cpu();
  Bystander home(s.port, linxi);
  PictureWatcher picture(s.port, ownPath);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> askers;
  const auto start = Clock::now();
  static const int kSizes[] = {50, 60, 100, 150, 180, 216, 320, 460, 2000, 120, 640, 1024, 3000};
  for (int c = 0; c < clients; ++c)
    askers.emplace_back([&, c] {
      std::uint32_t dice = 12345u + static_cast<std::uint32_t>(c) * 7919u;
      while (!stop) {
        dice = dice * 1664525u + 1013904223u;
        const std::string& path = paths[(dice >> 8) % paths.size()];
        const int size = kSizes[(dice >> 20) % (sizeof kSizes / sizeof kSizes[0])];
        const Fetched f = fetch(s.port, path + "/" + std::to_string(size));
        (f.status == 200 ? answered : failed)++;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(30));
  const auto upStart = Clock::now();
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(99, 200)), linxi, 120);
  const double upload = since(upStart);
  stop = true;
  for (auto& a : askers) a.join();
  report(std::to_string(clients) + " clients asking copies for " + std::to_string(since(start)) + " s: " +
         std::to_string(answered.load()) + " answered, " + std::to_string(failed.load()) + " not; processor " +
         std::to_string(s.cpu() - cpuBefore) + " s");
  report(picture.finish());
  report(home.finish());
  report("an upload of " + std::to_string(noisePicture(99, 200).size()) + " bytes near the end: ret " +
         std::to_string(retOf(up)) + " after " + std::to_string(upload) + " s");
  report("resident peak " + std::to_string(s.memory("VmHWM")) + " MiB; store and log " + inMiB(storeBytes(s)));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((s.dir / "data" / "sample.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*), COALESCE(SUM(length), 0) FROM upload_sizes", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      report("copies kept: " + std::to_string(sqlite3_column_int(st, 0)) + ", " +
             inMiB(static_cast<double>(sqlite3_column_int64(st, 1))));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

namespace {

// A 2048 x 1024 JPEG of 4 x 4 blocks of noise at quality 0.3 (costly to
// copy for its size), distinct for each `n`.
qor::Bytes costlyJpeg(std::uint32_t n) {
  auto image = pf::gfx::Image::create(2048, 1024, nrtest::blockNoisePixels(2048, 1024, n), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.3) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

}  // namespace

// Costly copies asked in bulk: 8 accounts upload 8 costly JPEGs each, then
// `clients` clients ask their /2000 and /460 copies on new connections
// (each copy once, in a shuffled order) for 20 s, while another account's
// fresh 300 x 300 upload is asked at /150 every 250 ms (a new picture each
// time, its copy still to be made), a home list is read every 50 ms and an
// upload's copy already kept is asked on a keep-alive connection.
void costlyCopies() {
  for (int clients : {4, 8, 16}) {
    Service s;
    std::vector<std::string> paths;
    for (const char* account : {"xiaoyu", "chenmo", "aqiang", "meimei", "laozhang", "haifeng", "xiaoman", "dabai"}) {
      const std::string sid = signInAs(s.port, account);
      for (int i = 0; i < 8; ++i) {
        auto up = command(s.port, "uploadPic",
                          CommandAttrs().set("picData", costlyJpeg(static_cast<std::uint32_t>(paths.size() + 1))), sid, 120);
        const std::string url = up ? up->string("picURL").value_or("") : "";
        if (!url.empty()) paths.push_back(url.substr(url.find("/pic/")));
      }
    }
    std::vector<std::string> asked;
    for (const std::string& p : paths)
      for (const char* size : {"/2000", "/460"}) asked.push_back(p + size);
    std::uint32_t dice = 4242u;
    for (std::size_t i = asked.size(); i > 1; --i) {
      dice = dice * 1664525u + 1013904223u;
      std::swap(asked[i - 1], asked[(dice >> 8) % i]);
    }
    const std::string owner = signInAs(s.port, "linxi");
    std::vector<std::string> fresh;
    for (std::uint32_t i = 0; i < 40; ++i) {
      auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3000 + i, 300)), owner, 120);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      if (!url.empty()) fresh.push_back(url.substr(url.find("/pic/")) + "/150");
    }
    const std::string keptPath = fresh.empty() ? std::string() : fresh.back();
    if (!keptPath.empty()) fetched(s.port, keptPath);  // its copy made once
    if (!fresh.empty()) fresh.pop_back();
    Bystander home(s.port, signInAs(s.port, "tiantian"));
    KeepAlivePicture kept(s.port, keptPath);
    std::atomic<std::size_t> nextFresh{0};
    std::vector<double> freshWaits;
    std::atomic<bool> stop{false};
    std::thread freshAsker([&] {
      while (!stop && nextFresh < fresh.size()) {
        const Fetched f = fetch(s.port, fresh[nextFresh++]);
        if (f.status == 200) freshWaits.push_back(f.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
    std::atomic<std::size_t> next{0};
    std::atomic<int> answered{0};
    const double cpu0 = s.cpu();
    std::vector<std::thread> askers;
    for (int c = 0; c < clients; ++c)
      askers.emplace_back([&] {
        for (std::size_t i = next++; i < asked.size() && !stop; i = next++)
          if (fetch(s.port, asked[i]).status == 200) ++answered;
      });
    std::this_thread::sleep_for(std::chrono::seconds(20));
    stop = true;
    for (auto& a : askers) a.join();
    freshAsker.join();
    report(std::to_string(clients) + " clients asking " + std::to_string(asked.size()) +
           " costly copies on new connections, 20 s: " + std::to_string(answered.load()) + " answered; processor " +
           std::to_string(s.cpu() - cpu0) + " s");
    report("  another account's fresh picture at /150 every 250 ms: " + waitFigures(freshWaits, "copies"));
    report("  " + home.finish());
    report("  " + kept.finish());
  }
}

}  // namespace abuse_probe
