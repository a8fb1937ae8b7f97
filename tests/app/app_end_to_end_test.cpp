// The application program headless against the sample service program, each
// its own process: a login with a seeded account draws the home page, a post
// comes out on top of the home timeline, and after both programs restart the
// stored account logs in by itself and the post is still on top. A wrong
// password ends the program with an error. The pictures are kept as
// artefacts under artefacts/.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppProcess.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

using app_test::lineAfter;
using app_test::readFile;
using app_test::spawn;
using app_test::waitFor;
namespace fs = std::filesystem;

struct Exit {
  int status = -1;  // exit status, -1 when killed or timed out
  std::string out;
  std::string err;
};

class AppEndToEndTest : public app_test::AppProcessTest {
 protected:
  AppEndToEndTest() : AppProcessTest("app-e2e") {}

  // Runs the program headless with its home under the test's folder.
  Exit runApp(int port, const std::string& run, std::vector<std::string> args, const std::string& password = "") {
    std::vector<std::string> all = {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--out",
                                    (artefacts() / run).string(), "--settle", "6"};
    all.insert(all.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = {{"NR_HOME", (root_ / "client-home").string()}};
    if (!password.empty()) env["NR_PASSWORD"] = password;
    ::unsetenv("NR_PASSWORD");
    const pid_t pid = spawn(NR_APP_PROGRAM, all, env, root_ / (run + ".out"), root_ / (run + ".err"));
    Exit e;
    e.status = waitFor(pid, 400);
    e.out = readFile(root_ / (run + ".out"));
    e.err = readFile(root_ / (run + ".err"));
    return e;
  }

  static fs::path artefacts() { return fs::absolute("artefacts"); }

  static void expectPicture(const fs::path& path, int width, int height) {
    const std::string bytes = readFile(path);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(image->pixelWidth(), width) << path;
    EXPECT_EQ(image->pixelHeight(), height) << path;
    // Something was drawn: not a single colour.
    const auto& px = image->pixels();
    std::size_t differing = 0;
    for (auto p : px) differing += p != px.front();
    EXPECT_GT(differing, px.size() / 20) << path;
  }
};

TEST_F(AppEndToEndTest, LogsInDrawsTheHomePageAndAPostStaysOnTopAcrossRestartsOfBothPrograms) {
  int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");

  const std::string text = "端到端测试：重启之后还在最上面 /微笑";
  Exit first = runApp(port, "first", {"--account", "xiaoyu", "--pages", "home,mentions", "--post", text}, "sample123");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("logged in as xiaoyu"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("posted " + text), std::string::npos) << first.out;
  for (const char* page : {"home", "mentions"}) {
    expectPicture(artefacts() / "first" / (std::string(page) + "_portrait.png"), 768, 1024);
    expectPicture(artefacts() / "first" / (std::string(page) + "_landscape.png"), 1024, 768);
  }
  expectPicture(artefacts() / "first" / "login_portrait.png", 768, 1024);
  // The post is the newest message of the home timeline.
  const std::string top = lineAfter(first.out, "home-top ");
  ASSERT_FALSE(top.empty()) << first.out;
  const std::string topId = top.substr(0, top.find(' '));
  EXPECT_EQ(top.substr(topId.size() + 1), text);
  EXPECT_GT(std::stoll(topId), 0);
  // The home pictures show the post as their first row, whole.
  EXPECT_EQ(lineAfter(first.out, "home-shown portrait "), topId) << first.out;
  EXPECT_EQ(lineAfter(first.out, "home-shown landscape "), topId) << first.out;

  // Both programs again: the stored account logs in by itself, and the post
  // is still on top, from the service's store and the client's caches.
  stopService();
  port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  // The second run writes into a folder that holds pictures of an earlier
  // run and a file of the user's: the earlier pictures go (this run logs in
  // by itself and draws no login page), the user's file stays.
  fs::create_directories(artefacts() / "second");
  for (const char* stale : {"login_portrait.png", "mentions_landscape.png", "home_portrait.png"})
    fs::copy_file(artefacts() / "first" / "home_portrait.png", artefacts() / "second" / stale,
                  fs::copy_options::overwrite_existing);
  { std::ofstream(artefacts() / "second" / "notes.txt") << "keep"; }
  Exit second = runApp(port, "second", {"--pages", "home"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("logged in automatically as xiaoyu"), std::string::npos) << second.out;
  EXPECT_FALSE(fs::exists(artefacts() / "second" / "login_portrait.png"));
  EXPECT_FALSE(fs::exists(artefacts() / "second" / "mentions_landscape.png"));
  EXPECT_EQ(readFile(artefacts() / "second" / "notes.txt"), "keep");
  EXPECT_EQ(lineAfter(second.out, "home-top "), top) << second.out;
  expectPicture(artefacts() / "second" / "home_portrait.png", 768, 1024);
  expectPicture(artefacts() / "second" / "home_landscape.png", 1024, 768);
}

TEST_F(AppEndToEndTest, AWrongPasswordEndsTheProgramWithAnError) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  Exit e = runApp(port, "wrong-password", {"--account", "xiaoyu", "--pages", "home"}, "not-the-password");
  EXPECT_EQ(e.status, 1) << e.out << e.err;
  EXPECT_NE(e.err.find("the login of xiaoyu failed"), std::string::npos) << e.err;
  EXPECT_EQ(e.out.find("home-top"), std::string::npos) << e.out;
}

TEST_F(AppEndToEndTest, ADataFolderThatCannotBeWrittenEndsTheProgramWithOneMessage) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  // The home lies under a plain file: nothing can be made there, whoever
  // runs the program (the super-user too).
  { std::ofstream(root_ / "a-file") << "not a folder"; }
  const fs::path home = root_ / "a-file" / "home";
  const pid_t pid = spawn(NR_APP_PROGRAM,
                          {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--account", "xiaoyu",
                           "--out", (artefacts() / "unwritable").string(), "--settle", "1"},
                          {{"NR_HOME", home.string()}, {"NR_PASSWORD", "sample123"}}, root_ / "unwritable.out",
                          root_ / "unwritable.err");
  const app_test::Ended ended = app_test::waitForEnd(pid, 120);
  const std::string out = readFile(root_ / "unwritable.out");
  const std::string err = readFile(root_ / "unwritable.err");
  EXPECT_TRUE(ended.exited) << "signal " << ended.signal;
  EXPECT_NE(ended.status, 0) << out << err;
  // One line that names the folder and the reason, nothing else.
  EXPECT_EQ(err, "microblog_pad: cannot write the data folder " + home.string() +
                     ": Not a directory. Set NR_HOME to a folder this user can write.\n");
  EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
  EXPECT_EQ(out.find("logged in"), std::string::npos) << out;
}

TEST_F(AppEndToEndTest, WithADisplayTheWindowOpensAndSigtermClosesItCleanly) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  const std::string server = "127.0.0.1:" + std::to_string(port);
  // SDL's offscreen driver stands in for the display; a leak would end the
  // program with status 23 instead of 0.
  const std::map<std::string, std::string> env = {{"NR_HOME", (root_ / "client-home").string()},
                                                  {"DISPLAY", ":nr-test"},
                                                  {"SDL_VIDEODRIVER", "offscreen"},
                                                  {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0"},
                                                  {"LSAN_OPTIONS", "exitcode=23"}};
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--server", server}, env, root_ / "window.out", root_ / "window.err");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (readFile(root_ / "window.out").find("window open") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(readFile(root_ / "window.out").find("window open"), std::string::npos) << readFile(root_ / "window.err");
  // SIGTERM reaches the window as SDL's quit event.
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitFor(pid, 60), 0) << readFile(root_ / "window.err");
  EXPECT_EQ(readFile(root_ / "window.err").find("running headless"), std::string::npos);
  // The server given on the command line is in the stored settings.
  bool stored = false;
  for (const auto& f : fs::recursive_directory_iterator(root_ / "client-home"))
    if (f.path().extension() == ".plist" && readFile(f.path()).find(server) != std::string::npos) stored = true;
  EXPECT_TRUE(stored);
}

}  // namespace
