/*
 * Wraps a text field in a bar and passes on what happens in it. Edits reach textChanged, which
 * tells the linked SearchDisplayController first and then the bar's delegate, while the text
 * field's delegate questions are answered by the bar's own delegate. Bars come from create,
 * because build needs shared_from_this and the other methods use the field that build makes.
 */
#include "pf/ui/SearchBar.h"

#include "pf/gfx/Font.h"
#include "pf/ui/SearchDisplayController.h"

namespace pf::ui {

std::shared_ptr<SearchBar> SearchBar::create(const pf::gfx::Rect& frame) {
  auto bar = std::make_shared<SearchBar>(frame);
  bar->build();
  return bar;
}

SearchBar::SearchBar(const pf::gfx::Rect& frame) : View(frame) {}

// The field is shared and may outlive the bar, so it must not keep the bar as its delegate.
SearchBar::~SearchBar() {
  if (field_) field_->setDelegate({});
}

void SearchBar::build() {
  setBackgroundColor(pf::gfx::Color::rgba(0.78, 0.81, 0.85, 1));
  field_ = std::make_shared<TextField>();
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setFont(pf::gfx::Font::systemFont(15));
  field_->setReturnKeyType(ReturnKeyType::Search);
  field_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(std::static_pointer_cast<SearchBar>(shared_from_this())));
  // The bar owns the field and the field holds this callback, so a strong capture would keep both
  // alive forever.
  std::weak_ptr<SearchBar> weak = std::static_pointer_cast<SearchBar>(shared_from_this());
  field_->addTarget(
      weak,
      [weak](Control&, const Event*) {
        if (auto self = weak.lock()) self->textChanged();
      },
      kControlEventEditingChanged);
  addSubview(field_);
  layoutSubviews();
}

void SearchBar::layoutSubviews() {
  View::layoutSubviews();
  const auto b = bounds();
  // Centres a field 30 high with side margins of 7: a 320 by 44 bar gives x 7, y 7, width 306.
  if (field_) field_->setFrame({b.origin.x + 7, b.origin.y + (b.size.height - 30) / 2, b.size.width - 14, 30});
}

std::string SearchBar::text() const { return field_->text(); }

// Calls textChanged itself, so text set from code also updates the search results and the
// delegate.
void SearchBar::setText(const std::string& text) {
  field_->setText(text);
  textChanged();
}

void SearchBar::setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
ReturnKeyType SearchBar::returnKeyType() const { return field_->returnKeyType(); }
void SearchBar::setReturnKeyType(ReturnKeyType type) { field_->setReturnKeyType(type); }

void SearchBar::textChanged() {
  const std::string now = field_->text();
  if (auto display = display_.lock()) display->searchTextChanged(now);
  if (auto d = delegate()) d->searchBarTextDidChange(*this, now);
}

bool SearchBar::textFieldShouldBeginEditing(TextField&) {
  auto d = delegate();
  return d ? d->searchBarShouldBeginEditing(*this) : true;
}

void SearchBar::textFieldDidBeginEditing(TextField&) {
  if (auto d = delegate()) d->searchBarTextDidBeginEditing(*this);
}

bool SearchBar::textFieldShouldEndEditing(TextField&) {
  auto d = delegate();
  return d ? d->searchBarShouldEndEditing(*this) : true;
}

void SearchBar::textFieldDidEndEditing(TextField&) {
  if (auto d = delegate()) d->searchBarTextDidEndEditing(*this);
}

bool SearchBar::textFieldShouldReturn(TextField&) {
  if (auto d = delegate()) d->searchBarSearchButtonClicked(*this);
  return true;
}

}  // namespace pf::ui
