// Table cells: the styles' labels, accessories, selection and editing controls.
#include "pf/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Layer.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// A lit cell without a selected background view is filled in drawRect with one of these two: gray
// for the Gray style, blue for the other styles except None.
const Color kBlueSelection = Color::rgb255(5, 140, 245);
const Color kGraySelection = Color::rgb255(200, 200, 200);
const Color kDetailBlue = Color::rgb255(56, 84, 135);
const Color kSeparator = Color::rgb255(224, 224, 224);

// Draws the built-in accessories.
class AccessoryGlyph : public View {
 public:
  explicit AccessoryGlyph(TableViewCellAccessoryType type) : View(Rect(0, 0, 20, 20)), type_(type) {
    // The glyph only draws. With interaction off it does not take touches meant for the row.
    setUserInteractionEnabled(false);
  }
  TableViewCellAccessoryType type_;
  // Written by updateLabels. It is a plain field, so whoever changes it must also call
  // setNeedsDisplay to have the glyph redrawn.
  bool highlighted = false;
  // Points are relative to the bounds. In the 20 by 20 glyph the indicator runs (7,5), (12,10),
  // (7,15) and the checkmark (4,10), (9,15), (17,4). Other types draw nothing.
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    const Rect b = bounds();
    ctx.setLineWidth(3);
    if (type_ == TableViewCellAccessoryType::DisclosureIndicator) {
      ctx.setStrokeColor(highlighted ? Color::white() : Color::rgb255(128, 128, 128));
      ctx.beginPath();
      ctx.moveTo(b.midX() - 3, b.midY() - 5);
      ctx.lineTo(b.midX() + 2, b.midY());
      ctx.lineTo(b.midX() - 3, b.midY() + 5);
      ctx.strokePath();
    } else if (type_ == TableViewCellAccessoryType::Checkmark) {
      ctx.setStrokeColor(highlighted ? Color::white() : kDetailBlue);
      ctx.beginPath();
      ctx.moveTo(b.minX() + 4, b.midY());
      ctx.lineTo(b.midX() - 1, b.maxY() - 5);
      ctx.lineTo(b.maxX() - 3, b.minY() + 4);
      ctx.strokePath();
    }
  }
};

// The reorder grip: its touches move the row.
class ReorderGrip : public View {
 public:
  explicit ReorderGrip(std::weak_ptr<TableViewCell> cell) : View(Rect(0, 0, 38, 30)), cell_(std::move(cell)) {}
  // Weak because the cell owns the grip through reorderControl_; a strong pointer would form a
  // cycle that keeps both alive.
  std::weak_ptr<TableViewCell> cell_;
  // Points at the cell's own reorderAction_ member instead of holding a copy, so a handler set
  // after the grip was made still takes effect. It is valid only while the cell lives, which is
  // why send locks cell_ before reading it.
  std::function<void(TableViewCell&, int, Point)>* action = nullptr;
  // Phases are 0 began, 1 moved, 2 ended and 3 cancelled, the numbers TableView::reorder works
  // with. The position is sent in window coordinates, since the cell and its grip move during the
  // drag.
  void send(const TouchSet& touches, int phase) {
    auto cell = cell_.lock();
    if (!cell || touches.empty() || !action || !*action) return;
    (*action)(*cell, phase, touches.front()->locationInView(nullptr));
  }
  void touchesBegan(const TouchSet& t, const Event&) override { send(t, 0); }
  void touchesMoved(const TouchSet& t, const Event&) override { send(t, 1); }
  void touchesEnded(const TouchSet& t, const Event&) override { send(t, 2); }
  void touchesCancelled(const TouchSet& t, const Event&) override { send(t, 3); }
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    ctx.setFillColor(Color::rgb255(150, 150, 150));
    const Rect b = bounds();
    // Three bars, 16 by 2, spaced 5 points apart around the middle: in a grip 30 high their tops
    // lie at 9, 14 and 19.
    for (int i = -1; i <= 1; ++i) ctx.fillRect(Rect(b.midX() - 8, b.midY() + i * 5 - 1, 16, 2));
  }
};

}  // namespace

// No subviews are made here: ensureViews calls shared_from_this, which does not work until a
// shared_ptr owns the cell.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
}

TableViewCell::~TableViewCell() = default;

// Builds the content view and labels on first need, with contentView_ as the mark that this is
// done. It is const so that the const accessors can call it, hence the cast for addSubview. The
// cell must already be owned by a shared_ptr, or shared_from_this throws.
void TableViewCell::ensureViews() const {
  if (contentView_) return;
  auto self = std::const_pointer_cast<TableViewCell>(std::static_pointer_cast<const TableViewCell>(shared_from_this()));
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setOpaque(false);
  self->addSubview(contentView_);
  imageView_ = std::make_shared<ImageView>();
  contentView_->addSubview(imageView_);
  textLabel_ = std::make_shared<Label>();
  textLabel_->setFont(pf::gfx::Font::boldSystemFont(style_ == TableViewCellStyle::Value2 ? 12 : 18));
  textLabel_->setHighlightedTextColor(Color::white());
  contentView_->addSubview(textLabel_);
  if (style_ != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setHighlightedTextColor(Color::white());
    switch (style_) {
      case TableViewCellStyle::Value1:
        detailTextLabel_->setFont(pf::gfx::Font::systemFont(17));
        detailTextLabel_->setTextColor(kDetailBlue);
        detailTextLabel_->setTextAlignment(pf::gfx::TextAlignment::Right);
        break;
      case TableViewCellStyle::Value2:
        textLabel_->setTextColor(kDetailBlue);
        textLabel_->setTextAlignment(pf::gfx::TextAlignment::Right);
        detailTextLabel_->setFont(pf::gfx::Font::boldSystemFont(15));
        break;
      // Default was excluded above and Value1 and Value2 have their own cases, so this branch
      // serves Subtitle.
      default:
        detailTextLabel_->setFont(pf::gfx::Font::systemFont(14));
        detailTextLabel_->setTextColor(Color::gray());
        break;
    }
    contentView_->addSubview(detailTextLabel_);
  }
}

std::shared_ptr<View> TableViewCell::contentView() const {
  ensureViews();
  return contentView_;
}
std::shared_ptr<Label> TableViewCell::textLabel() const {
  ensureViews();
  return textLabel_;
}
// Null for the Default style, which gets no detail label; callers must check.
std::shared_ptr<Label> TableViewCell::detailTextLabel() const {
  ensureViews();
  return detailTextLabel_;
}
std::shared_ptr<ImageView> TableViewCell::imageView() const {
  ensureViews();
  return imageView_;
}

// Resets selection, highlight and the delete confirmation only. Texts, image and accessory keep
// what the previous row gave them, so whoever reuses the cell has to set them again. The delete
// button itself goes in the layout requested here, through syncControls.
void TableViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
  showingDeleteConfirmation_ = false;
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 keeps the background behind the content view; updateLabels relies on this when it puts
  // the selected background at index 1.
  if (backgroundView_) insertSubviewAt(backgroundView_, 0);
  setNeedsLayout();
}

// The old view is removed here because updateLabels knows only the current one. The new view joins
// the cell only while the cell is lit, which updateLabels decides.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  setNeedsLayout();
  updateLabels();
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
  accessoryType_ = t;
  setNeedsLayout();
}

// A custom view takes precedence over the built-in accessory. This removes the old one;
// syncControls adds the new one in the next layout.
void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  setNeedsLayout();
}

// Brings everything that shows selection in line with selected_ and highlighted_; both setters end
// here. Either flag lights the cell, but the None style keeps it unlit whatever the flags say.
void TableViewCell::updateLabels() {
  ensureViews();
  const bool lit = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  textLabel_->setHighlighted(lit);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
  imageView_->setHighlighted(lit);
  // The cast yields null for a detail disclosure button, which is left as it is.
  if (auto g = std::dynamic_pointer_cast<AccessoryGlyph>(builtinAccessory_)) {
    g->highlighted = lit;
    g->setNeedsDisplay();
  }
  if (selectedBackgroundView_) {
    // The superview test avoids inserting the view again when a highlighted cell becomes selected.
    // The index places it above the background view, if there is one, and below the content view.
    if (lit && selectedBackgroundView_->superview().get() != this) {
      insertSubviewAt(selectedBackgroundView_, backgroundView_ ? 1 : 0);
      selectedBackgroundView_->setFrame(bounds());
    } else if (!lit) {
      selectedBackgroundView_->removeFromSuperview();
    }
  }
  // The plain selection fill is painted by drawRect, so the cell itself has to be redrawn as well.
  setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateLabels();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateLabels();
}

// The hooks bracket the change and run only when the value really changes: editing_ still has the
// old value in the first and the new one in the second. The controls follow later, in layout.
// Leaving editing also drops an open delete confirmation.
void TableViewCell::setEditing(bool editing, bool) {
  if (editing_ == editing) return;
  willTransitionToState(editing ? 1u : 0u);
  editing_ = editing;
  if (!editing) showingDeleteConfirmation_ = false;
  setNeedsLayout();
  didTransitionToState(editing ? 1u : 0u);
}

// The controls exist only while they are shown, so these getters return null otherwise. A state
// change reaches them after the next layout.
std::shared_ptr<Button> TableViewCell::editingControl() const { return editingControl_; }
std::shared_ptr<View> TableViewCell::reorderControl() const { return reorderControl_; }
std::shared_ptr<Button> TableViewCell::deleteConfirmationButton() const { return deleteButton_; }
std::shared_ptr<Button> TableViewCell::accessoryButton() const {
  // Null when the built-in accessory is a drawn glyph or there is none.
  return std::dynamic_pointer_cast<Button>(builtinAccessory_);
}

// Adds or removes the controls that the current state shows.
void TableViewCell::syncControls() {
  auto self = std::static_pointer_cast<TableViewCell>(shared_from_this());
  std::weak_ptr<TableViewCell> weak = self;
  // Makes a tap handler that passes a code to tableAction_: 0 editing control, 1 delete confirmed,
  // 2 accessory button, as TableView::cellAction reads them. It holds the cell weakly because the
  // cell owns the buttons, and it looks up tableAction_ at the time of the tap.
  auto fire = [weak](int what) {
    return [weak, what](Control&, const Event*) {
      if (auto c = weak.lock(); c && c->tableAction_) c->tableAction_(*c, what);
    };
  };
  // Accessory (the editing one while editing).
  const auto type = editing_ ? editingAccessoryType_ : accessoryType_;
  const bool wantButton = type == TableViewCellAccessoryType::DetailDisclosureButton;
  auto glyph = std::dynamic_pointer_cast<AccessoryGlyph>(builtinAccessory_);
  // True if the present accessory already fits: a button is recognised by not being a glyph, a
  // glyph must have the same type. Going from Checkmark to DisclosureIndicator gives false, so the
  // old glyph is dropped and a new one made below.
  const bool have = builtinAccessory_ && (wantButton ? glyph == nullptr : glyph && glyph->type_ == type);
  if (accessoryView_ || type == TableViewCellAccessoryType::None || !have) {
    if (builtinAccessory_) builtinAccessory_->removeFromSuperview();
    builtinAccessory_.reset();
  }
  if (!accessoryView_ && type != TableViewCellAccessoryType::None && !builtinAccessory_) {
    if (wantButton) {
      auto b = Button::buttonWithType(ButtonType::DetailDisclosure);
      b->addAction(fire(2), kControlEventTouchUpInside);
      builtinAccessory_ = b;
    } else {
      builtinAccessory_ = std::make_shared<AccessoryGlyph>(type);
    }
  }
  auto accessory = accessoryView_ ? accessoryView_ : builtinAccessory_;
  if (accessory && accessory->superview().get() != this) addSubview(accessory);

  const bool showEdit = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
  if (showEdit && !editingControl_) {
    editingControl_ = std::make_shared<Button>(Rect(0, 0, kEditingControlWidth, 30));
    editingControl_->addAction(fire(0), kControlEventTouchUpInside);
    // The button is clear and only takes the taps; the round mark behind it is painted by the
    // cell's drawRect.
    editingControl_->setBackgroundColor(Color::clear());
    addSubview(editingControl_);
  } else if (!showEdit && editingControl_) {
    editingControl_->removeFromSuperview();
    editingControl_.reset();
  }
  const bool showReorder = editing_ && showsReorderControl_;
  if (showReorder && !reorderControl_) {
    auto grip = std::make_shared<ReorderGrip>(weak);
    grip->action = &reorderAction_;
    reorderControl_ = grip;
    addSubview(reorderControl_);
  } else if (!showReorder && reorderControl_) {
    reorderControl_->removeFromSuperview();
    reorderControl_.reset();
  }
  // Does not depend on editing_, since a swipe also asks for confirmation outside editing mode.
  if (showingDeleteConfirmation_ && !deleteButton_) {
    deleteButton_ = std::make_shared<Button>(Rect(0, 0, kDeleteButtonWidth, 30));
    deleteButton_->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey("Delete", "Delete"),
                            kControlStateNormal);
    deleteButton_->setTitleColor(Color::white(), kControlStateNormal);
    deleteButton_->setBackgroundColor(Color::rgb255(204, 34, 34));
    deleteButton_->layer()->setCornerRadius(5);
    deleteButton_->addAction(fire(1), kControlEventTouchUpInside);
    addSubview(deleteButton_);
  } else if (!showingDeleteConfirmation_ && deleteButton_) {
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
  }
}

void TableViewCell::layoutSubviews() {
  ensureViews();
  // Must come before the frames are set: the code below reserves room according to which controls
  // exist.
  syncControls();
  const Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  // The free span between left and right shrinks with each control placed. From the right edge
  // inwards come the reorder grip, then the delete button or the accessory; the content view gets
  // what remains.
  double left = b.minX(), right = b.maxX();
  if (editingControl_) {
    editingControl_->setFrame(Rect(left, b.midY() - 15, kEditingControlWidth, 30));
    left += kEditingControlWidth;
  } else if (editing_) {
    // A row without an editing control still steps aside while the table
    // edits, leaving the room at its left to marks of the cell's own.
    left += kEditingControlWidth;
  }
  if (reorderControl_) {
    reorderControl_->setFrame(Rect(right - kReorderControlWidth, b.midY() - 15, kReorderControlWidth, 30));
    right -= kReorderControlWidth;
  }
  if (deleteButton_) {
    // Narrow enough to leave a right-aligned line of a row (a time, 15 points
    // in from a 50-point narrower layout) in sight.
    deleteButton_->setFrame(Rect(right - kDeleteButtonWidth - 6, b.midY() - 15, kDeleteButtonWidth, 30));
    right -= kDeleteButtonWidth + 6;
  }
  auto accessory = accessoryView_ ? accessoryView_ : builtinAccessory_;
  if (accessory && !deleteButton_) {
    // The accessory keeps its own size and ends 10 points before the limit. With right at 320 and
    // a 20-point glyph, x is 290 and right becomes 290.
    Size s = accessory->frame().size;
    accessory->setFrame(Rect(right - 10 - s.width, std::round(b.midY() - s.height / 2), s.width, s.height));
    right -= s.width + 10;
  }
  // One point less in height leaves the bottom line free for the separator. The max keeps the
  // width from going negative in a narrow cell.
  contentView_->setFrame(Rect(left, b.minY(), std::max(0.0, right - left), b.size.height - 1));

  // The content view's own layout by style.
  const Rect c = contentView_->bounds();
  double x = 10 + indentationLevel_ * indentationWidth_;
  if (auto img = imageView_->image()) {
    Size s = img->size();
    // Only images that are too tall are scaled, keeping their proportions: 86 by 86 in a content
    // height of 43 becomes 43 by 43. Smaller ones keep their size and are centred.
    if (s.height > c.size.height) s = {s.width * c.size.height / s.height, c.size.height};
    imageView_->setFrame(Rect(x, std::round((c.size.height - s.height) / 2), s.width, s.height));
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    x = imageView_->frame().maxX() + 10;
  } else {
    imageView_->setFrame(Rect(0, 0, 0, 0));
  }
  // What is left for text after the indentation, the image and a 10-point right margin: 300 for a
  // 320-point content view without image or indentation.
  const double w = std::max(0.0, c.size.width - x - 10);
  const double lineText = std::ceil(textLabel_->font()->lineHeight());
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame(Rect(x, 0, w, c.size.height));
      break;
    case TableViewCellStyle::Value1: {
      // The detail text gets its natural width first, at most w, and the main label the rest minus
      // a 6-point gap. With w 300, content width 320 and a detail of 80, the detail starts at 230
      // and the main label is 214 wide.
      const double dw = std::min(w, std::ceil(detailTextLabel_->sizeThatFits(Size{}).width));
      detailTextLabel_->setFrame(Rect(c.size.width - 10 - dw, 0, dw, c.size.height));
      textLabel_->setFrame(Rect(x, 0, std::max(0.0, w - dw - 6), c.size.height));
      break;
    }
    case TableViewCellStyle::Value2: {
      // A fixed first column lines the detail texts up across rows. With x at 10 they start at 83.
      const double tw = 67;
      textLabel_->setFrame(Rect(x, 0, tw, c.size.height));
      detailTextLabel_->setFrame(Rect(x + tw + 6, 0, std::max(0.0, w - tw - 6), c.size.height));
      break;
    }
    case TableViewCellStyle::Subtitle: {
      const double lineDetail = std::ceil(detailTextLabel_->font()->lineHeight());
      // Centres both lines as one block: a height of 43 with lines of 22 and 18 gives 1.5, rounded
      // to 2, so the detail starts at 24.
      const double top = std::round((c.size.height - lineText - lineDetail) / 2);
      textLabel_->setFrame(Rect(x, top, w, lineText));
      detailTextLabel_->setFrame(Rect(x, top + lineText, w, lineDetail));
      break;
    }
  }
}

void TableViewCell::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  const bool lit = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (lit && !selectedBackgroundView_) {
    ctx.setFillColor(selectionStyle_ == TableViewCellSelectionStyle::Gray ? kGraySelection : kBlueSelection);
    ctx.fillRect(b);
  }
  if (editingControl_) {
    // Centred on the editing control's frame, so the mark follows where layoutSubviews put the
    // button. Both styles get the horizontal bar; Insert adds the upright that turns it into a
    // plus.
    const Rect c(editingControl_->frame().midX() - 10, b.midY() - 10, 20, 20);
    ctx.setFillColor(editingStyle_ == TableViewCellEditingStyle::Insert ? Color::rgb255(40, 170, 40)
                                                                        : Color::rgb255(204, 34, 34));
    ctx.fillEllipseInRect(c);
    ctx.setFillColor(Color::white());
    ctx.fillRect(Rect(c.minX() + 4, c.midY() - 1.5, 12, 3));
    if (editingStyle_ == TableViewCellEditingStyle::Insert) ctx.fillRect(Rect(c.midX() - 1.5, c.minY() + 4, 3, 12));
  }
  // Drawn last so that the selection fill does not cover it.
  if (drawsSeparator_ && !grouped_) {
    ctx.setFillColor(kSeparator);
    ctx.fillRect(Rect(b.minX(), b.maxY() - 1, b.size.width, 1));
  }
}

}  // namespace pf::ui
