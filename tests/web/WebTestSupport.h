#pragma once
// Shared set-up of the web view tests: a virtual clock and a fresh
// application, a window holding one web view, a loopback HTTP server, a
// delegate that records what it is told, pictures made on the spot and the
// run-loop wait.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_server.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"
#include "pf/web/WebView.h"
#include "run_loop_wait.h"

namespace webtest {

using pf::web::WebView;
using pf::web::WebViewNavigationType;

// Every call as one line: "should <type> <url>", "start", "finish",
// "fail <domain> <code>".
class Recorder : public pf::web::WebViewDelegate {
 public:
  std::vector<std::string> events;
  std::vector<pf::net::URLError> errors;
  bool allow = true;
  // Runs inside each call after it is recorded (to act from a delegate call).
  std::function<void(WebView&, const std::string&)> onEvent;

  bool shouldStartLoadWithRequest(WebView& w, const pf::net::URLRequest& r, WebViewNavigationType t) override {
    note(w, "should " + std::to_string(static_cast<int>(t)) + " " + r.url());
    return allow;
  }
  void webViewDidStartLoad(WebView& w) override { note(w, "start"); }
  void webViewDidFinishLoad(WebView& w) override { note(w, "finish"); }
  void didFailLoadWithError(WebView& w, const pf::net::URLError& e) override {
    errors.push_back(e);
    note(w, "fail " + e.domain + " " + std::to_string(e.code));
  }
  // Loads end with finish or fail.
  int ended() const {
    int n = 0;
    for (const auto& e : events) n += e == "finish" || e.rfind("fail", 0) == 0;
    return n;
  }
  void clear() {
    events.clear();
    errors.clear();
  }

 private:
  void note(WebView& w, const std::string& what) {
    events.push_back(what);
    if (onEvent) onEvent(w, what);
  }
};

inline std::string pngOf(int width, int height, pf::gfx::Color color) {
  auto bytes = pf::gfx::encodePNG(*pf::gfx::Image::filled(width, height, color));
  return std::string(bytes->begin(), bytes->end());
}

inline bool near(pf::gfx::Color a, pf::gfx::Color b, double tolerance = 0.03) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait));
    window_->makeKeyAndVisible();
    web_ = std::make_shared<WebView>(pf::gfx::Rect(0, 0, 400, 300));
    window_->addSubview(web_);
    recorder_ = std::make_shared<Recorder>();
    web_->setDelegate(recorder_);
  }
  void TearDown() override {
    web_.reset();
    window_.reset();
    pf::core::RunLoop::current()->runFor(0);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }

  // Turns the main run loop until `n` loads have ended.
  bool waitForEnds(int n) {
    return nrtest::spinUntil([&] { return recorder_->ended() >= n; });
  }
  // Runs what is due now.
  void settle() { pf::core::RunLoop::current()->runFor(0); }

  std::shared_ptr<pf::gfx::Image> render() {
    window_->layoutIfNeeded();
    return pf::ui::Renderer::renderView(*web_);
  }
  // Writes the web view to a PNG in the test's folder (for looking at).
  void writePNG(const std::string& name) { pf::ui::Renderer::writePNG(*web_, name); }

  void tap(pf::gfx::Point inWebView) {
    pf::ui::TouchInjector touches(window_, clock_);
    touches.tap(web_->convertPointToView(inWebView, nullptr));
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<WebView> web_;
  std::shared_ptr<Recorder> recorder_;
  nrtest::HttpServer server_;
};

}  // namespace webtest
