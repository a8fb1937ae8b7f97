/*
 * Ties the private-message pages into the app: registerVivid-style setup happens in one call,
 * which registers the conversation list and detail page with the page factory and gives the editor
 * a maker for its receiver picker.
 */
#include "private_messages_ui/NRPrivateMessagesUi.h"

#include "compose/NREditViewController.h"
#include "private_messages_ui/NRPrivateMessageDetailView.h"
#include "private_messages_ui/NRPrivateMessageViewController.h"
#include "private_messages_ui/NRPrivateMsgSelectedViewController.h"

namespace {

// The editor's picker: hands the choice to the editor that opened it.
class EditorReceiverPicker : public NRPrivateMsgSelectedViewController,
                             public NRPrivateMsgSelectedViewControllerDelegate {
 public:
  static std::shared_ptr<EditorReceiverPicker> make(const std::shared_ptr<NREditViewController>& editor) {
    auto picker = std::make_shared<EditorReceiverPicker>();
    picker->editor_ = editor;
    picker->buildSections();
    // The picker is its own delegate, so a chosen account comes back to privateMsgSelectedUser,
    // which passes it on.
    picker->setDelegate(picker);
    return picker;
  }
  void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) override {
    if (auto editor = editor_.lock()) editor->privateMsgSelectedUser(account);
  }

 private:
  // Held weakly, so the picker does not keep the editor alive; a choice made after the editor is
  // gone is dropped.
  std::weak_ptr<NREditViewController> editor_;
};

}  // namespace

void registerPrivateMessagesUi() {
  NRPrivateMessageViewController::registerWithPageFactory();
  NRPrivateMessageDetailView::registerWithPageFactory();
  NREditViewController::setReceiverPickerMaker(
      [](const std::shared_ptr<NREditViewController>& editor) -> std::shared_ptr<pf::ui::ViewController> {
        return EditorReceiverPicker::make(editor);
      });
}
