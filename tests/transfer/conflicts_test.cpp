// Targets that exist, against the real servers, over SFTP too: each choice of the conflict
// policy and of the host's answer, both ways, told apart by the requests the client sent.
#include "transferfixture.h"

#include "support/patternfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace qm {
namespace {

using test::KindName;
using test::ServerKind;

namespace fs = std::filesystem;

constexpr std::uint64_t kSourceSize = 300'000;
constexpr std::uint64_t kKeptSize = 100'000; // of a target that a resume continues

class ConflictTest : public test::TransferOnServerTest {
protected:
  void SetUp() override {
    TransferOnServerTest::SetUp();
    if (server)
      server->MakeDir(dir + "/up");
  }

  // The source of a transfer in one direction and its target in the other, as paths on disk.
  struct Ends {
    std::string Source, Target, Folder; // Folder: where a renamed copy lands, on disk
  };
  Ends EndsOf(TTransferDirection direction, const std::string &name) const {
    if (direction == TTransferDirection::Download)
      return {OnServer(name), Local(name), local.path()};
    return {Local(name), OnServer("up/" + name), OnServer("up")};
  }
  int Start(TTransferDirection direction, const std::string &name) {
    traceStart = queue.Trace().size();
    if (direction == TTransferDirection::Download)
      return queue.Add(RequestFor(direction, Remote(name), local.path()));
    return queue.Add(RequestFor(direction, Local(name), Remote("up")));
  }
  // The commands sent since the last Start, as "> VERB argument".
  std::vector<std::string> Sent() const {
    const std::vector<std::string> trace = queue.Trace();
    std::vector<std::string> sent;
    for (std::size_t i = traceStart; i < trace.size(); ++i)
      if (trace[i].rfind("> ", 0) == 0)
        sent.push_back(trace[i]);
    return sent;
  }
  bool SentWhere(const std::function<bool(const std::string &line)> &match) const {
    const std::vector<std::string> sent = Sent();
    return std::any_of(sent.begin(), sent.end(), match);
  }
  bool SentWithPrefix(const std::string &prefix) const {
    return SentWhere([&](const std::string &line) { return line.starts_with(prefix); });
  }
  // The requests the table looks for, as each protocol spells them.
  bool Sftp() const { return test::AsSshd(*server) != nullptr; }
  // A file's bytes were asked for (download) or sent (upload).
  bool Moved(TTransferDirection way) const {
    const bool download = way == TTransferDirection::Download;
    if (!Sftp())
      return SentWithPrefix(download ? "> RETR " : "> STOR ");
    return SentWhere([&](const std::string &line) {
      return line.starts_with("> OPEN ") &&
             (download ? line.ends_with(" read") : line.find(" write") != std::string::npos);
    });
  }
  bool ResumedAt(std::uint64_t offset) const {
    if (!Sftp())
      return SentWithPrefix("> REST " + std::to_string(offset));
    return SentWithPrefix("> READ from " + std::to_string(offset)) ||
           SentWithPrefix("> WRITE from " + std::to_string(offset));
  }
  // From anywhere but the start.
  bool Resumed() const {
    if (!Sftp())
      return SentWithPrefix("> REST ");
    return SentWhere([](const std::string &line) {
      return (line.starts_with("> READ from ") || line.starts_with("> WRITE from ")) &&
             !line.ends_with(" from 0");
    });
  }
  bool RenamedFrom(const std::string &path) const {
    return SentWithPrefix(Sftp() ? "> RENAME " + path + " " : "> RNFR " + path);
  }
  bool RenamedTo(const std::string &path) const {
    if (!Sftp())
      return SentWithPrefix("> RNTO " + path);
    return SentWhere([&](const std::string &line) {
      return line.starts_with("> RENAME ") && line.ends_with(" " + path);
    });
  }
  bool Removed() const { return SentWithPrefix(Sftp() ? "> REMOVE " : "> DELE "); }
  // The trace since the last Start, for a failure's message.
  std::string TraceText() const {
    const std::vector<std::string> trace = queue.Trace();
    std::string text;
    for (std::size_t i = traceStart; i < trace.size(); ++i)
      text += "\n" + trace[i];
    return text;
  }
  static std::string Content(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  static void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A source and a target that holds its first kKeptSize bytes.
  static void WriteSourceAndItsStart(const Ends &ends) {
    test::WritePatternFile(ends.Source, kSourceSize, 7);
    fs::copy_file(ends.Source, ends.Target, fs::copy_options::overwrite_existing);
    fs::resize_file(ends.Target, kKeptSize);
    // On the server it must be the login's to write to, as a file it uploaded would be.
    fs::permissions(ends.Target, fs::perms::others_write, fs::perm_options::add);
  }

  std::size_t traceStart = 0;
};

const TTransferDirection kBothWays[] = {TTransferDirection::Download, TTransferDirection::Upload};

std::string WayName(TTransferDirection direction) {
  return direction == TTransferDirection::Download ? "download" : "upload";
}

TEST_P(ConflictTest, EachPolicyDoesWhatItSaysAndNothingElse) {
  for (const TTransferDirection way : kBothWays) {
    const bool download = way == TTransferDirection::Download;
    {
      SCOPED_TRACE(WayName(way) + ", no policy and no one to ask");
      const Ends ends = EndsOf(way, "ask.txt");
      WriteText(ends.Source, "new");
      WriteText(ends.Target, "old");
      const TTransferInfo info = WaitForEnd(Start(way, "ask.txt"));
      EXPECT_EQ(info.State, TTransferState::Failed);
      EXPECT_NE(info.FailureText.find("exists"), std::string::npos) << info.FailureText;
      EXPECT_EQ(Content(ends.Target), "old");
      EXPECT_FALSE(Moved(way));
    }
    {
      SCOPED_TRACE(WayName(way) + ", skip");
      queue.SetConflictPolicy(TConflictChoice::Skip);
      const Ends ends = EndsOf(way, "skip.txt");
      WriteText(ends.Source, "new");
      WriteText(ends.Target, "old");
      const TTransferInfo info = WaitForEnd(Start(way, "skip.txt"));
      EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
      ASSERT_EQ(info.Skipped.size(), 1u);
      EXPECT_NE(info.Skipped[0].find("skip.txt"), std::string::npos);
      EXPECT_EQ(Content(ends.Target), "old");
      EXPECT_FALSE(Moved(way));
      EXPECT_FALSE(SentWithPrefix(Sftp() ? "> RENAME " : "> RNTO "));
    }
    {
      SCOPED_TRACE(WayName(way) + ", overwrite");
      queue.SetConflictPolicy(TConflictChoice::Overwrite);
      const Ends ends = EndsOf(way, "over.txt");
      WriteText(ends.Source, "new");
      WriteText(ends.Target, "old");
      const TTransferInfo info = WaitForEnd(Start(way, "over.txt"));
      EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
      EXPECT_EQ(Content(ends.Target), "new");
      EXPECT_FALSE(Resumed());
      if (!download) { // the old file stays until the new one is whole
        EXPECT_TRUE(RenamedTo(Remote("up/over.txt")));
      }
    }
    {
      SCOPED_TRACE(WayName(way) + ", rename, twice");
      queue.SetConflictPolicy(TConflictChoice::Rename);
      const Ends ends = EndsOf(way, "doc.v1.txt");
      WriteText(ends.Source, "new");
      WriteText(ends.Target, "old");
      for (const char *expected : {"doc.v1 (1).txt", "doc.v1 (2).txt"}) {
        const TTransferInfo info = WaitForEnd(Start(way, "doc.v1.txt"));
        EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
        EXPECT_EQ(Content(ends.Folder + "/" + expected), "new") << expected;
        if (!download) {
          EXPECT_TRUE(RenamedTo(Remote("up/") + expected));
        }
      }
      EXPECT_EQ(Content(ends.Target), "old");
    }
    {
      SCOPED_TRACE(WayName(way) + ", resume");
      queue.SetConflictPolicy(TConflictChoice::Resume);
      const Ends ends = EndsOf(way, "half.bin");
      WriteSourceAndItsStart(ends);
      const TTransferInfo info = WaitForEnd(Start(way, "half.bin"));
      EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
      EXPECT_TRUE(test::SameBytes(ends.Source, ends.Target));
      EXPECT_TRUE(ResumedAt(kKeptSize));
      EXPECT_TRUE(Moved(way));
      if (!download) {
        // The target itself becomes the partial that takes the rest, and goes back whole.
        EXPECT_TRUE(RenamedFrom(Remote("up/half.bin")));
        EXPECT_TRUE(RenamedTo(Remote("up/half.bin")));
      }
      EXPECT_TRUE(PartialsIn(download ? local.path() : OnServer("up")).empty());
    }
    {
      SCOPED_TRACE(WayName(way) + ", resume of a target as long as the source");
      const Ends ends = EndsOf(way, "whole.txt");
      WriteText(ends.Source, "same");
      WriteText(ends.Target, "SAME");
      const TTransferInfo info = WaitForEnd(Start(way, "whole.txt"));
      EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
      EXPECT_EQ(info.Skipped.size(), 1u);
      EXPECT_EQ(Content(ends.Target), "SAME");
      EXPECT_FALSE(Moved(way));
    }
    queue.SetConflictPolicy(TConflictChoice::Ask);
  }
}

TEST_P(ConflictTest, TheHostIsAskedPerFileAndItsLaterAnswerIsTaken) {
  std::vector<TTransferConflict> asked;
  std::optional<TConflictChoice> reply;
  queue.OnConflict = [&](const TTransferConflict &conflict) { asked.push_back(conflict); };
  for (const TTransferDirection way : kBothWays) {
    SCOPED_TRACE(WayName(way));
    asked.clear();
    const Ends ends = EndsOf(way, "part.bin");
    WriteSourceAndItsStart(ends);
    const int id = Start(way, "part.bin");
    ASSERT_TRUE(test::PumpUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked[0].Id, id);
    EXPECT_EQ(asked[0].Direction, way);
    EXPECT_EQ(asked[0].SourceSize, std::int64_t(kSourceSize));
    EXPECT_EQ(asked[0].TargetSize, std::int64_t(kKeptSize));
    EXPECT_TRUE(asked[0].CanResume);
    // Nothing moves while the question is open.
    test::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(queue.Info(id).State, TTransferState::Running);
    EXPECT_EQ(fs::file_size(ends.Target), kKeptSize);
    queue.Answer(id, TConflictChoice::Resume);
    const TTransferInfo info = WaitForEnd(id);
    EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText << TraceText();
    EXPECT_TRUE(test::SameBytes(ends.Source, ends.Target));
    EXPECT_EQ(asked.size(), 1u);
  }
  {
    SCOPED_TRACE("cancelled while asking");
    asked.clear();
    const Ends ends = EndsOf(TTransferDirection::Download, "wait.txt");
    WriteText(ends.Source, "new");
    WriteText(ends.Target, "old");
    const int id = Start(TTransferDirection::Download, "wait.txt");
    ASSERT_TRUE(test::PumpUntil([&] { return !asked.empty(); }));
    queue.Cancel(id);
    EXPECT_EQ(WaitForEnd(id).State, TTransferState::Cancelled);
    EXPECT_EQ(Content(ends.Target), "old");
    EXPECT_TRUE(PartialsIn(local.path()).empty());
  }
  {
    SCOPED_TRACE("a tree: one question per existing file, the rest arrives");
    asked.clear();
    server->MakeDir(dir + "/tree");
    server->WriteFile(dir + "/tree/a.txt", "new a");
    server->WriteFile(dir + "/tree/b.txt", "new b");
    server->WriteFile(dir + "/tree/c.txt", "new c");
    fs::create_directory(Local("tree"));
    WriteText(Local("tree/a.txt"), "old a");
    WriteText(Local("tree/b.txt"), "old b");
    queue.OnConflict = [&](const TTransferConflict &conflict) {
      asked.push_back(conflict);
      queue.Answer(conflict.Id,
                   asked.size() == 1 ? TConflictChoice::Skip : TConflictChoice::Overwrite);
    };
    const TTransferInfo info = WaitForEnd(Start(TTransferDirection::Download, "tree"));
    EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(info.Skipped.size(), 1u);
    const std::string first = asked.at(0).Target, second = asked.at(1).Target;
    EXPECT_EQ(Content(first), "old " + first.substr(first.size() - 5, 1));
    EXPECT_EQ(Content(second), "new " + second.substr(second.size() - 5, 1));
    EXPECT_EQ(Content(Local("tree/c.txt")), "new c");
  }
}

TEST_P(ConflictTest, ACancelledDownloadKeepsItsPartialWhenAskedAndTheNextOneResumesIt) {
  // Large enough that the cancel comes while bytes still move.
  test::WritePatternFile(OnServer("big.bin"), 400ull << 20, 9);
  const int id = Start(TTransferDirection::Download, "big.bin");
  ASSERT_TRUE(test::PumpUntil([&] { return BytesReported(id) > 0; }));
  queue.Cancel(id, true);
  ASSERT_EQ(WaitForEnd(id).State, TTransferState::Cancelled);
  const std::vector<std::string> kept = PartialsIn(local.path());
  ASSERT_EQ(kept.size(), 1u);
  const auto keptSize = fs::file_size(Local(kept[0]));
  EXPECT_GT(keptSize, 0u);

  const TTransferInfo again = WaitForEnd(Start(TTransferDirection::Download, "big.bin"));
  EXPECT_EQ(again.State, TTransferState::Done) << again.FailureText;
  EXPECT_TRUE(ResumedAt(keptSize));
  EXPECT_TRUE(test::SameBytes(OnServer("big.bin"), Local("big.bin")));
  EXPECT_TRUE(PartialsIn(local.path()).empty());
}

// A resumed upload appends to the target itself, renamed to a partial name meanwhile: stopped
// or refused, it goes back under its own name and is never deleted as a partial would be.
TEST_P(ConflictTest, AResumedUploadThatDoesNotFinishKeepsTheTargetUnderItsName) {
  queue.SetConflictPolicy(TConflictChoice::Resume);
  {
    SCOPED_TRACE("cancelled");
    const Ends ends = EndsOf(TTransferDirection::Upload, "long.bin");
    test::WritePatternFile(ends.Source, 400ull << 20, 11);
    fs::copy_file(ends.Source, ends.Target);
    fs::resize_file(ends.Target, kKeptSize);
    fs::permissions(ends.Target, fs::perms::others_write, fs::perm_options::add);
    const int id = Start(TTransferDirection::Upload, "long.bin");
    ASSERT_TRUE(test::PumpUntil([&] { return BytesReported(id) > std::int64_t(kKeptSize); }));
    queue.Cancel(id);
    ASSERT_EQ(WaitForEnd(id).State, TTransferState::Cancelled);
    ASSERT_TRUE(fs::exists(ends.Target));
    EXPECT_GE(fs::file_size(ends.Target), kKeptSize);
    EXPECT_FALSE(Removed());
    EXPECT_TRUE(PartialsIn(OnServer("up")).empty());
    fs::remove(ends.Source);
  }
  if (GetParam() != ServerKind::Pyftpd) { // pyftpdlib writes as root whatever the login
    SCOPED_TRACE("refused: the login may not write to the target");
    const Ends ends = EndsOf(TTransferDirection::Upload, "theirs.bin");
    test::WritePatternFile(ends.Source, kSourceSize, 12);
    fs::copy_file(ends.Source, ends.Target);
    fs::resize_file(ends.Target, kKeptSize);
    const TTransferInfo info = WaitForEnd(Start(TTransferDirection::Upload, "theirs.bin"));
    EXPECT_EQ(info.State, TTransferState::Failed);
    EXPECT_NE(info.FailureText.find("keeps its name"), std::string::npos) << info.FailureText;
    EXPECT_EQ(fs::file_size(ends.Target), kKeptSize);
    EXPECT_TRUE(PartialsIn(OnServer("up")).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, ConflictTest, test::EveryServer(), KindName);

} // namespace
} // namespace qm
