#pragma once
// The message text of the pager banner. Folded: the message alone, cut to 4
// lines in portrait and 3 in landscape. Unfolded: the whole message and, for
// a repost, the referenced message in a rounded dark box 12 points below.
// Layouts are kept per message id (one each for folded, unfolded and the
// referenced message). Taps on names open albums, links the web panel.

#include <memory>

#include "pf/ui/View.h"
#include "richtext/NRMsgItemViewProtocol.h"

class NRDataMsgRecord;
class NRMsgCellLayoutCache;
class NRRawOriginalContentView;
class NRRawReBroadcastContentView;

class NRRawImageContentView : public pf::ui::View, public NRMsgItemViewProtocol {
 public:
  static constexpr double kPortraitWidth = 450;
  static constexpr double kLandscapeWidth = 651;

  static std::shared_ptr<NRRawImageContentView> create(const pf::gfx::Rect& frame,
                                                       std::shared_ptr<NRDataMsgRecord> msg);
  explicit NRRawImageContentView(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageContentView() override;

  void resetRawImageContent(const pf::gfx::Rect& rect, std::shared_ptr<NRDataMsgRecord> msg);
  void resetFoldedRawImageContentRect(const pf::gfx::Rect& rect, bool animate);
  void resetUnFoldedRawImageContentRect(const pf::gfx::Rect& rect, bool animate);
  void ajustUnFoldedRawImageContentRect(const pf::gfx::Rect& rect, bool animate);

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  bool isFolded() const { return isFolded_; }
  const std::shared_ptr<NRRawReBroadcastContentView>& reBroadcastContentView() const { return reBroadcast_; }
  const std::shared_ptr<NRRawOriginalContentView>& originalContentView() const { return original_; }

  // Taps in the text.
  std::uint64_t answeredOperations() const override { return kUserClicked | kNickClicked | kUrlClicked | kItemSelected; }
  void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void urlClicked(const Record& record, const OptText& urlString) override;
  void itemSelected(const Record&) override {}

 private:
  void resetReBroadcastContentView();
  void initOriginalContentView();
  std::shared_ptr<NRRawReBroadcastContentView> buildReBroadcastContentMsgView(const std::shared_ptr<NRDataMsgRecord>& msg);
  std::shared_ptr<NRRawOriginalContentView> buildOriginContentMsgView(const std::shared_ptr<NRDataMsgRecord>& ref);
  std::shared_ptr<NRMsgItemViewProtocol> self();

  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<NRRawReBroadcastContentView> reBroadcast_;
  std::shared_ptr<NRRawOriginalContentView> original_;
  std::shared_ptr<NRMsgCellLayoutCache> foldedCache_, unfoldedCache_, originalCache_;
  bool isFolded_ = true;
};
