#pragma once
// The picture of a waterfall tile (album and picture-blog cards): the card
// shows the whole picture across its width, whatever size the picture
// server sent it at.

#include <memory>

namespace pf::gfx {
class Image;
}

namespace pictures_ui {

// The picture scaled down (aspect kept, never enlarged) to `width` points
// wide; a picture that is not wider is returned as it is. Nothing for no
// picture.
std::shared_ptr<const pf::gfx::Image> tilePictureOfWidth(std::shared_ptr<const pf::gfx::Image> image, double width);

}  // namespace pictures_ui
