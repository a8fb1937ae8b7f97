// The skin chooser's first show with five large own photos (3264 x 2448 JPEG
// files, a camera's size): the store made anew for the account, the layer
// and panel built over a window, the slide-up run on a virtual clock, and
// the five thumbnails read, scaled and set when it ends.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/Paths.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Window.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_ui/NRSkinContentView.h"
#include "settings_ui/NRSkinMainView.h"

namespace {

// Draws photo i with a red part of 40 * i at the top of the gradient, 0 to 160 for the five used,
// so that no two are the same picture.
std::shared_ptr<pf::gfx::Image> photo(int i) {
  auto c = pf::gfx::BitmapContext::create(3264, 2448);
  c->drawLinearGradient({0, 0}, {0, 2448}, pf::gfx::Color::rgb255(40 * i, 120, 200),
                        pf::gfx::Color::rgb255(240, 230, 200), false, false);
  c->setFillColor(pf::gfx::Color::rgb255(250, 200, 40));
  c->fillEllipseInRect({2000, 400, 700, 700});
  return c->snapshot();
}

// The benchmark library may call the benchmark function several times, so the flag keeps the
// photos from being added again. The order matters: the home is set before the documents folder is
// asked for, and the account is added before its settings are loaded.
void seed() {
  static bool done = false;
  if (done) return;
  done = true;
  pf::core::markMainThread();
  setenv("NR_BUNDLE_DIR", NR_BUNDLE, 1);
  // The process id keeps two runs at once in separate folders.
  const auto home = std::filesystem::temp_directory_path() / ("skin-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  pf::core::Paths::setHome(home.string());
  std::filesystem::create_directories(pf::core::Paths::documents());
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("bench"));
  NRConfig::addNewLoginUser(account);
  NRConfig::loadConfigByUn("bench");
  auto man = NRSkinBgImageMan::sharedInstance();
  for (int i = 0; i < 5; ++i) man->addOneItem(photo(i));
}

void BM_SkinChooserFirstShowWithFivePhotos(benchmark::State& state) {
  seed();
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // Time now moves only through advance(), so the slide-up costs its work and not its length.
  pf::core::ScopedClock scoped(clock);
  pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
  auto window = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(1));
  window->makeKeyAndVisible();
  for (auto _ : state) {
    // Without this, later rounds would find the store of the round before and no longer measure a
    // first show.
    NRSkinBgImageMan::releaseSharedInstance();
    auto layer = NRSkinMainView::initWithFrame(window->bounds());
    window->addSubview(layer);
    layer->showSkinContentWithAnimations();
    // Goes 0.05 past the end of the slide, since the thumbnails are loaded only when it is over.
    clock->advance(NRSkinMainView::kShowDuration + 0.05);
    if (!layer->skinContentView()->thumbsLoaded()) state.SkipWithError("thumbnails not loaded");
    benchmark::DoNotOptimize(layer->skinContentView()->buttonWithTag(108)->backgroundImageForState(0));
    // Leaves the window without the layer, so layers don't pile up from round to round.
    layer->removeFromSuperview();
  }
}
BENCHMARK(BM_SkinChooserFirstShowWithFivePhotos)->Unit(benchmark::kMillisecond);

}  // namespace
