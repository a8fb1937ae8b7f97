#pragma once
// Decodes the finished body as a picture (none when the bytes are no picture).

#include <memory>

#include "music/Mini_TTURLResponse.h"

namespace pf::gfx {
class Image;
}

class Mini_TTURLImageResponse : public Mini_TTURLResponse {
 public:
  std::optional<pf::net::URLError> processResponse(Mini_TTURLRequest& request, const pf::net::URLResponse& response,
                                                  const pf::core::Bytes& data) override;
  std::shared_ptr<pf::gfx::Image> image;
};
