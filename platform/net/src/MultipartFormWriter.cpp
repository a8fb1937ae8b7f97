/*
 * Assembles form fields and files into one body held in memory. startPart() opens a part with its
 * boundary line, the caller adds head and content, and finish() closes the body. A refused
 * boundary or head text clears ok_, which nothing here sets again, so the parts after it are
 * refused too.
 */
#include "pf/net/MultipartFormWriter.h"

#include <algorithm>

namespace pf::net {
namespace {

// A quote would end the quoted name early, and a line break would begin another header line.
bool safeHeadText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c == '"' || c == '\r' || c == '\n' || c == '\0'; });
}

bool validBoundary(std::string_view b) {
  // Lengths from 1 to 70 pass, so 71 characters are refused, as is a space at the end.
  if (b.empty() || b.size() > 70 || b.back() == ' ') return false;
  static constexpr std::string_view kExtra = "'()+_,-./:=? ";
  return std::all_of(b.begin(), b.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

}  // namespace

MultipartFormWriter::MultipartFormWriter(std::string boundary) : boundary_(std::move(boundary)) {
  ok_ = validBoundary(boundary_);
}

std::string MultipartFormWriter::contentType() const { return "multipart/form-data; boundary=" + boundary_; }

void MultipartFormWriter::append(std::string_view text) { body_.insert(body_.end(), text.begin(), text.end()); }

bool MultipartFormWriter::startPart() {
  // Adding a part after finish() also clears ok_ and leaves the body as it was.
  if (!ok_ || finished_) {
    ok_ = false;
    return false;
  }
  append("--");
  append(boundary_);
  append("\r\n");
  return true;
}

MultipartFormWriter& MultipartFormWriter::addField(std::string_view name, std::string_view value) {
  if (!safeHeadText(name)) ok_ = false;
  if (!startPart()) return *this;
  append("Content-Disposition: form-data; name=\"");
  append(name);
  append("\"\r\n\r\n");
  append(value);
  append("\r\n");
  return *this;
}

MultipartFormWriter& MultipartFormWriter::addFile(std::string_view name, std::string_view fileName,
                                                  std::string_view contentType, const pf::core::Bytes& data) {
  if (!safeHeadText(name) || !safeHeadText(fileName) || !safeHeadText(contentType)) ok_ = false;
  if (!startPart()) return *this;
  append("Content-Disposition: form-data; name=\"");
  append(name);
  append("\"; filename=\"");
  append(fileName);
  append("\"\r\nContent-Type: ");
  append(contentType);
  append("\r\n\r\n");
  body_.insert(body_.end(), data.begin(), data.end());
  return *this;
}

pf::core::Bytes MultipartFormWriter::finish() {
  // The closing boundary goes in once, so repeated calls return the same bytes.
  if (!finished_) {
    append("\r\n--");
    append(boundary_);
    append("--\r\n");
    finished_ = true;
  }
  return body_;
}

}  // namespace pf::net
