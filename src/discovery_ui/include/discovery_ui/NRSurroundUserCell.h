#pragma once
// A table row of nearby-user tiles: a fixed number of tiles (hall tiles for
// style 0, map tiles otherwise) filled from one shared list of users, the row
// at index r showing users r x columns onward. With allowSelection it keeps
// one selected tile, lets only that tile's touches reach the table, and
// passes the tiles' reports on to its own delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery_ui/NRSurroundUserViewDelegate.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/TableViewCell.h"

class NRBaseSurroundUserView;
class NRDataGpsInfo;
class NRDataSimpleAccount;

class NRSurroundUserCell : public pf::ui::TableViewCell, public NRSurroundUserViewDelegate {
 public:
  static std::shared_ptr<NRSurroundUserCell> initWithFaceType(std::int32_t faceType, std::int32_t columns,
                                                              std::int32_t style, const std::string& reuseIdentifier);
  NRSurroundUserCell(std::int32_t faceType, std::int32_t columns, std::int32_t style,
                     const std::string& reuseIdentifier);  // use initWithFaceType
  ~NRSurroundUserCell() override;

  static double cellHeight(std::int32_t style, std::int32_t faceType);

  const pf::gfx::EdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(const pf::gfx::EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
  }
  bool allowSelection() const { return allowSelection_; }
  void setAllowSelection(bool v) { allowSelection_ = v; }
  std::shared_ptr<NRSurroundUserViewDelegate> selectorDelegate() const { return selectorDelegate_.lock(); }
  void setSelectorDelegate(const std::shared_ptr<NRSurroundUserViewDelegate>& d) { selectorDelegate_ = d; }
  const std::vector<std::shared_ptr<NRBaseSurroundUserView>>& tiles() const { return tiles_; }
  std::int32_t rowIndex() const { return rowIndex_; }

  void setSurroundingUserList(const std::vector<std::shared_ptr<NRDataSimpleAccount>>* list, std::int32_t rowIndex,
                              const std::shared_ptr<NRDataGpsInfo>& gpsInfo);
  void setSurroundingUserList(const std::vector<std::shared_ptr<NRDataSimpleAccount>>* list, std::int32_t rowIndex) {
    setSurroundingUserList(list, rowIndex, nullptr);
  }
  void loadFaceIcons();
  bool setSelectedUserView(const std::optional<std::string>& accountId);
  void changeSelectedUserView(NRBaseSurroundUserView& tile, bool notify);

  void setSelected(bool selected, bool animated = false) override;
  void layoutSubviews() override;

  std::uint32_t answeredSurroundOperations() const override { return kSelected | kDeselected | kClicked | kCancelClicked; }
  void didSurroundingUserSelected(NRBaseSurroundUserView& tile) override;
  void didSurroundingUserDeselected(NRBaseSurroundUserView& tile) override;
  void didSurroundingUserClicked(NRBaseSurroundUserView& tile) override;
  void didSurroundingUserCancelClicked(NRBaseSurroundUserView& tile) override;

 private:
  void build();
  std::shared_ptr<pf::ui::View> tilesView_;
  pf::gfx::EdgeInsets contentEdgeInsets_{0, 0, 0, 0};
  bool allowSelection_ = false;
  std::int32_t style_;
  std::int32_t columns_;
  std::int32_t faceType_;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> simpleAccountList_;
  bool hasList_ = false;
  std::shared_ptr<NRDataGpsInfo> gpsInfo_;
  std::int32_t rowIndex_ = 0;
  std::vector<std::shared_ptr<NRBaseSurroundUserView>> tiles_;
  std::weak_ptr<NRSurroundUserViewDelegate> selectorDelegate_;
};
