#pragma once
// What a web view tells the one who shows it, and the values it uses.

#include "pf/net/URLError.h"
#include "pf/net/URLRequest.h"

namespace pf::web {

class WebView;

// Why a load is about to start.
enum class WebViewNavigationType : int {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

// Which kinds of text would turn into links (the view never turns any).
enum DataDetectorTypes : unsigned {
  kDataDetectorTypeNone = 0,
  kDataDetectorTypePhoneNumber = 1u << 0,
  kDataDetectorTypeLink = 1u << 1,
  kDataDetectorTypeAddress = 1u << 2,
  kDataDetectorTypeCalendarEvent = 1u << 3,
  kDataDetectorTypeAll = ~0u,
};

// Failures of page loads come in pf::net's URL error domain (the page's own
// request: connection errors, kURLErrorCancelled when a load is stopped or
// replaced, kURLErrorUnsupportedURL for schemes other than http and https,
// kURLErrorBadServerResponse for an HTTP status of 400 or above,
// kURLErrorDataLengthExceedsMaximum for a page over the size limit) or in
// the page domain below (kWebViewErrorCannotShowMIMEType: a reply that is
// not a page; kWebViewErrorFrameLoadInterrupted is never produced here, it
// is there for callers that compare against it).
inline constexpr int kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr const char* kWebViewErrorDomain = "WebKitErrorDomain";
enum WebViewErrorCode : int {
  kWebViewErrorCannotShowMIMEType = 100,
  kWebViewErrorFrameLoadInterrupted = 102,
};

// Every operation has a default. Not retained by the web view. Each load
// that starts is announced by webViewDidStartLoad and ends with exactly one
// of webViewDidFinishLoad and didFailLoadWithError, each on a later turn of
// the main run loop than the call that began it.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate();
  // Asked before every load; false leaves the view as it is.
  virtual bool shouldStartLoadWithRequest(WebView& webView, const pf::net::URLRequest& request,
                                          WebViewNavigationType navigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView& webView) {}
  // The page and its pictures and style sheets have arrived.
  virtual void webViewDidFinishLoad(WebView& webView) {}
  virtual void didFailLoadWithError(WebView& webView, const pf::net::URLError& error) {}
};

}  // namespace pf::web
