#pragma once
// One row of the draft lists: save time, a badge with the kind of post, the
// text, marks for a position and a picture, and for replies the referenced
// message on a second line. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
class NRDraftType;

class NRDraftViewCell : public pf::ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "SimpleTableIdentifier";
  static constexpr double kHeightWithRel = 70;
  static constexpr double kHeight = 45;

  static std::shared_ptr<NRDraftViewCell> initWithDraftType(std::shared_ptr<NRDraftType> draft,
                                                            const std::string& reuseIdentifier);
  explicit NRDraftViewCell(const std::string& reuseIdentifier);  // use initWithDraftType
  ~NRDraftViewCell() override;

  static bool isNeedRelContent(const NRDraftType& draft);
  static double cellHeight(const NRDraftType& draft);
  static std::string postTypeDesc(const NRDraftType& draft);

  void layoutSubviewsWithDraftType(std::shared_ptr<NRDraftType> draft);
  void layoutSubviews() override;
  void setSelected(bool selected, bool animated = false) override;

  const std::shared_ptr<NRDraftType>& draftType() const { return draftType_; }
  const std::shared_ptr<pf::ui::Label>& dateLabel() const { return dateLabel_; }
  const std::shared_ptr<pf::ui::Label>& postTypeLabel() const { return postTypeLabel_; }
  const std::shared_ptr<pf::ui::Label>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<pf::ui::Label>& relContentLabel() const { return relContentLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& picMsgMarkView() const { return picMsgMarkView_; }
  const std::shared_ptr<pf::ui::ImageView>& locationMsgMarkView() const { return locationMsgMarkView_; }

 private:
  void build();

  std::shared_ptr<pf::ui::Label> dateLabel_;
  std::shared_ptr<pf::ui::Label> postTypeLabel_;
  std::shared_ptr<pf::ui::Label> contentLabel_;
  std::shared_ptr<pf::ui::Label> relContentLabel_;
  std::shared_ptr<pf::ui::ImageView> picMsgMarkView_;
  std::shared_ptr<pf::ui::ImageView> locationMsgMarkView_;
  std::shared_ptr<NRDraftType> draftType_;
};
