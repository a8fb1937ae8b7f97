#pragma once
// The abuse tests' fixture: a sample service with short time-outs, a small
// connection cap and small budgets, and raw sockets to it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "SampleCommands.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "pf/core/Clock.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "sample_service/SampleService.h"
#include "wire/MessageStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace sample_abuse_fixture {

using nrloop::CommandAttrs;
using std::chrono::milliseconds;

constexpr const char* kSamplePassword = "4E91B1CBE42B5C884DE47D4C7FDA0555";  // the client's digest of "sample123"
constexpr const char* kWrongPassword = "0123456789ABCDEF0123456789ABCDEF";
// Far above every time-out below: reaching it means the server never acted
// (only a guard against a hang: the waits end when the server acts).
constexpr milliseconds kBound{nrtest::kHangGuard};

// The answer in a whole HTTP reply read off a socket.
inline Answer answerIn(const std::string& reply) {
  const auto at = reply.find("\r\n\r\n");
  return readAnswer(at == std::string::npos ? std::string() : reply.substr(at + 4));
}

// The head of a command whose body may be `length` bytes long (an upload
// of a picture, its packet padded to `length`) and the first `sent` bytes of
// that body: a body the service gives its room as it comes (one that names
// no command, or is longer than its command takes, is refused from its
// first KiB).
inline std::string uploadOpening(std::size_t length, std::size_t sent) {
  std::string packet = commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(length - 8192, 0x5a)));
  packet.resize(length, '\0');
  return commandHead(length) + packet.substr(0, sent);
}

class SampleAbuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() / ("abuse-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    options_.dataFolder = folder_.string();
    options_.lbsUser = "nr-sample-test";
    options_.lbsPassword = "sample-lbs";
    options_.seedMessages = 40;
    // Short time-outs so the cases end quickly; generous ones stay generous.
    options_.limits.idleTimeout = 0.3;
    options_.limits.headTimeout = 0.3;
    options_.limits.bodyTimeout = 0.3;
    options_.limits.sendTimeout = 0.5;
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  void start() {
    std::string error;
    service_ = sample::SampleService::start(options_, &error);
    ASSERT_TRUE(service_) << error;
  }
  std::uint16_t port() const { return service_->port(); }

  Answer command(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) {
    return readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  // A login from `from` (a loopback address) with the given password digest.
  Answer loginFrom(const char* from, const std::string& account, const std::string& password) {
    CommandAttrs body;
    body.set("un", account).set("pwd", password);
    RawClient client(port(), from);
    const std::string packet = commandPacket("login", body);
    client.send(commandHead(packet.size()) + packet);
    client.closedWithin(kBound);
    return answerIn(client.received());
  }
  std::string login() {
    Answer a = loginFrom("127.0.0.1", "xiaoyu", kSamplePassword);
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }

  std::filesystem::path folder_;
  sample::SampleServiceOptions options_;
  std::unique_ptr<sample::SampleService> service_;
};

inline std::string encoded(bool jpeg, int width, int height) {
  auto cx = pf::gfx::BitmapContext::create(width, height);
  cx->setFillColor(pf::gfx::Color::rgba(0.8, 0.4, 0.1));
  cx->fillRect(pf::gfx::Rect(0, 0, width, height));
  auto bytes = jpeg ? pf::gfx::encodeJPEG(*cx->snapshot(), 0.8) : pf::gfx::encodePNG(*cx->snapshot());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace sample_abuse_fixture
using namespace sample_abuse_fixture;
}  // namespace sample_test
