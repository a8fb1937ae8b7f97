#pragma once
// The content of a nearby message's bubble: up to two lines of its text and,
// for a message with a picture, a framed thumbnail to the right.

#include <memory>

#include "pf/ui/View.h"

class NRDataMsgRecord;
class NRImageView;
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRMapSimpleTweetView : public pf::ui::View {
 public:
  static constexpr double kFontSize = 17;
  static constexpr double kMaxTextWidth = 200;
  static constexpr double kMaxTextHeight = 40;

  static std::shared_ptr<NRMapSimpleTweetView> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  explicit NRMapSimpleTweetView(std::shared_ptr<NRDataMsgRecord> record);  // use initWithMsgRecord
  ~NRMapSimpleTweetView() override;

  void setSubViews();
  const std::shared_ptr<pf::ui::Label>& textView() const { return textView_; }
  const std::shared_ptr<NRImageView>& thumbnailView() const { return thumbnailView_; }
  const std::shared_ptr<pf::ui::ImageView>& thumbnailBgView() const { return thumbnailBgView_; }

 private:
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<pf::ui::Label> textView_;
  std::shared_ptr<NRImageView> thumbnailView_;
  std::shared_ptr<pf::ui::ImageView> thumbnailBgView_;
};
