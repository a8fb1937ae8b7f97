/*
 * Writes a JSON description of the windows on screen, their views and their texts to a file, but
 * only when something in it has changed. An update optionally redraws the windows to collect their
 * texts, then walks each visible window's view tree, then compares the result with the last one
 * written. The walk fills several lists at once in a shared state, and the document is put
 * together from them afterwards. View ids are numbered in walk order across all windows and tie
 * the lists together, so they hold only within one description.
 */
#include "pf/ui/Inspector.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/DrawnText.h"
#include "AnimationDriver.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/Responder.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Rect;

namespace {

// A dimming layer: a plain view over (nearly) all of its window, filled with
// a see-through colour dark enough to dim, over something drawn before it.
constexpr double kDimmingCover = 0.9;
// Compared with the colour's alpha multiplied by the view's own alpha.
constexpr double kDimmingAlpha = 0.2;

// The demangled name is allocated with malloc and must be freed here, after it has been copied;
// freeing null does nothing. If demangling fails, the raw type name is used.
std::string inspectedClassName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

template <class T>
std::string inspectedClassOf(const T& object) {
  // For a polymorphic object, typeid on a reference gives the dynamic type, so a subclass is
  // reported under its own name.
  return inspectedClassName(typeid(object));
}

void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Rounds to one decimal and drops a zero fraction: 12.04 gives 12 and 12.34 gives 12.3. JSON has
// no NaN or infinity, so these become 0. The 1e12 bound keeps the integer cast in range.
void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  const double r = std::round(v * 10) / 10;
  if (r == std::floor(r) && std::fabs(r) < 1e12)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(r));
  else
    std::snprintf(buf, sizeof buf, "%.1f", r);
  out += buf;
}

void appendRect(std::string& out, const Rect& r) {
  out += '[';
  appendNumber(out, r.origin.x);
  out += ',';
  appendNumber(out, r.origin.y);
  out += ',';
  appendNumber(out, r.size.width);
  out += ',';
  appendNumber(out, r.size.height);
  out += ']';
}

// A JSON object written key by key.
class JsonObject {
 public:
  // The object only appends to a string it does not own. A nested value must therefore be written
  // completely between key() and the next member, and close() must be called by hand, as no
  // destructor does it.
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  void key(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    appendJsonString(out_, name);
    out_ += ':';
  }
  void string(const char* name, std::string_view v) {
    key(name);
    appendJsonString(out_, v);
  }
  void number(const char* name, double v) {
    key(name);
    appendNumber(out_, v);
  }
  void boolean(const char* name, bool v) {
    key(name);
    out_ += v ? "true" : "false";
  }
  void rect(const char* name, const Rect& r) {
    key(name);
    appendRect(out_, r);
  }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

// Carried through the walk of every window. The lists hold comma-separated entries without their
// brackets, each in its own string, so that a controller or alert can be written while the views
// are being walked.
struct WalkState {
  std::string views;  // the entries of the "views" array
  std::string controllers;
  std::string alerts;
  std::string dimming;
  int count = 0;
  int windowIndex = 0;
  Rect screen;
  std::shared_ptr<Responder> firstResponder;
  std::string firstResponderClass;
  int firstResponderId = -1;
  bool scrolling = false;  // a list or other scroll view on screen is moving
};

// Call before appending an entry: an empty list means that this is the first.
void comma(std::string& list) {
  if (!list.empty()) list += ',';
}

// The texts a view of the toolkit holds; false when it holds none.
void describeOwnState(const View& view, JsonObject& o) {
  if (auto label = dynamic_cast<const Label*>(&view)) {
    o.string("text", label->text());
    if (!label->isEnabled()) o.boolean("enabled", false);
    return;
  }
  if (auto field = dynamic_cast<const TextField*>(&view)) {
    // A password is never written out: only as many dots as it has characters.
    if (field->isSecureTextEntry()) {
      std::string dots;
      // Counts characters and not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
      // skipped, so a two-byte letter adds one dot.
      for (const char c : field->text())
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) dots += "\u2022";
      o.string("text", dots);
      o.boolean("secure", true);
    } else {
      o.string("text", field->text());
    }
    if (!field->placeholder().empty()) o.string("placeholder", field->placeholder());
  } else if (auto textView = dynamic_cast<const TextView*>(&view)) {
    o.string("text", textView->text());
    if (!textView->isEditable()) o.boolean("editable", false);
  } else if (auto button = dynamic_cast<const Button*>(&view)) {
    if (auto title = button->currentTitle()) o.string("title", *title);
  }
  // These tests stand outside the chain above, so a view that matched there can still report its
  // control state.
  if (auto toggle = dynamic_cast<const Switch*>(&view)) o.boolean("on", toggle->isOn());
  if (auto control = dynamic_cast<const Control*>(&view)) {
    o.boolean("enabled", control->isEnabled());
    if (control->isSelected()) o.boolean("selected", true);
    if (control->isHighlighted()) o.boolean("highlighted", true);
  }
}

// Tells whether a view dims what lies behind it; onScreen is its visible part, so a mostly clipped
// view does not count.
bool isDimming(const View& view, const Rect& onScreen, const Rect& windowRect, bool overOtherWindow) {
  if (!view.subviews().empty() || dynamic_cast<const Window*>(&view)) return false;
  const auto colour = view.backgroundColor();
  if (!colour) return false;
  // A colour alpha of 0.5 under a view alpha of 0.8 gives 0.4, which dims. Above 0.95 the view
  // hides what is behind it more than it dims it.
  const double a = colour->a * view.alpha();
  if (a < kDimmingAlpha || a > 0.95) return false;
  auto parent = view.superview();
  // The first subview has no earlier sibling to dim, so it counts only when its window comes after
  // another one.
  const bool first = !parent || parent->subviews().empty() || parent->subviews().front().get() == &view;
  if (first && !overOtherWindow) return false;
  const double area = windowRect.size.width * windowRect.size.height;
  // In a 320x480 window the visible part must cover at least 138240 of 153600 square units. The
  // area test also rejects an empty window.
  return area > 0 && onScreen.size.width * onScreen.size.height >= kDimmingCover * area;
}

// Describes one view and then its subviews, depth first, so a parent's id is lower than its
// children's. The clip is the area still visible through the ancestors, and interactive is true
// only while every ancestor accepts input. Both are passed by value, so changes reach the subviews
// but not the siblings.
void walk(const std::shared_ptr<View>& view, int parent, Rect clip, const Rect& windowRect, bool interactive,
          WalkState& st) {
  // The window's origin is added so that frames from different windows share one coordinate space
  // with the window frames and the clip.
  const Rect frame = view->convertRectToView(view->bounds(), nullptr).offsetBy(windowRect.origin.x, windowRect.origin.y);
  const Rect shown = frame.intersection(clip);
  const bool hidden = view->isHidden() || view->alpha() < 0.01;
  const bool onScreen = !shown.isNull() && !shown.isEmpty();
  interactive = interactive && view->isUserInteractionEnabled();
  int id = -1;
  // A view wholly outside the clip gets no entry, but its subviews may still be in sight, so the
  // walk goes on below it. A hidden view gets an entry, and its subviews are left out.
  if (onScreen || hidden) {
    id = st.count++;
    comma(st.views);
    JsonObject o(st.views);
    o.number("id", id);
    o.number("parent", parent);
    o.number("window", st.windowIndex);
    o.string("class", inspectedClassOf(*view));
    auto controller = std::dynamic_pointer_cast<ViewController>(view->viewController());
    if (controller) o.string("controller", inspectedClassOf(*controller));
    o.rect("frame", frame);
    // Written only when clipping makes the view smaller; otherwise the frame already says it all.
    if (onScreen && (shown.size.width != frame.size.width || shown.size.height != frame.size.height))
      o.rect("visible", shown);
    if (hidden) o.boolean("hidden", true);
    if (view->alpha() < 1) o.number("alpha", view->alpha());
    if (!interactive) o.boolean("interactive", false);
    if (view->tag() != 0) o.number("tag", static_cast<double>(view->tag()));
    if (!hidden) describeOwnState(*view, o);
    if (auto field = dynamic_cast<const TextField*>(view.get()); field && !hidden) {
      if (const Rect clear = field->clearButtonRect(); !clear.isEmpty())
        o.rect("clearButton", view->convertRectToView(clear, nullptr).offsetBy(windowRect.origin.x, windowRect.origin.y));
    }
    if (auto scroll = dynamic_cast<const ScrollView*>(view.get()); scroll && !hidden && scroll->isMoving()) {
      o.boolean("moving", true);
      st.scrolling = true;
    }
    if (st.firstResponder && st.firstResponder.get() == view.get()) {
      o.boolean("firstResponder", true);
      st.firstResponderId = id;
    }
    // The entry has to be closed before the recursion, because the subviews append theirs to the
    // same string.
    o.close();
    if (hidden) return;
    if (controller) {
      comma(st.controllers);
      JsonObject c(st.controllers);
      c.string("class", inspectedClassOf(*controller));
      c.number("view", id);
      c.rect("frame", frame);
      if (!controller->title().empty()) c.string("title", controller->title());
      if (controller->presentingViewController()) c.boolean("presented", true);
      c.close();
    }
    // The index counts every non-null window passed in, hidden ones included, so any window after
    // the first is treated as lying over another.
    if (isDimming(*view, shown, windowRect, st.windowIndex > 0)) {
      comma(st.dimming);
      JsonObject d(st.dimming);
      d.number("view", id);
      d.string("class", inspectedClassOf(*view));
      d.rect("frame", shown);
      d.close();
    }
    if (auto alert = std::dynamic_pointer_cast<AlertView>(view); alert && alert->isVisible()) {
      comma(st.alerts);
      JsonObject a(st.alerts);
      a.number("view", id);
      a.string("title", alert->title());
      a.string("message", alert->message());
      a.key("buttons");
      // The array is written straight into the string that the alert's object also appends to. It
      // must be finished before the next member of that object.
      st.alerts += '[';
      for (long i = 0; i < alert->numberOfButtons(); ++i) {
        if (i) st.alerts += ',';
        JsonObject b(st.alerts);
        b.string("title", alert->buttonTitleAtIndex(i));
        if (auto bv = alert->buttonAtIndex(i))
          b.rect("frame", bv->convertRectToView(bv->bounds(), nullptr).offsetBy(windowRect.origin.x, windowRect.origin.y));
        b.close();
      }
      st.alerts += ']';
      a.rect("frame", frame);
      a.close();
    }
  } else if (view->isHidden()) {
    return;
  }
  // Only a clipping view narrows the area. Subviews of any other view may show outside its frame
  // and are still reported there.
  if (view->clipsToBounds()) clip = clip.intersection(frame);
  if (clip.isNull() || clip.isEmpty()) return;
  // Copied: a subview may be added or removed by a layout the conversions run.
  const auto subviews = view->subviews();
  // Under a view without an entry, the subviews are given the nearest listed ancestor as their
  // parent, so every parent id written refers to an entry or is -1.
  for (const auto& sub : subviews) walk(sub, id >= 0 ? id : parent, clip, windowRect, interactive, st);
}

const char* orientationName(int orientation) {
  return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight ? "landscape"
                                                                                                : "portrait";
}

}  // namespace

Inspector::Inspector(std::string path) : path_(std::move(path)) {}

Inspector::~Inspector() = default;

std::vector<Inspector::DrawnText> Inspector::drawnTexts(const std::vector<std::shared_ptr<Window>>& windows) {
  std::vector<DrawnText> texts;
  // One pixel to draw into: the drawing runs every view's own drawing (and so
  // tells of its text) while almost nothing is painted.
  auto ctx = pf::gfx::BitmapContext::create(1, 1);
  if (!ctx) return texts;
  for (const auto& window : windows) {
    if (!window || window->isHidden()) continue;
    const Rect frame = window->frame();
    // The observer is called for text drawn while it is installed. It refers to locals of this
    // loop, so it must be replaced before the iteration ends; the previous observer is put back
    // below.
    auto previous = pf::gfx::setDrawnTextObserver([&](std::string_view line, const Rect& box) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // Lines outside the window are not on the screen (lines a scrolling
      // view clips inside it are still told).
      if (text.empty() || !box.intersects(window->bounds())) return;
      // The box was compared with the window's bounds; it is now moved to the space the view
      // frames use.
      texts.push_back({std::move(text), box.offsetBy(frame.origin.x, frame.origin.y)});
    });
    // Layout comes first so that the text boxes match the current arrangement of the views.
    window->layoutIfNeeded();
    Renderer::drawLayerContent(*ctx, *window->layer());
    pf::gfx::setDrawnTextObserver(std::move(previous));
  }
  return texts;
}

// Builds the whole document from the current state plus the given texts, serial and pointer; it
// writes no file. The texts may come from an earlier drawing, so they can be older than the views
// beside them.
std::string Inspector::describe(const std::vector<std::shared_ptr<Window>>& windows,
                                 const std::vector<DrawnText>& texts, std::uint64_t serial,
                                 std::optional<pf::gfx::Point> pointer) {
  auto& app = Application::sharedApplication();
  const int orientation = app.statusBarOrientation();
  WalkState st;
  st.screen = Application::screenBounds(orientation);
  st.firstResponder = Responder::currentFirstResponder();
  std::string windowList;
  for (const auto& window : windows) {
    // A null window takes no index, while a hidden one is listed with an index but not walked.
    if (!window) continue;
    const Rect frame = window->frame();
    comma(windowList);
    JsonObject w(windowList);
    w.number("index", st.windowIndex);
    w.string("class", inspectedClassOf(*window));
    w.rect("frame", frame);
    w.number("level", window->windowLevel());
    if (window->isHidden()) w.boolean("hidden", true);
    if (window->isKeyWindow()) w.boolean("key", true);
    if (auto root = ViewController::rootViewController(*window)) {
      w.string("root", inspectedClassOf(*root));
      // Follows the controllers presented one on top of another, starting from the root, and lists
      // them from the bottom up.
      std::string chain;
      for (auto presented = root->presentedViewController(); presented;
           presented = presented->presentedViewController()) {
        comma(chain);
        appendJsonString(chain, inspectedClassOf(*presented));
      }
      if (!chain.empty()) {
        w.key("presented");
        windowList += '[' + chain + ']';
      }
    }
    w.close();
    // The window's own frame is the first clip, and -1 marks a view without a parent.
    if (!window->isHidden()) walk(window, -1, frame, frame, true, st);
    ++st.windowIndex;
  }
  // The class is reported even when the walk did not meet the responder, for example because it is
  // off screen; its view id is then left out.
  if (st.firstResponder) st.firstResponderClass = inspectedClassOf(*st.firstResponder);

  // Assembled after the walk because early members such as "moving" and "dimmed" depend on what it
  // found.
  std::string out;
  JsonObject top(out);
  top.number("serial", static_cast<double>(serial));
  top.key("screen");
  {
    JsonObject s(out);
    s.number("width", st.screen.size.width);
    s.number("height", st.screen.size.height);
    s.string("orientation", orientationName(orientation));
    s.number("code", orientation);
    s.close();
  }
  top.key("keyboard");
  {
    JsonObject k(out);
    auto& keyboard = app.keyboard();
    k.boolean("visible", keyboard.isVisible());
    if (keyboard.isVisible()) k.rect("frame", keyboard.shownFrame());
    k.close();
  }
  if (st.firstResponder) {
    top.key("firstResponder");
    JsonObject f(out);
    f.string("class", st.firstResponderClass);
    if (st.firstResponderId >= 0) f.number("view", st.firstResponderId);
    f.close();
  }
  // Something still moves by itself: a scroll view, or an animation that ends.
  top.boolean("moving", st.scrolling || AnimationDriver::shared().hasEndingAnimations());
  if (pointer) {
    top.key("pointer");
    out += '[';
    appendNumber(out, pointer->x);
    out += ',';
    appendNumber(out, pointer->y);
    out += ']';
  }
  top.boolean("dimmed", !st.dimming.empty());
  top.key("dimming");
  out += '[' + st.dimming + ']';
  top.key("alerts");
  out += '[' + st.alerts + ']';
  top.key("windows");
  out += '[' + windowList + ']';
  top.key("controllers");
  out += '[' + st.controllers + ']';
  top.key("views");
  out += '[' + st.views + ']';
  top.key("texts");
  out += '[';
  bool first = true;
  for (const auto& t : texts) {
    if (!first) out += ',';
    first = false;
    JsonObject o(out);
    o.string("text", t.text);
    o.rect("frame", t.box);
    o.close();
  }
  out += ']';
  top.close();
  out += '\n';
  return out;
}

bool Inspector::writeAtomically(const std::string& path, const std::string& content) {
  // The temporary file lies beside the target, so the rename stays within one directory and
  // readers see either the old or the new content. The process id keeps two processes from sharing
  // a temporary file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // Buffered data may reach the file only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Returns true only when a new description was written; false means either no change or a failed
// write. Without redrawTexts the texts from the last drawing are used again.
bool Inspector::update(const std::vector<std::shared_ptr<Window>>& windows, bool redrawTexts) {
  if (redrawTexts) texts_ = drawnTexts(windows);
  std::string numbered = describe(windows, texts_, writes_ + 1, pointer_);
  // The serial (the first member) is left out of the comparison.
  const auto body = numbered.find(',');
  std::string rest = body == std::string::npos ? numbered : numbered.substr(body);
  if (rest == last_) return false;
  // On failure last_ and writes_ stay as they were, so the next call tries again with the same
  // serial.
  if (!writeAtomically(path_, numbered)) return false;
  last_ = std::move(rest);
  ++writes_;
  return true;
}

}  // namespace pf::ui
