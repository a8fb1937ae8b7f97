#pragma once
// What the animation engine keeps per running animation, and the engine's
// access to a layer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/ui/Layer.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class Animation;

struct Layer::Running {
  std::string key;
  bool internalKey = false;
  std::shared_ptr<Animation> animation;  // the layer's own copy
  double begin = 0;                      // media time
  bool started = false;
  bool stopped = false;
  std::shared_ptr<const pf::gfx::Image> before;  // transitions: the picture when added
  std::vector<std::function<void(bool finished)>> onStop;
};

struct Layer::Access {
  // Starts and ends what is due at `now`; returns the next start or end time
  // (infinity when none).
  static double advance(Layer& layer, double now);
  static double nextEvent(const Layer& layer, double now);
  static bool hasUnfinished(const Layer& layer);
  // An animation that has not ended and will end by itself (not one that
  // repeats for ever, such as a spinner's).
  static bool hasEndingAnimation(const Layer& layer);
  // The running record most recently added (to attach stop listeners).
  static std::shared_ptr<Layer::Running> lastAdded(const Layer& layer);
};

using LayerInternal = Layer::Access;

// Registers a listener with the open transactions (see Transaction.cpp).
void registerWithTransactions(Layer::Running& running);

// The picture of a layer's content, for transitions (see Renderer.cpp).
std::shared_ptr<const pf::gfx::Image> snapshotLayerContent(const Layer& layer);

// The view animation context's action for a property change of a view's
// layer (see ViewAnimation.cpp): adds the animation and returns true when
// the change is animated.
bool addViewAnimationAction(Layer& layer, std::string_view keyPath, const LayerValue& fromModel,
                            const LayerValue& fromPresentation, const LayerValue& to);

}  // namespace pf::ui
