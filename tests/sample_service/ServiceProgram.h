#pragma once
// The sample service as its own program for a test: started on a data folder,
// reached over HTTP on the port it writes, signed in to as any seeded account,
// and stopped with SIGTERM (also when the test ends early).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "../support/hang_guard.h"

namespace sample_test {

class ServiceProgram {
 public:
  explicit ServiceProgram(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~ServiceProgram() { stop(); }
  ServiceProgram(const ServiceProgram&) = delete;
  ServiceProgram& operator=(const ServiceProgram&) = delete;

  // Starts the program on the folder's data; true once it serves.
  bool start() {
    const auto portFile = folder_ / "port";
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {NR_SAMPLE_SERVICE, "--data", (folder_ / "data").string(), "--port-file",
                                     portFile.string()};
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(NR_SAMPLE_SERVICE, argv.data());
      ::_exit(127);
    }
    if (pid_ <= 0) return false;
    // The program is another process: its port file, awaited (the bound only guards against a hang).
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int port = 0;
    std::ifstream(portFile) >> port;
    port_ = static_cast<std::uint16_t>(port);
    return port_ != 0;
  }

  // SIGTERM and the program's exit status (-1: it did not exit by itself).
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::filesystem::path& folder() const { return folder_; }
  std::uint16_t port() const { return port_; }

  Answer command(const std::string& function, const nrloop::CommandAttrs& body, const std::string& sid = {}) const {
    return readAnswer(rawPost(port_, "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }

  // The session of a seeded account (every one has the password "sample123",
  // sent as its upper-case MD5); empty when refused.
  std::string login(const std::string& account) const {
    nrloop::CommandAttrs body;
    body.set("un", account).set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
    const Answer a = command("login", body);
    return a.body && a.ret() == 0 ? a.body->string("sid").value_or("") : "";
  }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
};

}  // namespace sample_test
