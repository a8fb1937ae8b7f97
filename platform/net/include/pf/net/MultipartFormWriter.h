#pragma once
// Builds a "multipart/form-data" body: each part is "--<boundary>\r\n" and
// the part; a text field is its disposition line, a blank line and the
// value followed by CR LF; a file part is its disposition line (with the
// file name), its content type, a blank line and the raw bytes; finish()
// appends "\r\n--<boundary>--\r\n".
//
// Names, file names and content types must not hold a double quote, CR, LF
// or NUL (they would change the part's head); such a part is refused and
// the writer reports it from ok().

#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::net {

class MultipartFormWriter {
 public:
  // A boundary of 1 to 70 characters from RFC 2046's set, else ok() is false.
  explicit MultipartFormWriter(std::string boundary);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=<boundary>"
  std::string contentType() const;

  MultipartFormWriter& addField(std::string_view name, std::string_view value);
  MultipartFormWriter& addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                               const pf::core::Bytes& data);
  // The whole body; further parts are refused.
  pf::core::Bytes finish();

  // False once a part or the boundary was refused.
  bool ok() const { return ok_; }

 private:
  void append(std::string_view text);
  bool startPart();

  std::string boundary_;
  pf::core::Bytes body_;
  bool ok_ = true;
  bool finished_ = false;
};

}  // namespace pf::net
