// The file box beside a directory box on the real servers, over SFTP too: names and details of a
// directory, the mask, the columns, the selection as a user makes it, and the end of the link.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/edit.h"
#include "platform/strings.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qm {
namespace {

using test::ClickLine;
using test::Fields;
using test::InkAt;
using test::InkOffset;
using test::InkStartsAfter;
using test::Lines;
using test::ServerKind;

constexpr char kLongDirectory[] = "a_directory_with_a_long_name_and_no_extension";

class FileBoxServerTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    try {
      server = test::StartServer(GetParam());
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    for (const char *dir : {"pub", "docs.txt", kLongDirectory})
      server->MakeDir(dir);
    for (const char *file :
         {"README.txt", "a.txt", "notes.txt.bak", "image.jpg", "Makefile", "pub/inner.txt"})
      server->WriteFile(file, "x");
    server->GiveShapedDates({"README.txt", "a.txt", "notes.txt.bak", "image.jpg", "Makefile",
                             "pub/inner.txt", "pub", "docs.txt", kLongDirectory});
    test::SetWriteLogin(*box, *server, home.path());
    files->resize(900, 400);
    files->show();
    ASSERT_TRUE(LoggedIn());
  }

  std::string Kind() const { return test::KindName({GetParam(), 0}); }
  // A path from the served root as the box names it.
  std::string At(const std::string &path) const { return test::ClientPath(*server, path); }

  // Entry 2 as measuring the first field of every details line makes it.
  int WidestFirstField(bool onlyShown) const {
    const TCanvas canvas(files->Font());
    const TStringList &details = *box->ExtendedFileList();
    int widest = 0;
    for (int i = 0; i < details.Count(); ++i) {
      const std::string name = Fields(details.Strings(i))[0];
      if (!onlyShown || files->MatchMask(name))
        widest = std::max(widest, canvas.TextWidth(name) + 10);
    }
    return widest;
  }

  test::TempDir home{"qm-fileboxservers"}; // the client's known_hosts for sshd
  std::unique_ptr<test::RealFtpServer> server;
};

const std::vector<std::string> kAllNames = {"/" + std::string(kLongDirectory),
                                            "/docs.txt",
                                            "/pub",
                                            "a.txt",
                                            "image.jpg",
                                            "Makefile",
                                            "notes.txt.bak",
                                            "README.txt"};

TEST_P(FileBoxServerTest, NameModeShowsDirectoriesFirstThenFilesInTheBoxOrder) {
  EXPECT_EQ(Lines(*files), kAllNames);
  EXPECT_EQ(files->Objects(0), box->ClosedFolderBMP.get());
  EXPECT_EQ(files->Objects(files->IndexOf("README.txt")), box->TextBMP.get());
  EXPECT_EQ(files->Tab(1), box->ClosedFolderBMP->Width() + 5);
  test::KeepPicture(*files, "filebox_names_" + Kind());
}

TEST_P(FileBoxServerTest, DetailsModeShowsEveryListedLineWithItsGlyph) {
  files->SetLongFormFiles(true);
  const TStringList &details = *box->ExtendedFileList();
  ASSERT_EQ(files->Count(), details.Count());
  std::vector<std::string> names;
  for (int i = 0; i < files->Count(); ++i) {
    const std::string &line = files->Strings(i);
    const int listed = details.IndexOf(line);
    ASSERT_NE(listed, -1) << line;
    EXPECT_EQ(files->Objects(i), details.Objects(listed));
    EXPECT_EQ(Fields(line).size(), 5u) << line;
    names.push_back(files->ExtractShortFileName(line));
  }
  EXPECT_EQ(names, kAllNames);
  files->SetShowGlyphs(true);
  test::KeepPicture(*files, "filebox_unix_details_" + Kind());
}

TEST_P(FileBoxServerTest, MaskFiltersTheListingWhereItApplies) {
  // Directories show whatever the mask.
  const std::vector<std::string> directories(kAllNames.begin(), kAllNames.begin() + 3);
  const auto with = [&](std::vector<std::string> files) {
    files.insert(files.begin(), directories.begin(), directories.end());
    return files;
  };
  const std::size_t mark = TraceMark();
  files->SetMask("*.txt");
  EXPECT_EQ(Lines(*files), with({"a.txt", "README.txt"}));
  files->SetLongFormFiles(true);
  std::vector<std::string> names;
  for (int i = 0; i < files->Count(); ++i)
    names.push_back(files->ExtractShortFileName(files->Strings(i)));
  EXPECT_EQ(names, with({"a.txt", "README.txt"}));
  files->SetLongFormFiles(false);
  files->SetMask("*.txt; *.jpg");
  EXPECT_EQ(Lines(*files), with({"a.txt", "image.jpg", "README.txt"}));
  files->SetMask("*e*");
  EXPECT_EQ(Lines(*files), with({"image.jpg", "Makefile", "notes.txt.bak", "README.txt"}));
  // Masks that show everything without a test of their own.
  for (const char *mask : {"", "*.*", "*", "*.txt;*.*", "*.gif;*.*;*.jpg", "*.gif; *"}) {
    files->SetMask(mask);
    EXPECT_EQ(Lines(*files), kAllNames) << "mask '" << mask << "'";
  }
  files->SetMask("*.*x");
  EXPECT_EQ(Lines(*files), directories);
  EXPECT_EQ(CommandsSince(mark), Commands{}); // the box filters the listing it holds
}

TEST_P(FileBoxServerTest, ColumnsTakeTheWidestFieldOfEveryLineAlsoOfHiddenOnes) {
  // Directories show whatever the mask: a longer file is the widest first field, and hidden.
  server->WriteFile("a_file_whose_name_is_longer_than_that_of_the_long_directory.bin", "x");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  files->SetMask("*.txt");
  files->SetLongFormFiles(true);
  EXPECT_EQ(files->Tab(2), WidestFirstField(false));
  EXPECT_GT(files->Tab(2), WidestFirstField(true));
  for (int row = 0; row < files->Count(); ++row)
    test::ExpectFieldsAtTheirColumns(*files, row);
}

TEST_P(FileBoxServerTest, ALinksTargetTakesAColumnOfItsOwnBehindTheOwners) {
  std::filesystem::create_directory_symlink("pub", server->root() + "/link");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  files->SetLongFormFiles(true);
  int linkRow = -1;
  for (int row = 0; row < files->Count(); ++row)
    if (files->ExtractShortFileName(files->Strings(row)) == "/link") // it leads to a directory
      linkRow = row;
  ASSERT_NE(linkRow, -1);
  const std::vector<std::string> fields = Fields(files->Strings(linkRow));
  ASSERT_EQ(fields.size(), 6u) << files->Strings(linkRow);
  EXPECT_NE(fields[5].find("pub"), std::string::npos) << fields[5];
  EXPECT_GE(files->ColumnLeft(6),
            files->ColumnLeft(5) + TCanvas(files->Font()).TextWidth(fields[4]) + 10);
  for (int row = 0; row < files->Count(); ++row)
    test::ExpectFieldsAtTheirColumns(*files, row);
  test::KeepPicture(*files, "filebox_link_" + Kind());
}

TEST_P(FileBoxServerTest, AFontChangeLaysTheColumnsOutAgain) {
  files->SetLongFormFiles(true);
  files->resize(2000, 400);
  const int before = files->Tab(2);
  QFont larger = files->Font();
  larger.setPointSize(larger.pointSize() * 2);
  files->SetFont(larger);
  EXPECT_GT(files->Tab(2), before);
  EXPECT_EQ(files->Tab(2), WidestFirstField(false));
  EXPECT_EQ(files->ItemHeight(), GetFontHeight(larger) + 1);
  for (int row = 0; row < files->Count(); ++row)
    test::ExpectFieldsAtTheirColumns(*files, row);
}

TEST_P(FileBoxServerTest, FullFileNamesAtTheRootAndBelowIt) {
  ClickLine(*files, files->IndexOf("a.txt"));
  EXPECT_EQ(files->GetFileName(), "a.txt");
  EXPECT_EQ(files->GetFullFileName(), At("/a.txt"));
  EXPECT_FALSE(files->SelectedIsDir());
  ClickLine(*files, files->IndexOf("/pub"));
  EXPECT_EQ(files->GetFullFileName(), At("/pub"));
  EXPECT_TRUE(files->SelectedIsDir());

  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub")); }));
  ASSERT_EQ(Lines(*files), std::vector<std::string>{"inner.txt"});
  ClickLine(*files, 0);
  EXPECT_EQ(files->GetFullFileName(), At("/pub/inner.txt"));
  files->SetLongFormFiles(true);
  ClickLine(*files, 0);
  EXPECT_EQ(files->GetFullFileName(), At("/pub/inner.txt"));
}

TEST_P(FileBoxServerTest, WithMultiSelectOnlyASelectedCurrentItemIsReported) {
  files->SetMultiSelect(true);
  ClickLine(*files, 3); // a.txt, alone
  EXPECT_EQ(files->GetFullFileName(), At("/a.txt"));
  ClickLine(*files, 4, Qt::ControlModifier); // image.jpg too
  EXPECT_EQ(files->GetFileName(), "image.jpg");
  ClickLine(*files, 4, Qt::ControlModifier); // image.jpg off again, and still current
  ASSERT_TRUE(files->Selected(3));
  EXPECT_EQ(files->GetFileName(), "");
  EXPECT_EQ(files->GetFullFileName(), "");
  ClickLine(*files, 1, Qt::ControlModifier);
  ClickLine(*files, 1, Qt::ControlModifier); // the directory /docs.txt, current, not selected
  EXPECT_FALSE(files->SelectedIsDir());
}

TEST_P(FileBoxServerTest, TheFileEditMirrorsTheSelectionOrTheMask) {
  auto *edit = new TEdit(&form);
  files->SetMask("*.txt");
  int changed = 0;
  files->OnChange = [&](TObject *sender) {
    EXPECT_EQ(sender, files);
    ++changed;
  };
  files->SetFileEdit(edit);
  EXPECT_EQ(edit->Text(), "*.txt");
  EXPECT_FALSE(edit->hasSelectedText()); // linking sets the text without selecting it
  ClickLine(*files, files->IndexOf("a.txt"));
  EXPECT_EQ(edit->Text(), "a.txt");
  EXPECT_EQ(edit->selectedText(), "a.txt");
  EXPECT_EQ(changed, 1);
  ClickLine(*files, files->IndexOf("a.txt")); // the current item again: no second change
  EXPECT_EQ(changed, 1);
  ClickLine(*files, files->IndexOf("README.txt"));
  EXPECT_EQ(edit->Text(), "README.txt");
  EXPECT_EQ(changed, 2);
  files->SetMultiSelect(true);
  ClickLine(*files, files->IndexOf("a.txt"));
  ClickLine(*files, files->IndexOf("README.txt"), Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "README.txt");
  // a.txt becomes current and, selected before, is now off: the mask shows.
  ClickLine(*files, files->IndexOf("a.txt"), Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "*.txt");
  delete edit; // the box forgets it
  ClickLine(*files, 0);
  EXPECT_EQ(files->FileEdit(), nullptr);
}

TEST_P(FileBoxServerTest, AfterARereadNothingOfTheOldSelectionStays) {
  auto *edit = new TEdit(&form);
  files->SetFileEdit(edit);
  std::vector<std::string> changes;
  files->OnChange = [&](TObject *) { changes.push_back(files->GetFileName()); };
  ClickLine(*files, 0);
  ASSERT_EQ(edit->Text(), "/" + std::string(kLongDirectory));
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub")); }));
  EXPECT_EQ(edit->Text(), "*.*"); // nothing is selected in the new directory
  ClickLine(*files, 0);           // the row at the index that was current before
  EXPECT_EQ(edit->Text(), "inner.txt");
  EXPECT_EQ(changes, (std::vector<std::string>{"/" + std::string(kLongDirectory), "inner.txt"}));
}

TEST_P(FileBoxServerTest, ARemovedDirectoryBoxLeavesNoGlyphBehind) {
  files->SetShowGlyphs(true);
  files->SetLongFormFiles(true);
  // Another file box takes the link; this one keeps its lines, drawn with the box's glyphs.
  auto *other = new TINetFileBx(&form);
  box->SetNetFileList(other);
  ASSERT_EQ(files->NetDirectoryList(), nullptr);
  ASSERT_EQ(files->Count(), int(kAllNames.size()));
  delete box;
  for (TINetFileBx *fileBox : {files, other}) {
    EXPECT_EQ(fileBox->NetDirectoryList(), nullptr);
    EXPECT_EQ(fileBox->FolderBMP(), nullptr);
    EXPECT_EQ(Lines(*fileBox), std::vector<std::string>{"No FTP Directory List Connection"});
    EXPECT_EQ(fileBox->Objects(0), nullptr);
  }
  files->viewport()->grab(); // draws nothing of the freed box
  files->SetNetDirList(nullptr);
  EXPECT_EQ(files->NetDirectoryList(), nullptr);
}

TEST_P(FileBoxServerTest, LinkingANilBoxKeepsTheLink) {
  files->SetNetDirList(nullptr);
  EXPECT_EQ(files->NetDirectoryList(), box);
  EXPECT_EQ(Lines(*files), kAllNames);
}

INSTANTIATE_TEST_SUITE_P(EveryServer, FileBoxServerTest, test::EveryServer(), test::KindName);

// vsftpd lists a name's bytes as they are on disk, UTF-8 or not.
class FileBoxBytesTest : public FileBoxServerTest {};

TEST_P(FileBoxBytesTest, ANameThatIsNotUtf8DrawsReadablyAndComesBackByteForByte) {
  const std::string name = "caf\xe9.txt";
  server->WriteFile(name, "x");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  const int row = files->IndexOf(name);
  ASSERT_NE(row, -1);
  ClickLine(*files, row);
  EXPECT_EQ(files->GetFileName(), name);
  EXPECT_EQ(files->GetFullFileName(), "/" + name);
  EXPECT_TRUE(std::filesystem::exists(server->root() + files->GetFullFileName()));
  // Drawn as the replacement character stands in for the byte, the rest as it is.
  files->SetItemIndex(-1);
  const std::vector<int> starts{files->Tab(1)};
  EXPECT_EQ(InkStartsAfter(*files, row, starts)[0],
            InkAt(files->Tab(1), InkOffset(files->Font(), "caf\xef\xbf\xbd.txt")));
  const test::DrawnAndAlone shown = test::TextAt(
      *files, row, files->Tab(1), TCanvas(files->Font()).TextWidth(name), "caf\xef\xbf\xbd.txt");
  EXPECT_EQ(shown.drawn, shown.alone);
}

INSTANTIATE_TEST_SUITE_P(Vsftpd, FileBoxBytesTest, testing::Values(ServerKind::Vsftpd),
                         test::KindName);

} // namespace
} // namespace qm
