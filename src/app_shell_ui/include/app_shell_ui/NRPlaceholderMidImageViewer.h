#pragma once
// The stand-in middle-size picture viewer until the pictures subsystem plugs
// its viewer in: a dimmed overlay over the host with the default picture (or
// the address) in the middle; tapping it tells the delegate it closed.

#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/NRMidImageViewer.h"
#include "pf/core/Object.h"
#include "pf/ui/View.h"

class NRPlaceholderMidImageViewer : public pf::ui::View, public NRMidImageViewer {
 public:
  static std::shared_ptr<NRPlaceholderMidImageViewer> create(const std::optional<std::string>& url,
                                                             const pf::core::ObjectRef& defaultImage);
  NRPlaceholderMidImageViewer(std::optional<std::string> url, pf::core::ObjectRef defaultImage);  // use create
  ~NRPlaceholderMidImageViewer() override;

  std::shared_ptr<pf::ui::View> viewerView() override;
  const std::optional<std::string>& midImageUrl() const override { return url_; }
  void setDelegate(std::weak_ptr<NRMidImageDelegate> delegate) override { delegate_ = std::move(delegate); }
  void ShowImageEndedAnimation(bool animated) override;
  bool isEnding() const { return ending_; }

 private:
  void build();
  std::optional<std::string> url_;
  pf::core::ObjectRef defaultImage_;
  std::weak_ptr<NRMidImageDelegate> delegate_;
  bool ending_ = false;
};
