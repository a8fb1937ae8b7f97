#pragma once
// The general pasteboard: what copy puts down and paste picks up, held in
// memory for the life of the process. It holds items, each a string or a
// picture; every change raises the change count and posts
// "UIPasteboardChangedNotification" (object: the pasteboard). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

inline constexpr const char* kPasteboardChangedNotification = "UIPasteboardChangedNotification";

class Pasteboard : public pf::core::Object {
 public:
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;

  static std::shared_ptr<Pasteboard> generalPasteboard();
  Pasteboard();
  ~Pasteboard() override;

  // The first string item; absent when there is none (an empty string is a string).
  std::optional<std::string> string() const;
  // Replaces the items with one string (absent: with nothing).
  void setString(std::optional<std::string> text);
  std::vector<std::string> strings() const;
  void setStrings(std::vector<std::string> texts);
  // The first picture item; null when there is none.
  ImageRef image() const;
  void setImage(ImageRef image);  // null: empties the pasteboard
  std::vector<ImageRef> images() const;
  void setImages(std::vector<ImageRef> images);

  std::size_t numberOfItems() const { return items_.size(); }
  bool containsStrings() const;
  bool containsImages() const;
  long changeCount() const { return changeCount_; }

 private:
  struct Item {
    std::optional<std::string> text;
    ImageRef image;
  };
  void replace(std::vector<Item> items);
  std::vector<Item> items_;
  long changeCount_ = 0;
};

}  // namespace pf::ui
