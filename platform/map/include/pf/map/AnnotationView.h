#pragma once
// The view that shows one annotation on the map. The map places it so that
// its centre, moved by centerOffset, lies on the annotation's point. Views
// the map no longer shows wait in its reuse queue under their identifier;
// a reused view gets its new annotation through setAnnotation.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::map {

class Annotation;

class AnnotationView : public pf::ui::View {
 public:
  AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
  ~AnnotationView() override;

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  virtual void setAnnotation(std::shared_ptr<Annotation> annotation) { annotation_ = std::move(annotation); }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  pf::gfx::Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(pf::gfx::Point offset);

  // Selection, set by the map (a tap on the view, or selectAnnotation).
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  // Whether a selected view shows the annotation's title in a callout.
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool v) { canShowCallout_ = v; }
  // A disabled view is not selected by taps.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool v) { enabled_ = v; }

  // Called by the map before the view is queued for reuse.
  virtual void prepareForReuse() {}

 private:
  std::shared_ptr<Annotation> annotation_;
  std::string reuseIdentifier_;
  pf::gfx::Point centerOffset_;
  bool selected_ = false;
  bool canShowCallout_ = false;
  bool enabled_ = true;
};

}  // namespace pf::map
