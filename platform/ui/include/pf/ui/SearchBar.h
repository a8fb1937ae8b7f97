#pragma once
// A search bar: a text field on a grey bar, 44 points high. It reports text
// changes, begin and end of editing (asking whether editing may end) and the
// return key to its delegate; a search display controller bound to it hears
// text changes first. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TextField.h"
#include "pf/ui/View.h"

namespace pf::ui {

class SearchBar;
class SearchDisplayController;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar& bar) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar& bar) {}
  virtual bool searchBarShouldEndEditing(SearchBar& bar) { return true; }
  virtual void searchBarTextDidEndEditing(SearchBar& bar) {}
  virtual void searchBarTextDidChange(SearchBar& bar, const std::string& text) {}
  virtual void searchBarSearchButtonClicked(SearchBar& bar) {}
};

class SearchBar : public View, public TextFieldDelegate {
 public:
  static constexpr double kHeight = 44;

  static std::shared_ptr<SearchBar> create(const pf::gfx::Rect& frame);
  explicit SearchBar(const pf::gfx::Rect& frame);  // use create
  ~SearchBar() override;

  std::string text() const;
  // Sets the text and reports it as a change.
  void setText(const std::string& text);
  void setPlaceholder(std::string placeholder);
  ReturnKeyType returnKeyType() const;
  void setReturnKeyType(ReturnKeyType type);
  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }
  // The subview that takes text input.
  const std::shared_ptr<TextField>& textField() const { return field_; }

  void layoutSubviews() override;

  // TextFieldDelegate.
  bool textFieldShouldBeginEditing(TextField& field) override;
  void textFieldDidBeginEditing(TextField& field) override;
  bool textFieldShouldEndEditing(TextField& field) override;
  void textFieldDidEndEditing(TextField& field) override;
  bool textFieldShouldReturn(TextField& field) override;

 private:
  friend class SearchDisplayController;
  void build();
  void textChanged();

  std::shared_ptr<TextField> field_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchDisplayController> display_;
};

}  // namespace pf::ui
