#pragma once
// The annotation of a nearby user, at the account's last located position. It holds its record; a record
// without a position gives the coordinate (0, 0).

#include <memory>

#include "map/NRMapAnnotation.h"

class NRDataSimpleAccount;

class NRMapUserAnnotation : public NRMapAnnotation {
 public:
  static std::shared_ptr<NRMapUserAnnotation> initWithAccount(std::shared_ptr<NRDataSimpleAccount> record);
  explicit NRMapUserAnnotation(std::shared_ptr<NRDataSimpleAccount> record);  // use initWithAccount
  ~NRMapUserAnnotation() override;

  const std::shared_ptr<NRDataSimpleAccount>& account() const { return account_; }
  void setAccount(std::shared_ptr<NRDataSimpleAccount> record) { account_ = std::move(record); }

 private:
  std::shared_ptr<NRDataSimpleAccount> account_;
};
