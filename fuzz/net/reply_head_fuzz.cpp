// Reply heads from a server, line by line as the transfer hands the lines to
// a connection: status lines (an interim reply or a redirect starts a new
// head), fields, folded lines and the blank line that ends a head. Nothing
// may crash or read past a line; each line adds at most one field; a head
// that ends announces -1 or a real length.
//
// Input: the bytes the server sends, split at line feeds (each line handed
// over in a buffer of its own, as the transfer does).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/ReplyHead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  pf::net::detail::ReplyHead head;
  std::size_t linesOfHead = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    const std::string line(text.substr(0, length));
    text.remove_prefix(length);
    const auto before = head.headers.size();
    switch (head.take(line)) {
      case pf::net::detail::ReplyHead::Line::Status:
        if (!head.headers.empty() || head.sawLocation) std::abort();
        linesOfHead = 0;
        break;
      case pf::net::detail::ReplyHead::Line::End:
        if (pf::net::detail::announcedLength(head.headers) < -1) std::abort();
        break;
      default:
        ++linesOfHead;
        if (head.headers.size() > before + 1 || head.headers.size() > linesOfHead) std::abort();
        break;
    }
  }
  return 0;
}
