#pragma once
// One row of the channel panel: up to five channel buttons at x 28 + 90i
// over a background strip, and the selection indicator that sits behind the
// selected button (sliding in 0.3 s within the row). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}
class NRChannelInfo;
class NRHallChannelCell;

class NRHallChannelRowViewDelegate {
 public:
  virtual ~NRHallChannelRowViewDelegate();
  // A button of the row was tapped: its position in the row and the row.
  virtual void channelDidSelectWithIndex(std::int32_t index, std::int32_t row) = 0;
};

class NRHallChannelRowView : public pf::ui::View {
 public:
  static constexpr const char* kBackgroundImage = "t_pelto_guangchang_title_muban.png";
  static constexpr const char* kIndicatorImage = "t_pelto_guangchang_pindao_pressed.png";
  static constexpr double kSlideDuration = 0.3;

  NRHallChannelRowView(const pf::gfx::Rect& frame, std::int32_t index);
  ~NRHallChannelRowView() override;

  std::int32_t rowIndex() const { return rowIndex_; }
  std::shared_ptr<NRHallChannelRowViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRHallChannelRowViewDelegate>& d) { delegate_ = d; }

  void setArrChannelData(std::vector<std::shared_ptr<NRChannelInfo>> channels);
  const std::vector<std::shared_ptr<NRChannelInfo>>& arrChannelData() const { return arrChannelData_; }
  const std::vector<std::shared_ptr<NRHallChannelCell>>& cells() const { return arrChannelCell_; }
  const std::shared_ptr<pf::ui::ImageView>& selectIndicator() const { return selectIndicator_; }
  // Whether the indicator is shown in this row.
  bool showsIndicator() const;

  void selectChannelAtIndex(std::int32_t index);
  void updateSelectIndicator(bool show, std::int32_t from, std::int32_t to, bool animated);
  void randomChannelIcon();
  void OnChannelDidSelect(const NRHallChannelCell& cell);

 private:
  std::int32_t rowIndex_;
  std::vector<std::shared_ptr<NRChannelInfo>> arrChannelData_;
  std::vector<std::shared_ptr<NRHallChannelCell>> arrChannelCell_;
  std::shared_ptr<pf::ui::ImageView> bkgImageView_;
  std::shared_ptr<pf::ui::ImageView> selectIndicator_;
  std::int32_t heightOfSelectIndicator_ = 67;
  std::int32_t widthOfSelectIndicator_ = 64;
  std::weak_ptr<NRHallChannelRowViewDelegate> delegate_;
};
