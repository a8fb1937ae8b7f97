/*
 * Holds the banner operations as one macro table, which the protocol class expands into its
 * members and which other code can expand again with a real manager as X.
 */
#pragma once
// The banner operations that screens reach through the logic facade.

#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataBannerInfo;
namespace pf::gfx {
class Image;
}

using NRBannerList = std::vector<std::shared_ptr<NRDataBannerInfo>>;

// (result, operation, parameters, call on the manager X)
#define NR_BANNER_SET_MANAGER_PROTOCOL(OP, X)                                                          \
  OP(NRBannerList, getOperationBannerArray, (), X->getOperationBannerArray())                          \
  OP(NRBannerList, getLbsBannerArray, (), X->getLbsBannerArray())                                      \
  OP(std::shared_ptr<pf::gfx::Image>, getCurrentCommonBannerImage, (), X->getCurrentCommonBannerImage()) \
  OP(std::shared_ptr<NRDataBannerInfo>, getCurrentCommonBannerInfo, (), X->getCurrentCommonBannerInfo()) \
  OP(void, makeCurrentCommonBannerExpired, (), X->makeCurrentCommonBannerExpired())                    \
  OP(bool, commonBannerIsNeedShow, (), X->commonBannerIsNeedShow())

class NRBannerSetManagerProtocol {
 public:
  virtual ~NRBannerSetManagerProtocol() = default;
  // A row added to the table becomes a member here and in NRBannerSetManager, which expands the
  // same table, so it needs a definition there too.
  NR_BANNER_SET_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
