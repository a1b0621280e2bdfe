// Drags between the server's file box and the local box copy files, shown in the transfer list
// with progress and a cancel button, as the writing user of the sample server and over SFTP.
#include "transferwindow.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

namespace ftpbrowse {
namespace {

class BrowseTransfersOnEachPeer : public BrowseTransfers,
                                  public testing::WithParamInterface<TransferPeer> {
protected:
  TransferPeer Peer() const override { return GetParam(); }
};

TEST_P(BrowseTransfersOnEachPeer, DraggingAServerFileOntoTheLocalBoxDownloadsIt) {
  Drag(*window.FileBox(), "report 1.txt", *window.LocalFiles());
  ASSERT_EQ(list().LineCount(), 1);
  ASSERT_TRUE(Ended(1));
  EXPECT_TRUE(list().StateText(1).startsWith("done")) << list().StateText(1).toStdString();
  EXPECT_EQ(list().Bar(1)->value(), list().Bar(1)->maximum());
  EXPECT_FALSE(list().CancelButton(1)->isEnabled());
  EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/report 1.txt"), Local("report 1.txt")));
  // The local box shows what arrived, and the list paints its finished bar.
  ASSERT_TRUE(PumpUntil([&] { return window.LocalFiles()->IndexOf("report 1.txt") >= 0; }));
  EXPECT_FALSE(list().grab().isNull());
}

TEST_P(BrowseTransfersOnEachPeer, DraggingALocalFileOntoTheFileBoxUploadsIt) {
  Drag(*window.LocalFiles(), "upload ü.bin", *window.FileBox());
  ASSERT_TRUE(Ended(Newest()));
  EXPECT_TRUE(list().StateText(Newest()).startsWith("done"))
      << list().StateText(Newest()).toStdString();
  EXPECT_TRUE(qm::test::SameBytes(Local("upload ü.bin"), OnServer(dir + "/upload ü.bin")));
  // The file box lists it once the upload is in place.
  EXPECT_TRUE(PumpUntil([&] { return window.FileBox()->IndexOf("upload ü.bin") >= 0; }));
}

TEST_P(BrowseTransfersOnEachPeer, TheCancelButtonStopsADownloadWithoutAPartialFile) {
  Drag(*window.FileBox(), "big.bin", *window.LocalFiles());
  const int id = Newest();
  ASSERT_NE(list().CancelButton(id), nullptr);
  // At once, while the transfer has just begun.
  QTest::mouseClick(list().CancelButton(id), Qt::LeftButton);
  ASSERT_TRUE(Ended(id));
  EXPECT_EQ(list().StateText(id), "cancelled");
  EXPECT_EQ(qm::test::TreeEntries(local.path()), std::vector<std::string>{"upload ü.bin"});
}

// A failed transfer says so, the library's words beneath; when the same transfer later
// succeeds, the status line no longer shows the failure it overtook.
TEST_P(BrowseTransfersOnEachPeer, AFailureOvertakenByASuccessfulRetryIsReplaced) {
  // Gone from the server after the box listed it: the download fails.
  std::filesystem::rename(OnServer(dir + "/report 1.txt"), OnServer(dir + "/away.txt"));
  Drag(*window.FileBox(), "report 1.txt", *window.LocalFiles());
  ASSERT_EQ(list().LineCount(), 1);
  ASSERT_TRUE(Ended(1));
  ASSERT_TRUE(list().StateText(1).startsWith("failed")) << list().StateText(1).toStdString();
  EXPECT_TRUE(Status().starts_with("Transfer failed: the download of report 1.txt")) << Status();
  EXPECT_FALSE(window.DetailsText().isEmpty());

  std::filesystem::rename(OnServer(dir + "/away.txt"), OnServer(dir + "/report 1.txt"));
  Drag(*window.FileBox(), "report 1.txt", *window.LocalFiles());
  ASSERT_EQ(list().LineCount(), 2);
  ASSERT_TRUE(Ended(2));
  ASSERT_TRUE(list().StateText(2).startsWith("done")) << list().StateText(2).toStdString();
  EXPECT_EQ(Status(), "report 1.txt was downloaded on a later try")
      << window.DirBox()->Transfers().Info(1).Request.Source << " then "
      << window.DirBox()->Transfers().Info(2).Request.Source;
  EXPECT_TRUE(window.DetailsText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachPeer, BrowseTransfersOnEachPeer,
                         testing::Values(TransferPeer::SampleServer, TransferPeer::Sshd),
                         [](const testing::TestParamInfo<TransferPeer> &info) {
                           return info.param == TransferPeer::Sshd ? "sshd" : "sample";
                         });

} // namespace
} // namespace ftpbrowse
