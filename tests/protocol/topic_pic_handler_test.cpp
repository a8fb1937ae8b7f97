// The picture-album commands end to end: the pictures of a topic with the
// display records their handler builds, and the topics with pictures.

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRTargetAction.h"
#include "protocol/NRTopicPicHandlers.h"
#include "wire/BixOutputStream.h"
#include "wire/WireTypes.h"

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using protocol_test::pumpMainUntil;

namespace {

// The structures below are only read by the client; a server writes them,
// so the test writes them field by field in tag order.
class StructList {
 public:
  using Fields = std::function<void(qor::BixOutputStream&)>;
  // Only stores the function; the fields are written when encode() runs. Returning the list itself
  // lets calls be chained.
  StructList& add(const Fields& fields) {
    items_.push_back(fields);
    return *this;
  }
  // The list as an attribute value (written at tag 0).
  qor::Bytes encode() const {
    // Layout: a list head, the element count, then each element between a begin and an end head,
    // all at tag 0. Tags start afresh inside each struct, which is why the field functions can
    // number theirs from 1.
    qor::BixOutputStream out;
    out.writeHead(qor::kBixList, 0);
    out.writeInt32(static_cast<std::int32_t>(items_.size()), 0);
    for (const auto& fields : items_) {
      out.writeHead(qor::kBixStructBegin, 0);
      fields(out);
      out.writeHead(qor::kBixStructEnd, 0);
    }
    // Copies the bytes out, because the stream and its buffer end with this function.
    return qor::Bytes(out.data(), out.data() + out.length());
  }

 private:
  std::vector<Fields> items_;
};

StructList::Fields smpMsg(std::int64_t id, const std::string& author, const std::string& content) {
  // Captures by value: the lambda runs later, inside encode(), when the parameter id no longer
  // exists. The tags rise from 1 to 11 and have to stay in that order.
  return [=](qor::BixOutputStream& out) {
    out.writeInt64(id, 1);
    out.writeInt32(1'700'000'000, 2);
    out.writeString(author, 3);
    out.writeChar(0, 4);  // status
    out.writeChar(0, 5);  // type
    out.writeChar(0, 6);  // content type
    out.writeInt32(0, 7);
    out.writeString(content, 8);
    out.writeInt32(0, 9);
    out.writeInt64(0, 10);
    out.writeInt64(0, 11);
  };
}

// The id at tag 1 is what the author of a smpMsg refers to; the two strings must be equal for a
// message to find its account.
StructList::Fields smpAcc(const std::string& id, const std::string& nick) {
  return [=](qor::BixOutputStream& out) {
    out.writeString(id, 1);
    out.writeString(nick, 2);
    out.writeChar(0, 3);
    out.writeString("http://face.example/" + id, 4);
  };
}

void setList(AnswerPacket& answer, const std::string& name, const std::string& type, const StructList& list) {
  // Works on a copy of the attributes and puts the whole map back, so values set earlier, such as
  // totolNum or another list, are kept.
  qor::AttrMap map = answer.body().map();
  // The inner key is the type name: SmpMsg becomes list<brisel.SmpMsg>.
  map[name]["list<brisel." + type + ">"] = list.encode();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

using TopicPicHandlerTest = transport_test::DeliveryTest;

TEST_F(TopicPicHandlerTest, PicturesOfATopicArriveWithTheirDisplayRecords) {
  AnswerPacket answer;
  // Far more than the two messages sent below: the total must come through as the server gave it
  // and not be counted from the page.
  answer.body().set("totolNum", std::int32_t{41});
  setList(answer, "msgList", "SmpMsg",
          StructList().add(smpMsg(11, "bob", "first picture")).add(smpMsg(12, "carol", "second picture")));
  // A quoted message travels in its own list and must not get a display record: three messages
  // arrive, but msgRecordList() holds two.
  setList(answer, "refMsgList", "SmpMsg", StructList().add(smpMsg(99, "bob", "quoted")));
  setList(answer, "accList", "SmpAcc", StructList().add(smpAcc("bob", "Bob")).add(smpAcc("carol", "Carol")));
  // The answer has to be queued before run() sends the request.
  server_.enqueue(CommandReply::answer(answer));

  auto request = std::make_shared<NRGetTopicPicListRequest>();
  request->setTopicId(7'000'000'001);
  request->setHostId(std::string("alice"));
  request->setPSize(30);
  request->setPNo(1);
  auto response = std::dynamic_pointer_cast<NRGetTopicPicListResponse>(run(request));
  // The cast gives null for another handler type, so this proves which handler served the command.
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetTopicPicListHandler>(handler_));

  ASSERT_EQ(server_.commandCount(), 1u);
  const CommandRecord sent = server_.commands()[0];
  // The body is dereferenced below, so the test stops here if there is none and prints the
  // recorded error.
  ASSERT_TRUE(sent.body) << sent.error;
  EXPECT_EQ(sent.functionName, "getTopicPicList");
  EXPECT_EQ(sent.body->int64("topicId"), 7'000'000'001);
  EXPECT_EQ(sent.body->string("hostId"), "alice");
  EXPECT_EQ(sent.body->int32("pSize"), 30);
  EXPECT_EQ(sent.body->int32("pNo"), 1);
  EXPECT_EQ(sent.body->int8("subType"), 0);  // never set: 0 is sent

  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isUsable());
  EXPECT_EQ(response->totolNum(), 41);
  ASSERT_EQ(response->msgList().size(), 2u);
  ASSERT_EQ(response->accList().size(), 2u);
  const auto& records = response->msgRecordList();
  // One record for each entry of msgList, in the same order; the size is asserted because the
  // lines below index into the list.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->msgId(), 11);
  EXPECT_EQ(records[1]->msgId(), 12);
  ASSERT_TRUE(records[0]->account());
  // The nickname is not part of the message. Message 11 has the author "bob", and the handler
  // joined it with the account "bob" from accList, whose nickname is "Bob".
  EXPECT_EQ(records[0]->account()->nickName(), "Bob");
  ASSERT_TRUE(records[1]->account());
  EXPECT_EQ(records[1]->account()->nickName(), "Carol");
  EXPECT_EQ(response->refMsgList().size(), 1u);
}

TEST_F(TopicPicHandlerTest, AFailedPageIsDeliveredWithoutRecords) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(5).errorstring("no such topic")));
  auto request = std::make_shared<NRGetTopicPicListRequest>();
  request->setTopicId(1);
  request->setPSize(30);
  request->setPNo(2);
  auto response = std::dynamic_pointer_cast<NRGetTopicPicListResponse>(run(request));
  ASSERT_TRUE(response);
  // Two separate results: iRet() stays 0 while ret() carries the 5 from the answer, so a caller
  // looking only at iRet() would miss the failure.
  EXPECT_EQ(response->iRet(), 0);
  EXPECT_EQ(response->ret(), 5);
  EXPECT_EQ(response->errorstring(), "no such topic");
  // The list is empty but can still be read, so callers may loop over it after a failure.
  EXPECT_TRUE(response->msgRecordList().empty());
}

TEST_F(TopicPicHandlerTest, TopicsWithPicturesArriveAsTopicRecords) {
  AnswerPacket answer;
  answer.body().set("totolNum", std::int32_t{1});
  // Tags 1, 2 and 3 come back below as topicId(), text() and totalMessage().
  setList(answer, "topicList", "SmpTopic", StructList().add([](qor::BixOutputStream& out) {
    out.writeInt64(501, 1);
    // Bytes outside ASCII must survive unchanged; the same literal is compared at the end.
    out.writeString("\xe6\x97\x85\xe8\xa1\x8c", 2);
    out.writeInt32(9, 3);
  }));
  server_.enqueue(CommandReply::answer(answer));

  auto request = std::make_shared<NRGetTopicPicsRequest>();
  request->setHostId(std::string("alice"));
  request->setPSize(30);
  request->setPNo(1);
  auto response = std::dynamic_pointer_cast<NRGetTopicPicsResponse>(run(request));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetTopicPicsHandler>(handler_));
  ASSERT_EQ(server_.commandCount(), 1u);
  const CommandRecord sent = server_.commands()[0];
  ASSERT_TRUE(sent.body) << sent.error;
  // Compares the full list, so an extra attribute would fail. The expected order is alphabetical,
  // with pNo before pSize although the request sets pSize first.
  EXPECT_EQ(sent.body->names(), (std::vector<std::string>{"hostId", "pNo", "pSize"}));

  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isUsable());
  EXPECT_EQ(response->totolNum(), 1);
  ASSERT_EQ(response->topicList().size(), 1u);
  EXPECT_EQ(response->topicList()[0]->topicId(), 501);
  EXPECT_EQ(response->topicList()[0]->text(), "\xe6\x97\x85\xe8\xa1\x8c");
  EXPECT_EQ(response->topicList()[0]->totalMessage(), 9);
}

}  // namespace
