/*
 * Shows the messages of one topic as a table under a strip with the topic's name and its reply,
 * keep and close buttons. topicViewWithTopicData builds the page and calls start, which cleans the
 * name, joins the managers and asks for the first messages. The message list stays with the logic
 * service and is read through records() under the topic name and this page's serial number; the
 * page itself keeps only layouts, by message id. Answers may come before the view is loaded, so
 * refreshing_, hasMore_ and subscribeStateKnown_ hold the state that viewShouldLoad and the strip
 * later show. Taps inside rows come back through RowTaps.
 */
#include "timeline_ui/NRTopicView.h"

#include <atomic>

#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/GuestTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRQuotedMessage.h"

using pf::gfx::Rect;

namespace {

using nrfacade::facade;
using pf::core::localized;

// Serial numbers of topic pages: small numbers, never a page's address.
std::int64_t nextContextValue() {
  static std::atomic<std::int64_t> next{1};
  // fetch_add returns the value before the addition, so the first page gets 1 and the next 2, also
  // when pages are made on different threads.
  return next.fetch_add(1);
}

bool isWebAddress(const std::optional<std::string>& url) {
  if (!url) return false;
  auto starts = [&](const char* scheme) {
    const std::string s(scheme);
    if (url->size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>((*url)[i])) != s[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

// White space and line breaks a cleaned topic name loses at either end:
// ASCII blanks and line ends, NEL, the Unicode space separators and the
// line and paragraph separators.
bool isTopicNameSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
// The code point of the UTF-8 sequence of `n` bytes at i (no check beyond
// the lead byte's length; the callers only compare it with spaces).
char32_t topicCodePointAt(const std::string& s, std::size_t i, std::size_t n) {
  // Read as unsigned, because a plain char above 0x7F may be negative and would spoil the shifts
  // and masks.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (n == 1) return b(0);
  // The lead byte gives the high five bits and the next byte the low six: C2 A0 becomes 2 << 6 |
  // 0x20 = 0xA0, the no-break space.
  if (n == 2) return char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  // The same with three bytes: E3 80 80 becomes 3 << 12 = 0x3000, the ideographic space.
  return char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}
// The byte length of the space character at i (ending by `end`), or 0.
std::size_t topicSpaceAt(const std::string& s, std::size_t i, std::size_t end) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: 0 for one byte, 110 for two, 1110 for three.
  // Continuation bytes and four-byte leads give 0 and so count as no space; the spaces looked for
  // all fit in three bytes.
  const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
  // A sequence that would reach past end is refused, which also keeps topicCodePointAt from
  // reading beyond the name.
  if (n == 0 || i + n > end) return 0;
  return isTopicNameSpace(topicCodePointAt(s, i, n)) ? n : 0;
}
// The byte length of the space character that ends at `end`, or 0.
std::size_t topicSpaceBefore(const std::string& s, std::size_t begin, std::size_t end) {
  // Tries the last one, two and three bytes, and accepts a space only if it fills exactly that
  // many. After "a" and E3 80 80, the first two tries meet continuation bytes and the third gives
  // 3. In "a b" the second try finds a space of length 1, not 2, so nothing is cut.
  for (std::size_t n = 1; n <= 3 && end >= begin + n; ++n)
    if (topicSpaceAt(s, end - n, end) == n) return n;
  return 0;
}

}  // namespace

// The rows' tap delegate: passes the taps the page answers on to it.
class NRTopicView::RowTaps : public NRMsgItemViewProtocol {
 public:
  // The page owns this object through rowTaps_, so it holds the page weakly; taps that arrive
  // after the page is gone are dropped.
  explicit RowTaps(std::weak_ptr<NRTopicView> page) : page_(std::move(page)) {}
  std::uint64_t answeredOperations() const override {
    // The bits match the methods overridden below; a method added or removed there needs its bit
    // changed here.
    return kNickClicked | kImageClicked | kVideoImageClicked | kShareAlbumClicked | kRefItemSelected |
           kRefItemDeSelected | kItemSelected | kToolBarButtonClicked;
  }
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override {
    if (auto p = page_.lock()) p->nickClicked(record, pelToId, nickName);
  }
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override {
    if (auto p = page_.lock()) p->imageClicked(record, imageUrl, defaultImage);
  }
  void videoImageClicked(const Record& record, const OptText& urlString) override {
    if (auto p = page_.lock()) p->videoImageClicked(record, urlString);
  }
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override {
    if (auto p = page_.lock()) p->shareAlbumClicked(account, accountId);
  }
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override {
    if (auto p = page_.lock()) p->refItemSelected(record, cell);
  }
  void refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) override {
    if (auto p = page_.lock()) p->clearSelectedRefMsgRecord();
  }
  // Left empty because the page opens a row's detail from didSelectRowAtIndexPath instead.
  void itemSelected(const Record&) override {}
  void toolBarButtonClicked(const std::shared_ptr<pf::ui::View>&, int) override {}

 private:
  std::weak_ptr<NRTopicView> page_;
};

// ---- Creation ------------------------------------------------------------------------

std::shared_ptr<NRTopicView> NRTopicView::topicViewWithTopicData(const std::shared_ptr<NRDataTopic>& topic) {
  // A null topic is replaced by an empty record, so topicData_ can be used without a null test
  // from here on.
  auto page = YLView::create<NRTopicView>(Rect(), topic ? topic : std::make_shared<NRDataTopic>());
  // A separate step, because start() calls shared_from_this(), which does not work until the
  // constructor has returned and a shared pointer owns the page.
  page->start();
  return page;
}

NRTopicView::NRTopicView(const Rect& frame, std::shared_ptr<NRDataTopic> topic)
    : YLView(frame), topicData_(std::move(topic)), contextValue_(nextContextValue()) {}

NRTopicView::~NRTopicView() {
  // Removes the observers that observe() registered under this page's address.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The managers hold their delegates weakly and answer by this page's own
  // serial number, so nothing reaches this page once it is gone.
  if (tableView_) {
    // The table is shared and may outlive the page, so its links back are cut here.
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
  }
  if (refMsgSelectedCell_) refMsgSelectedCell_->setRefMsgBgViewWithStatus(false);
}

void NRTopicView::registerWithPageFactory() {
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::Topic),
                                    [](const NRDetailRequest& request, const Rect&) -> std::shared_ptr<YLView> {
                                      return topicViewWithTopicData(request.topic);
                                    });
}

// Turns a typed "#name#" into the bare name used for requests: "# ab #" becomes "ab" and "#abc"
// becomes "abc". A name that does not begin with "#" comes back unchanged, even if it ends with
// one.
std::string NRTopicView::fixTopicName(const std::string& name) {
  if (name.empty() || name[0] != '#') return name;
  // The leading "#" goes, and one closing "#" when there is one (a name
  // typed without its closing sign keeps its last character); then the white
  // space at either end.
  std::size_t end = name.size();
  // The end > 1 test keeps a lone "#" from being counted as both the opening and the closing sign.
  if (end > 1 && name[end - 1] == '#') --end;
  std::size_t begin = 1;
  while (begin < end) {
    // Moves forward by whole characters, since a space may take up to three bytes; cutting part of
    // one would leave broken UTF-8.
    const std::size_t n = topicSpaceAt(name, begin, end);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const std::size_t n = topicSpaceBefore(name, begin, end);
    if (n == 0) break;
    end -= n;
  }
  // Nothing is left between the signs, as in "##" or "# #", so the name is returned as it came
  // rather than empty.
  if (begin >= end) return name;
  return name.substr(begin, end - begin);
}

void NRTopicView::start() {
  auto self = std::static_pointer_cast<NRTopicView>(shared_from_this());
  rowTaps_ = std::make_shared<RowTaps>(self);
  const auto text = topicData_->text();
  if (text) {
    topicName_ = fixTopicName(*text);
    // The cleaned name is written back so that the topic record and topicName_ agree. A topic
    // without text leaves topicName_ unset.
    topicData_->setText(topicName_);
  }
  layoutCache_ = NRMsgCellLayoutCache::initWithCapacity(kLayoutCapacity);
  // The delegate is joined under the cleaned name, the same one the list requests below use.
  facade()->topicMsgListManagerAddDelegate(self, topicName_);
  facade()->keepTopicManagerSetDelegate(self);
  // Set before the request, so that an answer arriving during the call can clear it; the other
  // order would leave the page marked as refreshing.
  refreshing_ = true;
  facade()->topicMsgListViewManagerRefreshData(kPageSize, topicName_, context());
  observe();
}

// Each handler captures the page weakly and locks it for the call, so the notification center does
// not keep the page alive.
void NRTopicView::observe() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRTopicView> weak = std::static_pointer_cast<NRTopicView>(shared_from_this());
  center.addObserver(static_cast<const void*>(this), kMessageDidDeleteNotification,
                     [weak](const pf::core::Notification& n) {
                       if (auto page = weak.lock()) page->onMessageDidDelete(n);
                     });
  // A message deleted anywhere has left the list already: the rows follow.
  center.addObserver(static_cast<const void*>(this), "kMsgDeleteCommonNotification",
                     [weak](const pf::core::Notification& n) {
                       if (auto page = weak.lock()) page->onMessageDidDelete(n);
                     });
  center.addObserver(static_cast<const void*>(this), kTopicDidSubscribeNotification,
                     [weak](const pf::core::Notification& n) {
                       if (auto page = weak.lock()) page->updateSubscribStateAfterOtherPageDidChangeState(n);
                     });
}

// Tells this page's list apart from that of another page on the same topic; it carries the same
// number for the page's whole life.
NRContextNumberRef NRTopicView::context() const { return NRContextNumber::make(contextValue_); }

std::shared_ptr<NRMsgItemViewProtocol> NRTopicView::rowTaps() const { return rowTaps_; }

// ---- View ------------------------------------------------------------------------------

void NRTopicView::viewShouldLoad() {
  YLView::viewShouldLoad();
  setTitle(localized("topic_view_title"));
  const auto& content = nrContentView();
  content->setBackgroundColor(NRUtils::colorWithRGB(0xF5F5F5));
  // The strip and the table are built only when absent, so a repeated load reuses them.
  if (!tableViewHeadView_) setUpTableViewHeadView();
  content->addSubview(tableViewHeadView_);
  if (!tableView_) {
    Rect frame = nrContentBounds();
    // The table starts below the strip and gives up the same height, so its bottom edge stays
    // where the content area ends.
    frame.origin.y += kStripHeight;
    frame.size.height -= kStripHeight;
    tableView_ = NRBasePageView::initWithFrame(frame, 6, 254, 8);
    auto self = std::static_pointer_cast<NRTopicView>(shared_from_this());
    // The delegate and the data source are set before reloadData below, which needs them to count
    // and fill the rows.
    tableView_->setNrDelegate(self);
    tableView_->setTableViewDataSource(self);
    tableView_->setHeadViewHeight(static_cast<int>(kStripHeight));
    tableView_->setBackgroundColor(pf::gfx::Color::clear());
    tableView_->setTableViewBackgroundColor(pf::gfx::Color::clear());
    tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
    content->addSubview(tableView_);
    // The list may have arrived before the view: show it as it stands, a
    // refresh still under way with its 正在加载 in sight.
    tableView_->setIsHasMore(hasMore_);
    tableView_->reloadData();
    // With a refresh open, the table shows it; with rows already in, the footer is brought up to
    // date; with neither, both calls are left out.
    if (refreshing_)
      tableView_->showRefreshUnderWay();
    else if (!records().empty())
      tableView_->updateFooterView();
  }
  // The table was added after the strip, so the strip is brought forward again to lie above it.
  content->bringSubviewToFront(tableViewHeadView_);
}

// Drops the views but keeps the state and the layouts, so that viewShouldLoad can build the page
// again without a new request.
void NRTopicView::viewShouldUnLoad() {
  if (tableView_) {
    // The links back to the page are cut before the table leaves its parent, so a table still held
    // elsewhere no longer calls the page.
    tableView_->setNrDelegate(nullptr);
    tableView_->setTableViewDataSource(nullptr);
    tableView_->removeFromSuperview();
    tableView_.reset();
  }
  if (tableViewHeadView_) tableViewHeadView_->removeFromSuperview();
  tableViewHeadView_.reset();
  nameLabel_.reset();
  replyBtn_.reset();
  subscribBtn_.reset();
  closeBtn_.reset();
  YLView::viewShouldUnLoad();
}

void NRTopicView::layoutToInterfaceOrientation(int orientation) {
  YLView::layoutToInterfaceOrientation(orientation);
  if (tableView_) tableView_->willRotateToInterfaceOrientation(orientation);
}

std::shared_ptr<NRCombineButton> NRTopicView::functionButtonWithTitle(const std::string& title, const char* image,
                                                                      pf::gfx::Point position,
                                                                      void (NRTopicView::*action)()) {
  auto icon = pf::gfx::imageNamed(image);
  // A missing icon counts as 0 by 0.
  const double w = icon ? icon->size().width : 0, h = icon ? icon->size().height : 0;
  // The button is 30 points taller than its icon, to make room for the title, which starts 6
  // points above the icon's lower edge. For a 48 by 44 icon the button is 48 by 74 and the title
  // runs from 38 to 68.
  auto button = NRCombineButton::initWithFrame(Rect(position.x, position.y, w, h + 30), Rect(0, 0, w, h),
                                               Rect(1, h - 6, w, 30), Rect(0, 0, w, h));
  button->setShowsTouchWhenHighlighted(false);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(14));
  button->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  button->setTitleColor(NRUtils::colorWithRGB(0x9199A2), pf::ui::kControlStateNormal);
  button->setTitle(title, pf::ui::kControlStateNormal);
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setBackgroundImage(pf::gfx::imageNamed("img_otherinfo_bg_pressed.png"), pf::ui::kControlStateHighlighted);
  button->setBackgroundColor(pf::gfx::Color::clear());
  std::weak_ptr<NRTopicView> weak = std::static_pointer_cast<NRTopicView>(shared_from_this());
  button->addTarget(
      weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        // The member function pointer is called on the locked page, so one builder serves both the
        // reply and the keep button.
        if (auto page = weak.lock()) ((*page).*action)();
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

void NRTopicView::setUpTableViewHeadView() {
  const double width = nrContentBounds().size.width;
  tableViewHeadView_ = std::make_shared<pf::ui::View>(Rect(0, 0, width, kStripHeight));
  tableViewHeadView_->setBackgroundColor(NRUtils::colorWithRGB(0xEEEEEE, 0.5));
  tableViewHeadView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);

  nameLabel_ = std::make_shared<pf::ui::Label>(Rect(18, 28, 300, 20));
  nameLabel_->setFont(pf::gfx::Font::boldSystemFont(20));
  nameLabel_->setTextColor(NRUtils::colorWithRGB(0x383A3C));
  nameLabel_->setTextAlignment(pf::gfx::TextAlignment::Left);
  nameLabel_->setBackgroundColor(pf::gfx::Color::clear());
  nameLabel_->setText("# " + topicName_.value_or("") + " #");
  // The text is measured at a width of 300, then the label takes the measured height at the same
  // left and top, so the name begins at y 28 whatever its height.
  const pf::gfx::Size fitted = nameLabel_->sizeThatFits(pf::gfx::Size{300, 1000});
  nameLabel_->setFrame(Rect(18, 28, 300, fitted.height));
  tableViewHeadView_->addSubview(nameLabel_);

  replyBtn_ = functionButtonWithTitle(localized("topic_viewpoint"), "img_write_topic_reply.png", {320, 18},
                                      &NRTopicView::onReplyButtonCallBack);
  tableViewHeadView_->addSubview(replyBtn_);
  subscribBtn_ = functionButtonWithTitle(localized("topic_subscribe"), "img_subscrib.png", {368, 18},
                                         &NRTopicView::onSubscribCallBack);
  tableViewHeadView_->addSubview(subscribBtn_);
  // A list answer may have come before the strip existed; this applies the state it left behind.
  updateSubscribBtnState();

  auto closeImage = pf::gfx::imageNamed("img_detail_close.png");
  // The close button takes the size of its image, or 53 by 53 when the image is missing, so that
  // it can still be tapped.
  const pf::gfx::Size closeSize = closeImage ? closeImage->size() : pf::gfx::Size{53, 53};
  closeBtn_ = NRCombineButton::initWithFrame(Rect(425, 0, closeSize.width, closeSize.height),
                                             Rect(0, 0, closeSize.width, closeSize.height), Rect(), Rect());
  closeBtn_->titleLabel()->setFont(pf::gfx::Font::systemFont(12));
  closeBtn_->setTitle(std::string(), pf::ui::kControlStateNormal);
  closeBtn_->setShowsTouchWhenHighlighted(true);
  closeBtn_->setImage(closeImage, pf::ui::kControlStateNormal);
  closeBtn_->setImage(pf::gfx::imageNamed("img_detail_close_highlight.png"), pf::ui::kControlStateHighlighted);
  closeBtn_->setTitleColor(NRUtils::colorWithRGB(0x9199A2), pf::ui::kControlStateNormal);
  std::weak_ptr<NRTopicView> weak = std::static_pointer_cast<NRTopicView>(shared_from_this());
  closeBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->onCloseButtonCallBack();
      },
      pf::ui::kControlEventTouchUpInside);
  tableViewHeadView_->addSubview(closeBtn_);

  // A one-point line on the lowest row of the strip; like the strip, it stretches when the width
  // changes.
  auto line = std::make_shared<pf::ui::View>(Rect(0, kStripHeight - 1, width, 1));
  line->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.08));
  line->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  tableViewHeadView_->addSubview(line);
}

void NRTopicView::updateSubscribBtnState() {
  // Without a loaded view there is no button. isSubscribed_ and subscribeStateKnown_ keep the
  // state until the strip is built again.
  if (!subscribBtn_) return;
  // Whether the user keeps the topic is known only from a list answer or
  // from another page that kept or let it go: until then the button claims
  // neither state and takes no tap.
  subscribBtn_->setHidden(!subscribeStateKnown_);
  subscribBtn_->setEnabled(subscribeStateKnown_);
  // The title is the same in both states; the image alone shows whether the topic is kept.
  subscribBtn_->setTitle(localized("topic_subscribe"), pf::ui::kControlStateNormal);
  subscribBtn_->setImage(pf::gfx::imageNamed(isSubscribed_ ? "img_subscribed.png" : "img_subscrib.png"),
                         pf::ui::kControlStateNormal);
  subscribBtn_->setBackgroundImage(pf::gfx::imageNamed("img_otherinfo_bg_pressed.png"),
                                   pf::ui::kControlStateHighlighted);
}

// ---- Records and layouts -----------------------------------------------------------------

NRTopicMsgList NRTopicView::records() const {
  return facade()->topicMsgListViewManagerGetDataSource(topicName_, context());
}

NRBasePageViewDelegate::Record NRTopicView::recordAt(unsigned row) const {
  const auto list = records();
  // A row past the end gives null, which covers a table asking for a row after the list has
  // shrunk.
  return row < list.size() ? list[row] : nullptr;
}

std::shared_ptr<NRMsgDetailedCellLayout> NRTopicView::buildLayout(const Record& record) const {
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  // Laid out before it is returned, because getCellHeightWithIndex reads cellRect straight from
  // the result.
  layout->layoutPrimaryPageCellWithWidth(kCellWidth);
  return layout;
}

// ---- Page delegate -------------------------------------------------------------------------

std::uint64_t NRTopicView::answeredOperations() const {
  return kLoadCacheData | kRefreshData | kGetMoreData | kWillShowNullContentView | kRefreshLayoutCache |
         kHeightForHeader | kViewForHeader | kItemAtIndexPath | kRefMsgSelectedRecord | kClearSelectedRefMsgRecord |
         kDidSelectedRefMsg | kDidSelectRow;
}

int NRTopicView::getDataCountWithTableView(NRBasePageView&) { return static_cast<int>(records().size()); }

double NRTopicView::getCellHeightWithIndex(unsigned row) {
  // The list is taken once, so the bounds test, the record and the distance from the end all refer
  // to the same state.
  const auto list = records();
  const std::size_t n = list.size();
  if (row >= n || !list[row]) return 0;
  const auto& record = list[row];
  if (auto layout = layoutCache_->cellLayoutForMsgId(record->msgId())) {
    // Runs before the height is read, so a change it makes to the layout is counted in the result.
    layout->relayoutMsgShowTime();
    return layout->cellRect().size.height;
  }
  // Full layouts are stored here only for the last kLayoutCapacity rows. If the capacity were 50
  // and the list had 120 rows, rows 0 to 69 would take this branch and 70 to 119 the one below.
  // The first test is needed because n - kLayoutCapacity is unsigned and would wrap to a huge
  // number for a shorter list.
  if (n > kLayoutCapacity && row < n - kLayoutCapacity) {
    // Far above the last rows: the remembered height, or a layout made once
    // for a row never laid out (a height of 0 would hide the row).
    return layoutCache_->cellHeightForMsgId(record->msgId(), [this, record] { return buildLayout(record); });
  }
  auto layout = buildLayout(record);
  // Stored so that cellForRowAtIndexPath can find the layout by message id instead of building it
  // again.
  layoutCache_->setCellLayout(layout, record->msgId());
  return layout ? layout->cellRect().size.height : 0;
}

void NRTopicView::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  // Cells that are not timeline cells have no pictures to load and are passed over.
  auto* row = dynamic_cast<BaseTimelineCell*>(&cell);
  if (!row) return;
  row->loadFaceIcon();
  row->loadImageThumbnail();
  row->loadVideoThumbnail();
}

void NRTopicView::refreshDataWithTableView(NRBasePageView&) {
  // Set here as in start(), so that a view loaded during the refresh shows it as under way; both
  // the success and the failure answer clear it.
  refreshing_ = true;
  facade()->topicMsgListViewManagerRefreshData(kPageSize, topicName_, context());
}

void NRTopicView::getMoreDataWithTableView(NRBasePageView&) {
  facade()->topicMsgListViewManagerGetMoreData(topicName_, context());
}

void NRTopicView::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The height depends on the orientation, less the head view: with a head of 80 points it is 1004
  // - 80 = 924 upright and 748 - 80 = 668 on the side.
  const double height = (pf::ui::isPortrait(orientation) ? 1004 : 748) - page.headViewHeight();
  page.setNullContentViewFrame(Rect(0, page.frame().origin.y, page.frame().size.width, height));
  page.setNullContentViewHintText(localized("str_null_data_error_msg"));
}

void NRTopicView::refreshLayoutCache() {
  // Each cached layout is built anew from its own record and put back under the same message id;
  // entries without a layout or a record are skipped.
  for (const auto& old : layoutCache_->layoutEnumerator()) {
    auto record = old ? old->dataMsgRecord() : nullptr;
    if (record) layoutCache_->setCellLayout(buildLayout(record), record->msgId());
  }
}

NRBasePageViewDelegate::Record NRTopicView::itemAtIndexPath(const pf::ui::IndexPath& indexPath) {
  return indexPath.row < 0 ? nullptr : recordAt(static_cast<unsigned>(indexPath.row));
}

void NRTopicView::clearSelectedRefMsgRecord() {
  // The highlight is switched off while the cell is still referenced; once the pointer is reset
  // there is no way back to it from here.
  if (refMsgSelectedCell_) refMsgSelectedCell_->setRefMsgBgViewWithStatus(false);
  refMsgSelectedCell_.reset();
  refMsgSelectedRecord_.reset();
}

void NRTopicView::didSelectedRefMsg(const Record& record, const std::shared_ptr<BaseTimelineCell>& cell) {
  // The old highlight goes off before the new one goes on, so choosing the same cell again leaves
  // it lit.
  if (refMsgSelectedCell_) refMsgSelectedCell_->setRefMsgBgViewWithStatus(false);
  refMsgSelectedCell_ = cell;
  if (cell) cell->setRefMsgBgViewWithStatus(true);
  refMsgSelectedRecord_ = record;
}

void NRTopicView::didSelectRowAtIndexPath(unsigned row) {
  auto record = recordAt(row);
  if (!record) return;
  // The quote's highlight is cleared first, so a quote and a whole row are not both marked as
  // chosen.
  clearSelectedRefMsgRecord();
  openDetail(record);
}

// ---- Table data source ---------------------------------------------------------------------

long NRTopicView::numberOfRowsInSection(pf::ui::TableView&, long) { return static_cast<long>(records().size()); }

std::shared_ptr<pf::ui::TableViewCell> NRTopicView::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                         const pf::ui::IndexPath& indexPath) {
  auto record = indexPath.row < 0 ? nullptr : recordAt(static_cast<unsigned>(indexPath.row));
  // The table must be given a cell even when the record is gone, so a default one without a layout
  // is returned.
  if (!record) return BaseTimelineCell::initDefaultWithStyle<GuestTimelineCell>(0, kCellIdentifier, nullptr);
  auto layout = layoutCache_->cellLayoutForMsgId(record->msgId());
  // The layout may be absent, for instance for a row high up in a long list whose height came from
  // the remembered heights; it is then built on display.
  if (!layout) {
    layout = buildLayout(record);
    layoutCache_->setCellLayout(layout, record->msgId());
  }
  if (auto reused = std::dynamic_pointer_cast<GuestTimelineCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
    // A reused cell still shows its former message until the new layout is set.
    reused->resetByCellLayout(layout);
    return reused;
  }
  return BaseTimelineCell::initWithStyle<GuestTimelineCell>(0, kCellIdentifier, layout, rowTaps_);
}

// ---- List answers ----------------------------------------------------------------------------

void NRTopicView::topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) {
  // Recorded even when no view is loaded; viewShouldLoad reads both values later.
  refreshing_ = false;
  hasMore_ = hasMore;
  if (tableView_) tableView_->refreshDataFinish(hasMore, 0, 0, nullptr);
  // The answer also settles whether the topic is kept, which is what first makes the keep button
  // appear.
  isSubscribed_ = facade()->topicMsgListViewManagerIsKept(topicName_, context());
  subscribeStateKnown_ = true;
  updateSubscribBtnState();
}

void NRTopicView::topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) {
  hasMore_ = hasMore;
  if (tableView_) tableView_->getMoreDataFinish(hasMore, 0, 0, nullptr);
  // Loading more brings the kept state up to date as a refresh does; refreshing_ is left alone
  // because this was not a refresh.
  isSubscribed_ = facade()->topicMsgListViewManagerIsKept(topicName_, context());
  subscribeStateKnown_ = true;
  updateSubscribBtnState();
}

void NRTopicView::topicMsgListViewManagerDidRefreshDataFailed(std::int32_t) {
  // hasMore_ and the kept state stay as they were, so after a failed first refresh the keep button
  // remains hidden.
  refreshing_ = false;
  if (tableView_) tableView_->onRefreshFinishWithError();
}

void NRTopicView::topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) {
  // Passing true tells the table that there may be more, so the user can try again; hasMore_ keeps
  // its earlier value.
  if (tableView_) tableView_->getMoreDataFinish(true, code, 0, nullptr);
}

// ---- Keeping the topic -------------------------------------------------------------------------

void NRTopicView::onSubscribCallBack() {
  // Not known yet: a keep could ask for a topic the user keeps already.
  if (!subscribeStateKnown_) return;
  // Marks the next answer from the keep manager as this page's own; without the flag both answer
  // methods return at once.
  isRequesting_ = true;
  // The type is the state before the tap: 1 for a topic kept now, which is to be removed, and 0
  // for one to be added.
  facade()->keepTopicManagerAddOrRemoveWithTopicId(static_cast<std::uint64_t>(topicData_->topicId()),
                                                   topicName_.value_or(""), isSubscribed_ ? 1 : 0, context());
  NRTipsView::shareInstance()->showTips(localized("topic_processing"), true);
}

void NRTopicView::keepTopicManagerOperationSucceed(const std::string& topicName, std::uint64_t topicId) {
  if (!isRequesting_) return;
  isRequesting_ = false;
  // The answer carries no new state, so the old one is flipped: not kept becomes kept, and the
  // success text below is chosen by the new value.
  isSubscribed_ = !isSubscribed_;
  subscribeStateKnown_ = true;
  updateSubscribBtnState();
  auto tips = NRTipsView::shareInstance();
  // The "processing" tip is taken away first, so that the result does not appear along with it.
  tips->hide();
  tips->showFinishTips(localized(isSubscribed_ ? "topic_subscribe_sucess" : "topic_subscribe_cancel_sucess"), 1.0,
                       true);
  pf::core::Dictionary info;
  info[kTopicNameKey] = pf::core::Value(topicName);
  info[kTopicIdKey] = pf::core::Value(static_cast<std::int64_t>(topicId));
  info[kSubscribedKey] = pf::core::Value(isSubscribed_);
  // Tells other open pages of the same topic. The page passes itself as the sender, by which its
  // own observer knows to ignore the message.
  pf::core::NotificationCenter::defaultCenter().post(kTopicDidSubscribeNotification,
                                                     pf::core::Value(shared_from_this()),
                                                     pf::core::Value(std::move(info)));
}

void NRTopicView::keepTopicManagerOperationFailed(std::int32_t) {
  if (!isRequesting_) return;
  // isSubscribed_ was not touched when the request was sent, so the button still shows the right
  // state and nothing has to be undone.
  isRequesting_ = false;
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("topic_process_fail"), 1.0, true);
}

void NRTopicView::updateSubscribStateAfterOtherPageDidChangeState(const pf::core::Notification& n) {
  // This page has already flipped its state before posting.
  if (n.object.objectAs<NRTopicView>().get() == this) return;
  const pf::core::Value& name = n.userInfo[kTopicNameKey];
  // The names must match byte for byte, letter case included; a page without a topic name takes no
  // notice.
  if (!name.string() || !topicName_ || *name.string() != *topicName_) return;
  // The state is taken from the message, not flipped, so hearing the same message twice does no
  // harm.
  isSubscribed_ = n.userInfo[kSubscribedKey].toBool();
  subscribeStateKnown_ = true;
  updateSubscribBtnState();
}

void NRTopicView::onMessageDidDelete(const pf::core::Notification&) {
  // The topic list drops a deleted message itself; the rows follow it.
  if (tableView_) tableView_->reloadData();
}

// ---- Opening pages -------------------------------------------------------------------------------

void NRTopicView::pushPage(const std::shared_ptr<YLView>& page) {
  // A page that could not be made, or a view outside a navigation stack, leaves the tap without
  // effect.
  if (!page) return;
  if (auto stack = navigationCtr()) stack->pushView(page, true);
}

void NRTopicView::openDetail(const Record& record) {
  NRDetailRequest request;
  request.kind = NRDetailKind::MsgDetail;
  request.msgRecord = record;
  // The new page is sized for the orientation at the moment of the tap.
  pushPage(NRPageFactory::makeDetailPage(request, YLView::viewBoundsOfInterfaceOrientation(
                                                      YLNavigationCtrView::currentInterfaceOrientation())));
}

void NRTopicView::nickClicked(const Record&, const std::optional<std::string>& pelToId,
                              const std::optional<std::string>& nickName) {
  NRDetailRequest request;
  request.kind = NRDetailKind::GuestProfile;
  request.accountId = pelToId;
  request.nickName = nickName;
  pushPage(NRPageFactory::makeDetailPage(request, YLView::viewBoundsOfInterfaceOrientation(
                                                      YLNavigationCtrView::currentInterfaceOrientation())));
}

void NRTopicView::imageClicked(const Record& record, const std::optional<std::string>& imageUrl,
                               const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto stack = navigationCtr();
  // The right-side actions hang on the navigation stack; without a stack or a delegate the tap
  // does nothing.
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (!actions) return;
  // Stays empty when the row has no picture to offer.
  pf::core::ObjectRef image;
  if (defaultImage) image = std::make_shared<NRImageObject>(defaultImage);
  actions->openLargeImage(imageUrl, record, image, 1);
}

void NRTopicView::videoImageClicked(const Record&, const std::optional<std::string>& urlString) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  // Only web addresses reach the web panel.
  if (!actions || !isWebAddress(urlString)) return;
  actions->openWebView(urlString);
}

void NRTopicView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                    const std::optional<std::string>& accountId) {
  auto stack = navigationCtr();
  auto actions = stack ? stack->actionDelegate() : nullptr;
  if (actions) actions->openPhotoAlbum(account, accountId);
}

void NRTopicView::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  // While the table does not take selections, the tap on the quote is dropped before any state
  // changes.
  if (!tableView_ || !tableView_->canResponseSeclected()) return;
  tableView_->deselectCurSeclectedRow();
  // A record that yields no quoted message opens nothing, but the quote is still marked as chosen
  // below.
  if (auto quoted = quotedMessageWithoutAuthor(record)) openDetail(quoted);
  didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRTopicView::onReplyButtonCallBack() {
  NRScreenRequest request;
  request.kind = NRScreenKind::Editor;
  // Puts back the signs fixTopicName removed, so the text starts as "#name#"; without a name it is
  // "##".
  request.text = std::string("#").append(topicName_.value_or("")).append("#");
  auto editor = NRPageFactory::makeScreen(request);
  if (!editor) return;
  // The page controller under the panel hosts the editor.
  for (auto v = superview(); v; v = v->superview()) {
    // The nearest view up the chain whose controller is of the right type takes the editor; if
    // none is found, the editor is released when this method ends.
    if (auto host = std::dynamic_pointer_cast<NRBaseUIViewController>(v->viewController())) {
      host->setPostViewController(editor);
      return;
    }
  }
}

void NRTopicView::onCloseButtonCallBack() {
  if (auto stack = navigationCtr()) stack->popViewWithAnimation(true);
}
