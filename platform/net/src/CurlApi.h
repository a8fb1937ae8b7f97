#pragma once
// libcurl, opened on first use instead of at the program's start
// (pf/core/SharedLibrary.h): the library and the many it loads stay out of
// the start, and loadTransport() (pf/net/Transport.h) opens it ahead while
// the start waits. Only the functions this library calls; they are called
// through curlApi() once load() has answered true.

#include <curl/curl.h>

#include <string>

namespace pf::net::detail {

#define PF_CURL_FUNCTIONS(X)                                  \
  X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) \
  X(easy_getinfo) X(easy_strerror) X(multi_init)             \
  X(multi_cleanup) X(multi_setopt) X(multi_add_handle)       \
  X(multi_remove_handle) X(multi_socket_action)              \
  X(multi_info_read) X(slist_append) X(slist_free_all)       \
  X(url) X(url_set) X(url_get) X(url_cleanup) X(free)

struct CurlApi {
#define PF_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
  PF_CURL_FUNCTIONS(PF_CURL_POINTER)
#undef PF_CURL_POINTER

  // Opens the library and finds the functions, once, from any thread.
  static bool load();
  // Why load() failed.
  static std::string loadError();
};

// The functions; call only after CurlApi::load() answered true.
const CurlApi& curlApi();

}  // namespace pf::net::detail
