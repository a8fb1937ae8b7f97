#pragma once
// The tap protocol of message item views: how rows, bodies, content views
// and page adapters tell the page showing them what the user tapped. Every
// operation is optional: a page says which ones it answers
// (answeredOperations), and a sender asks before it sends, except where an
// operation's comment says it is sent without a check. Views over styled
// text make tap areas only for the kinds the page answers. Pages are held
// weakly by the views that report to them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pf::gfx {
class Image;
struct Rect;
}  // namespace pf::gfx
namespace pf::ui {
class View;
class TableViewCell;
}  // namespace pf::ui
class NRDataAccount;
class NRDataMsgRecord;
class NRDataPrivateMsgRecord;
class NRDataWQSmpInf;

class NRMsgItemViewProtocol {
 public:
  using Record = std::shared_ptr<NRDataMsgRecord>;
  using OptText = std::optional<std::string>;

  // The operations, as bits of answeredOperations().
  enum Operation : std::uint64_t {
    kUserClicked = 1ull << 0,
    kTopicClicked = 1ull << 1,
    kUrlClicked = 1ull << 2,
    kItemSelected = 1ull << 3,
    kItemCanSelect = 1ull << 4,
    kCloseRight = 1ull << 5,
    kRefItemSelected = 1ull << 6,
    kRefItemDeSelected = 1ull << 7,
    kPushbunnerClicked = 1ull << 8,
    kPushbunnerRemoved = 1ull << 9,
    kImageClicked = 1ull << 10,
    kImageClickedInWindow = 1ull << 11,
    kAudioImageClicked = 1ull << 12,
    kVideoImageClicked = 1ull << 13,
    kShareAlbumClicked = 1ull << 14,
    kNickClicked = 1ull << 15,
    kAccountClicked = 1ull << 16,
    kMapClicked = 1ull << 17,
    kDeleteMsgRecord = 1ull << 18,
    kRootMsgRecord = 1ull << 19,
    kPeltoGroupClicked = 1ull << 20,
    kEditingStatusSwitched = 1ull << 21,
    kReSendPrivateMessage = 1ull << 22,
    // Declared, never sent by a view.
    kCellViewLeftSwipe = 1ull << 23,
    kCellViewRightSwipe = 1ull << 24,
    kToolBarShowSwitch = 1ull << 25,
    kToolBarButtonClicked = 1ull << 26,
  };

  virtual ~NRMsgItemViewProtocol();

  // The operations this page answers; none unless a page says so.
  virtual std::uint64_t answeredOperations() const { return 0; }
  bool answers(Operation operation) const { return (answeredOperations() & operation) != 0; }

  // ---- Text taps (sent without a check by the views that made the area) ----
  // A mention tapped: the record (may be null), the account id and the nickname.
  virtual void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) {}
  // A topic tapped: the record (may be null) and the topic text.
  virtual void topicClicked(const Record& record, const OptText& topicString) {}
  // A link tapped: the record (may be null) and the address.
  virtual void urlClicked(const Record& record, const OptText& urlString) {}

  // ---- Rows (sent by page adapters) ----
  // A message row was selected (sent without a check).
  virtual void itemSelected(const Record& record) {}
  // Whether a selection is taken now (asked before every selection).
  virtual bool itemCanSelect() { return true; }
  // A second tap on the selected row.
  virtual void CloseRight() {}
  // The referenced-message area of a row tapped while not marked / marked.
  virtual void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {}
  virtual void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {}
  // The home banner row tapped / its removal button tapped.
  virtual void PushbunnerClicked() {}
  virtual void PushbunnerRemoved() {}

  // ---- Media of a message ----
  // A picture: the record, its address and the image shown now. Preferred form.
  virtual void imageClicked(const Record& record, const OptText& imageUrl,
                            const std::shared_ptr<const pf::gfx::Image>& defaultImage) {}
  // The same with the picture's rectangle in window coordinates; sent when
  // the preferred form is not answered.
  virtual void imageClicked(const Record& record, const OptText& imageUrl,
                            const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& rectInWindow) {}
  virtual void audioImageClicked(const Record& record, const OptText& urlString, const OptText& name,
                                 const OptText& author, const std::shared_ptr<pf::ui::View>& imageView) {}
  virtual void videoImageClicked(const Record& record, const OptText& urlString) {}
  virtual void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {}
  // A nickname of a row.
  virtual void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) {}
  // A private-message contact row's account.
  virtual void accountClicked(const Record& record, const OptText& pelToId, const OptText& nickName) {}
  virtual void mapClickedWithLatitude(double latitude, double longitude) {}
  virtual void deleteMsgRecord(const Record& record) {}
  // The message whose comments are shown.
  virtual Record rootMsgRecord() { return nullptr; }
  virtual void peltoGroupClicked(const std::shared_ptr<NRDataWQSmpInf>& group) {}
  virtual void editingStatusSwitchedTo(bool editing) {}
  virtual void reSendPrivateMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& message) {}

  // ---- Declared; no view sends them ----
  virtual void cellViewLeftSwipeFrom(const std::shared_ptr<pf::ui::View>& view) {}
  virtual void cellViewRightSwipeFrom(const std::shared_ptr<pf::ui::View>& view) {}
  virtual void toolBarShowSwitch(bool show) {}
  virtual void toolBarButtonClicked(const std::shared_ptr<pf::ui::View>& toolBar, int optionType) {}
};
