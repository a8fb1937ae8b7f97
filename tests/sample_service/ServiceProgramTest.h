#pragma once
// A fixture around the sample service as its own program: each test gets a
// fresh folder named after it, the program runs on it with 40 seeded messages
// (its standard error kept in the folder's service.log), and the test speaks
// to it over HTTP: commands, sign-ins, the codes its log gives.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "wire/MessageStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {

// Every seeded account's password, "sample123", as its upper-case MD5.
inline constexpr const char* kSeededDigest = "4E91B1CBE42B5C884DE47D4C7FDA0555";

class ServiceProgramTest : public ::testing::Test {
 protected:
  // `prefix` starts the name of each test's folder.
  explicit ServiceProgramTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = std::filesystem::current_path() /
           (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    start();
  }
  void TearDown() override {
    stop();
    std::filesystem::remove_all(dir_);
  }

  // Starts the program on the test's data folder (again after stop()).
  void start() {
    std::filesystem::remove(dir_ / "port");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int err = ::open((dir_ / "service.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(err, 2);
      for (const auto& [name, value] : environment_) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<std::string> args{NR_SAMPLE_SERVICE, "--data", (dir_ / "data").string(), "--port-file",
                                    (dir_ / "port").string(), "--seed-messages", "40"};
      args.insert(args.end(), options_.begin(), options_.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(NR_SAMPLE_SERVICE, argv.data());
      ::_exit(127);
    }
    // The program is another process: its port file, awaited (the bound only guards against a hang).
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    while (!std::filesystem::exists(dir_ / "port") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port_ = 0;
    std::ifstream(dir_ / "port") >> port_;
    ASSERT_GT(port_, 0);
  }
  // Runs the program again with these options besides its data folder.
  void restartWith(std::vector<std::string> options) {
    stop();
    options_ = std::move(options);
    start();
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Ends the program at once (SIGKILL), whatever it is doing.
  void killNow() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // The processor time the program has used so far, in seconds.
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i)
      if (i >= 12) ticks += std::stod(field);  // user and system time
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // A figure of the program's memory from its status, in MiB ("VmRSS", "VmHWM").
  double residentMiB(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
  }
  // Starts the program's resident peak ("VmHWM") again from what it holds now.
  bool resetResidentPeak() const {
    std::ofstream out("/proc/" + std::to_string(pid_) + "/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
  }

  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  Answer send(const std::string& function, const nrloop::CommandAttrs& body, const std::string& sid = {}) const {
    return readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  Answer signInAs(const std::string& account, const std::string& digest = kSeededDigest) const {
    nrloop::CommandAttrs body;
    body.set("un", account).set("pwd", digest);
    return send("login", body);
  }
  // The session of a sign-in; empty when refused.
  std::string signIn(const std::string& account, const std::string& digest = kSeededDigest) const {
    const Answer a = signInAs(account, digest);
    return a.ret() == 0 && a.body ? a.body->string("sid").value_or("") : "";
  }
  // What the program wrote to its standard error so far.
  std::string serviceLog() const {
    std::ifstream in(dir_ / "service.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The code the program's log gives for the number, once it is a new one
  // (a bounded wait for another process's output).
  std::string codeFromLog(const std::string& mobile) {
    const std::regex line("verification code for mobile " + mobile + ": ([0-9]{6})");
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    std::string code;
    do {
      const std::string log = serviceLog();
      for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        code = (*it)[1];
      if (code != lastCode_[mobile]) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    lastCode_[mobile] = code;
    return code;
  }
  // The account's conversation with `with`, newest first (a page of 100).
  std::vector<brisel::PrivateMsg> conversation(const std::string& sid, const std::string& with) const {
    nrloop::CommandAttrs body;
    body.set("hostId", with).set("pageSize", std::int32_t{100});
    return send("getPrivateMsgList", body, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value_or(
        std::vector<brisel::PrivateMsg>{});
  }

  std::filesystem::path dir_;
  std::vector<std::string> options_;  // the program's options besides its folders
  std::vector<std::pair<std::string, std::string>> environment_;  // set for the program besides the test's own

 private:
  std::string prefix_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::map<std::string, std::string> lastCode_;
};

}  // namespace sample_test
