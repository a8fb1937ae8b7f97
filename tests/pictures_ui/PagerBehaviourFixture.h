#pragma once
// The pager's behaviour tests share this fixture: the original-picture pager
// over a test owner, with its live pages, keeps, tips and banner at hand.

#include "PagerTestSupport.h"
#include "foundation/AccountFace.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <fstream>

#include "../pictures/GifWriter.h"
#include "app_shell/NRTipsView.h"
#include "compose/NREditViewController.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Label.h"
#include "pf/ui/PhotoAlbum.h"
#include "no_room.h"

#include "pf/ui/Button.h"
#include "pictures_ui/NRRawImageCommentListView.h"
#include "pictures_ui/NRRawImageGuideView.h"
#include "pictures_ui/NRRawImageContentView.h"
#include "pictures_ui/NRRawImageToolBar.h"
#include "pictures_ui/NRImageToolBarButton.h"

namespace pager_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace pager_behaviour_fixture {

class PagerBehaviourTest : public PagerFixture {
 protected:
  std::vector<int> live() const { return pager_->livePageIndexes(); }
  std::int64_t shownMsgId() const {
    auto msg = pager_->banner()->msgRecord();
    return msg ? msg->msgId() : 0;
  }
  std::vector<nrtest::CommandRecord> keeps() const {
    std::vector<nrtest::CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "keepMsg") out.push_back(c);
    return out;
  }
  std::string tipText() {
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() && tips->labelInfo() ? tips->labelInfo()->text() : std::string();
  }
  bool waitTip(const char* key) {
    const std::string want = pf::core::Bundle::mainBundle()->localizedStringForKey(key);
    return pumpUntil([&] { return tipText() == want; });
  }
  Point centre() const { return Point{pagerSize().width / 2, pagerSize().height / 2 - 100 + 20}; }
};

}  // namespace pager_behaviour_fixture
using namespace pager_behaviour_fixture;
}  // namespace pager_test
