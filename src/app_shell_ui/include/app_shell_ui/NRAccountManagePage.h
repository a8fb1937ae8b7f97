#pragma once
// What the settings screen asks of the account management page that the
// page factory makes for NRScreenKind::AccountManage: it takes the
// account-control delegate (not retained) and shows the accounts in a table
// whose editing mode the settings screen switches. A page that does not
// answer this (the placeholder) is shown without either.

#include <memory>

namespace pf::ui {
class TableView;
}
class YLAccountControlProtocol;

class NRAccountManagePage {
 public:
  virtual ~NRAccountManagePage() = default;
  virtual void setDelegate(std::weak_ptr<YLAccountControlProtocol> delegate) = 0;
  virtual std::shared_ptr<pf::ui::TableView> tableAccountManageView() const = 0;
};
