#pragma once
// The conversation tests' fixture: one conversation with its sends,
// deletes and the store behind them.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "PrivateMessageTestSupport.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pm_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace conversation_fixture {

class ConversationTest : public PrivateMessageTest {
 protected:
  // Waits for the post answer of a send to be reported.
  bool waitForSendEnd() {
    return waitFor([&] {
      for (const auto& e : recorder_->events)
        if (e.rfind("sent ", 0) == 0) return true;
      return false;
    });
  }
};

}  // namespace conversation_fixture
using namespace conversation_fixture;
}  // namespace pm_test
