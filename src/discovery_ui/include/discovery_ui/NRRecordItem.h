#pragma once
// One chip of the kept-record area: a kept keyword or a kept topic ("#...#")
// on a light rounded background, blue with white text when selected. A tap
// selects it and tells its area.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
class NRRecordItem;

class NRRecordItemSelectorDelegage {
 public:
  virtual ~NRRecordItemSelectorDelegage();
  virtual void didRecordItemSelected(NRRecordItem& item) = 0;
};

class NRRecordItem : public pf::ui::View {
 public:
  static std::shared_ptr<NRRecordItem> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRRecordItem(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRRecordItem() override;

  // The chip's text for a record: a keyword as it is, a topic as "#text#";
  // none for any other record.
  static std::optional<std::string> titleOf(const pf::core::ObjectRef& record);
  // The keyword or the topic's bare text.
  static std::optional<std::string> bareTextOf(const pf::core::ObjectRef& record);

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  void setTitleEdgeInsets(const pf::gfx::EdgeInsets& insets);
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return titleLabel_; }
  const pf::core::ObjectRef& dataRecord() const { return dataRecord_; }
  void setDataRecord(pf::core::ObjectRef record) { dataRecord_ = std::move(record); }
  void setSelectorDelegate(const std::shared_ptr<NRRecordItemSelectorDelegage>& d) { selectorDelegate_ = d; }

  void layoutSubviews() override;
  void touchesBegan(const pf::ui::TouchSet&, const pf::ui::Event&) override {}
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  void build();
  pf::core::ObjectRef dataRecord_;
  std::shared_ptr<pf::ui::Label> titleLabel_;
  pf::gfx::EdgeInsets titleEdgeInsets_{0, 0, 0, 0};
  bool selected_ = false;
  std::shared_ptr<pf::ui::View> normalBgView_;
  std::shared_ptr<pf::ui::View> selectedBgView_;
  std::weak_ptr<NRRecordItemSelectorDelegage> selectorDelegate_;
};
