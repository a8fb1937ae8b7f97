#pragma once
// An album button of the album page's side panel (the user album and each
// topic album): the icon at the left, vertically centred, the title right of
// it and, when shown, a number at the right end (the topic's picture count).

#include <memory>

#include "pf/ui/Button.h"

namespace pf::ui {
class Label;
}

class NRTopicPhotoAlbumButton : public pf::ui::Button {
 public:
  static constexpr double kWidth = 236;
  static constexpr double kHeight = 46;
  // Room kept free for the number at the right end.
  static constexpr double kNumberRoom = 50;

  static std::shared_ptr<NRTopicPhotoAlbumButton> create();
  NRTopicPhotoAlbumButton();  // use create()
  ~NRTopicPhotoAlbumButton() override;

  pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect& contentRect) const override;
  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect& contentRect) const override;

  bool showNumLable() const { return showNumLable_; }
  void setShowNumLable(bool show);
  const std::shared_ptr<pf::ui::Label>& numLable() const { return numLable_; }

 private:
  void setUp();

  std::shared_ptr<pf::ui::Label> numLable_;
  bool showNumLable_ = true;
};
