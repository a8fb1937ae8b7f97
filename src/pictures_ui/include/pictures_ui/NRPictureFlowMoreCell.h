#pragma once
// The load-more card at the end of one column of the picture blog: all
// loaded (0), failed (1) or loading with a spinner (2).

#include <functional>
#include <memory>
#include <string>

#include "pictures_ui/NRWaterfallViewCell.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
}  // namespace pf::ui

class NRPictureFlowMoreCell : public NRWaterfallViewCell {
 public:
  enum Style { kStyleFinished = 0, kStyleFailed = 1, kStyleLoading = 2 };
  static constexpr double kCellHeight = 72;

  // Builds the card for the style; style() stays 0 until setStyle().
  static std::shared_ptr<NRPictureFlowMoreCell> create(std::string reuseIdentifier, int style);
  explicit NRPictureFlowMoreCell(std::string reuseIdentifier);  // use create()
  ~NRPictureFlowMoreCell() override;

  // The style for a list: failed, loading while more can be fetched, else
  // all loaded.
  static int styleForList(bool loadFailed, bool canLoadMore);
  // A loading card that comes on screen spins and asks for the next page,
  // unless a load already runs.
  void cameOnScreen(bool isLoading, const std::function<void()>& loadNext);
  // The spinner of a loading card stops when the card leaves the screen.
  void leftScreen();

  int style() const { return style_; }
  void setStyle(int style);
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<pf::ui::Label>& textLabel() const { return textLabel_; }
  const std::shared_ptr<pf::ui::View>& cardView() const { return backgroundView_; }
  const std::shared_ptr<pf::ui::View>& shadowView() const { return maskView_; }

 private:
  void setUp(int style);
  void makeSpinner();
  void showCentredText(const char* key);
  void showLoadingText();

  std::shared_ptr<pf::ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<pf::ui::Label> textLabel_;
  std::shared_ptr<pf::ui::View> backgroundView_;
  std::shared_ptr<pf::ui::View> maskView_;
  int style_ = 0;
};
