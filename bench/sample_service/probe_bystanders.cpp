// The probe's bystanders case: hostile clients in shapes the other cases do
// not have, 4, 8 and 16 of them for each, while six bystanders are timed:
// a signed-in user's home list, a fresh picture's copy, a kept picture, the
// owner's sign-in from the device it signed in from before, a registration's
// answer and an upload.
#include "AbuseProbe.h"

namespace abuse_probe {

namespace bystanders_case {

constexpr const char* kDigest = "4E91B1CBE42B5C884DE47D4C7FDA0555";

// A sign-in whose envelope names the device key the account gave before.
std::optional<CommandAttrs> keyedSignIn(int port, const std::string& account, const std::string& digest,
                                        const std::string& ksid, const char* from = nullptr) {
  CommandAttrs body;
  body.set("un", account).set("pwd", digest);
  qor::BundlePacket p;
  p.requestId = 7;
  p.servantName = "DivezOderUzadez";
  p.funcName = "login";
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  if (!ksid.empty()) envelope.set("ksid", ksid);
  envelope.set("brisel", CCrypt().encrypt(body.encode()));
  p.attrs().attributes() = envelope.map();
  qor::Bytes out;
  p.encode(out);
  const std::string bytes(out.begin(), out.end());
  const int fd = connectTo(port, 0, from);
  if (fd < 0) return std::nullopt;
  timeval tv{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, head(bytes.size()) + bytes);
  const std::string in = readUntilClosed(fd);
  const auto at = in.find("\r\n\r\n");
  if (at == std::string::npos) return std::nullopt;
  nrloop::HttpRequestRecord http;
  http.body = in.substr(at + 4);
  return nrloop::CommandServer::decode(http).body;
}

std::string uploadPath(int port, const std::string& sid, const qor::Bytes& picture) {
  auto up = command(port, "uploadPic", CommandAttrs().set("picData", picture), sid, 120);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  return url.empty() ? std::string() : url.substr(url.find("/pic/"));
}

qor::Bytes costlyBlocks(std::uint32_t n) {
  auto image = pf::gfx::Image::create(2048, 1024, nrtest::blockNoisePixels(2048, 1024, n), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.3) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

// A connection that sends its start, then a byte now and then; opened again
// when the service closes it.
struct Trickle {
  int port;
  std::string start;
  int fd = -1;
  void step() {
    if (fd >= 0 && closedNow(fd)) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      fd = connectTo(port);
      if (fd >= 0) sendAll(fd, start);
      return;
    }
    if (!start.empty()) sendAll(fd, "a");
  }
  ~Trickle() {
    if (fd >= 0) ::close(fd);
  }
};

struct Shape {
  const char* what;
  // One hostile client's loop (the port, its number, the stop flag),
  // counting what it sent.
  std::function<void(int, int, const std::atomic<bool>&, std::atomic<long>&)> client;
};

void run(const Shape& shape, int clients) {
  Service s;
  const int port = s.port;
  // The owner signs in once from its device and keeps the key it was given.
  const auto first = keyedSignIn(port, "xiaoyu", kDigest, "");
  const std::string ownKey = first ? first->string("ksid").value_or("") : "";
  const std::string freshOwner = signInAs(port, "linxi");
  std::vector<std::string> fresh;
  for (std::uint32_t i = 0; i < 14; ++i) {
    const std::string p = uploadPath(port, freshOwner, noisePicture(500 + i, 300));
    if (p.empty()) continue;
    for (const char* size : {"/50", "/100", "/150", "/180", "/216", "/320", "/460"}) fresh.push_back(p + size);
  }
  const std::string keptPath = uploadPath(port, signInAs(port, "haifeng"), noisePicture(77, 300)) + "/150";
  fetched(port, keptPath);
  const std::string uploader = signInAs(port, "tiantian");

  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::vector<std::thread> hostile;
  for (int c = 0; c < clients; ++c)
    hostile.emplace_back([&, c] { shape.client(port, c, stop, sent); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the shape under way

  Bystander home(port, signInAs(port, "chenmo"));
  KeepAlivePicture kept(port, keptPath);
  std::atomic<std::size_t> nextFresh{0};
  // (14 pictures at 7 sizes: more copies than 4 s of asks take)
  Every50ms freshCopy([&] { return nextFresh < fresh.size() && fetched(port, fresh[nextFresh++]); });
  std::atomic<int> ownRefused{0};
  Every50ms signIn([&] {
    const std::int32_t ret = retOf(keyedSignIn(port, "xiaoyu", kDigest, ownKey, "127.0.0.1"));
    if (ret != 0) ++ownRefused;
    return ret == 0;
  });
  std::atomic<long> number{13700000000L};
  Every50ms registration([&] {
    CommandAttrs body;
    body.set("mobileNumber", std::to_string(number++)).set("nickName", "新人").set("password", kDigest);
    return retOf(command(port, "HMTRegister", body)) != -99999;  // answered (an unchecked number: -403)
  });
  std::atomic<std::uint32_t> nextUpload{0};
  Every50ms upload([&] {
    auto up = command(port, "uploadPic", CommandAttrs().set("picData", noisePicture(9000 + nextUpload++, 96)), uploader, 60);
    return retOf(up) != -99999;  // answered (kept, or refused past the account's bound)
  });
  std::this_thread::sleep_for(std::chrono::seconds(4));
  report(std::string(shape.what) + ", " + std::to_string(clients) + " hostile clients:");
  report("  " + home.finish());
  report("  " + freshCopy.finish("a fresh picture's copy"));
  report("  " + kept.finish());
  report("  " + signIn.finish("the owner's sign-in from its device") + ", " + std::to_string(ownRefused.load()) +
         " refused");
  report("  " + registration.finish("a registration"));
  report("  " + upload.finish("an upload of a small picture"));
  stop = true;
  for (auto& t : hostile) t.join();
  report("  hostile requests sent: " + std::to_string(sent.load()) + "; service resident " +
         std::to_string(s.memory("VmRSS")) + " MiB, processor " + std::to_string(s.cpu()) + " s");
}

}  // namespace bystanders_case

// Shapes: wrong passwords for the bystander's account from many addresses;
// code requests and registrations from many addresses; connections held
// half-written (slow heads, slow bodies) and kept-alive idle; one costly copy
// asked by every client at once; malformed, truncated and huge requests of
// each kind; uploads never finished.
void bystanders() {
  using namespace bystanders_case;
  using Stop = const std::atomic<bool>;
  using Sent = std::atomic<long>;
  auto fromOf = [](int block, int c, int i) {
    return "127." + std::to_string(block) + "." + std::to_string(c) + "." + std::to_string(1 + i % 250);
  };
  const std::vector<Shape> shapes = {
      {"wrong passwords for the owner's account from many addresses",
       [&](int port, int c, Stop& stop, Sent& sent) {
         for (int i = 0; !stop; ++i, ++sent) command(port, "login", wrongPassword("xiaoyu"), {}, 60, fromOf(3, c, i).c_str());
       }},
      {"code requests and registrations from many addresses",
       [&](int port, int c, Stop& stop, Sent& sent) {
         for (int i = 0; !stop; ++i, ++sent) {
           CommandAttrs body;
           body.set("mobileNumber", std::to_string(13900000000L + c * 100000L + i)).set("uuid", "probe");
           if (i % 2) body.set("nickName", "新人").set("password", kDigest);
           command(port, i % 2 ? "HMTRegister" : "HMTMobileVerify", body, {}, 60, fromOf(4, c, i).c_str());
         }
       }},
      {"24 connections each held half-written (slow heads, slow bodies) or idle after a request",
       [](int port, int, Stop& stop, Sent& sent) {
         std::vector<Trickle> held;
         const std::string post = "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 65536\r\n\r\n";
         for (int i = 0; i < 8; ++i) held.push_back(Trickle{port, "POST /brisel_microblog/api HTTP/1.1\r\nX-Slow: "});
         for (int i = 0; i < 8; ++i) held.push_back(Trickle{port, post});
         for (int i = 0; i < 8; ++i)
           held.push_back(Trickle{port, "GET /pic/drawn/" + std::to_string(i) + "/150 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
         while (!stop) {
           for (auto& t : held) {
             t.step();
             ++sent;
           }
           std::this_thread::sleep_for(std::chrono::milliseconds(300));
         }
       }},
      {"one costly copy asked by every client at once, a new one each second",
       [](int port, int c, Stop& stop, Sent& sent) {
         // Each client's own uploads would be its own owner; the shape is
         // many clients on one picture, so client 0 uploads and all ask.
         static std::mutex lock;
         static std::vector<std::string> costly;
         if (c == 0) {
           const std::string sid = signInAs(port, "aqiang");
           for (std::uint32_t i = 0; i < 8 && !stop; ++i) {
             const std::string p = uploadPath(port, sid, costlyBlocks(700 + i));
             std::lock_guard<std::mutex> g(lock);
             if (!p.empty()) costly.push_back(p + "/2000");
           }
         }
         const auto start = Clock::now();
         while (!stop) {
           std::string path;
           {
             std::lock_guard<std::mutex> g(lock);
             if (!costly.empty()) path = costly[static_cast<std::size_t>(since(start)) % costly.size()];
           }
           if (path.empty()) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             continue;
           }
           fetched(port, path);
           ++sent;
         }
         if (c == 0) {
           std::lock_guard<std::mutex> g(lock);
           costly.clear();
         }
       }},
      {"malformed, truncated and huge requests",
       [](int port, int c, Stop& stop, Sent& sent) {
         const std::string good = packet("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}));
         const std::vector<std::string> bad = {
             head(good.size()) + good.substr(0, good.size() / 2),                       // a body cut short, then closed
             head(4096) + std::string(4096, '\x7f'),                                     // a body that is no packet
             "POST /brisel_microblog/api HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n",  // a body of a GiB announced
             "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\n\r\n",                     // a huge head
             "GET /pic/up/" + std::string(900, '.') + "/150 HTTP/1.1\r\n\r\n",           // a picture path of dots
             head(1 << 20) + std::string(1 << 20, '\0'),                                  // a MiB of zeros
             packet(std::string(10000, 'f'), CommandAttrs()),                             // no head at all
             "POST /brisel_microblog/api HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
             "GET /pic/drawn/1/150 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\n",
         };
         for (std::size_t i = static_cast<std::size_t>(c); !stop; ++i, ++sent) {
           const int fd = connectTo(port);
           if (fd < 0) continue;
           timeval tv{1, 0};
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
           sendAll(fd, bad[i % bad.size()]);
           readUntilClosed(fd);
         }
       }},
      {"uploads of 3.8 MB announced and never finished (a MiB sent, then held)",
       [](int port, int c, Stop& stop, Sent& sent) {
         const std::string sid = signInAs(port, c % 2 ? "meimei" : "laozhang");
         const std::string whole = packet("uploadPic", CommandAttrs().set("picData", noisePicture(40 + c, 1150)), sid);
         std::vector<int> open;
         while (!stop) {
           const int fd = connectTo(port);
           if (fd >= 0) {
             sendAll(fd, head(whole.size()) + whole.substr(0, 1 << 20));
             open.push_back(fd);
             ++sent;
           }
           if (open.size() > 8) {
             ::close(open.front());
             open.erase(open.begin());
           }
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         for (int fd : open) ::close(fd);
       }},
  };
  for (const Shape& shape : shapes)
    for (int clients : {4, 8, 16}) run(shape, clients);
}

}  // namespace abuse_probe
