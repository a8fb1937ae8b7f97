// The probe's costlyuploads case: 16 accounts, each from a loopback address
// of its own, each uploading four pictures whose check and copies cost
// their most (a PNG of noise of 3.97 MB, GIFs of 52 and of 2,048 frames, a
// JPEG of noise), one after another, all accounts at once, while another account reads its home list
// every 50 ms and uploads a small picture every 2 s; the resident peak, and
// the processor time the service used.
#include "AbuseProbe.h"
#include "CostlyPictures.h"

namespace abuse_probe {

namespace {

constexpr int kUploaders = 16;

std::vector<qor::Bytes> costlyFour(std::uint32_t seed) {
  auto bytes = [](const std::vector<std::uint8_t>& b) { return qor::Bytes(b.begin(), b.end()); };
  return {noisePicture(seed, 1150), bytes(nrtest::stripesGif(400, 400, 52)), bytes(nrtest::stripesGif(64, 64, 2048)),
          bytes(nrtest::blockNoiseJpeg(2048, 1024, seed, 92))};
}

}  // namespace

void costlyUploads() {
  std::vector<std::vector<qor::Bytes>> pictures;
  for (int i = 0; i < kUploaders; ++i) pictures.push_back(costlyFour(static_cast<std::uint32_t>(300 + i)));
  {
    std::string sizes;
    for (const auto& p : pictures.front()) sizes += " " + std::to_string(p.size());
    report("each uploader's four pictures, bytes:" + sizes);
  }
  Service s(0, 0, [](const std::filesystem::path& data) { writeProbeAccounts(data, "costly", kUploaders, 910000000); });
  const int port = s.port;
  const std::string bystanderSid = signInAs(port, "linxi");
  const double base = s.memory("VmRSS");
  const double cpuBefore = s.cpu();
  Bystander home(port, signInAs(port, "chenmo"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::mutex m;
  std::map<std::int32_t, int> rets;
  std::vector<double> waits;
  std::vector<std::thread> uploaders;
  const auto start = Clock::now();
  for (int i = 0; i < kUploaders; ++i)
    uploaders.emplace_back([&, i] {
      const std::string from = "127.0.0." + std::to_string(10 + i);
      for (const qor::Bytes& picture : pictures[static_cast<std::size_t>(i)]) {
        const auto t = Clock::now();
        const int fd = connectTo(port, 0, from.c_str());
        timeval tv{300, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const std::string p = packet("uploadPic", CommandAttrs().set("picData", picture), "costly-session-" + std::to_string(i));
        sendAll(fd, head(p.size()) + p);
        const std::string in = readUntilClosed(fd);
        const auto at = in.find("\r\n\r\n");
        std::optional<CommandAttrs> up;
        if (at != std::string::npos) {
          nrloop::HttpRequestRecord http;
          http.body = in.substr(at + 4);
          up = nrloop::CommandServer::decode(http).body;
        }
        std::lock_guard<std::mutex> g(m);
        ++rets[in.rfind("HTTP/1.1 503", 0) == 0 ? -503 : retOf(up)];  // -503: refused for the room of bodies
        waits.push_back(since(t));
      }
    });
  std::atomic<bool> stop{false};
  std::vector<double> own;
  std::map<std::int32_t, int> ownRets;
  std::thread small([&] {
    for (std::uint32_t n = 0; !stop; ++n) {
      const auto t = Clock::now();
      const auto up = command(port, "uploadPic", CommandAttrs().set("picData", noisePicture(7000 + n, 96)), bystanderSid, 60);
      own.push_back(since(t));
      ++ownRets[retOf(up)];
      for (int i = 0; i < 40 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  for (auto& t : uploaders) t.join();
  const double answeredIn = since(start);
  // A little longer: the copies made beside the uploads, if they are.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  stop = true;
  small.join();
  report("16 accounts from 16 addresses at once, 4 costly pictures each: answered in " + std::to_string(answeredIn) +
         " s;" + retCounts(rets) + "; " + waitFigures(waits, "uploads"));
  report("  the small upload every 2 s: " + waitFigures(own, "uploads") + ";" + retCounts(ownRets));
  report("  " + home.finish());
  report("  service resident at start " + std::to_string(base) + " MiB, peak " + std::to_string(s.memory("VmHWM")) +
         " MiB, after " + std::to_string(s.memory("VmRSS")) + " MiB; processor " + std::to_string(s.cpu() - cpuBefore) +
         " s");
}

}  // namespace abuse_probe
