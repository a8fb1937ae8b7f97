/*
 * Keeps a list of picture names between starts and has a worker thread prefetch them into the
 * shared cache. start() fills listed_ before it creates the thread, which then walks that vector
 * without a lock. record() therefore joins the thread first, and only then compares and replaces
 * the list. The mutex guards just the handover of the thread's priority between the worker and
 * stop().
 */
#include "StartupPictures.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Paths.h"
#include "pf/gfx/ImageCache.h"

StartupPictures::StartupPictures(pf::gfx::NamedImageCache& cache, std::string listPath, std::function<void()> ahead,
                                 std::string firstListPath)
    : cache_(cache), path_(std::move(listPath)), ahead_(std::move(ahead)), firstPath_(std::move(firstListPath)) {}

StartupPictures::~StartupPictures() { stop(); }

std::string StartupPictures::defaultListPath() { return pf::core::Paths::caches() + "/StartupPictures.txt"; }

std::string StartupPictures::bundleListPath() {
  auto bundle = pf::core::Bundle::mainBundle();
  return bundle ? bundle->pathForResource("StartupPictures", "txt").value_or("") : "";
}

std::vector<std::string> StartupPictures::parse(const std::string& text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::istringstream lines(text);
  std::string line;
  // Skipped lines and repeats do not count towards the limit: "a", "", "a", "b" gives two names.
  while (names.size() < kMaxNames && std::getline(lines, line)) {
    if (line.empty() || line.size() > kMaxNameLength) continue;
    if (seen.insert(line).second) names.push_back(line);
  }
  return names;
}

void StartupPictures::start() {
  if (thread_.joinable()) return;
  std::ifstream in(path_, std::ios::binary);
  // A successful open() clears the failure left by the first attempt, so the test below holds for
  // either file.
  if (!in && !firstPath_.empty()) in.open(firstPath_, std::ios::binary);
  if (in) {
    std::string text;
    // Room for 256 names of 255 bytes with their newlines, 65536 bytes; anything beyond is not
    // read, and gcount() then trims the buffer.
    text.resize(kMaxNames * (kMaxNameLength + 1));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    listed_ = parse(text);
  }
  if (listed_.empty() && !ahead_) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    // The other work first, at the ordinary priority: opening a library
    // holds the loader's lock, which other threads may need meanwhile.
    if (ahead_) ahead_();
    {
      // The pictures take only the time no other thread of the machine
      // wants; stop() puts the ordinary priority back before it waits.
      std::lock_guard lock(priorityMutex_);
      // If stop() took the lock first, the thread leaves before lowering itself; otherwise stop()
      // raises it afterwards. Either way the join never waits on an idle-class thread.
      if (stopping_) return;
      sched_param param{};
      pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    }
    for (const auto& name : listed_) {
      if (stopping_) return;
      cache_.prefetch(name);
    }
  });
}

bool StartupPictures::record() {
  stop();
  cache_.forgetPrefetched();
  std::vector<std::string> names = cache_.names();
  std::sort(names.begin(), names.end());
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.size() > kMaxNameLength || n.find('\n') != std::string::npos; }),
              names.end());
  // The names are sorted, so of 300 the first 256 in byte order stay.
  if (names.size() > kMaxNames) names.resize(kMaxNames);
  std::vector<std::string> listed = listed_;
  std::sort(listed.begin(), listed.end());
  if (names == listed) return true;
  std::string text;
  for (const auto& n : names) text += n + "\n";
  if (pf::core::writeFileAtomically(path_, text, 0600) != 0) return false;
  listed_ = std::move(names);
  return true;
}

void StartupPictures::stop() {
  {
    std::lock_guard lock(priorityMutex_);
    stopping_ = true;
    // A busy machine would give the lowest priority almost no time to end
    // the picture it is on.
    if (thread_.joinable()) {
      sched_param param{};
      pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &param);
    }
  }
  wait();
}

void StartupPictures::wait() {
  // After the join the thread is no longer joinable, so repeated calls return at once.
  if (thread_.joinable()) thread_.join();
}
