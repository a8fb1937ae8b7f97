// The program's options: values, the environment, and refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppOptions.h"

namespace {

// Turns the arguments into the argc and argv a real main would receive, with the program name in
// slot 0. The by-value vector gives writable strings for char*, and they live until the call
// returns. The array holds exactly argc pointers with no null entry after them, so the count is
// what bounds it.
std::optional<AppOptions> parse(std::vector<std::string> args, std::string* error) {
  std::vector<char*> argv;
  static std::string name = "microblog_pad";
  argv.push_back(name.data());
  for (auto& a : args) argv.push_back(a.data());
  return AppOptions::parse(static_cast<int>(argv.size()), argv.data(), error);
}

class AppOptionsTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so values from the caller's shell or an earlier
  // test would otherwise reach parse and change its defaults.
  void SetUp() override {
    ::unsetenv("NR_SERVER");
    ::unsetenv("NR_HEADLESS");
    ::unsetenv("NR_PASSWORD");
    ::unsetenv("NR_PLANTED_CRASH");
    ::unsetenv("NR_CLOSE_WINDOW_AFTER");
    ::unsetenv("NR_INSPECT");
    ::unsetenv("NR_DEBUG");
  }
  // Clears the same variables again, so what a test sets does not outlive it.
  void TearDown() override { SetUp(); }
};

TEST_F(AppOptionsTest, ReadsEveryOptionAndDefaultsToAllPages) {
  std::string error;
  auto o = parse({"--server", "127.0.0.1:8123", "--headless", "--account", "xiaoyu", "--pages", "home,hall",
                  "--out", "pics", "--post", "你好", "--settle", "2.5", "--timing",
                  "--inspect", "screen.json"},
                 &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "127.0.0.1:8123");
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->account, "xiaoyu");
  // Stays absent although many options are given: no password option is among them and SetUp
  // removed NR_PASSWORD.
  EXPECT_FALSE(o->password);
  EXPECT_EQ(o->pages, (std::vector<std::string>{"home", "hall"}));
  EXPECT_EQ(o->outFolder, "pics");
  EXPECT_EQ(o->post, "你好");
  EXPECT_DOUBLE_EQ(o->settle, 2.5);
  EXPECT_TRUE(o->timing);
  EXPECT_EQ(o->inspect, "screen.json");
  EXPECT_FALSE(o->help);
  ASSERT_TRUE(parse({"--help"}, &error));
  EXPECT_TRUE(parse({"--help"}, &error)->help);

  auto plain = parse({}, &error);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->server);
  EXPECT_FALSE(plain->headless);
  // Without --pages the list is the full set of known pages, not an empty one.
  EXPECT_EQ(plain->pages, AppOptions::knownPages());
  EXPECT_FALSE(plain->inspect);
  // An option that takes a value is refused when it comes last with nothing after it.
  EXPECT_FALSE(parse({"--inspect"}, &error));
  ::setenv("NR_INSPECT", "from-env.json", 1);
  EXPECT_EQ(parse({}, &error)->inspect, "from-env.json");
}

TEST_F(AppOptionsTest, TheEnvironmentGivesServerHeadlessAndPasswordAndTheCommandLineWins) {
  ::setenv("NR_SERVER", "127.0.0.1:9000", 1);
  ::setenv("NR_HEADLESS", "1", 1);
  ::setenv("NR_PASSWORD", "sample123", 1);
  std::string error;
  auto o = parse({}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "127.0.0.1:9000");
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->password, "sample123");
  // NR_SERVER still holds port 9000 here, so getting 9001 shows that the command line takes
  // precedence.
  o = parse({"--server", "localhost:9001"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "localhost:9001");
}

TEST_F(AppOptionsTest, TheDebugLinesAreOnOnlyWithNrDebugSetTo1) {
  // A null value stands for an unset variable. Only the exact text "1" turns the lines on; "0", an
  // empty value and "yes" all leave them off.
  const std::vector<std::pair<const char*, bool>> cases = {{nullptr, false}, {"1", true}, {"0", false},
                                                           {"", false}, {"yes", false}};
  for (const auto& [value, on] : cases) {
    if (value)
      ::setenv("NR_DEBUG", value, 1);
    else
      ::unsetenv("NR_DEBUG");
    std::string error;
    auto o = parse({}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->debug, on) << (value ? value : "(unset)");
  }
}

// --help names every variable the program reads (the two of its own tests
// apart), and the run script's folder as the script's.
TEST_F(AppOptionsTest, TheUsageNamesTheEnvironment) {
  const std::string usage = AppOptions::usage();
  // The space after NR_POSITION is deliberate: without it, NR_POSITION_FILE alone would satisfy
  // the search.
  for (const char* name : {"NR_HOME", "XDG_DATA_HOME", "NR_SERVER", "NR_HEADLESS", "NR_PASSWORD", "NR_INSPECT",
                           "NR_DEBUG", "NR_CA_FILE", "NR_NETWORK", "NR_POSITION ", "NR_POSITION_FILE",
                           "NR_AUDIO_SINK", "NR_AUDIO_INPUT", "NR_MUSIC_FOLDER", "NR_PHOTO_LIBRARY", "NR_BUNDLE_DIR",
                           "DISPLAY", "WAYLAND_DISPLAY"})
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  const auto runDir = usage.find("NR_RUN_DIR");
  ASSERT_NE(runDir, std::string::npos);
  // The search starts at NR_RUN_DIR, so a mention of the script earlier in the text does not
  // count.
  EXPECT_NE(usage.find("scripts/run.sh", runDir), std::string::npos);
  EXPECT_EQ(usage.find("NR_PLANTED_CRASH"), std::string::npos);
  EXPECT_EQ(usage.find("NR_CLOSE_WINDOW_AFTER"), std::string::npos);
}

TEST_F(AppOptionsTest, ThePasswordComesFromTheFirstLineOfTheFile) {
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before parse reads it. The line ends in CRLF, so the expected password shows that the
    // carriage return is dropped along with the newline.
    std::ofstream("password.txt") << "sample123\r\nsecond line\n";
  }
  std::string error;
  auto o = parse({"--password-file", "password.txt"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->password, "sample123");
}

TEST_F(AppOptionsTest, RefusesWhatItCannotUse) {
  // Each entry is one whole command line. Ports 0 and 70000 fall on either side of the usable
  // range 1 to 65535.
  const std::vector<std::vector<std::string>> cases = {
      {"--password", "sample123"},  // never on the command line
      {"--server"},
      {"--server", "127.0.0.1"},
      {"--server", "127.0.0.1:0"},
      {"--server", "127.0.0.1:70000"},
      {"--server", "a b:80"},
      {"--server", "host:80/path"},
      {"--pages", "home,nowhere"},
      {"--settle", "soon"},
      {"--settle", "-1"},
      {"--password-file", "no-such-file"},
      {"--account"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a message found below comes from this very refusal.
    std::string error;
    EXPECT_FALSE(parse(c, &error)) << c.front();
    EXPECT_FALSE(error.empty()) << c.front();
  }
}

// The two variables of the program's own tests: read when valid, refused
// otherwise, absent by default.
TEST_F(AppOptionsTest, TestOnlyVariablesForAPlantedCrashAndClosingTheWindow) {
  std::string error;
  auto none = parse({}, &error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->plantedCrash);
  EXPECT_FALSE(none->closeWindowAfter);

  ::setenv("NR_PLANTED_CRASH", "worker", 1);
  ::setenv("NR_CLOSE_WINDOW_AFTER", "1.5", 1);
  auto set = parse({}, &error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->plantedCrash, std::optional<std::string>("worker"));
  EXPECT_EQ(set->closeWindowAfter, std::optional<double>(1.5));

  struct Case {
    const char* name;
    const char* value;
  };
  // "nan" needs its own case because every ordered comparison with it is false: a check for less
  // than zero stops -2 but lets nan through.
  const Case refused[] = {{"NR_PLANTED_CRASH", "everywhere"}, {"NR_CLOSE_WINDOW_AFTER", "soon"},
                          {"NR_CLOSE_WINDOW_AFTER", "-2"}, {"NR_CLOSE_WINDOW_AFTER", "nan"}};
  for (const auto& c : refused) {
    // Removes the previous case's variable, so a refusal can only come from the one set next.
    SetUp();
    ::setenv(c.name, c.value, 1);
    error.clear();
    EXPECT_FALSE(parse({}, &error)) << c.name << "=" << c.value;
    // The message must name the variable at fault, since the user typed no option that would point
    // to it.
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
  }
}

}  // namespace
