#pragma once
// The topic albums of the album page's side panel: a heading row ("话题相册"
// between two lines) over a scrolling list of one album button per topic,
// with a marker behind the chosen topic. A tap moves the marker (animated
// unless the marker was hidden) and reports the topic to the delegate.

#include <memory>
#include <vector>

#include "pf/ui/View.h"

class NRDataSmpTopic;
class NRTopicPhotoAlbumButton;
namespace pf::ui {
class Button;
class Control;
class Label;
class ScrollView;
}  // namespace pf::ui

class NRTopicPanelDelegate {
 public:
  virtual ~NRTopicPanelDelegate() = default;
  virtual void topicSelected(const std::shared_ptr<NRDataSmpTopic>& topic) = 0;
};

class NRTopicPanel : public pf::ui::View {
 public:
  static constexpr long kFirstTopicTag = 888;
  static constexpr double kHeadingHeight = 20;
  static constexpr double kVernierDuration = 0.3;
  static constexpr const char* kTopicIcon = "pelto_vphoto_icon_huati.png";
  static constexpr const char* kLineImage = "pelto_vphoto_fgline2.png";

  static std::shared_ptr<NRTopicPanel> create();
  NRTopicPanel();  // use create()
  ~NRTopicPanel() override;

  void layoutWithFrame(const pf::gfx::Rect& frame);
  const std::vector<std::shared_ptr<NRDataSmpTopic>>& topicArray() const { return topicArray_; }
  void setTopicArray(std::vector<std::shared_ptr<NRDataSmpTopic>> topics);
  void buttonClickedEvent(pf::ui::Control& sender);
  void resetVernier(const pf::gfx::Rect& rect, bool animated);
  bool isFocusForVernier() const { return isFocusForVernier_; }
  void setIsFocusForVernier(bool focus);

  std::shared_ptr<NRTopicPanelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRTopicPanelDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::View>& vernierView() const { return vernierView_; }
  const std::shared_ptr<pf::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return titleLabel_; }
  // The topic buttons in the list's order.
  std::vector<std::shared_ptr<NRTopicPhotoAlbumButton>> topicButtons() const;
  bool animationForVernier() const { return animationForVernier_; }

 private:
  void setUp();

  std::shared_ptr<pf::ui::View> vernierView_;
  std::shared_ptr<pf::ui::ScrollView> scrollView_;
  std::shared_ptr<pf::ui::Label> titleLabel_;
  std::vector<std::shared_ptr<NRDataSmpTopic>> topicArray_;
  bool animationForVernier_ = false;
  std::weak_ptr<NRTopicPanelDelegate> delegate_;
  bool isFocusForVernier_ = false;
};
