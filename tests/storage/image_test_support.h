#pragma once
// Shared pieces of the image tests: a private home and settings object whose
// picture and head-picture server lists point at a loopback HTTP server, a
// main-loop pump, and picture bytes (PNG and a two-frame GIF).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NRConfig.h"
#include "http_server.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "run_loop_wait.h"
#include "temp_home_fixture.h"

namespace image_test {

// Turns the main run loop until `pred` holds (bounded in real time only to
// guard against a hang).
template <class Pred>
bool pumpMainUntil(Pred pred, std::chrono::milliseconds bound = nrtest::kHangGuard) {
  return nrtest::runLoopUntil(pf::core::RunLoop::main(), pred, bound, std::chrono::milliseconds(3));
}

// Turns the main loop for a short real time (to show that nothing comes).
inline void pumpMainFor(std::chrono::milliseconds span) {
  nrtest::runLoopFor(pf::core::RunLoop::main(), span, std::chrono::milliseconds(3));
}

inline std::string pngBytes(int width, int height, pf::gfx::Color color = pf::gfx::Color{0.2, 0.4, 0.6, 1.0}) {
  auto bytes = pf::gfx::encodePNG(*pf::gfx::Image::filled(width, height, color));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A 1 x 1 GIF of two frames (red, then blue), 0.1 s each.
inline std::string twoFrameGif() {
  const unsigned char head[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                0xff, 0, 0, 0, 0, 0xff};
  const unsigned char frame0[] = {0x21, 0xf9, 4, 0, 10, 0, 0, 0,           // 0.1 s
                                  0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0,         // 1 x 1 at 0, 0
                                  2, 2, 0x44, 0x01, 0};                    // colour 0
  const unsigned char frame1[] = {0x21, 0xf9, 4, 0, 10, 0, 0, 0,
                                  0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                  2, 2, 0x4c, 0x01, 0};                    // colour 1
  std::string gif(reinterpret_cast<const char*>(head), sizeof head);
  gif.append(reinterpret_cast<const char*>(frame0), sizeof frame0);
  gif.append(reinterpret_cast<const char*>(frame1), sizeof frame1);
  gif.push_back(0x3b);
  return gif;
}

inline pf::core::Bytes bytesOf(const std::string& s) { return pf::core::Bytes(s.begin(), s.end()); }

// A folder, home and settings object of the test's own; the picture (4) and
// head-picture (5) server lists hold the loopback server's address.
class ImageFixture : public storagetest::TempHomeTest {
 protected:
  void SetUp() override {
    setUpTempHome("image-tests");
    pointServerListsAtServer();
  }

  void TearDown() override {
    tearDownTempHome();
  }

  // Selector 2 (pictures) and 64 (head pictures) -> 127.0.0.1:<port>.
  void pointServerListsAtServer() {
    const std::uint16_t port = server_.port();
    auto entry = [&](std::uint16_t selector) {
      return pf::core::Bytes{static_cast<std::uint8_t>(selector >> 8), static_cast<std::uint8_t>(selector), 1,
                             127, 0, 0, 1, 0, 0, static_cast<std::uint8_t>(port >> 8),
                             static_cast<std::uint8_t>(port)};
    };
    pf::core::Bytes data{2};
    for (std::uint16_t selector : {2, 64}) {
      auto e = entry(selector);
      data.insert(data.end(), e.begin(), e.end());
    }
    config_->setIpList(data);
  }

  nrtest::HttpServer server_;
};

}  // namespace image_test
