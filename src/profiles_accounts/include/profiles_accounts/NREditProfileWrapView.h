/*
 * Joins the two halves of the editor panel and reduces their events to three calls. The panel
 * implements the protocols of both child views, so a title bar tap comes in with its button and a
 * face tap without arguments, and the editor needs to know neither child's protocol.
 */
#pragma once
// The profile editor's panel: the title bar over the editing area; it passes
// their events to its delegate (the editor, not retained).

#include <memory>

#include "pf/ui/View.h"
#include "profiles_accounts/NREditProfileBriefView.h"
#include "profiles_accounts/NREditProfileTitleView.h"

// The empty bodies let an implementer override only the events it needs.
class NREditProfileWrapViewProtocol {
 public:
  virtual ~NREditProfileWrapViewProtocol() = default;
  virtual void onHeadClicked() {}
  virtual void onSave() {}
  virtual void onCancel() {}
};

class NREditProfileWrapView : public pf::ui::View,
                              public NREditProfileTitleViewProtocol,
                              public NREditProfileBriefViewProtocol {
 public:
  static std::shared_ptr<NREditProfileWrapView> initWithFrame(const pf::gfx::Rect& frame,
                                                              const std::shared_ptr<NREditProfileWrapViewProtocol>& delegate);
  NREditProfileWrapView(const pf::gfx::Rect& frame, const std::shared_ptr<NREditProfileWrapViewProtocol>& delegate);

  const std::shared_ptr<NREditProfileTitleView>& titleView() const { return titleView_; }
  const std::shared_ptr<NREditProfileBriefView>& briefView() const { return briefView_; }

  void titlebarButtonClicked(pf::ui::Button& button) override;
  void onHeadImageClicked() override;

 private:
  // Kept apart from the constructor's signature: the child views take their delegate as a
  // shared_ptr, which the panel can't supply for itself while it is being constructed.
  void build();

  // Weak because the editor owns the panel through its editView_; a strong pointer back would keep
  // both alive.
  std::weak_ptr<NREditProfileWrapViewProtocol> delegate_;
  std::shared_ptr<NREditProfileTitleView> titleView_;
  std::shared_ptr<NREditProfileBriefView> briefView_;
};
