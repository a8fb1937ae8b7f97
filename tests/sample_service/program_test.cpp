// The sample service as its own program: it writes its port file, serves a
// login, and ends cleanly on SIGTERM, removing the port file; a data folder it
// cannot use ends it with an error.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SampleServiceTestSupport.h"
#include "wire/MessageStructs.h"

namespace sample_test {
namespace {

pid_t startService(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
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
int startAndWaitForPort(const std::filesystem::path& dir, pid_t& pid) {
  const auto portFile = dir / "port";
  pid = startService({"--data", (dir / "data").string(), "--port-file", portFile.string()});
  if (pid <= 0) return 0;
  // Real time: the program is another process (a bound, not a wait for an effect).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

  // The next run has the post on top, and the session still holds.
  port = startAndWaitForPort(dir, pid);
  ASSERT_GT(port, 0);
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
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace sample_test
