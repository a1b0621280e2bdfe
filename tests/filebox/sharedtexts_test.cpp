// The file box's items share the texts of the worker's lists instead of copying them. Whatever
// befalls the lists after a reread (a host changes them, a publication swaps others in, the
// directory box goes), the box shows and paints the texts it read until it reads again; under
// AddressSanitizer this also shows that nothing it draws was freed.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "platform/strings.h"
#include "support/boxlines.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <functional>

namespace qm {
namespace {

using test::Lines;

class SharedTextsTest : public test::FileBoxOnServer {};

QImage Picture(TINetFileBx &box) {
  return box.grab().toImage();
}

TEST_P(SharedTextsTest, AHostsChangeOfTheListShowsOnlyAtTheNextReread) {
  StartWith({"sub"}, {"a.txt", "b.txt", "c.txt"});
  const std::function<void(TStringList &)> changes[] = {
      [](TStringList &list) { list.SetString(list.Count() - 1, "changed"); },
      [](TStringList &list) { list.Delete(0); },
      [](TStringList &list) { list.Clear(); },
  };
  for (const bool details : {false, true}) {
    files->SetLongFormFiles(details);
    TStringList &list = *(details ? box->ExtendedFileList() : box->ListOfCurrentFilesInDir());
    for (const auto &change : changes) {
      const std::vector<std::string> lines = Lines(*files);
      const QImage picture = Picture(*files);
      change(list);
      EXPECT_EQ(Lines(*files), lines) << "details " << details;
      EXPECT_EQ(Picture(*files), picture) << "details " << details;
      files->Update();
      EXPECT_NE(Lines(*files), lines) << "details " << details;
    }
    ASSERT_TRUE(Published([&] { box->LaunchBuildList(); })); // whole lists for the next mode
  }
}

TEST_P(SharedTextsTest, TheOldDirectoryPaintsAfterThePublicationUntilTheBoxTakesTheNewOne) {
  constexpr int kFiles = 3000;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i)
    names.push_back("big/file" + std::to_string(i) + ".txt");
  StartWith({"big"}, names);
  files->SetLongFormFiles(true);
  const std::vector<std::string> lines = Lines(*files);
  const QImage picture = Picture(*files);
  ASSERT_EQ(lines.size(), 1u); // the directory big

  box->FTPThread()->SetSliceTime(std::chrono::microseconds(1));
  int oldShownAfterPublication = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const TStringList *listed = box->ExtendedFileList();
    if (!listed || listed->Count() != kFiles || files->Count() == kFiles)
      return;
    EXPECT_EQ(Lines(*files), lines);
    EXPECT_EQ(Picture(*files), picture);
    ++oldShownAfterPublication;
  });
  watch.start(0);
  ASSERT_TRUE(Published([&] { box->SetDirectory("/big"); }));
  watch.stop();
  EXPECT_GE(oldShownAfterPublication, 1);
  EXPECT_EQ(files->Count(), kFiles);
}

TEST_P(SharedTextsTest, AnUnlinkedBoxKeepsItsTextsThroughRelistingsUntilTheDirectoryBoxGoes) {
  StartWith({"sub"}, {"a.txt", "b.txt", "sub/c.txt"});
  files->SetLongFormFiles(true);
  const std::vector<std::string> lines = Lines(*files);
  const QImage picture = Picture(*files);
  auto *other = new TINetFileBx(&form);
  box->SetNetFileList(other);
  ASSERT_TRUE(Published([&] { box->SetDirectory("/sub"); }));
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(Lines(*other), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(Lines(*files), lines);
  EXPECT_EQ(Picture(*files), picture);
  delete box;
  EXPECT_EQ(Lines(*files), std::vector<std::string>{"No FTP Directory List Connection"});
  Picture(*files);
}

INSTANTIATE_TEST_SUITE_P(BothServers, SharedTextsTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
