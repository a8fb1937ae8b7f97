#pragma once
// A signed-in user of the sample service timed while other clients load it:
// round after round, its home list, an upload of a picture of its own (a
// JPEG of some 40 KB, 640 x 480) and that upload's fresh copy at 460, one
// after the other with a pause of 0.4 s between rounds. What it keeps: the longest
// wait of each and every request of its own that was refused or failed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace sample_test {

// The longest wait of a bystander's request the tests take as "not held".
// The faults these tests catch held it for 6 to 40 s, or refused it; 4 s
// leaves room for a loaded two-core machine running the sanitizer build
// (the waits measured there reached 2.9 s while others were compiling). The
// figures of a quiet machine, where each wait stays under 1 s, are the
// abuse probe's (bench/sample_service).
inline constexpr double kBystanderBoundSeconds = 4.0;

// A 640 x 480 JPEG of a soft gradient with a little noise (some 40 KB),
// distinct for each seed.
inline qor::Bytes bystanderJpeg(std::uint32_t seed) {
  constexpr int kWidth = 640, kHeight = 480;
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (int y = 0; y < kHeight; ++y)
    for (int i = 0; i < kWidth; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const std::uint32_t n = x & 0x07;
      const std::uint32_t r = (static_cast<std::uint32_t>(i) * 255 / kWidth + n) & 0xFF;
      const std::uint32_t g = (static_cast<std::uint32_t>(y) * 255 / kHeight + n) & 0xFF;
      const std::uint32_t b = (seed * 37 + n) & 0xFF;
      pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(i)] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  auto image = pf::gfx::Image::create(kWidth, kHeight, std::move(pixels), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.85) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

class TimedBystander {
 public:
  // `from`: the loopback address its requests come from (nothing: 127.0.0.1).
  TimedBystander(std::uint16_t port, std::string sid, const char* from = nullptr)
      : port_(port), sid_(std::move(sid)), from_(from) {}
  ~TimedBystander() { stop(); }

  void start() {
    thread_ = std::thread([this] {
      for (std::uint32_t round = 1; !stop_; ++round) {
        oneRound(round);
        for (int i = 0; i < 8 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Once stopped.
  double longestHome() const { return home_; }
  double longestUpload() const { return upload_; }
  double longestCopy() const { return copy_; }
  int rounds() const { return rounds_; }
  const std::vector<std::string>& refused() const { return refused_; }
  std::string figures() const {
    return "home " + std::to_string(home_) + " s, upload " + std::to_string(upload_) + " s, fresh copy " +
           std::to_string(copy_) + " s over " + std::to_string(rounds_) + " rounds";
  }

 private:
  static double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }

  void oneRound(std::uint32_t round) {
    auto t = std::chrono::steady_clock::now();
    nrloop::CommandAttrs list;
    list.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
    const Answer home = readAnswer(rawPost(port_, "/brisel_microblog/api", commandPacket("getMsgList", list, sid_), std::nullopt, from_).body);
    home_ = std::max(home_, since(t));
    if (home.ret() != 0) refused_.push_back("home list, round " + std::to_string(round) + ": ret " +
                                            std::to_string(home.ret()) + " iRet " + std::to_string(home.iRet()));

    t = std::chrono::steady_clock::now();
    const RawReply up = rawPost(port_, "/fileupload_brisel/api",
                                commandPacket("uploadPic", nrloop::CommandAttrs().set("picData", bystanderJpeg(round)), sid_),
                                std::nullopt, from_);
    upload_ = std::max(upload_, since(t));
    const Answer a = readAnswer(up.body);
    const std::string url = a.ret() == 0 && a.body ? a.body->string("picURL").value_or("") : "";
    if (url.empty()) {
      refused_.push_back("upload, round " + std::to_string(round) + ": HTTP " + std::to_string(up.status) + " ret " +
                         std::to_string(a.ret()) + (a.body ? " " + a.body->string("errorstring").value_or("") : ""));
      ++rounds_;
      return;
    }
    t = std::chrono::steady_clock::now();
    const RawReply copy = rawGet(port_, url.substr(url.find("/pic/")) + "/460", nullptr, nullptr, from_);
    copy_ = std::max(copy_, since(t));
    if (copy.status != 200) refused_.push_back("fresh copy, round " + std::to_string(round) + ": HTTP " +
                                               std::to_string(copy.status));
    ++rounds_;
  }

  std::uint16_t port_;
  std::string sid_;
  const char* from_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  double home_ = 0, upload_ = 0, copy_ = 0;
  int rounds_ = 0;
  std::vector<std::string> refused_;
};

}  // namespace sample_test
