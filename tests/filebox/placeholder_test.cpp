// Lines the file box shows in place of entries are never renamed, dragged, deleted or opened.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "platform/edit.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::ClickLine;
using test::DoubleClickLine;

class FileBoxPlaceholderTest : public test::BoxFixture, public testing::Test {};

TEST_F(FileBoxPlaceholderTest, AFailedListingsErrorLineNamesNothing) {
  box->LaunchChangeServer(TFTPServerRecord{}); // no host: links the worker, queues nothing
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); })); // not connected: the listing fails
  ASSERT_EQ(files->Count(), 1);
  const std::string errorLine = files->Strings(0);
  ASSERT_TRUE(errorLine.starts_with("/FTP Error:: ")) << errorLine;
  files->show();
  int doubleClicks = 0;
  files->OnDblClick = [&](TObject *) { ++doubleClicks; };
  ClickLine(*files, 0);
  ASSERT_TRUE(files->Selected(0));
  EXPECT_EQ(files->GetFileName(), "");
  EXPECT_EQ(files->GetFullFileName(), "");
  EXPECT_FALSE(files->SelectedIsDir());
  EXPECT_EQ(files->GetDragObject(), nullptr);
  files->RenameEdit();
  EXPECT_FALSE(files->InPlaceEdit()->Visible());
  DoubleClickLine(*files, 0);
  EXPECT_EQ(doubleClicks, 1); // the host's double click: no directory is opened
}

} // namespace
} // namespace qm
