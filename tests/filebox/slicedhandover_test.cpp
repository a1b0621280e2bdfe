// Opening a large directory: the boxes' per-entry work runs ahead in slices, between which the
// user-interface thread paints. Seen from there, each box shows the directory it showed, line
// and pixel for pixel, until both show the new one whole.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "support/boxlines.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

namespace qm {
namespace {

using test::Lines;

class SlicedHandOverTest : public test::FileBoxOnServer {};

// What a box shows: its lines and its painted picture.
struct Shown {
  std::vector<std::string> lines;
  QImage picture;
  bool operator==(const Shown &) const = default;
};

Shown ShownBy(TCustomListBox &box) {
  return {Lines(box), box.grab().toImage()};
}

TEST_P(SlicedHandOverTest, BoxesShowTheOldDirectoryBetweenSlicesThenTheNewOneWhole) {
  constexpr int kFiles = 3000, kSubdirectories = 3000;
  std::vector<std::string> dirs = {"big"}, names;
  for (int i = 0; i < kSubdirectories; ++i)
    dirs.push_back("big/Sub" + std::to_string(i * 7919 % kSubdirectories));
  for (int i = 0; i < kFiles; ++i)
    names.push_back("big/file" + std::to_string(i * 104729 % kFiles) + (i % 2 ? ".txt" : ".BIN"));
  StartWith(dirs, names);
  box->show();
  ASSERT_TRUE(test::PumpUntil([&] { return box->FTPThread()->BusyCount() == 0; }));
  const Shown dirsBefore = ShownBy(*box), filesBefore = ShownBy(*files);
  ASSERT_EQ(filesBefore.lines, std::vector<std::string>{"/big"});

  // A slice takes a thousand lines or so.
  box->FTPThread()->SetSliceTime(std::chrono::microseconds(1));
  struct Seen {
    bool published; // the worker's lists already are the new directory's
    Shown dirs, files;
  };
  std::vector<Seen> seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const TStringList *listed = box->ListOfCurrentFilesInDir();
    seen.push_back(
        {listed && listed->Count() == kFiles + kSubdirectories, ShownBy(*box), ShownBy(*files)});
  });
  watch.start(0);
  ASSERT_TRUE(Published([&] { box->SetDirectory("/big"); }));
  watch.stop();
  const Shown dirsAfter = ShownBy(*box), filesAfter = ShownBy(*files);
  ASSERT_EQ(files->Count(), kFiles + kSubdirectories);
  ASSERT_EQ(box->Count(), 2 + kSubdirectories); // the root line, /big, its subdirectories

  int betweenSlices = 0;
  for (const Seen &moment : seen) {
    const bool before = moment.dirs == dirsBefore && moment.files == filesBefore;
    const bool after = moment.dirs == dirsAfter && moment.files == filesAfter;
    EXPECT_TRUE(before || after) << "the boxes showed " << moment.dirs.lines.size() << " and "
                                 << moment.files.lines.size() << " lines";
    if (before && moment.published)
      ++betweenSlices;
  }
  // The new lists were in place while the boxes still showed the old directory, more than once.
  EXPECT_GE(betweenSlices, 2);

  // What was made in slices is what a reread makes at once.
  files->ReadFileNames();
  EXPECT_EQ(ShownBy(*files), filesAfter);
}

INSTANTIATE_TEST_SUITE_P(BothServers, SlicedHandOverTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
