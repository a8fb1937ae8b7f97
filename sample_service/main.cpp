// The sample service program.
//
//   nr_sample_service --data <folder> [--port-file <file>] [--port <n>]
//                     [--seed-messages <n>] [--lbs-user <name> --lbs-password <text>]
//                     [--music <folder of the seed songs' MP3 files>]
//                     [--idle-timeout <s>] [--head-timeout <s>] [--body-timeout <s>]
//                     [--body-min-rate <bytes/s>] [--send-timeout <s>] [--max-connections <n>]
//                     [--reserved-handles <n>] [--body-room <n>] [--address-body-room <n>]
//                     [--small-body-room <n>] [--small-body <n>]
//                     [--report-bytes <n>] [--report-folder-bytes <n>]
//                     [--audio-bytes <n>] [--account-audio-bytes <n>] [--store-bytes <n>]
//                     [--account-store-share <n>] [--address-reports-per-day <n>] [--copies-as-kept 0|1]
//
// Serves on 127.0.0.1 (a free port unless --port is given), prints
// "listening <url>" on standard output once it serves, writes the port number
// to the port file (atomically: the file exists only with the whole number in
// it) and runs until SIGINT or SIGTERM, then removes the port file.

#include <signal.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "location_sdk/ZLBSSettings.h"
#include "sample_service/SampleService.h"

namespace {

int usage() {
  std::cerr << "usage: nr_sample_service --data <folder> [--port-file <file>] [--port <n>] [--seed-messages <n>]"
               " [--lbs-user <name> --lbs-password <text>] [--music <folder>]"
               " [--idle-timeout <s>] [--head-timeout <s>] [--body-timeout <s>] [--body-min-rate <bytes/s>]"
               " [--send-timeout <s>]"
               " [--max-connections <n>] [--reserved-handles <n>]"
               " [--body-room <n>] [--address-body-room <n>] [--small-body-room <n>] [--small-body <n>]"
               " [--report-bytes <n>] [--report-folder-bytes <n>] [--audio-bytes <n>] [--account-audio-bytes <n>]"
               " [--account-pictures <n>] [--account-picture-bytes <n>] [--picture-window-count <n>]"
               " [--picture-window-bytes <n>] [--resized-picture-bytes <n>] [--store-bytes <n>]"
               " [--post-window-count <n>] [--post-day-bytes <n>]"
               " [--account-store-share <n>] [--address-reports-per-day <n>] [--copies-as-kept 0|1]\n";
  return 2;
}

// A time-out in seconds (0 turns it off).
bool seconds(const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0) || v > 86400) return false;
  out = v;
  return true;
}

// Bytes a second (0 turns the floor off).
bool rate(const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0) || v > 1e12) return false;
  out = v;
  return true;
}

bool count(const char* text, std::size_t& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 1'000'000) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

// A size in bytes, from 1 byte to 1 GiB.
bool bytes(const char* text, std::size_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > (1LL << 30)) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

// A size in bytes up to 1 GiB, or 0 (the bound turned off).
bool bytesOrNone(const char* text, std::size_t& out) {
  if (std::strcmp(text, "0") == 0) {
    out = 0;
    return true;
  }
  return bytes(text, out);
}

// A size of the whole store in bytes, from 1 MiB to 1 TiB.
bool storeBytes(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < (1LL << 20) || v > (1LL << 40)) return false;
  out = static_cast<std::uint64_t>(v);
  return true;
}

// What the allocator holds free goes back to the system: a flood of large
// requests and answers (bodies, pictures) leaves megabytes free in the
// arenas of the threads that handled them, which the allocator otherwise
// keeps for good.
void giveBackFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// A port number (0: a free one).
bool port(const char* text, std::uint16_t& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 65535) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

bool writePortFile(const std::string& path, std::uint16_t port) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  sample::SampleServiceOptions options;
  const ZLBSSettings lbs = ZLBSSettings::defaults();
  options.lbsUser = lbs.usrName;
  options.lbsPassword = lbs.password;
  std::string portFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--data" && (v = value())) options.dataFolder = v;
    else if (arg == "--port-file" && (v = value())) portFile = v;
    else if (arg == "--port" && (v = value()) && port(v, options.limits.port)) continue;
    else if (arg == "--lbs-user" && (v = value())) options.lbsUser = v;
    else if (arg == "--music" && (v = value())) options.musicSeedFolder = v;
    else if (arg == "--lbs-password" && (v = value())) options.lbsPassword = v;
    else if (arg == "--seed-messages" && (v = value())) options.seedMessages = std::max(20, std::atoi(v));
    else if (arg == "--idle-timeout" && (v = value()) && seconds(v, options.limits.idleTimeout)) continue;
    else if (arg == "--head-timeout" && (v = value()) && seconds(v, options.limits.headTimeout)) continue;
    else if (arg == "--body-timeout" && (v = value()) && seconds(v, options.limits.bodyTimeout)) continue;
    else if (arg == "--body-min-rate" && (v = value()) && rate(v, options.limits.bodyMinRate)) continue;
    else if (arg == "--send-timeout" && (v = value()) && seconds(v, options.limits.sendTimeout)) continue;
    else if (arg == "--max-connections" && (v = value()) && count(v, options.limits.maxConnections)) continue;
    else if (arg == "--reserved-handles" && (v = value()) && count(v, options.limits.reservedHandles)) continue;
    else if (arg == "--body-room" && (v = value()) && bytesOrNone(v, options.limits.maxBufferedBodies)) continue;
    else if (arg == "--address-body-room" && (v = value()) && bytesOrNone(v, options.limits.peerBufferedBodies)) continue;
    else if (arg == "--small-body-room" && (v = value()) && bytesOrNone(v, options.limits.smallBodyRoom)) continue;
    else if (arg == "--small-body" && (v = value()) && bytes(v, options.limits.smallBody)) continue;
    else if (arg == "--report-bytes" && (v = value()) && bytes(v, options.kept.maxReportBytes)) continue;
    else if (arg == "--report-folder-bytes" && (v = value()) && bytes(v, options.kept.maxReportFolderBytes)) continue;
    else if (arg == "--audio-bytes" && (v = value()) && bytes(v, options.kept.maxAudioBytes)) continue;
    else if (arg == "--account-audio-bytes" && (v = value()) && bytes(v, options.kept.maxAudioBytesPerAccount)) continue;
    else if (arg == "--account-pictures" && (v = value()) && count(v, options.kept.maxPicturesPerAccount)) continue;
    else if (arg == "--account-picture-bytes" && (v = value()) && bytes(v, options.kept.maxPictureBytesPerAccount)) continue;
    else if (arg == "--picture-window-count" && (v = value()) && count(v, options.kept.pictureWindowCount)) continue;
    else if (arg == "--picture-window-bytes" && (v = value()) && bytes(v, options.kept.pictureWindowBytes)) continue;
    else if (arg == "--resized-picture-bytes" && (v = value()) && bytes(v, options.kept.maxResizedPictureBytes)) continue;
    else if (arg == "--post-window-count" && (v = value()) && count(v, options.posts.windowCount)) continue;
    else if (arg == "--post-day-bytes" && (v = value()) && bytes(v, options.posts.dayBytes)) continue;
    else if (arg == "--store-bytes" && (v = value()) && storeBytes(v, options.kept.maxStoreBytes)) continue;
    else if (arg == "--account-store-share" && (v = value()) && count(v, options.kept.accountShare)) continue;
    else if (arg == "--address-reports-per-day" && (v = value()) && count(v, options.kept.reportsPerAddressDay)) continue;
    else if (arg == "--copies-as-kept" && (v = value()) && (std::string(v) == "0" || std::string(v) == "1"))
      options.kept.copiesAsKept = std::string(v) == "1";
    else return usage();
  }
  if (options.dataFolder.empty()) return usage();

  // The signals are taken by sigwait below, never by a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  auto service = sample::SampleService::start(options, &error);
  if (!service) {
    std::cerr << "nr_sample_service: " << error << "\n";
    return 1;
  }
  if (!portFile.empty() && !writePortFile(portFile, service->port())) {
    std::cerr << "nr_sample_service: cannot write " << portFile << "\n";
    return 1;
  }
  std::cout << "listening " << service->url("") << std::endl;

  // Until a stop signal; every two seconds while requests came within the
  // last 30 (what a request held may be freed a while after it, as its
  // client reads the answer or goes), the free pages go back.
  std::size_t answered = service->requestCount();
  int quietPauses = 0;
  constexpr int kTrimmedQuietPauses = 15;
  for (;;) {
    const timespec pause{2, 0};
    if (sigtimedwait(&stopSignals, nullptr, &pause) > 0) break;
    const std::size_t now = service->requestCount();
    quietPauses = now != answered ? 0 : std::min(quietPauses + 1, kTrimmedQuietPauses + 1);
    answered = now;
    if (quietPauses <= kTrimmedQuietPauses) giveBackFreePages();
  }
  service.reset();
  if (!portFile.empty()) std::filesystem::remove(portFile);
  return 0;
}
