#pragma once
// A machine-readable description of what windows show, as UI-automation
// tools read a program's accessibility tree: the screen's size and
// orientation, every view on screen in drawing order (class, the page
// controller it belongs to, frame in screen points, hidden and alpha, texts of
// labels, buttons, text fields and text views, enabled and selected state,
// the first responder), the pages, the alerts with their buttons, dimming
// layers that cover a window, the keyboard, and every line of text the
// drawing put on the screen (custom-drawn text included), with its box.
//
// The description is JSON (one object; see describe()). An Inspector bound
// to a file rewrites it atomically (a temporary file renamed over it) each
// time the description changes, so a reader never sees half a file. Main
// thread only: it reads the view trees.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/gfx/Geometry.h"

namespace pf::ui {

class Window;

class Inspector {
 public:
  // A line of text drawn on the screen: its characters and its box in
  // screen points.
  struct DrawnText {
    std::string text;
    pf::gfx::Rect box;
  };

  explicit Inspector(std::string path);
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  const std::string& path() const { return path_; }

  // Describes `windows` (the ones shown, bottom first) and writes the file
  // when the description differs from the one written last. With
  // `redrawTexts` the lines of text are collected again by drawing the
  // windows once more (do so when the picture changed); otherwise the last
  // collected ones are used. Returns whether it wrote; a write that fails
  // leaves the old file and is tried again on the next call.
  bool update(const std::vector<std::shared_ptr<Window>>& windows, bool redrawTexts);
  // Where the host last saw the pointer, in the window's pixels. Written as
  // "pointer": input reaches the program in order, so a driver that moves
  // the pointer after what it sent knows, once the description shows the
  // pointer there, that everything before was handled.
  void setPointer(pf::gfx::Point p) { pointer_ = p; }
  // How many times the file was written.
  std::uint64_t writes() const { return writes_; }

  // The lines of text that drawing the windows puts on the screen.
  static std::vector<DrawnText> drawnTexts(const std::vector<std::shared_ptr<Window>>& windows);
  // The description as JSON text. `serial` is written as is (the file's
  // write count, so that a reader can tell a new state from the last one).
  static std::string describe(const std::vector<std::shared_ptr<Window>>& windows,
                              const std::vector<DrawnText>& texts, std::uint64_t serial,
                              std::optional<pf::gfx::Point> pointer = std::nullopt);
  // Writes `content` to a temporary file beside `path` and renames it over
  // `path`; false (and no file changed) when that fails.
  static bool writeAtomically(const std::string& path, const std::string& content);

 private:
  std::string path_;
  std::vector<DrawnText> texts_;
  std::string last_;  // the description last written, without its serial
  std::uint64_t writes_ = 0;
  std::optional<pf::gfx::Point> pointer_;
};

}  // namespace pf::ui
