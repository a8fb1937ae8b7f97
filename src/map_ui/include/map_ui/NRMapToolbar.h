/*
 * Keeps which kind of place the map shows, plus one filter for each kind, and lets the user change
 * them. The class is itself the data source and delegate of the table that lists the filter
 * choices, so rows are supplied and picked through its own overrides. The screen can also set kind
 * and filters directly through the setToolbar methods. NRMapToolbarDelegate is the way changes get
 * back to the screen.
 */
#pragma once
// The map's toolbar at the top left: two segments switching between nearby
// users (1) and nearby messages (0), and a filter button whose drop-down
// offers all / pictures for messages and all / male / female for users.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/View.h"

class NRMapToolbarDelegate;
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRMapToolbar : public pf::ui::View, public pf::ui::TableViewDataSource, public pf::ui::TableViewDelegate {
 public:
  static constexpr long kUsersTag = 5001;
  static constexpr long kMessagesTag = 5002;
  static constexpr long kListTag = 5003;
  // At this height the three user choices need 120 and the two message choices 80.
  static constexpr double kRowHeight = 40;

  static std::shared_ptr<NRMapToolbar> initWithFrame(const pf::gfx::Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate);
  NRMapToolbar(const pf::gfx::Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate);  // use initWithFrame
  ~NRMapToolbar() override;

  int annotationType() const { return annotationType_; }
  int genderType() const { return genderType_; }
  int tweetType() const { return tweetType_; }
  // Shares selectSegmentWithType's path, so both calls have the same effects.
  void setToolbarAnnotationType(int type) { selectSegmentWithType(type); }
  void selectSegmentWithType(int type);
  void setToolbarTweetFilter(int filter);
  void setToolbarGenderFilter(int gender);
  // Takes a tag, not a type: a type of 0 or 1 matches neither kUsersTag nor kMessagesTag.
  void segmentChanged(long tag);

  void presentGenderSelectionModalViewInView(const std::shared_ptr<pf::ui::View>& view);
  void dismissGenderSelectionModalView();
  void willRotateToFitInView(const std::shared_ptr<pf::ui::View>& view);

  const std::shared_ptr<pf::ui::Button>& aroundUserButton() const { return aroundUserButton_; }
  const std::shared_ptr<pf::ui::Button>& aroundTweetButton() const { return aroundTweetButton_; }
  const std::shared_ptr<pf::ui::Button>& filterButton() const { return filterButton_; }
  const std::shared_ptr<pf::ui::View>& maskView() const { return maskView_; }
  const std::shared_ptr<pf::ui::View>& modalView() const { return modalView_; }

  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

 private:
  void buildSubViews();
  void buildModalView();
  // Starts at 2, which is neither segment's type, so a first selection of 0 or 1 always differs
  // from it.
  int annotationType_ = 2;
  // Held apart from tweetType_, so each kind has its own filter value.
  int genderType_ = 0;
  int tweetType_ = 1;
  std::shared_ptr<pf::ui::Button> aroundUserButton_;
  std::shared_ptr<pf::ui::Button> aroundTweetButton_;
  std::shared_ptr<pf::ui::Button> filterButton_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  // Weak because the map screen is a toolbar delegate and owns its toolbar; a strong pointer back
  // would keep both alive. Lock it before use, as it may have expired.
  std::weak_ptr<NRMapToolbarDelegate> delegate_;
  std::shared_ptr<pf::ui::View> maskView_;
  std::shared_ptr<pf::ui::View> modalView_;
  std::shared_ptr<pf::ui::TableView> list_;
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};
