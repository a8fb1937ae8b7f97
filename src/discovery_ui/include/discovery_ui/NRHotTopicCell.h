#pragma once
// The row of one hot topic: the topic between "#" marks in the topic font,
// a reference icon and the topic's message count, sized by the text size
// setting (font size + 30 high), a faint line along the bottom and a light
// tint when selected. Used by the hall's hot-topic tab and the search page.
// Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataTopic;

class NRHotTopicCell : public pf::ui::TableViewCell {
 public:
  static constexpr const char* kIconName = "hot_topic_ref_icon.png";

  static std::shared_ptr<NRHotTopicCell> initWithTopic(const std::shared_ptr<NRDataTopic>& topic,
                                                       const std::string& reuseIdentifier);
  explicit NRHotTopicCell(const std::string& reuseIdentifier);  // use initWithTopic
  ~NRHotTopicCell() override;

  // The topic font size of the text size setting (16, 18 or 20).
  static double topicFontSize();
  void resetData(const std::shared_ptr<NRDataTopic>& topic);

  const std::shared_ptr<NRDataTopic>& topicRecord() const { return topicRecord_; }
  const std::shared_ptr<pf::ui::Label>& labelTopicName() const { return labelTopicName_; }
  const std::shared_ptr<pf::ui::Label>& labelRefCount() const { return labelRefCount_; }
  const std::shared_ptr<pf::ui::ImageView>& iconRef() const { return iconRef_; }

  void setSelected(bool selected, bool animated = false) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void CreatAllSbuviews();
  std::shared_ptr<NRDataTopic> topicRecord_;
  std::shared_ptr<pf::ui::Label> labelTopicName_;
  std::shared_ptr<pf::ui::Label> labelRefCount_;
  std::shared_ptr<pf::ui::ImageView> iconRef_;
};
