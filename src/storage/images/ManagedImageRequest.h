#pragma once
// An image request queued by a manager: it names the manager that waits for
// its response and the cache folder its handler uses.

#include <memory>
#include <string>

#include "protocol/ProtocolRecords.h"

class NRImagesManagerV2;

namespace nr_images {

class ManagedImageRequest : public NRGetImageRequest {
 public:
  std::weak_ptr<NRImagesManagerV2> manager;
  std::string cachesFolder;
};

}  // namespace nr_images
