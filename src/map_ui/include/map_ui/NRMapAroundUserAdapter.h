#pragma once
// The nearby-user adapter: users around the device or a point, filtered by
// gender (passed to the server unchanged), as user annotations; it also
// clears the user's own published position.

#include "logic/NRGetSurroundingUserListManagerProtocol.h"
#include "map_ui/NRMapAroundAnnotationProtocol.h"

class NRMapAroundUserAdapter : public NRMapAroundAnnotationProtocol, public NRGetSurroundingUserListManagerReportDelegate {
 public:
  static std::shared_ptr<NRMapAroundUserAdapter> instance();
  static void freeInstance();
  NRMapAroundUserAdapter();  // use instance
  ~NRMapAroundUserAdapter() override;

  std::int32_t gender() const { return gender_; }
  void setGender(std::int32_t gender) override { gender_ = gender; }
  void refreshWithLatitude(double latitude, double longitude) override;
  std::shared_ptr<NRDataGpsInfo> getGpsInfo() const override;
  void cancelRefresh() override;
  void removeLocation(const std::optional<std::string>& accountId) override;
  void cancelRemoveLocation() override;

  void SurroundingUserManagerDidLoadFirstPage(std::int32_t count, bool hasMore) override;
  void SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>& errorString) override;
  void SurroundingUserManagerDidRemoveLocation(const std::string& accountId) override;
  void SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>& errorString) override;

 protected:
  void refreshWithLbsData(const pf::core::Bytes& block) override;

 private:
  std::shared_ptr<NRGetSurroundingUserListManagerReportDelegate> self();
  std::int32_t gender_ = 0;
};
