/*
 * Checks the text format that packs two names into one request parameter, and the linked chain
 * that requests form. SplitPair has to undo JoinPair, and a parameter without the separator gives
 * no pair. Requests are linked through FNext, and deleting the head frees those behind it, so the
 * tests delete only the head.
 */
#include "ftpworker/actions.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PairSeparator, SplitsAtTheFirstSeparator) {
  struct Case {
    std::string param;
    bool isPair;
    std::string first, second;
  };
  // An empty side is still a pair. With two separators the first one splits, so the rest stays in
  // the second part.
  const Case cases[] = {
      {"a.txt >#> b.txt", true, "a.txt", "b.txt"},
      {"a >#> b >#> c", true, "a", "b >#> c"},
      {"a.txt b.txt", false, "", ""},
      {" >#> b", true, "", "b"},
      {"a >#> ", true, "a", ""},
      {"a>#>b", false, "", ""}, // the blanks belong to the separator
  };
  for (const Case &c : cases) {
    const auto pair = SplitPair(c.param);
    ASSERT_EQ(pair.has_value(), c.isPair) << c.param;
    if (pair) {
      EXPECT_EQ(pair->first, c.first) << c.param;
      EXPECT_EQ(pair->second, c.second) << c.param;
    }
  }
  EXPECT_EQ(SplitPair(JoinPair("old name", "new name"))->second, "new name");
}

TEST(Request, NewRequestIsEmpty) {
  const TFTPCompActionList request;
  EXPECT_EQ(request.FNext, nullptr);
  EXPECT_EQ(request.FAction, TFTPActions::taList);
  EXPECT_TRUE(request.FParam.empty());
  EXPECT_EQ(request.FParamList, nullptr);
  EXPECT_FALSE(request.FOnReturn);
  EXPECT_EQ(request.FLevels, 0);
  EXPECT_EQ(request.FMaxFiles, 0);
}

TEST(Request, AddToListAppendsWholeChainsAtTheEnd) {
  auto *head = new TFTPCompActionList(TFTPActions::taSetDir, "1");
  // Appending null is allowed and leaves the chain as it is.
  head->AddToList(nullptr);
  head->AddToList(new TFTPCompActionList(TFTPActions::taRename, "2"));
  auto *tail = new TFTPCompActionList(TFTPActions::taDeleteF, "3");
  tail->AddToList(new TFTPCompActionList(TFTPActions::taDeleteF, "4"));
  head->AddToList(tail);
  std::string order;
  for (const TFTPCompActionList *r = head; r; r = r->FNext)
    order += r->FParam;
  EXPECT_EQ(order, "1234");
  delete head; // frees the whole chain
}

// Freeing by nested destructor calls would take a stack frame per request, and 200000 of them
// could exhaust the stack; the chain has to be taken apart in a loop.
TEST(Request, LongChainsAreFreedWithoutDeepRecursion) {
  auto *head = new TFTPCompActionList;
  TFTPCompActionList *last = head;
  for (int i = 0; i < 200000; ++i) {
    last->FNext = new TFTPCompActionList;
    last = last->FNext;
  }
  delete head;
}

} // namespace
} // namespace qm
