// The seams the private-message writer relies on, shown with a subclass:
// its own class operations, sending through saveToDraftWithSend, the chosen
// receiver and closing.
#include "EditorTestSupport.h"

#include "foundation/AccountRecords.h"
#include "pf/ui/Button.h"

namespace compose_test {
namespace {

class TestWriter : public NREditViewController {
 public:
  static std::shared_ptr<TestWriter> shareEditViewController() { return makeEditor<TestWriter>(); }
  static std::shared_ptr<TestWriter> shareShowPrivateEditViewController(std::shared_ptr<NRDataSimpleAccount> partner) {
    auto writer = shareEditViewController();
    writer->setType(6);
    writer->setToAccount(partner);
    writer->partner = partner;
    writer->show();
    return writer;
  }
  void saveToDraftWithSend(bool send) override {
    editView()->hideKeyboard();
    sent.push_back(editView()->getContentViewText());
  }
  void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) override {
    NREditViewController::privateMsgSelectedUser(account);
    partner = account;
  }
  void close() override {
    ++closes;
    NREditViewController::close();
  }
  std::vector<std::string> sent;
  std::shared_ptr<NRDataSimpleAccount> partner;
  int closes = 0;
};

TEST_F(EditorTest, ASubclassSendsThroughItsOwnSaveAndKeepsItsPartner) {
  start(1);
  auto first = std::make_shared<NRDataSimpleAccount>();
  first->setAccountId(std::string("a1"));
  first->setNickName(std::string("甲"));
  auto writer = TestWriter::shareShowPrivateEditViewController(first);
  ASSERT_EQ(currentEditor(), writer);
  advance(1);
  auto second = std::make_shared<NRDataSimpleAccount>();
  second->setAccountId(std::string("b2"));
  second->setNickName(std::string("乙"));
  writer->privateMsgSelectedUser(second);
  EXPECT_EQ(writer->partner, second);
  EXPECT_EQ(writer->toAccount(), second);
  EXPECT_EQ(writer->editView()->userList()->userLabelText(), "乙");
  writer->editView()->getTextViewOfEditContent()->insertText("私信内容");
  tapView(writer->editView()->titleView()->sendButton());
  EXPECT_EQ(writer->sent, std::vector<std::string>{"私信内容"});
  EXPECT_TRUE(NRLogicService::shareService()->draftManageGetAllDraftList().empty());
  advance(1);
  EXPECT_EQ(writer->closes, 1);
  EXPECT_FALSE(currentEditor());
  // The base class operation always makes the base class.
  EXPECT_FALSE(std::dynamic_pointer_cast<TestWriter>(NREditViewController::shareEditViewController()));
}

}  // namespace
}  // namespace compose_test
