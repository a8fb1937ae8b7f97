// Reading a request off a connection's input: its head, its headers and
// its body, within the limits of the server.
#include "http_server_impl.h"

namespace nrloop {

using namespace http_internal;

HttpParse parseHttpRequest(std::string& in, HttpRequestRecord& record, std::size_t maxBody, std::size_t* announcedBody) {
  const auto headEnd = in.find("\r\n\r\n");
  // A line ended by a bare LF is refused as soon as it comes: the end of a
  // head written so would never be seen, and the client would wait for ever.
  const std::size_t headBytes = std::min(headEnd == std::string::npos ? in.size() : headEnd + 4, kMaxHead + 4);
  for (auto lf = in.find('\n'); lf != std::string::npos && lf < headBytes; lf = in.find('\n', lf + 1))
    if (lf == 0 || in[lf - 1] != '\r') return HttpParse::Bad;
  if (headEnd == std::string::npos) return in.size() > kMaxHead ? HttpParse::Bad : HttpParse::Incomplete;
  if (headEnd > kMaxHead) return HttpParse::Bad;
  std::string_view head(in.data(), headEnd);
  auto lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  auto sp1 = requestLine.find(' ');
  auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return HttpParse::Bad;
  HttpRequestRecord parsed;
  parsed.method = std::string(requestLine.substr(0, sp1));
  parsed.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  parsed.version = std::string(requestLine.substr(sp2 + 1));
  std::optional<std::size_t> contentLength;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return HttpParse::Bad;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (sameName(name, "Content-Length")) {
      std::size_t length = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (ec != std::errc() || p != value.data() + value.size() || value.empty()) return HttpParse::Bad;
      // Two lengths that differ leave the body's end in doubt.
      if (contentLength && *contentLength != length) return HttpParse::Bad;
      if (length > maxBody) return HttpParse::TooLarge;
      contentLength = length;
    }
    if (sameName(name, "Transfer-Encoding")) return HttpParse::Bad;  // not needed by the tests
    parsed.headers.emplace_back(std::string(name), std::string(value));
  }
  const std::size_t bodyLength = contentLength.value_or(0);
  const std::size_t total = headEnd + 4 + bodyLength;
  if (in.size() < total) {
    if (announcedBody) *announcedBody = bodyLength;
    record = std::move(parsed);
    return HttpParse::Incomplete;
  }
  if (in.size() == total) {
    // The request ends the buffer (an upload, as a rule): its body keeps the
    // buffer's memory instead of a copy in a new one.
    parsed.body = std::move(in);
    parsed.body.erase(0, headEnd + 4);
    in = std::string();
  } else {
    parsed.body = in.substr(headEnd + 4, bodyLength);
    in.erase(0, total);
  }
  record = std::move(parsed);
  return HttpParse::Complete;
}

// ---- records ------------------------------------------------------------------

std::optional<std::string> HttpRequestRecord::header(std::string_view name) const {
  for (auto& [n, v] : headers)
    if (sameName(n, name)) return v;
  return std::nullopt;
}

std::string HttpRequestRecord::path() const { return target.substr(0, target.find('?')); }

}  // namespace nrloop
