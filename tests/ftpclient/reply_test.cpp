/*
 * Checks how FTP reply lines become a reply and how values are read out of one, without any
 * connection. Lines go into a ReplyAssembler until Add reports completion and Take hands over the
 * reply; the parsers then get replies built directly by ReplyOf, so they are tested apart from the
 * assembler. Most tests pair a table of accepted inputs with one of refused inputs, where the
 * refusal must be an exception rather than a default value.
 */
#include "ftpclient/errors.h"
#include "ftpclient/reply.h"

#include <gtest/gtest.h>

#include <optional>

namespace qm {
namespace {

// Code and lines are not checked against each other, so a test can hand a parser text that no
// assembler would let through.
FTPReply ReplyOf(int code, std::vector<std::string> lines) {
  return FTPReply{code, lines};
}

// Feeds the lines one by one; the reply once complete, nothing while more are awaited.
std::optional<FTPReply> Assemble(const std::vector<std::string> &lines) {
  // Stops at the first complete reply; lines after it are not looked at.
  ReplyAssembler assembler;
  for (const std::string &line : lines)
    if (assembler.Add(line))
      return assembler.Take();
  return std::nullopt;
}

TEST(ReplyAssembler, CompletesSingleAndMultiLineReplies) {
  struct Case {
    std::vector<std::string> Lines;
    int Code; // 0: incomplete
    std::size_t LineCount;
  };
  // A multi-line reply ends only at its opening code followed by a blank. "230 not the end" has
  // another code and "220-still not" has a hyphen, so both count as content and the reply has 4
  // lines.
  const Case cases[] = {
      {{"220 Ready."}, 220, 1},
      {{"200"}, 200, 1},
      {{"211-Features:", " UTF8", "211 End"}, 211, 3},
      // Lines inside a multi-line reply may look like other replies.
      {{"220-Welcome", "230 not the end", "220-still not", "220 done"}, 220, 4},
      {{"211-Features:", " UTF8"}, 0, 0},
      {{"211-Features:", "211-more"}, 0, 0},
  };
  for (const Case &test : cases) {
    const std::optional<FTPReply> reply = Assemble(test.Lines);
    if (test.Code == 0) {
      EXPECT_FALSE(reply) << test.Lines.front();
      continue;
    }
    ASSERT_TRUE(reply) << test.Lines.front();
    EXPECT_EQ(reply->Code, test.Code);
    EXPECT_EQ(reply->Lines.size(), test.LineCount);
  }
}

TEST(ReplyAssembler, RefusesLinesThatCannotStartAReply) {
  // "220x" has a valid code but neither blank nor hyphen after it; 600 and 099 lie just outside
  // the accepted codes. A new assembler per line keeps one refusal from affecting the next.
  for (const char *line :
       {"", "hello", "22 short", "220x", "600 out of range", "099 low", "2a0 x"}) {
    ReplyAssembler assembler;
    EXPECT_THROW(assembler.Add(line), EFTPProtocolError) << '"' << line << '"';
  }
}

TEST(ReplyAssembler, RefusesAReplyBeyondItsBound) {
  ReplyAssembler assembler;
  // The opening line must be accepted, so it stays outside EXPECT_THROW. The loop offers a million
  // characters in a thousand lines, and the bound has to strike before they are used up.
  assembler.Add("211-start");
  const std::string line(1000, 'x');
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i)
          assembler.Add(line);
      },
      EFTPProtocolError);
}

TEST(ReplyAssembler, TextJoinsTheLinesAsSent) {
  EXPECT_EQ(Assemble({"550-No such", " file", "550 here."})->Text(),
            "550-No such\n file\n550 here.");
}

TEST(ParseQuotedPath, ReadsThePathAndUndoesDoubledQuotes) {
  // Inside the quotes, two quotes stand for one. In the case of four quotes the outer two delimit
  // and the inner two give a single one. The byte \xe9 alone is not valid UTF-8 and must pass
  // unchanged.
  const std::pair<const char *, const char *> cases[] = {
      {"257 \"/\" is the current directory", "/"},     {"257 \"/pub/a b\"", "/pub/a b"},
      {"257 \"/a \"\"b\"\"\" is current", "/a \"b\""}, {"257 \"\"\"\"", "\""},
      {"257 Current directory is \"/x\"", "/x"},       {"257 \"/caf\xe9\"", "/caf\xe9"},
  };
  for (const auto &[line, path] : cases)
    EXPECT_EQ(ParseQuotedPath(ReplyOf(257, {line})), path) << line;
}

TEST(ParseQuotedPath, RefusesRepliesWithoutAReadablePath) {
  for (const char *line : {"257 /no/quotes", "257 \"/unterminated", "257 \"\" empty", "257"})
    EXPECT_THROW(ParseQuotedPath(ReplyOf(257, {line})), EFTPError) << line;
}

TEST(ParseEpsvPort, ReadsThePortBetweenDelimiters) {
  EXPECT_EQ(ParseEpsvPort(ReplyOf(229, {"229 Entering Extended Passive Mode (|||6446|)"})), 6446);
  EXPECT_EQ(ParseEpsvPort(ReplyOf(229, {"229 ok (!!!1!)"})), 1);
  // The delimiter may be a character other than "|", but not a digit: "111222" can't be split
  // reliably. Also refused are ports outside 1 to 65535 and a wrong number of delimiters.
  for (const char *line : {"229 no parenthesis", "229 (|||0|)", "229 (|||65536|)", "229 (||6446|)",
                           "229 (|||6446)", "229 (111222|)", "229 (|||x|)", "229 (|||"})
    EXPECT_THROW(ParseEpsvPort(ReplyOf(229, {line})), EFTPError) << line;
}

TEST(ParsePasvReply, ReadsAddressAndPort) {
  // The port is the fifth number times 256 plus the sixth: 4 * 256 + 1 = 1025. The parentheses are
  // optional, and the 3 in "Mode 3" must not be taken for part of the address.
  const struct {
    const char *Line;
    const char *Host;
    std::uint16_t Port;
  } cases[] = {
      {"227 Entering Passive Mode (127,0,0,1,4,1).", "127.0.0.1", 1025},
      {"227 =10,9,8,7,255,255", "10.9.8.7", 65535},
      {"227 Mode 3 (192,168,0,1,0,21)", "192.168.0.1", 21},
  };
  for (const auto &test : cases) {
    const PasvTarget target = ParsePasvReply(ReplyOf(227, {test.Line}));
    EXPECT_EQ(target.Host, test.Host) << test.Line;
    EXPECT_EQ(target.Port, test.Port) << test.Line;
  }
  // Too few numbers, port 0, and 256, which doesn't fit in a byte of the address.
  for (const char *line :
       {"227 nothing", "227 (1,2,3,4,5)", "227 (1,2,3,4,0,0)", "227 (256,0,0,1,4,1)"})
    EXPECT_THROW(ParsePasvReply(ReplyOf(227, {line})), EFTPError) << line;
}

TEST(ParseSizeReply, ReadsTheNumber) {
  EXPECT_EQ(ParseSizeReply(ReplyOf(213, {"213 0"})), 0);
  // The value exceeds 32 bits, and trailing blanks are tolerated. The twenty nines below overflow
  // 64 bits and must throw, not wrap round.
  EXPECT_EQ(ParseSizeReply(ReplyOf(213, {"213 9876543210  "})), 9876543210);
  for (const char *line : {"213", "213 ", "213 12 bytes", "213 -1", "213 99999999999999999999"})
    EXPECT_THROW(ParseSizeReply(ReplyOf(213, {line})), EFTPError) << line;
}

TEST(ListsFeature, FindsIndentedFeatureNamesIgnoringCase) {
  const FTPReply features =
      ReplyOf(211, {"211-Features:", " MDTM", " utf8", " REST STREAM", "211 End"});
  EXPECT_TRUE(ListsFeature(features, "UTF8"));
  EXPECT_TRUE(ListsFeature(features, "REST"));
  EXPECT_FALSE(ListsFeature(features, "EPSV"));
  // Only the lines between the first and the last name features, so UTF8 in the framing lines
  // doesn't count.
  EXPECT_FALSE(ListsFeature(ReplyOf(211, {"211-UTF8", "211 End UTF8"}), "UTF8"));
}

} // namespace
} // namespace qm
