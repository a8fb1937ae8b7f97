#pragma once
// One resource of a page fetched over pf::net: http and https only, its body
// capped in size. The completion runs once on the starting thread's run loop
// (never from inside start()); cancel() or destroying the fetch silences it.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Value.h"
#include "pf/net/URLError.h"
#include "pf/net/URLRequest.h"
#include "pf/net/URLResponse.h"

namespace pf::web {

struct FetchResult {
  std::optional<pf::net::URLResponse> response;
  pf::core::Bytes body;
  std::optional<pf::net::URLError> error;  // set when the fetch failed
};

class ResourceFetch {
 public:
  using Completion = std::function<void(FetchResult)>;
  // Called while the body arrives with the bytes received so far.
  using Progress = std::function<void(const pf::net::URLResponse&, std::size_t received)>;

  ResourceFetch(pf::net::URLRequest request, std::size_t maxBytes, Completion completion);
  ~ResourceFetch();
  ResourceFetch(const ResourceFetch&) = delete;
  ResourceFetch& operator=(const ResourceFetch&) = delete;

  void setProgress(Progress progress);
  void start();
  void cancel();

 private:
  struct Receiver;
  std::shared_ptr<Receiver> receiver_;
};

}  // namespace pf::web
