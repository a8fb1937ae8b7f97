#pragma once
// From libcurl's result codes to URL-loading errors.

#include <curl/curl.h>

#include <string>

#include "pf/net/URLError.h"

namespace pf::net::detail {

int urlErrorCode(CURLcode rc);
// `detail` is libcurl's error buffer for the transfer (may be empty).
URLError urlErrorFromCurl(CURLcode rc, const std::string& detail);
URLError makeURLError(int code, std::string description);

}  // namespace pf::net::detail
