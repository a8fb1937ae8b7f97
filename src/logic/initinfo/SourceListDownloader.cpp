/*
 * Checks the scheme of an address, starts its fetch and passes the first outcome, body or nothing,
 * to the callback.
 */
#include "initinfo/SourceListDownloader.h"

#include <utility>

namespace nr_initinfo {

namespace {

// Only text is lowered, so prefix has to be in lower case already.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

SourceListDownloader::SourceListDownloader(Done done) : done_(std::move(done)) {}

bool SourceListDownloader::isFetchableAddress(std::string_view url) {
  return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool SourceListDownloader::start(const std::string& url) {
  if (!isFetchableAddress(url)) return false;
  return startFetch(url, false);
}

void SourceListDownloader::onBody(pf::core::Bytes body) {
  // The callback is emptied before it runs, so a second outcome finds nothing left to call.
  if (done_) std::exchange(done_, nullptr)(std::move(body));
}

void SourceListDownloader::onFailure(int) {
  if (done_) std::exchange(done_, nullptr)(std::nullopt);
}

}  // namespace nr_initinfo
