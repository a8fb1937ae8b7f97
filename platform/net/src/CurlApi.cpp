/*
 * Opens libcurl at run time and fills one process-wide table of function pointers, through
 * whichever of load() and loadError() is called first.
 */
#include "src/CurlApi.h"

#include <mutex>

#include "pf/core/SharedLibrary.h"
#include "pf/net/Transport.h"

namespace pf::net {

namespace detail {

namespace {

pf::core::SharedLibrary& curlLibrary() {
  static pf::core::SharedLibrary library("libcurl.so.4");
  return library;
}

CurlApi& curlFunctions() {
  static CurlApi functions;
  return functions;
}

bool curlFound = false;
std::string curlProblem;

void loadCurl() {
  static std::once_flag once;
  // The results are written only in here, and readers pass through call_once first, so they need
  // no lock.
  std::call_once(once, [] {
    auto& library = curlLibrary();
    CurlApi& f = curlFunctions();
    bool ok = library.load();
// multi_init is looked up as "curl_multi_init"; the first miss stops the lookups and leaves the
// remaining pointers null.
#define PF_CURL_RESOLVE(name) ok = ok && library.resolve(f.name, "curl_" #name);
    PF_CURL_FUNCTIONS(PF_CURL_RESOLVE)
#undef PF_CURL_RESOLVE
    // libcurl's global set-up, once, before any transfer.
    if (ok) f.global_init(CURL_GLOBAL_DEFAULT);
    curlFound = ok;
    if (!ok) curlProblem = library.error().empty() ? "libcurl lacks a function this program uses" : library.error();
  });
}

}  // namespace

bool CurlApi::load() {
  loadCurl();
  return curlFound;
}

std::string CurlApi::loadError() {
  loadCurl();
  return curlProblem;
}

const CurlApi& curlApi() { return curlFunctions(); }

}  // namespace detail

bool loadTransport() { return detail::CurlApi::load(); }

}  // namespace pf::net
