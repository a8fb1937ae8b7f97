#pragma once
// A nearby picture message on the map: its picture in a white frame with a
// red pin at the upper right. Selecting it reports the message; the map
// screen's showcase enlarges it for a while (showFullMsgView) and restores
// it (hideFullMsgView). A reused view ignores pictures of its earlier message.

#include "map_ui/NRMapAnnotationBaseView.h"

class NRDataMsgRecord;
class NRImageView;
namespace pf::ui {
class ImageView;
}

class NRMapPicTweetView : public NRMapAnnotationBaseView {
 public:
  static constexpr const char* kReuseIdentifier = "picTweetViewID";
  static constexpr double kShowcaseDuration = 0.5;
  static std::shared_ptr<NRMapPicTweetView> initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                               std::string reuseIdentifier,
                                                               std::weak_ptr<NRMapAnnotationProtocol> delegate);
  using NRMapAnnotationBaseView::NRMapAnnotationBaseView;
  ~NRMapPicTweetView() override;

  void setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) override;
  void setSelected(bool selected, bool animated) override;
  void setSubViews() override;
  void adjustCenterOffset() override;
  void showFullMsgView() override;
  void hideFullMsgView() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  void setMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  const std::shared_ptr<NRImageView>& picView() const { return picView_; }
  const std::shared_ptr<pf::ui::ImageView>& bgView() const { return bgView_; }
  const std::shared_ptr<pf::ui::ImageView>& pinView() const { return pinView_; }

 private:
  void resize(double by);
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<NRImageView> picView_;
  std::shared_ptr<pf::ui::ImageView> bgView_;
  std::shared_ptr<pf::ui::ImageView> pinView_;
};
