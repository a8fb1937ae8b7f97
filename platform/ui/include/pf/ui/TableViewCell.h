#pragma once
// A table row's view: a content view holding a text label, a detail label
// (by style) and an image view, an accessory, selection and highlighting
// with a selection style, and the editing controls (delete control on the
// left, a reorder control on the right, the delete confirmation button).
// Cells are reused by identifier: prepareForReuse runs before a dequeued
// cell is handed out again.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {

class Button;
class ImageView;
class Label;

enum class TableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType : int { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellEditingStyle : int { None = 0, Delete = 1, Insert = 2 };

class TableViewCell : public View {
 public:
  static constexpr double kAccessoryWidth = 20;
  static constexpr double kEditingControlWidth = 38;
  static constexpr double kDeleteButtonWidth = 56;
  static constexpr double kReorderControlWidth = 38;

  TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
  ~TableViewCell() override;

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  virtual void prepareForReuse();

  std::shared_ptr<View> contentView() const;
  std::shared_ptr<Label> textLabel() const;
  // Null for the default style.
  std::shared_ptr<Label> detailTextLabel() const;
  std::shared_ptr<ImageView> imageView() const;

  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType t);
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType t) { editingAccessoryType_ = t; setNeedsLayout(); }
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; setNeedsDisplay(); }
  long indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(long l) { indentationLevel_ = l; setNeedsLayout(); }
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double w) { indentationWidth_ = w; setNeedsLayout(); }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);
  // Set by the table for the editing style and reordering of the row.
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool v) { showsReorderControl_ = v; setNeedsLayout(); }
  bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
  // The views of the editing controls while shown (null otherwise).
  std::shared_ptr<Button> editingControl() const;
  std::shared_ptr<View> reorderControl() const;
  std::shared_ptr<Button> deleteConfirmationButton() const;
  std::shared_ptr<Button> accessoryButton() const;

  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  // Plain tables draw a separator line along the bottom of each cell.
  bool drawsSeparator() const { return drawsSeparator_; }

  struct Access;

 protected:
  virtual void willTransitionToState(unsigned state) {}
  virtual void didTransitionToState(unsigned state) {}

 private:
  friend struct Access;
  void ensureViews() const;
  void updateLabels();
  void syncControls();

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  mutable std::shared_ptr<View> contentView_;
  mutable std::shared_ptr<Label> textLabel_;
  mutable std::shared_ptr<Label> detailTextLabel_;
  mutable std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> builtinAccessory_;
  std::shared_ptr<Button> editingControl_;
  std::shared_ptr<View> reorderControl_;
  std::shared_ptr<Button> deleteButton_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
  long indentationLevel_ = 0;
  double indentationWidth_ = 10;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showsReorderControl_ = false;
  bool showingDeleteConfirmation_ = false;
  bool drawsSeparator_ = true;
  bool grouped_ = false;
  // Set by the table: taps on the editing control (0), the delete
  // confirmation (1) and the accessory button (2); reorder drags (phase 0
  // began, 1 moved, 2 ended, 3 cancelled; window point).
  std::function<void(TableViewCell&, int)> tableAction_;
  std::function<void(TableViewCell&, int, pf::gfx::Point)> reorderAction_;
};

}  // namespace pf::ui
