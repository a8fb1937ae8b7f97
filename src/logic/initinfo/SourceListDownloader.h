#pragma once
// The download of the message-source list: one GET of an http or https
// address, its body capped in size, handed over whole or not at all.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/NRDirectDownloader.h"

namespace nr_initinfo {

class SourceListDownloader : public NRDirectDownloader {
 public:
  // Called once on the starting thread: the body, or nothing on failure.
  using Done = std::function<void(std::optional<pf::core::Bytes> body)>;

  explicit SourceListDownloader(Done done);

  // Whether the address is one the list may be fetched from: http or https.
  static bool isFetchableAddress(std::string_view url);

  // Starts the GET; false (and no call of Done) when the address is not
  // fetchable or nothing could be started.
  bool start(const std::string& url);
  // Any thread; nothing is handed over afterwards.
  void cancel() { cancelFetch(); }

 protected:
  void onBody(pf::core::Bytes body) override;
  void onFailure(int code) override;

 private:
  Done done_;
};

}  // namespace nr_initinfo
