// The sample service as its own program: it writes its port file, serves a
// login, and ends cleanly on SIGTERM, removing the port file; it listens on
// the port asked for; a data folder it cannot use, or a port taken, ends it
// with an error. The places for a post are found around the position in the
// client's location block.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "SampleServiceTestSupport.h"
#include "location_sdk/NetManager.h"
#include "location_sdk/ZLBSService.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

// `files`: the most file handles the program may hold (0: as the test has).
pid_t startService(const std::vector<std::string>& args, rlim_t files = 0) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (files > 0) {
      const rlimit limit{files, files};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(NR_SAMPLE_SERVICE));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(NR_SAMPLE_SERVICE, argv.data());
    ::_exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program on the folder and waits for its port file; the port, or 0.
int startAndWaitForPort(const std::filesystem::path& dir, pid_t& pid, std::vector<std::string> extra = {},
                        rlim_t files = 0) {
  const auto portFile = dir / "port";
  std::vector<std::string> args = {"--data", (dir / "data").string(), "--port-file", portFile.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  pid = startService(args, files);
  if (pid <= 0) return 0;
  // The program is another process: its port file, awaited (the bound only guards against a hang).
  const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
  while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int port = 0;
  std::ifstream(portFile) >> port;
  return port;
}

TEST(SampleServiceProgram, WritesItsPortServesKeepsPostsAcrossRunsAndStopsOnSigterm) {
  const auto dir = std::filesystem::current_path() / "program-run";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  pid_t pid = 0;
  int port = startAndWaitForPort(dir, pid);
  ASSERT_GT(port, 0);

  nrloop::CommandAttrs body;
  body.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  const Answer a = readAnswer(rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("login", body)).body);
  EXPECT_EQ(a.iRet(), 0);
  ASSERT_EQ(a.ret(), 0);
  const std::string sid = a.body->string("sid").value_or("");
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "sample.sqlite"));
  // The music part: a framed session answer; the seeded songs placed in the data folder.
  const RawReply session = rawPost(static_cast<std::uint16_t>(port), "/playerSvr/xp",
                                   "<root><uid>UnknownUserId</uid><sid></sid><cid>100</cid></root>");
  EXPECT_EQ(session.status, 200);
  EXPECT_EQ(session.body.substr(0, 1), "@");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "data" / "music" / "SM1001.mp3"));
  nrloop::CommandAttrs post;
  post.set("content", "下次启动还在");
  const Answer posted = readAnswer(rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("postMsg", post, sid)).body);
  ASSERT_EQ(posted.ret(), 0);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "port"));

  // The next run, asked for the same port, has it (a client's stored
  // messages hold the service's picture addresses), the post on top, and the
  // session still holds.
  const int firstPort = port;
  port = startAndWaitForPort(dir, pid, {"--port", std::to_string(firstPort)});
  ASSERT_EQ(port, firstPort);
  // A port another program holds ends a start with an error, not a crash.
  const auto other = dir / "other";
  std::filesystem::create_directories(other);
  EXPECT_EQ(waitExit(startService({"--data", (other / "data").string(), "--port", std::to_string(firstPort)})), 1);
  nrloop::CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{3});
  const Answer page = readAnswer(rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("getMsgList", home, sid)).body);
  ASSERT_EQ(page.iRet(), 0);
  auto msgs = page.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs && !msgs->empty());
  EXPECT_EQ(msgs->front().messageId, posted.body->int64("msgId").value_or(-1));
  EXPECT_EQ(msgs->front().content, "下次启动还在");
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  EXPECT_EQ(waitExit(pid), 0);
  std::filesystem::remove_all(dir);
}

TEST(SampleServiceProgram, RefusesADataFolderItCannotUseAndBadArguments) {
  const auto file = std::filesystem::current_path() / "not-a-folder";
  std::ofstream(file) << "x";
  EXPECT_EQ(waitExit(startService({"--data", (file / "data").string()})), 1);
  EXPECT_EQ(waitExit(startService({"--port-file", "x"})), 2);
  EXPECT_EQ(waitExit(startService({"--data"})), 2);
  for (const char* port : {"65536", "-1", "80x", ""})
    EXPECT_EQ(waitExit(startService({"--data", (file / "data").string(), "--port", port})), 2) << port;
  // Sizes of what is kept: from one byte to 1 GiB, in whole bytes.
  // (Accepted, the run would end with 1 on the folder.)
  for (const char* option : {"--report-bytes", "--report-folder-bytes", "--audio-bytes", "--account-audio-bytes"})
    EXPECT_EQ(waitExit(startService({"--data", (file / "data").string(), option, "0"})), 2) << option;
  for (const char* size : {"-5", "1073741825", "4k", ""})
    EXPECT_EQ(waitExit(startService({"--data", (file / "data").string(), "--report-bytes", size})), 2) << size;
  EXPECT_EQ(waitExit(startService({"--data", (file / "data").string(), "--report-bytes", "1073741824"})), 1);
  std::filesystem::remove(file);
}

TEST(SampleServiceProgram, PlacesForAPostAreThoseAroundThePositionTheClientSends) {
  const auto dir = std::filesystem::current_path() / "program-places";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  constexpr const char* kUser = "nr-places-lbs";
  constexpr const char* kPassword = "places-lbs-pw";
  pid_t pid = 0;
  const int port = startAndWaitForPort(dir, pid, {"--lbs-user", kUser, "--lbs-password", kPassword});
  ASSERT_GT(port, 0);
  nrloop::CommandAttrs login;
  login.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  const std::string sid =
      readAnswer(rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("login", login)).body)
          .body->string("sid")
          .value_or("");

  // The client's location block, made by its own location library.
  auto blockAt = [&](double lat, double lon, const char* password) {
    auto lbs = ZLBSService::create(NetManager::create());
    lbs->setSettings({kUser, password, "http://127.0.0.1:" + std::to_string(port) + "/drunbin"});
    return lbs->exportPlatformDeviceData(lat, lon, 1'700'000'000).value_or(qor::Bytes{});
  };
  struct Case {
    const char* label;
    double lat, lon;
    const char* password;
    std::int64_t answeredLat, answeredLon;
    std::string name;  // the position's name and the nearest place; empty: none near
  } cases[] = {
      // Where the map draws 天安门: the square below it, not a lake 3 km off.
      {"at the gate", 39.9087, 116.3975, kPassword, 39908700, 116397500, "天安门广场"},
      {"by a park", 39.9258, 116.3970, kPassword, 39925800, 116397000, "景山公园"},
      {"by the lake", 39.9400, 116.3860, kPassword, 39940000, 116386000, "什刹海"},
      {"by the shops", 39.9149, 116.4110, kPassword, 39914900, 116411000, "王府井大街"},
      {"another city", 30.25, 120.17, kPassword, 30250000, 120170000, ""},
      // A block that does not decipher: where the location service puts the user.
      {"another account's block", 39.9258, 116.3970, "wrong", 39915000, 116404000, "王府井大街"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto block = blockAt(c.lat, c.lon, c.password);
    ASSERT_FALSE(block.empty());
    nrloop::CommandAttrs body;
    body.set("lbsData", block).set("radius", std::int32_t{200}).set("lastPos", std::int32_t{0}).set("reqNum", std::int32_t{20});
    const Answer a = readAnswer(
        rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("getPOIList", body, sid)).body);
    ASSERT_EQ(a.iRet(), 0);
    ASSERT_EQ(a.ret(), 0);
    const auto at = a.body->structure<brisel::GpsInf>("gpsinf");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->latitude, c.answeredLat);
    EXPECT_EQ(at->longitude, c.answeredLon);
    EXPECT_EQ(at->mchtName, c.name);
    const auto places = a.body->structList<brisel::PoiInfo>("poiList").value_or(std::vector<brisel::PoiInfo>{});
    if (c.name.empty()) {
      EXPECT_TRUE(places.empty());
      EXPECT_TRUE(at->address.empty());
      continue;
    }
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places.front().name, c.name);
    EXPECT_EQ(at->poiId, places.front().poiId);
    // A post's place is its address followed by its name: the nearest place
    // chosen from the list reads as the position does, the name once.
    EXPECT_EQ(at->address + at->mchtName, "北京市东城区" + c.name);
    for (const auto& place : places) EXPECT_EQ(place.address + place.name, "北京市东城区" + place.name);
    for (std::size_t i = 1; i < places.size(); ++i) {
      EXPECT_LE(places[i - 1].distance, places[i].distance);
      EXPECT_LE(places[i].distance, 3000);
    }
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(waitExit(pid), 0);
  std::filesystem::remove_all(dir);
}

// The processor time the process has used, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // Fields after the command name (which ends with the last ')'): utime is the 12th, stime the 13th.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && rest >> field; ++i)
    if (i >= 12) ticks += std::stod(field);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(SampleServiceProgram, OutOfFileHandlesItNeitherSpinsNorStopsServing) {
  struct Case {
    const char* label;
    std::string opening;  // what each flooding client sends
    std::vector<std::string> options;
    bool servedDuringFlood;
  } cases[] = {
      // Handles kept for the work: the cap stops short of the limit, idle
      // connections make room for new ones.
      {"idle connections", "", {}, true},
      // Connections may take every handle: accepting fails and pauses until
      // the flood lets go.
      {"half-sent heads", "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\n", {"--reserved-handles", "0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto dir = std::filesystem::current_path() / "program-files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    pid_t pid = 0;
    // Forty handles: the store, the listening socket and a few dozen connections.
    std::vector<std::string> options = {"--head-timeout", "60", "--idle-timeout", "60"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const int port = startAndWaitForPort(dir, pid, options, 40);
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 80; ++i) {
      flood.push_back(std::make_unique<RawClient>(static_cast<std::uint16_t>(port)));
      if (!c.opening.empty()) flood.back()->send(c.opening);
    }
    // Real time: the program is another process. Out of handles with clients
    // still waiting, a spinning accept loop burns the whole second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(cpuSeconds(pid) - before, 0.5);
    // An ordinary request is answered: at once in place of an idle
    // connection, or once the flood lets go of its handles.
    if (!c.servedDuringFlood) flood.clear();
    nrloop::CommandAttrs body;
    body.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
    const Answer a = readAnswer(rawPost(static_cast<std::uint16_t>(port), "/brisel_microblog/api", commandPacket("login", body)).body);
    EXPECT_EQ(a.ret(), 0);
    flood.clear();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(pid), 0);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace sample_test
