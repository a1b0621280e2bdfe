// Transfers without a drag: keys and menu commands download the FTP file box's selection and
// upload the local box's, a target that exists is asked about, the transfer list follows its
// transfers, and closing the window while one runs asks first.
#include "transferwindow.h"

#include "conflictdialog.h"
#include "transfercommands.h"

#include "transfer/localfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <fstream>

namespace ftpbrowse {
namespace {

namespace fs = std::filesystem;

// Each test works the window by clicks and keys, waits until the transfer list shows an end, then
// compares the files below the server's root with those in the local folder. Conflict answers are
// set up before the key that starts a transfer, since the dialog is met by a polling timer while
// the event loop is pumped.
class BrowseTransferCommands : public BrowseTransfers {
protected:
  void SetUp() override {
    BrowseTransfers::SetUp();
    // A closed window must not end the application the other tests run in.
    QApplication::setQuitOnLastWindowClosed(false);
    // AllEnded prints this trace on a failure and TraceHasPrefix searches it, so it is switched on
    // before a transfer starts.
    queue().SetTraceEnabled(true);
    window.FileBox()->SetMultiSelect(true);
    window.LocalFiles()->SetMultiSelect(true);
  }

  qm::TTransferQueue &queue() const { return window.DirBox()->Transfers(); }
  // Lists the server's directory again, for files the test put there.
  bool Reread() {
    // Settled waits for a count above zero. The count left from opening the location would end
    // that wait at once, so it goes back to zero before the refresh.
    settled = 0;
    window.Refresh();
    return Settled();
  }
  // Clicks a line of a box, with the modifiers given, and leaves the focus there.
  static void Click(qm::TCustomListBox &box, const std::string &line,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const int row = box.IndexOf(line);
    // A fatal assertion here leaves only Click. The calling test is marked failed but goes on to
    // its next statement.
    ASSERT_GE(row, 0) << line;
    box.setFocus();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, modifiers, RowPoint(box, row));
  }
  // Until the list shows the end of every transfer it holds; else which one it did not, with
  // the queue's trace.
  testing::AssertionResult AllEnded() {
    // Ended pumps the event loop, so later transfers move on while an earlier one is waited for. A
    // failed or cancelled transfer counts as ended too, which is why the tests compare the files
    // afterwards.
    for (const qm::TTransferInfo &info : queue().Transfers()) {
      // A transfer whose line was cleared or replaced by a retry has no row, so there is no state
      // to wait for.
      if (!list().Row(info.Id) || Ended(info.Id))
        continue;
      testing::AssertionResult failure = testing::AssertionFailure();
      failure << "transfer " << info.Id << " shows \"" << list().StateText(info.Id).toStdString()
              << "\"; the queue's trace:";
      for (const std::string &line : queue().Trace())
        failure << "\n  " << line;
      return failure;
    }
    return testing::AssertionSuccess();
  }
  // Searching backwards from position 0 can match only at the start of the line, so the prefix is
  // not found further in.
  bool TraceHasPrefix(const std::string &prefix) const {
    for (const std::string &line : queue().Trace())
      if (line.rfind(prefix, 0) == 0)
        return true;
    return false;
  }
  // Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
  // string.
  static std::string Content(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  // Answers the next conflict question with the button of choice, after a picture of it.
  void AnswerConflict(qm::TConflictChoice choice, bool forAll = false,
                      const std::string &screenshot = "") {
    // The lambda runs from a timer after this method has returned, so it holds copies of the
    // arguments.
    AnswerNextDialog([choice, forAll, screenshot](QWidget &shown) {
      auto *dialog = dynamic_cast<ConflictDialog *>(&shown);
      ASSERT_TRUE(dialog);
      if (!screenshot.empty())
        Screenshot(*dialog, screenshot);
      // The switch comes before the choice, because the choice is what answers the question.
      if (forAll)
        QTest::mouseClick(dialog->ForAllSwitch(), Qt::LeftButton);
      // A disabled button ignores the click and the dialog would stay open; the assertion tells
      // that case apart.
      ASSERT_TRUE(dialog->Button(choice)->isEnabled());
      QTest::mouseClick(dialog->Button(choice), Qt::LeftButton);
    });
  }
  // Looks at the top level of the local folder only; a partial file inside a subdirectory is not
  // counted.
  std::vector<std::string> Partials() const {
    std::vector<std::string> partials;
    for (const auto &entry : fs::directory_iterator(local.path()))
      if (qm::IsPartialName(entry.path().filename().string()))
        partials.push_back(entry.path().filename().string());
    return partials;
  }
};

TEST_F(BrowseTransferCommands, KeysDownloadTheSelectionAndUploadTheLocalOne) {
  // Sizes and seeds differ from file to file, so a download that mixed up two of them would not
  // compare equal.
  qm::test::WritePatternFile(OnServer(dir + "/b.txt"), 2000, 5);
  qm::test::WritePatternFile(OnServer(dir + "/c.txt"), 3000, 6);
  fs::create_directories(OnServer(dir + "/sub"));
  qm::test::WritePatternFile(OnServer(dir + "/sub/d.txt"), 4000, 7);
  ASSERT_TRUE(Reread());
  {
    SCOPED_TRACE("Enter on a file");
    Click(*window.FileBox(), "report 1.txt");
    QTest::keyClick(window.FileBox(), Qt::Key_Return);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/report 1.txt"), Local("report 1.txt")));
  }
  {
    SCOPED_TRACE("Ctrl+D on a selection of two");
    Click(*window.FileBox(), "b.txt");
    Click(*window.FileBox(), "c.txt", Qt::ControlModifier);
    QTest::keyClick(window.FileBox(), Qt::Key_D, Qt::ControlModifier);
    // One line from the Enter above and one for each of the two selected files. It is counted
    // before the wait, so the lines have to be there as soon as the key is handled.
    EXPECT_EQ(list().LineCount(), 3);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/b.txt"), Local("b.txt")));
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/c.txt"), Local("c.txt")));
  }
  {
    SCOPED_TRACE("Ctrl+U on a local file");
    // Click fails at once on a line the box does not hold, so the box gets time to list the file
    // first.
    ASSERT_TRUE(PumpUntil([&] { return window.LocalFiles()->IndexOf("upload ü.bin") >= 0; }));
    Click(*window.LocalFiles(), "upload ü.bin");
    QTest::keyClick(window.LocalFiles(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(qm::test::SameBytes(Local("upload ü.bin"), OnServer(dir + "/upload ü.bin")));
  }
  {
    SCOPED_TRACE("a double-click on a file, then Download from the Transfers menu");
    // Both files arrived in an earlier block. Left in place, they would bring up the conflict
    // question, which nothing here answers, and an old copy could pass the comparison.
    fs::remove(Local("b.txt"));
    fs::remove(Local("c.txt"));
    qm::TINetFileBx &files = *window.FileBox();
    const int lines = list().LineCount();
    QTest::mouseDClick(files.viewport(), Qt::LeftButton, Qt::NoModifier,
                       RowPoint(files, files.IndexOf("b.txt")));
    // The double-click is to start exactly one transfer, not one for each of its presses.
    EXPECT_EQ(list().LineCount(), lines + 1);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/b.txt"), Local("b.txt")));
    Click(files, "c.txt");
    // A plain click replaces the selection, so the menu command takes c.txt alone and not b.txt
    // again.
    EXPECT_EQ(files.SelCount(), 1);
    QAction *transfers = window.menuBar()->actions()[2];
    // The menu is found by position; checking its text makes a changed menu order fail here
    // instead of triggering some other command.
    ASSERT_EQ(transfers->text(), "&Transfers");
    transfers->menu()->actions()[0]->trigger();
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/c.txt"), Local("c.txt")));
  }
  {
    SCOPED_TRACE("Ctrl+D on a directory of the directory box");
    Click(*window.DirBox(), "sub");
    QTest::keyClick(window.DirBox(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(AllEnded());
    // The directory is downloaded with its name, so its file lands in a local folder sub and not
    // beside the others.
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/sub/d.txt"), Local("sub/d.txt")));
  }
  {
    SCOPED_TRACE("Download from the context menu's action, nothing selected");
    // The last click left c.txt selected, and the message appears only when nothing is.
    for (int i = 0; i < window.FileBox()->Count(); ++i)
      window.FileBox()->SetSelected(i, false);
    window.Transferring().DownloadAction()->trigger();
    EXPECT_EQ(Status(), "Select a file or directory to download first");
  }
  Screenshot(window, "transfers-by-keys");
}

TEST_F(BrowseTransferCommands, AnExistingTargetIsAskedAboutAndEachAnswerHolds) {
  struct Case {
    qm::TConflictChoice Choice;
    const char *Shot;
  };
  const Case cases[] = {{qm::TConflictChoice::Skip, "conflict-dialog"},
                        {qm::TConflictChoice::Overwrite, ""},
                        {qm::TConflictChoice::Rename, ""},
                        {qm::TConflictChoice::Resume, "conflict-dialog-resumable"}};
  const std::string source = OnServer(dir + "/report 1.txt");
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Choice));
    // Frees the name that the Rename case expects to be given. Removing a file that does not exist
    // is no error.
    fs::remove(Local("report 1 (1).txt"));
    // A shorter start of the file: every answer is open to it.
    fs::copy_file(source, Local("report 1.txt"), fs::copy_options::overwrite_existing);
    // The first 1000 of 300,000 bytes are true to the source, so continuing at byte 1000 gives the
    // whole file.
    fs::resize_file(Local("report 1.txt"), 1000);
    const std::string before = Content(Local("report 1.txt"));
    AnswerConflict(c.Choice, false, c.Shot);
    // The count runs on over all cases, so each compares with its own starting value: exactly one
    // more question.
    const int answeredBefore = answered;
    Click(*window.FileBox(), "report 1.txt");
    QTest::keyClick(window.FileBox(), Qt::Key_Return);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(answered, answeredBefore + 1);
    switch (c.Choice) {
    case qm::TConflictChoice::Skip:
      EXPECT_EQ(Content(Local("report 1.txt")), before);
      EXPECT_TRUE(list().StateText(Newest()).contains("1 skipped"))
          << list().StateText(Newest()).toStdString();
      break;
    case qm::TConflictChoice::Rename:
      EXPECT_EQ(Content(Local("report 1.txt")), before);
      EXPECT_TRUE(qm::test::SameBytes(source, Local("report 1 (1).txt")));
      break;
    case qm::TConflictChoice::Resume:
      // Equal bytes would also come from a fresh download of the whole file; the restart command
      // at 1000 shows that only the rest was fetched. The content is then checked as for
      // Overwrite.
      EXPECT_TRUE(TraceHasPrefix("> REST 1000"));
      [[fallthrough]];
    default:
      EXPECT_TRUE(qm::test::SameBytes(source, Local("report 1.txt")));
    }
  }
}

TEST_F(BrowseTransferCommands, ForTheRestAnswersEveryFileOfTheSelection) {
  for (const char *name : {"b.txt", "c.txt"}) {
    qm::test::WritePatternFile(OnServer(dir + "/" + name), 2000, 8);
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before the download looks for it.
    std::ofstream(Local(name)) << "old";
  }
  std::ofstream(Local("report 1.txt")) << "old";
  ASSERT_TRUE(Reread());
  Click(*window.FileBox(), "b.txt");
  Click(*window.FileBox(), "c.txt", Qt::ControlModifier);
  Click(*window.FileBox(), "report 1.txt", Qt::ControlModifier);
  AnswerConflict(qm::TConflictChoice::Overwrite, true);
  QTest::keyClick(window.FileBox(), Qt::Key_D, Qt::ControlModifier);
  ASSERT_TRUE(AllEnded());
  // Three targets exist but one dialog is answered. The fixture is new for each test, so the count
  // began at zero.
  EXPECT_EQ(answered, 1);
  for (const char *name : {"b.txt", "c.txt", "report 1.txt"})
    EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/" + name), Local(name))) << name;
  EXPECT_EQ(window.Transferring().OpenQuestion(), nullptr);
}

TEST_F(BrowseTransferCommands, TheListGrowsFollowsClearsAndRetries) {
  // The handle above the list, dragged up with the mouse, gives the list the room.
  window.resize(900, 900);
  // Lets the layout take up the new window size before the height is read as the starting value.
  qm::test::PumpFor(std::chrono::milliseconds(50));
  const int shortHeight = list().height();
  auto *splitter = qobject_cast<QSplitter *>(list().parentWidget());
  ASSERT_TRUE(splitter);
  // Handle 1 lies between the first and second widget; a splitter's handle 0 is always hidden.
  QWidget *handle = splitter->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
  // The event is built by hand so that it reports the left button as held; a splitter handle
  // ignores moves without it.
  QMouseEvent move(QEvent::MouseMove, grip - QPoint(0, 300),
                   handle->mapToGlobal(grip - QPoint(0, 300)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, 300));
  // The drag covers 300 pixels; asking for 250 leaves some room for the layout.
  ASSERT_TRUE(PumpUntil([&] { return list().height() >= shortHeight + 250; }))
      << shortHeight << " " << list().height();

  for (int i = 0; i < 30; ++i)
    qm::test::WritePatternFile(OnServer(dir + "/f" + std::to_string(i) + ".txt"), 100, i);
  ASSERT_TRUE(Reread());
  // One of them goes from the server before its download: its line keeps the reason.
  fs::rename(OnServer(dir + "/f3.txt"), OnServer(dir + "/away.txt"));
  // More than the box shows: the rest of the selection is made without the mouse.
  Click(*window.FileBox(), "f0.txt");
  for (int i = 1; i < 30; ++i)
    window.FileBox()->SetSelected(window.FileBox()->IndexOf("f" + std::to_string(i) + ".txt"),
                                  true);
  QTest::keyClick(window.FileBox(), Qt::Key_D, Qt::ControlModifier);
  ASSERT_EQ(list().LineCount(), 30);
  // The newest line is in view.
  QScrollBar *bar = list().Lines()->verticalScrollBar();
  // A maximum above zero proves that the lines overflow the view. Without that check, 0 of 0 would
  // pass for a list that never scrolled.
  ASSERT_TRUE(PumpUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
      << bar->value() << " of " << bar->maximum();
  ASSERT_TRUE(AllEnded());
  // Ids count from 1, so 0 can stand for no failure found.
  int failed = 0;
  for (const qm::TTransferInfo &info : queue().Transfers())
    if (info.State == qm::TTransferState::Failed)
      failed = info.Id;
  ASSERT_NE(failed, 0);
  EXPECT_TRUE(list().StateText(failed).startsWith("failed: "))
      << list().StateText(failed).toStdString();
  EXPECT_TRUE(list().RetryButton(failed)->isVisible());
  Screenshot(list(), "transfer-list-with-a-failure");

  // How long is left, as a progress event tells it: 10,000 bytes to go at 100 per second.
  queue().OnProgress({1, 1000, 11000, 100});
  // 11,000 less 1,000 at 100 per second is 100 seconds, about 1.7 minutes, which the line shows as
  // 2.
  EXPECT_TRUE(list().StateText(1).endsWith(", 2 min left")) << list().StateText(1).toStdString();

  QTest::mouseClick(list().ClearFinishedButton(), Qt::LeftButton);
  // The 29 successful lines go and the failed one stays, so that it can still be retried.
  EXPECT_EQ(list().LineCount(), 1);
  ASSERT_NE(list().Row(failed), nullptr);
  Screenshot(list(), "transfer-list-cleared");

  fs::rename(OnServer(dir + "/away.txt"), OnServer(dir + "/f3.txt"));
  QTest::mouseClick(list().RetryButton(failed), Qt::LeftButton);
  // A retry is a new transfer with a new id: the failed line gives way to another and the count
  // stays at one. That is why the final state is read through the queue's last entry.
  EXPECT_EQ(list().Row(failed), nullptr);
  ASSERT_EQ(list().LineCount(), 1);
  ASSERT_TRUE(AllEnded());
  EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/f3.txt"), Local("f3.txt")));
  EXPECT_TRUE(list().StateText(queue().Transfers().back().Id).startsWith("done"));
}

TEST_F(BrowseTransferCommands, ClosingWhileATransferRunsAsksFirst) {
  using Quit = TransferCommands::QuitChoice;
  // 400 MiB, large enough for the transfer to be still running when the window is closed.
  qm::test::WritePatternFile(OnServer(dir + "/huge.bin"), 400 << 20, 9);
  ASSERT_TRUE(Reread());
  struct Case {
    Quit Choice;
    bool DeletePartials;
  };
  const Case cases[] = {
      {Quit::KeepGoing, false}, {Quit::Cancel, false}, {Quit::Cancel, true}, {Quit::Finish, false}};
  for (const Case &c : cases) {
    // Twice the choice plus the flag gives each case a number of its own, also the two that
    // cancel.
    SCOPED_TRACE(static_cast<int>(c.Choice) * 2 + c.DeletePartials);
    // The cancelling case that keeps its partial file leaves one behind, which would upset the
    // count in the next case.
    for (const std::string &partial : Partials())
      fs::remove(Local(partial));
    fs::remove(Local("huge.bin"));
    // The case before may have closed the window.
    window.show();
    int asked = 0;
    // Stands in for the question to the user: it returns the choice and hands back the wish about
    // partial files through the reference.
    window.Transferring().AskQuit = [&](int underWay, bool &deletePartials) {
      EXPECT_EQ(underWay, 1);
      ++asked;
      deletePartials = c.DeletePartials;
      return c.Choice;
    };
    Click(*window.FileBox(), "huge.bin");
    QTest::keyClick(window.FileBox(), Qt::Key_Return);
    // Nothing is cleared from the queue in this test, so its size is the newest transfer's id.
    const int id = static_cast<int>(queue().Transfers().size());
    // Waiting for the first bytes makes sure that the close meets a running transfer and that a
    // cancel has a partial file to keep or delete.
    ASSERT_TRUE(PumpUntil([&] { return queue().Info(id).Progress.BytesDone > 0; }));
    window.close();
    EXPECT_EQ(asked, 1);
    if (c.Choice == Quit::KeepGoing) {
      EXPECT_TRUE(window.isVisible());
      EXPECT_EQ(queue().Info(id).State, qm::TTransferState::Running);
      // The transfer is ended by hand so that the next case again finds just one under way. The
      // window must stay open after that, since the close was called off.
      QTest::mouseClick(list().CancelButton(id), Qt::LeftButton);
      ASSERT_TRUE(AllEnded());
      EXPECT_TRUE(window.isVisible());
      continue;
    }
    // Finish closes the window only after the rest of the file has arrived, hence the long limit.
    ASSERT_TRUE(PumpUntil([&] { return !window.isVisible(); }, std::chrono::minutes(2)));
    const qm::TTransferInfo info = queue().Info(id);
    if (c.Choice == Quit::Finish) {
      EXPECT_EQ(info.State, qm::TTransferState::Done) << info.FailureText;
      EXPECT_TRUE(qm::test::SameBytes(OnServer(dir + "/huge.bin"), Local("huge.bin")));
    } else {
      EXPECT_EQ(info.State, qm::TTransferState::Cancelled);
      EXPECT_EQ(Partials().size(), c.DeletePartials ? 0u : 1u);
    }
  }
}

} // namespace
} // namespace ftpbrowse
