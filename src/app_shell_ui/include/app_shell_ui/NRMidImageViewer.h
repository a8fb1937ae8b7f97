#pragma once
// What a page controller needs of the middle-size picture viewer (shown over
// the page in landscape): its view, the picture it shows, and its closing
// animation. Made through NRPageFactory::makeMidImageViewer.

#include <memory>
#include <optional>
#include <string>

namespace pf::ui {
class View;
}
class NRMidImageDelegate;

class NRMidImageViewer {
 public:
  virtual ~NRMidImageViewer();
  virtual std::shared_ptr<pf::ui::View> viewerView() = 0;
  virtual const std::optional<std::string>& midImageUrl() const = 0;
  virtual void setDelegate(std::weak_ptr<NRMidImageDelegate> delegate) = 0;
  // Plays the closing animation.
  virtual void ShowImageEndedAnimation(bool animated) = 0;
};
