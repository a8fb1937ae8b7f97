#pragma once
// The content of a comment row of the message detail page: face, badge,
// name with its kind icon, the comment's body, time and origin, and the
// repeat button (none in a micro-group of type 1).

#include "timeline_ui/GuestTimelineCellContentView.h"

class NRCommentContentView : public GuestTimelineCellContentView {
 public:
  static constexpr const char* kRetweetImageName = "img_detail_retweet_in_cell.png";

  using GuestTimelineCellContentView::GuestTimelineCellContentView;
  ~NRCommentContentView() override;

  void setViewFrame() override;
  void setNickNameFrame() override;
  void setRetweetButton();
  // The repeat button: the editor for a repeat of the comment.
  void retweetBtnClicked();
};
