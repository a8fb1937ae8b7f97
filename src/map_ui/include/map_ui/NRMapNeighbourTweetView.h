#pragma once
// A nearby message on the map: a speech bubble around the message's text and
// thumbnail, its lower left corner on the message's place. Selecting it
// highlights the bubble and reports the message.

#include "map_ui/NRMapAnnotationBaseView.h"

class NRDataMsgRecord;
class NRMapSimpleTweetView;
namespace pf::ui {
class ImageView;
}

class NRMapNeighbourTweetView : public NRMapAnnotationBaseView {
 public:
  static constexpr const char* kReuseIdentifier = "TweetAnnotationViewID";
  static std::shared_ptr<NRMapNeighbourTweetView> initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                     std::string reuseIdentifier,
                                                                     std::weak_ptr<NRMapAnnotationProtocol> delegate);
  using NRMapAnnotationBaseView::NRMapAnnotationBaseView;
  ~NRMapNeighbourTweetView() override;

  void setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) override;
  void setSelected(bool selected, bool animated) override;
  void setSubViews() override;
  void adjustCenterOffset() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  void setMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  const std::shared_ptr<NRMapSimpleTweetView>& simpleTweetView() const { return simpleTweetView_; }
  const std::shared_ptr<pf::ui::ImageView>& tweetBgView() const { return tweetBgView_; }

 private:
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<NRMapSimpleTweetView> simpleTweetView_;
  std::shared_ptr<pf::ui::ImageView> tweetBgView_;
};
