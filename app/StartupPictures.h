#pragma once
// The bundle pictures a start needs, decoded while the start waits anyway.
//
// A start that reaches the root page records the names of the bundle
// pictures the program asked for by then (kMaxNames at most, one per line) in
// the caches folder. The next start, once launched, decodes those into the
// named-picture cache on a thread of its own at the lowest priority (the
// idle class): it runs when the processor would otherwise wait (behind the
// splash, the login form's slide, the server's answers), so the root page
// finds its pictures decoded. Other work given to the thread (opening
// libraries) runs first, at the ordinary priority. The
// pictures are the same ones the program would decode itself; a name that no
// longer names a picture is passed over. A home without a list yet (a first
// start) reads the bundle's list of what a first start needs. The list is
// written again only when
// what was asked for differs from it, and what was decoded ahead and not
// asked for by then is let go.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pf::gfx {
class NamedImageCache;
}

class StartupPictures {
 public:
  static constexpr std::size_t kMaxNames = 256;
  static constexpr std::size_t kMaxNameLength = 255;

  // `ahead`: other work for the same thread, done before the pictures (the
  // opening of libraries the start will need). `firstListPath`: the list
  // read when `listPath` does not exist yet (the bundle's list of what a
  // first start needs).
  StartupPictures(pf::gfx::NamedImageCache& cache, std::string listPath, std::function<void()> ahead = {},
                  std::string firstListPath = {});
  // Stops the thread between two pictures and waits for it.
  ~StartupPictures();
  StartupPictures(const StartupPictures&) = delete;
  StartupPictures& operator=(const StartupPictures&) = delete;

  // The list in the caches folder of the current home.
  static std::string defaultListPath();
  // The bundle's list for a first start (empty when the bundle has none).
  static std::string bundleListPath();

  // Reads the list and starts the thread (none when the list is empty and
  // there is no other work).
  void start();
  // Stops the thread, writes the names the cache has been asked for when
  // they differ from the list read, and lets the cache forget what was
  // decoded ahead and not asked for. False when the file could not be
  // written.
  bool record();
  // Stops the thread between two pictures and waits for it.
  void stop();
  // Waits until the thread has gone through the whole list.
  void wait();

  // The names read by start(), in their order.
  const std::vector<std::string>& listed() const { return listed_; }

  // The names of a list file's text: one per line, blank and overlong
  // lines left out, repeats once, kMaxNames at most.
  static std::vector<std::string> parse(const std::string& text);

 private:
  pf::gfx::NamedImageCache& cache_;
  std::string path_;
  std::function<void()> ahead_;
  std::string firstPath_;
  std::vector<std::string> listed_;
  std::atomic<bool> stopping_{false};
  std::mutex priorityMutex_;
  std::thread thread_;
};
