/*
 * Fills the command objects that carry results to the delegate: song lists and decoded images.
 */
#include "music/MiniCmdBase.h"
#include "music/MusicItem.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

// The array is created by the first item, so a command without songs has no array rather than an
// empty one.
void MiniCmdNormalList::addItem(std::shared_ptr<MusicItem> item) {
  if (!itemArray) {
    itemArray.emplace();
    itemArray->reserve(20);
  }
  itemArray->push_back(std::move(item));
}

void MiniCmdFavorite::setImageWithData(const std::uint8_t* bytes, std::size_t length) {
  iSImage = bytes && length ? pf::gfx::decodeImage(bytes, length) : nullptr;
}

void MiniCmdAlbum::setAlbumImage(const std::shared_ptr<pf::gfx::Image>& image) {
  // The old image goes first, so a null image or a failed encoding leaves none.
  albumImage.reset();
  if (!image) return;
  auto png = pf::gfx::encodePNG(*image);
  if (png) albumImage = pf::gfx::decodeImage(*png);
}
