#pragma once
// The message detail page's tests share this fixture: the page in the app
// shell's right panel against the loopback servers, and the repost of the
// pictures with its media and comments.

#include <cmath>

#include "DetailTestSupport.h"
#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderWebPanel.h"
#include "app_shell_ui/NRRightSideView.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecordTool.h"
#include "logic_facade/NRLogicService.h"
#include "protocol/ProtocolRecords.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/map/MapView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/TableView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRDetailPageAdapter.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "timeline_ui/NRMsgDetailCell.h"
#include "timeline_ui/NRMsgDetailContentView.h"
#include "timeline_ui/NRMsgDetailView.h"

namespace timeline_ui_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace detail_page_fixture {

using pf::gfx::Point;
using pf::gfx::Rect;

inline std::string percentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

class DetailPageTest : public DetailFixture {
 protected:
  void TearDown() override {
    if (major_) {
      if (auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController())) editor->close();
    }
    pf::ui::Application::sharedApplication().setURLOpener(nullptr);
    DetailFixture::TearDown();
  }

  // The root page with a home list of `messages`; the detail pages are ours.
  void startWithHome(int orientation, const std::vector<WireMessage>& messages, const std::vector<WireMessage>& refs) {
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(messages, refs)));
    startRoot(orientation);
    ASSERT_TRUE(home());
    ASSERT_TRUE(waitRows(home()->curTimelineView(), static_cast<long>(messages.size())));
  }
  void tapHomeRow(long row) {
    auto table = home()->curTimelineView()->pageView()->timelineView();
    const Rect r = table->rectForRowAtIndexPath({0, row});
    touches_->tap(table->convertPointToView(Point{r.midX(), r.origin.y + 30}, nullptr));
    settle();
  }
  std::shared_ptr<NRMsgDetailView> detailPage() {
    auto right = major_ ? major_->existingRightSide() : nullptr;
    auto stack = right ? right->navigationView() : nullptr;
    return stack ? std::dynamic_pointer_cast<NRMsgDetailView>(stack->topView()) : nullptr;
  }
  // A detail page pushed on the right panel for a record.
  std::shared_ptr<NRMsgDetailView> openDetail(const std::shared_ptr<NRDataMsgRecord>& record, bool fromAtMe = false) {
    major_->rightSideProtocol()->rightSideViewPushMsgDetailView(record, true, false, false, fromAtMe);
    settle();
    advance(1);
    settle();
    return detailPage();
  }
  long rows(const std::shared_ptr<NRMsgDetailView>& page) {
    return page->pageView() ? page->pageView()->timelineView()->numberOfRowsInSection(0) : -1;
  }
  std::shared_ptr<NRMsgDetailCell> messageCell(const std::shared_ptr<NRMsgDetailView>& page) {
    return std::dynamic_pointer_cast<NRMsgDetailCell>(
        page->pageView()->timelineView()->cellForRowAtIndexPath({0, 0}));
  }
  void tap(const std::shared_ptr<pf::ui::View>& v) {
    const Rect f = v->convertRectToView(v->bounds(), nullptr);
    touches_->tap({f.midX(), f.midY()});
    settle();
  }
  std::string tipText() { return NRTipsView::shareInstance()->labelInfo()->text(); }
  std::shared_ptr<NREditViewController> editor() {
    return std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
  }
};

// The repost of the pictures: picture, music and place on the original, the
// repost's own text, and five comments.
struct RichDetail {
  std::vector<WireMessage> home, refs;
};

inline RichDetail richDetail(DetailFixture& f) {
  RichDetail d;
  WireMessage original;
  original.id = 4200;
  original.author = "carol";
  original.content = "周末去了西湖，#杭州# 的秋天真美！分享一张照片和一首歌 @bob";
  original.imageUrls = {f.pictureUrl("/size/360x270/lake")};
  brisel::Audio a;
  a.url = "http://music.example/west-lake.mp3";
  a.name = "西湖美景";
  a.author = "群星";
  original.audios = {a};
  brisel::GpsInf gps;
  gps.mchtName = "西湖断桥";
  gps.address = "浙江省杭州市西湖区";
  gps.latitude = 30'259'000;
  gps.longitude = 120'150'000;
  original.gps = gps;
  d.refs.push_back(original);
  WireMessage repost;
  repost.id = 4300;
  repost.author = "bob";
  repost.content = "转发理由：太好看了，下次一起去！";
  repost.type = 2;
  repost.rootId = 4200;
  repost.forwardTimes = 0;  // its own count: the five comments listed are the original's
  d.home.push_back(repost);
  return d;
}

}  // namespace detail_page_fixture
using namespace detail_page_fixture;
}  // namespace timeline_ui_test
