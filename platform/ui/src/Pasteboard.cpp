// The general pasteboard: string and picture items with a change count.
#include "pf/ui/Pasteboard.h"

#include "pf/core/NotificationCenter.h"

namespace pf::ui {

// The function-local static is built on the first call, and C++ makes that initialisation safe
// when threads race. Holding it in a shared_ptr also lets replace call shared_from_this on it.
std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
  static const std::shared_ptr<Pasteboard> general = std::make_shared<Pasteboard>();
  return general;
}

Pasteboard::Pasteboard() = default;
Pasteboard::~Pasteboard() = default;

// Every setter ends here and swaps the whole list. The items and the count change before the post,
// so an observer that reads the pasteboard during the notification sees the new state. An empty
// list still counts as a change.
void Pasteboard::replace(std::vector<Item> items) {
  items_ = std::move(items);
  ++changeCount_;
  pf::core::NotificationCenter::defaultCenter().post(kPasteboardChangedNotification, pf::core::Value(shared_from_this()));
}

std::optional<std::string> Pasteboard::string() const {
  for (auto& i : items_)
    if (i.text) return i.text;
  return std::nullopt;
}

void Pasteboard::setString(std::optional<std::string> text) {
  std::vector<Item> items;
  // No text leaves the list empty, which clears the pasteboard, pictures included; an empty string
  // is still stored as an item.
  if (text) items.push_back(Item{std::move(text), nullptr});
  replace(std::move(items));
}

std::vector<std::string> Pasteboard::strings() const {
  std::vector<std::string> out;
  for (auto& i : items_)
    if (i.text) out.push_back(*i.text);
  return out;
}

void Pasteboard::setStrings(std::vector<std::string> texts) {
  std::vector<Item> items;
  for (auto& t : texts) items.push_back(Item{std::move(t), nullptr});
  replace(std::move(items));
}

Pasteboard::ImageRef Pasteboard::image() const {
  for (auto& i : items_)
    if (i.image) return i.image;
  return nullptr;
}

void Pasteboard::setImage(ImageRef image) {
  std::vector<Item> items;
  if (image) items.push_back(Item{std::nullopt, std::move(image)});
  replace(std::move(items));
}

std::vector<Pasteboard::ImageRef> Pasteboard::images() const {
  std::vector<ImageRef> out;
  for (auto& i : items_)
    if (i.image) out.push_back(i.image);
  return out;
}

void Pasteboard::setImages(std::vector<ImageRef> images) {
  std::vector<Item> items;
  // Null pictures are dropped, so a list of only nulls clears the pasteboard.
  for (auto& img : images)
    if (img) items.push_back(Item{std::nullopt, std::move(img)});
  replace(std::move(items));
}

bool Pasteboard::containsStrings() const { return string().has_value(); }
bool Pasteboard::containsImages() const { return image() != nullptr; }

}  // namespace pf::ui
