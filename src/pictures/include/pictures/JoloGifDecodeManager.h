#pragma once
// Animates the editor's emoticon previews: a local GIF file (a "file://"
// address or a path) is decoded by the manager's own GIF reader, one file at
// a time on a thread of its own, the newest waiting request first. The first
// picture shows at once; the view animates (0.15 seconds a picture, for
// ever) when the decode ends. Finished decodes stay in a history, so a second
// request for the same file animates at once; the history is bounded (about
// 20 entries and 20 MiB), and one decode stops composing at 5 MiB. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace pf::ui {
class ImageView;
}

class JoloGifDecodeManager {
 public:
  // True when the view shows something at once (a finished decode from the
  // history, or the file's first picture); false, with the view cleared, when
  // there is no view, the address is not a local file or the file does not
  // decode. A job is made for every request that the history cannot answer.
  static bool loadAnimationGifForView(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& url);

  // Forgets the history (tests); waiting jobs go on.
  static void clearCache();
  // Finished decodes in the history.
  static std::size_t cachedCount();
  // Jobs waiting or decoding.
  static std::size_t waitingCount();
  // Bytes of composed pictures the history holds.
  static std::int64_t bufferBytes();

  static constexpr std::int64_t kHistoryBytes = 20971520;  // 20 MiB
  static constexpr std::size_t kHistoryEntries = 20;
  static constexpr std::int64_t kJobBytes = 5242880;       // 5 MiB
  static constexpr double kFrameSeconds = 0.15;
};
