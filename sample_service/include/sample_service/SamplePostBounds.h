#pragma once

#include <cstddef>

namespace sample {

// What one account may write of texts (posts, comments, reposts, private and
// chat messages): at most `windowCount` within `window` seconds, and
// `dayBytes` of text within a day (the texts as kept, their addresses as
// short links). Past either the text is refused ("ret" -413, a failed send
// on the client) and nothing of it is kept. A user writes a text in some
// seconds, 140 words at most in the client's editor (some 420 bytes): the
// bounds lie far past that pace, while a client writing without end fills no
// more than a few MiB a day of the store.
struct SamplePostBounds {
  int window = 60;
  std::size_t windowCount = 60;
  std::size_t dayBytes = 2 * 1024 * 1024;
};

}  // namespace sample
