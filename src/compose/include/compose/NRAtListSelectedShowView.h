/*
 * Shows the accounts chosen so far and passes the user's taps on. It declares no account list of
 * its own: rows come from the delegate's vector, and a removal or a press of Done goes back
 * through the same delegate, which owns the choice. After the choice changes, the strip has to be
 * told through reloadData, since nothing here watches the vector.
 */
#pragma once
// The strip of chosen accounts on the left of the @-account chooser: Done
// with the count, then the chosen accounts' faces, newest on top; tapping a
// face removes that account. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
namespace compose {
class FaceLoader;
}
class NRDataSimpleAccount;

// The data source is returned by reference, so the implementer must keep the vector alive; the
// chooser returns its own userSelectedArray_. A caller passing an element of that vector to
// userCancelSelectedWithAccout should hold its own copy of the pointer, because erasing the
// element would leave the reference dangling.
class NRAtListSelectedShowViewDelegate {
 public:
  virtual ~NRAtListSelectedShowViewDelegate() = default;
  virtual const std::vector<std::shared_ptr<NRDataSimpleAccount>>& selectedShowViewDataSource() = 0;
  virtual void userCancelSelectedWithAccout(const std::shared_ptr<NRDataSimpleAccount>& account) = 0;
  virtual void okButtonClickedEvent() = 0;
};

class NRAtListSelectedCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRAtListSelectedCell> initWithStyle(const std::string& reuseIdentifier);
  explicit NRAtListSelectedCell(const std::string& reuseIdentifier);  // use initWithStyle
  // Must be defined where compose::FaceLoader is a complete type: the unique_ptr member deletes
  // it, and this header only forward-declares the class.
  ~NRAtListSelectedCell() override;

  void setSimpleAccount(std::shared_ptr<NRDataSimpleAccount> account);
  // The optional lets a caller say there is no address, which is distinct from an empty string.
  void loadFaceIcon(const std::optional<std::string>& url);
  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  const std::shared_ptr<pf::ui::ImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<pf::ui::Label>& nameLable() const { return nameLable_; }
  const std::shared_ptr<pf::ui::ImageView>& xImageView() const { return xImageView_; }

 private:
  void build();
  std::shared_ptr<pf::ui::ImageView> headImageView_;
  std::shared_ptr<pf::ui::Label> nameLable_;
  std::shared_ptr<pf::ui::ImageView> xImageView_;
  std::shared_ptr<NRDataSimpleAccount> simpleAccount_;
  std::unique_ptr<compose::FaceLoader> face_;
};

class NRAtListSelectedShowView : public pf::ui::View, public pf::ui::TableViewDataSource, public pf::ui::TableViewDelegate {
 public:
  static std::shared_ptr<NRAtListSelectedShowView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRAtListSelectedShowView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRAtListSelectedShowView() override;

  // Gives null once the delegate is gone or was never set, so check the result before calling
  // through it.
  std::shared_ptr<NRAtListSelectedShowViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRAtListSelectedShowViewDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::Button>& okButton() const { return okButton_; }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  void reloadData();
  void setOkButtonNumber(long n);

  void layoutSubviews() override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  // The same height for every row: three chosen accounts take 210 in all.
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override { return 70; }
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  void build();
  std::shared_ptr<pf::ui::Button> okButton_;
  std::shared_ptr<pf::ui::TableView> tableView_;
  // Weak because the chooser, which implements this delegate, holds the strip by shared_ptr; a
  // strong pointer back would keep both alive for good.
  std::weak_ptr<NRAtListSelectedShowViewDelegate> delegate_;
};
