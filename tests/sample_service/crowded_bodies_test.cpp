// Clients sending bodies far longer than their command takes, on many
// connections at once: each is refused from its announced length before it
// takes any of the room for bodies being read, so another user's upload is
// read and kept, never refused for want of room. And clients holding bodies
// within their bound: the room is shared by address and by size, so they
// refuse no other user's request, nor a small one from their own address
// (the program over HTTP, a signed-in bystander timed meanwhile).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProgramTest.h"
#include "TimedBystander.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// Sends `packet` as a command whose body comes in two parts: the first
// MiB, then (after `pause`) the rest, as a client on a slow link does; the
// answer read back (0: none came).
int crowdedPost(std::uint16_t port, const std::string& packet, std::chrono::milliseconds pause) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 0;
  }
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string head = "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(packet.size()) + "\r\n\r\n";
  const std::size_t first = std::min<std::size_t>(packet.size(), 1024 * 1024);
  const std::string opening = head + packet.substr(0, first);
  ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(pause);
  ::send(fd, packet.data() + first, packet.size() - first, MSG_NOSIGNAL);
  std::string in;
  char buf[16384];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  const auto headEnd = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 200", 0) != 0 || headEnd == std::string::npos) return in.empty() ? 0 : std::stoi(in.substr(9, 3));
  return readAnswer(in.substr(headEnd + 4)).ret();
}

class CrowdedBodiesTest : public ServiceProgramTest {
 protected:
  CrowdedBodiesTest() : ServiceProgramTest("crowded-") {}
};

// Sixteen clients of four accounts send reported texts and voice clips of
// 8 MiB (each its first MiB, then the rest 1.5 s later), each refused -413
// from its length, for several seconds; a fifth
// account's home list, 40 KB uploads and their fresh copies are all
// answered meanwhile, none refused (before: the bodies took the 64 MiB of
// room and the uploads got HTTP 503).
TEST_F(CrowdedBodiesTest, BodiesRefusedFromTheirLengthTakeNoRoomFromAnotherUsersUpload) {
  restartWith({"--picture-window-count", "1000"});
  const std::string mine = signIn("xiaoyu");
  ASSERT_FALSE(mine.empty());
  std::vector<std::string> packets;
  for (const char* account : {"chenmo", "linxi", "haifeng", "aqiang"}) {
    const std::string sid = signIn(account);
    ASSERT_FALSE(sid.empty()) << account;
    const qor::Bytes large(8 * 1024 * 1024 - 2048, 0x6b);  // with its packet, just under the 8 MiB a body may have
    packets.push_back(commandPacket("informSomething", CommandAttrs().set("informText", large).set("type", std::int8_t{2}), sid));
    packets.push_back(
        commandPacket("uploadAudio", CommandAttrs().set("audioData", large).set("cAudioType", std::int8_t{1}), sid));
  }

  TimedBystander bystander(port(), mine);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0}, refusedForLength{0}, refusedForRoom{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const int answer = crowdedPost(port(), packets[static_cast<std::size_t>(c + i) % packets.size()],
                                       std::chrono::milliseconds(1500));
        ++sent;
        if (answer == -413) ++refusedForLength;
        if (answer == 503) ++refusedForRoom;
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bystander.start();
  std::this_thread::sleep_for(std::chrono::seconds(8));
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
  EXPECT_GE(sent.load(), 16);
  EXPECT_GE(refusedForLength.load(), 16) << "the 8 MiB bodies are refused for their length";
  std::printf("bystander beside 16 clients of 8 MiB bodies: %s; %d bodies sent, %d refused -413, %d 503\n",
              bystander.figures().c_str(), sent.load(), refusedForLength.load(), refusedForRoom.load());
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// A body announced longer than its command takes is answered from its
// first bytes: the rest need never come (before: its room was taken and the
// answer waited for the whole body, here until the body's time-out).
TEST_F(CrowdedBodiesTest, ABodyLongerThanItsCommandTakesIsAnsweredFromItsFirstBytes) {
  const std::string sid = signIn("chenmo");
  ASSERT_FALSE(sid.empty());
  const std::string packet = commandPacket(
      "informSomething", CommandAttrs().set("informText", qor::Bytes(8 * 1024 * 1024 - 2048, 0x6b)).set("type", std::int8_t{2}),
      sid);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{8, 0};  // well below the body's time-out (15 s)
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string opening = "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(packet.size()) + "\r\n\r\n" + packet.substr(0, 4096);
  ASSERT_EQ(::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL), static_cast<ssize_t>(opening.size()));
  std::string in;
  char buf[16384];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  ASSERT_EQ(in.rfind("HTTP/1.1 200", 0), 0u) << "no answer before the rest of the body";
  const Answer a = readAnswer(in.substr(in.find("\r\n\r\n") + 4));
  EXPECT_EQ(a.ret(), -413);
  ASSERT_TRUE(a.body);
  EXPECT_NE(a.body->string("errorstring").value_or("").find("请求过大"), std::string::npos);
  // A body within what its command takes is read whole and answered.
  EXPECT_EQ(send("informSomething", CommandAttrs().set("informText", qor::Bytes(2000, 'r')).set("type", std::int8_t{2}), sid).ret(), 0);
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// One client holding an upload of a 4 MiB picture (within what an upload
// may be) from `from`: it sends the head and the first 256 KiB, then 4 KiB
// every quarter second (well within the body's time-outs) until `stop`;
// refused, it opens another after a pause. Counts the refusals.
void holdUploads(std::uint16_t port, const char* from, const std::string& packet, std::atomic<bool>& stop,
                 std::atomic<int>& refused) {
  const std::string head = "POST /fileupload_brisel/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(packet.size()) + "\r\n\r\n";
  while (!stop) {
    RawClient client(port, from);
    if (!client.connected()) break;
    std::size_t sent = 256 * 1024;
    client.send(head + packet.substr(0, sent));
    while (!stop && !client.answerBegun() && sent + 4096 < packet.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      client.send(std::string_view(packet).substr(sent, 4096));
      sent += 4096;
    }
    if (stop || !client.answerBegun()) break;
    client.closedWithin(std::chrono::seconds(5));
    if (client.status() == 503) ++refused;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

struct HeldUploadsCase {
  const char* name;
  std::vector<const char*> holders;  // the address of each client holding uploads, in turn
  const char* bystander;             // the bystander's address
};

// Sixteen clients hold uploads of 4 MiB pictures, each sent slowly enough to
// keep its room (bodies within what their command takes, so read, not
// refused from their length); a signed-in user's home list, 40 KB uploads
// and their fresh copies are all answered meanwhile, none refused: one
// address's bodies hold at most its share of the room (a quarter), and
// large bodies of any number of addresses leave a quarter to the small ones
// (before: the held uploads took the whole 64 MiB and every request of the
// user's, a home list's too, was answered HTTP 503).
TEST_F(CrowdedBodiesTest, UploadsHeldFromOneAddressOrManyRefuseNoSmallRequest) {
  const std::vector<HeldUploadsCase> cases = {
      {"from one address, the user from another", {"127.0.0.2"}, "127.0.0.1"},
      {"from the user's own address", {"127.0.0.1"}, "127.0.0.1"},
      {"from eight addresses, the user from another",
       {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"},
       "127.0.0.10"},
  };
  restartWith({"--picture-window-count", "1000"});
  const std::string mine = signIn("xiaoyu");
  ASSERT_FALSE(mine.empty());
  const std::string theirs = signIn("chenmo");
  ASSERT_FALSE(theirs.empty());
  // A picture of just under 4 MiB, its packet 4 MiB: sixteen of them are the
  // whole 64 MiB of room.
  constexpr std::size_t kPacket = 4 * 1024 * 1024;
  auto upload = [&](std::size_t picture) {
    return commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture, 0x5a)), theirs);
  };
  std::string packet = upload(kPacket);
  packet = upload(kPacket - (packet.size() - kPacket));
  ASSERT_EQ(packet.size(), kPacket);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> holders;
    for (std::size_t i = 0; i < 16; ++i)
      holders.emplace_back([&, i] { holdUploads(port(), c.holders[i % c.holders.size()], packet, stop, refused); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    TimedBystander bystander(port(), mine, c.bystander);
    bystander.start();
    std::this_thread::sleep_for(std::chrono::seconds(6));
    bystander.stop();
    stop = true;
    for (auto& t : holders) t.join();

    constexpr double kBound = kBystanderBoundSeconds;
    EXPECT_TRUE(bystander.refused().empty()) << bystander.refused().front() << "; " << bystander.refused().size()
                                             << " refused; " << bystander.figures();
    EXPECT_GE(bystander.rounds(), 3) << bystander.figures();
    EXPECT_LE(bystander.longestHome(), kBound) << bystander.figures();
    EXPECT_LE(bystander.longestUpload(), kBound) << bystander.figures();
    EXPECT_LE(bystander.longestCopy(), kBound) << bystander.figures();
    // The holders were refused for want of room: they did hold it.
    EXPECT_GE(refused.load(), 1);
    std::printf("bystander beside 16 clients holding 4 MiB uploads %s: %s; %d uploads refused 503\n", c.name,
                bystander.figures().c_str(), refused.load());
  }
}

}  // namespace
}  // namespace sample_test
