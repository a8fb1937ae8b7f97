// Bodies that name no command the service has (an unknown command, one
// named past the body's first KiB, bytes that are no packet) and bodies on a
// method or path that takes none, or none so long: each is refused from the
// request's head or the body's first KiB, before it takes any of the room
// of bodies being read, so clients of five addresses trickling such bodies
// refuse no other user's upload (the program over HTTP, a signed-in
// bystander timed meanwhile).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "ServiceProgramTest.h"
#include "TimedBystander.h"
#include "wire/BundlePacket.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// A packet of `function` whose servant's name is `servant`, its body
// `plain` enciphered.
std::string packetOf(const std::string& function, const std::string& servant, const qor::Bytes& plain) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = servant;
  packet.funcName = function;
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0}).set("brisel", CCrypt().encrypt(plain));
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

struct UnnamedBody {
  const char* label;
  const char* method;
  const char* path;
  std::string body;  // as long as it is announced
  int status;        // the refusal's
  std::int32_t iRet;  // of a command's answer (status 200)
};

// The packet of `function` with a picture, padded to `bytes` in all.
std::string packetSized(const std::string& function, const std::string& servant, std::size_t bytes) {
  std::string packet =
      packetOf(function, servant, CommandAttrs().set("picData", qor::Bytes(bytes - 8192, 0x5a)).encode());
  packet.resize(bytes, '\0');
  return packet;
}

// Each shape with a body of a MiB, the most a body counted as small may
// hold: 16 of an address fill its share of the room (16 MiB), and any 64 of
// them the whole room (64 MiB) to the byte.
std::vector<UnnamedBody> unnamedBodies() {
  constexpr std::size_t kBody = 1024 * 1024;
  return {
      {"an unknown command", "POST", "/brisel_microblog/api", packetSized("noSuchCommand", "DivezOderUzadez", kBody), 200,
       -2},
      {"a command named past the first KiB", "POST", "/fileupload_brisel/api",
       packetSized("uploadPic", std::string(2048, 's'), kBody), 400, 0},
      {"bytes that are no packet", "POST", "/brisel_microblog/api", std::string(kBody, '\x01'), 400, 0},
      {"a PUT", "PUT", "/brisel_microblog/api", packetSized("uploadPic", "DivezOderUzadez", kBody), 405, 0},
      {"a GET of a picture", "GET", "/pic/head/xiaoyu", std::string(kBody, 'g'), 413, 0},
      {"a location request", "POST", "/drunbin", std::string(kBody, 'l'), 413, 0},
      {"a music command", "POST", "/playerSvr/xp", "<root>" + std::string(kBody - 6, ' '), 413, 0},
      {"a POST to a picture", "POST", "/pic/x", std::string(kBody, 'p'), 405, 0},
  };
}

std::string headOf(const UnnamedBody& b) {
  return std::string(b.method) + " " + b.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(b.body.size()) + "\r\n\r\n";
}

class UnnamedBodiesTest : public ServiceProgramTest {
 protected:
  UnnamedBodiesTest() : ServiceProgramTest("unnamed-") {}
};

// Each is answered once its head and 2 KiB of its body came, the rest never
// sent: refused from them, not read (before: each took its room and waited
// for the rest of its body).
TEST_F(UnnamedBodiesTest, EachIsRefusedFromItsHeadOrFirstKiB) {
  for (const UnnamedBody& b : unnamedBodies()) {
    SCOPED_TRACE(b.label);
    ASSERT_EQ(b.body.size(), 1024u * 1024);
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(headOf(b) + b.body.substr(0, 2048)));
    // Well within the body's time-out (15 s): the answer comes without the rest.
    EXPECT_TRUE(client.closedWithin(std::chrono::seconds(8))) << "not answered before its body";
    EXPECT_EQ(client.status(), b.status) << client.received().substr(0, 200);
    EXPECT_NE(client.received().find("Connection: close"), std::string::npos);
    if (b.status == 200) {
      const auto headEnd = client.received().find("\r\n\r\n");
      EXPECT_EQ(readAnswer(client.received().substr(std::min(headEnd + 4, client.received().size()))).iRet(), b.iRet);
    }
  }
  // A command the service has, within what it takes, is still read and answered.
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(send("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}), sid).ret(), 0);
}

// Sixteen clients of each of five addresses hold such bodies, trickled at
// 2 KiB a second (above the rate a body must keep); a signed-in user's home
// list, uploads (of 40 KB, and of 200 KB) and their fresh copies are
// answered meanwhile, none refused (before: the bodies filled the 64 MiB of
// room and every upload of the user's longer than a pass reads of a request
// not yet in its body, 16 KiB, was answered HTTP 503).
TEST_F(UnnamedBodiesTest, FiveAddressesTricklingThemRefuseNoUpload) {
  const std::string mine = signIn("xiaoyu");
  ASSERT_FALSE(mine.empty());
  const std::vector<UnnamedBody> shapes = unnamedBodies();
  const char* addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0}, refusedEarly{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 80; ++c)
    clients.emplace_back([&, c] {
      for (int round = 0; !stop; ++round) {
        const UnnamedBody& b = shapes[static_cast<std::size_t>(c + round) % shapes.size()];
        RawClient client(port(), addresses[c % 5]);
        if (!client.connected()) break;
        std::size_t at = 4096;
        client.send(headOf(b) + b.body.substr(0, at));
        ++sent;
        // 512 bytes every quarter second, until answered.
        while (!stop && !client.answerBegun() && at < b.body.size()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          client.send(std::string_view(b.body).substr(at, 512));
          at += 512;
        }
        if (client.answerBegun()) {
          client.closedWithin(std::chrono::seconds(5));
          if (client.status() != 503) ++refusedEarly;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  TimedBystander bystander(port(), mine);
  bystander.start();
  // Besides, the user's pictures of a phone's size (some 200 KB), one after
  // the other: none refused (their wait, mostly their check and copies, is
  // printed, not bounded).
  std::vector<std::string> largerRefused;
  double longestLarger = 0;
  int larger = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
       std::chrono::steady_clock::now() < until; ++larger) {
    const auto picture = nrtest::blockNoisePng(1024, 768, 700 + static_cast<std::uint32_t>(larger));
    const auto t = std::chrono::steady_clock::now();
    const RawReply up = rawPost(port(), "/fileupload_brisel/api",
                                commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture)), mine));
    longestLarger = std::max(longestLarger, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    const Answer a = readAnswer(up.body);
    if (up.status != 200 || a.ret() != 0)
      largerRefused.push_back("HTTP " + std::to_string(up.status) + " ret " + std::to_string(a.ret()) + " (" +
                              std::to_string(picture.size()) + " bytes)");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  bystander.stop();
  stop = true;
  for (auto& t : clients) t.join();

  constexpr double kBound = kBystanderBoundSeconds;
  EXPECT_TRUE(bystander.refused().empty()) << bystander.refused().front() << "; " << bystander.refused().size()
                                           << " refused; " << bystander.figures();
  EXPECT_GE(bystander.rounds(), 3) << bystander.figures();
  EXPECT_LE(bystander.longestHome(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestUpload(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestCopy(), kBound) << bystander.figures();
  EXPECT_TRUE(largerRefused.empty()) << largerRefused.front() << "; " << largerRefused.size() << " of " << larger
                                      << " pictures of some 200 KB refused";
  std::printf("pictures of some 200 KB: %d, the longest answered in %.2f s, %zu refused\n", larger, longestLarger,
              largerRefused.size());
  std::printf("bystander beside 80 clients of five addresses trickling bodies that name no command: %s; %d bodies, %d "
              "refused before they were read\n",
              bystander.figures().c_str(), sent.load(), refusedEarly.load());
}

}  // namespace
}  // namespace sample_test
