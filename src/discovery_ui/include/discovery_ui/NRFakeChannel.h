#pragma once
// A channel the client defines: the hall tab it stands for, its title and
// the names of its icon pictures.

#include <cstdint>
#include <string>

#include "pf/core/Object.h"

class NRFakeChannel : public pf::core::Object {
 public:
  NRFakeChannel(std::int32_t type, std::string title, std::string icon, std::string selectIcon)
      : type_(type), title_(std::move(title)), icon_(std::move(icon)), selectIcon_(std::move(selectIcon)) {}
  std::int32_t type() const { return type_; }
  const std::string& title() const { return title_; }
  const std::string& icon() const { return icon_; }
  const std::string& selectIcon() const { return selectIcon_; }

 private:
  std::int32_t type_;
  std::string title_;
  std::string icon_;
  std::string selectIcon_;
};
