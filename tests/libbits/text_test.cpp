#include "libbits/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

TEST(PosNoCase, PositionsAndEmptyTexts) {
  struct Case {
    std::string sought, text;
    int expected;
  };
  const Case cases[] = {
      {"ABC", "xabc", 2},  {"abc", "ABC", 1},   {"abd", "abc", 0},
      {"", "abc", -1},     {"abc", "", -1},     {"", "", -1},
      {"b", "abcb", 2},    {"abcd", "abc", 0},  {"/Pub", "/pub/linux", 1},
      {"\xC3", "\xE3", 0}, {"\xC9", "\xC9", 1}, // bytes above 127 match only themselves
      {"[", "{", 0},       {"@", "`", 0},       // neighbours of the letters are not folded
      {"Z", "z", 1},       {"a", "A", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PosNoCase(c.sought, c.text), c.expected) << c.sought << " in " << c.text;
}

TEST(StrEquNoCase, EqualLengthAndTextWithoutRegardToCase) {
  struct Case {
    std::string first, second;
    bool expected;
  };
  const Case cases[] = {
      {"Pub", "pUB", true}, {"pub", "pub/", false}, {"pub/", "pub", false},
      {"", "", false},      {"a", "", false},       {"\xE9", "\xC9", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StrEquNoCase(c.first, c.second), c.expected) << c.first << " = " << c.second;
}

TEST(StartsWith, AgreesWithPosNoCaseBeingOne) {
  const std::vector<std::string> texts = {"", "a", "A", "ab", "aB/", "/pub", "/PUB/x", "b"};
  for (const std::string &text : texts)
    for (const std::string &prefix : texts) {
      EXPECT_EQ(StartsWithNoCase(text, prefix), PosNoCase(prefix, text) == 1) << prefix << text;
      EXPECT_EQ(StartsWithExactly(text, prefix), !prefix.empty() && text.rfind(prefix, 0) == 0);
    }
}

// Every field until the cursor becomes nil, and one more call on the nil cursor.
std::vector<std::string> AllFields(const char *text, char separator) {
  std::vector<std::string> fields;
  const char *cursor = text;
  while (cursor)
    fields.push_back(FieldSep(cursor, separator));
  EXPECT_EQ(FieldSep(cursor, separator), "");
  EXPECT_EQ(cursor, nullptr);
  return fields;
}

TEST(FieldSep, SuccessiveFields) {
  struct Case {
    const char *text;
    char separator;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a;b;", ';', {"a", "b", ""}},
      {";;a", ';', {"a"}},
      {"", ';', {""}},
      {"abc", ';', {"abc"}},
      {"*.txt;;*.doc", ';', {"*.txt", "*.doc"}},
      {"a.b", '.', {"a", "b"}},
      {"a;b", '\0', {"a;b"}}, // NUL ends the field at the terminator and the cursor becomes nil
  };
  for (const Case &c : cases)
    EXPECT_EQ(AllFields(c.text, c.separator), c.fields) << c.text;
}

TEST(FieldSep, NilCursorStaysNil) {
  const char *cursor = nullptr;
  EXPECT_EQ(FieldSep(cursor, ';'), "");
  EXPECT_EQ(cursor, nullptr);
}

TEST(FieldSep, LongFieldIsCutButTheCursorPassesAllOfIt) {
  const std::string text = std::string(300, 'x') + ";rest";
  const char *cursor = text.c_str();
  EXPECT_EQ(FieldSep(cursor, ';'), std::string(kMaxFieldLength, 'x'));
  EXPECT_EQ(cursor, text.c_str() + 301);
  EXPECT_EQ(FieldSep(cursor, ';'), "rest");
  EXPECT_EQ(cursor, nullptr);
}

TEST(TextCuts, KeepAndDropPastTheEnd) {
  EXPECT_EQ(DropFirst("abc", 1), "bc");
  EXPECT_EQ(DropFirst("abc", 3), "");
  EXPECT_EQ(DropFirst("abc", 7), "");
  EXPECT_EQ(KeepFirst("abc", 2), "ab");
  EXPECT_EQ(KeepFirst("abc", 9), "abc");
}

} // namespace
} // namespace qm
