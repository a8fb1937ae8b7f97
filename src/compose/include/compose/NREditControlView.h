#pragma once
// The word counter at the left end of the editor's toolbar: the words still
// free (red when the text is too long), a clear button shown while there is
// text, and a thin separator right of it. It never clears the text itself:
// the clear button's taps go to its delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NREditControlDelegate {
 public:
  virtual ~NREditControlDelegate() = default;
  virtual void buttonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
};

class NREditControlView : public pf::ui::View {
 public:
  static constexpr std::uint32_t kNormalColour = 0x73869E;
  static constexpr std::uint32_t kOverColour = 0xCC0505;
  static constexpr double kAnimationDuration = 0.5;
  static constexpr double kLabelX = 11;
  static constexpr double kLabelWidth = 40;

  static std::shared_ptr<NREditControlView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NREditControlView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditControlView() override;

  // Twice the word count; sets indexOfCutOff and indexOfMaxTextCount.
  std::int32_t countText(const std::optional<std::string>& text);
  void updateRemainingInputWords(const std::optional<std::string>& text);
  // The share editor's form: the label precedes the text and counts too.
  void updateRemainingInputWords(const std::optional<std::string>& text, const std::optional<std::string>& labelText);

  std::int32_t leftCount() const { return leftCount_; }
  void setLeftCount(std::int32_t v) { leftCount_ = v; }
  std::int32_t indexOfCutOff() const { return indexOfCutOff_; }
  void setIndexOfCutOff(std::int32_t v) { indexOfCutOff_ = v; }
  std::int32_t indexOfMaxTextCount() const { return indexOfMaxTextCount_; }
  void setIndexOfMaxTextCount(std::int32_t v) { indexOfMaxTextCount_ = v; }

  bool isAvailableForClearButton() const;
  void addClearButton();
  void removeClearButton();
  void buttonClicked(const std::shared_ptr<pf::ui::Button>& button);

  const std::shared_ptr<pf::ui::Label>& numberLable() const { return numberLable_; }
  const std::shared_ptr<pf::ui::Button>& clearButton() const { return clearButton_; }
  const std::shared_ptr<pf::ui::ImageView>& cutlineView() const { return cutlineView_; }
  std::shared_ptr<NREditControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditControlDelegate> delegate) { delegate_ = std::move(delegate); }

  void layoutSubviews() override;

 private:
  void build();
  void showCount(bool clearFollowsText, const std::optional<std::string>& text);
  void fitWidthToLabel();
  double centredY(double height) const;

  // The delegate is the toolbar that owns the counter: held weakly, so the
  // two never keep each other alive.
  std::weak_ptr<NREditControlDelegate> delegate_;
  std::shared_ptr<pf::ui::Label> numberLable_;
  std::shared_ptr<pf::ui::Button> clearButton_;
  std::shared_ptr<pf::ui::ImageView> cutlineView_;
  std::int32_t leftCount_ = 140;
  std::int32_t indexOfCutOff_ = 0;
  std::int32_t indexOfMaxTextCount_ = 0;
};
