/*
 * Drives Form1's Add TIFF File(s) button through scripted prompts. Each Pick queues one answer for
 * the next file dialog, PushButton1_Click uses it, and Rows reads ListView1 back in order as one
 * newline-joined string. A dialog answer is either one path or a folder followed by NUL-separated
 * names. The tests check how both kinds become rows, that pipes and devices are left out, that an
 * oversized selection gives a notice instead of rows, and that a thrown dialog error becomes an
 * error report. Every test calls Load first so the form and the prompts exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>

#include "app/error_report.h"
#include "filelist/add_by_dialog.h"
#include "filelist/file_list.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "sys/runtime_error.h"

namespace halcyra::test {
namespace {

// Joins expected rows the same way Rows does, so a mismatch prints as readable lines in the
// failure message.
std::string L(const QStringList& rows) { return rows.join('\n').toStdString(); }

class AddByDialogTest : public FormFixture {
 protected:
  // Queues a callable that returns the selection. One queued entry answers one dialog, so a test
  // that clicks twice must pick twice.
  void Pick(const QString& selection) {
    prompts.file_selections.push_back([selection] { return selection; });
  }
  std::string Rows() const {
    QStringList rows;
    // Row positions are 1-based, so the loop runs from 1 up to RowCount inclusive.
    for (int i = 1; i <= RowCount(*form->ListView1); ++i) rows << RowText(*form->ListView1, i);
    return rows.join('\n').toStdString();
  }
};

TEST_F(AddByDialogTest, ButtonOpensTheDialogWithItsTitleAndFilter) {
  Load();
  QTest::mouseClick(form->PushButton1, Qt::LeftButton);
  // Only file-open records are taken, so the dialog's own request is counted apart from any later
  // message.
  const auto dialogs = prompts.Of(PromptRecord::kOpenFiles);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title,
            QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
  // The filter reaches the record through its default_text field.
  EXPECT_EQ(dialogs[0].default_text, QStringLiteral("TIFF Files (*.tif*)"));
  // Cancelled: nothing added, nothing shown.
  EXPECT_EQ(RowCount(*form->ListView1), 0);
  // A single record overall means no message or error box followed the empty answer.
  EXPECT_EQ(prompts.records.size(), 1u);
}

TEST_F(AddByDialogTest, OneFileIsAddedExactlyAsReturned) {
  Load();
  // The doubled slash and the upper-case extension show that a single path is added verbatim, with
  // no normalising and no extension check.
  const QString path = QStringLiteral("/scans//Odd Name.TIFF");
  Pick(path);
  // The same path is picked twice and must give two rows, so repeats are not dropped as
  // duplicates.
  Pick(path);
  PushButton1_Click(*form);
  PushButton1_Click(*form);
  EXPECT_EQ(Rows(), L({path, path}));
}

TEST_F(AddByDialogTest, APipeOrDevicePickedIsLeftOut) {
  Load();
  TempDir tree;
  const QString fifo = tree.File("pipe.tif");
  // mkfifo returns 0 on success. The FIFO has a .tif name, so only its file type can keep it out.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString tiff = tree.Write("a.tif");
  Pick(fifo);
  Pick(QStringLiteral("/dev/zero"));
  // A multi-file answer (folder, NUL, names): the FIFO is dropped from it while a.tif is kept, so
  // the type filter also applies inside multi selections.
  Pick(tree.path() + QChar(u'\0') + QStringLiteral("pipe.tif") + QChar(u'\0') +
       QStringLiteral("a.tif"));
  // The three clicks use the three queued picks in order, and only the regular file from the third
  // pick survives.
  for (int i = 0; i < 3; ++i) PushButton1_Click(*form);
  EXPECT_EQ(Rows(), L({tiff}));
}

// One parameterised case: the raw dialog answer and the rows it must produce, in order.
struct SelectionCase {
  const char* selection;  // NUL written as '|'
  std::vector<const char*> rows;
};

class AddByDialogSelectionTest : public AddByDialogTest,
                                 public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AddByDialogSelectionTest, SeveralFilesAreFolderSeparatorName) {
  Load();
  // Restores the NUL separators before queueing, because a C string literal would end at its first
  // NUL.
  Pick(QString::fromUtf8(GetParam().selection).replace(QLatin1Char('|'), QChar(u'\0')));
  PushButton1_Click(*form);
  QStringList expected;
  for (const char* row : GetParam().rows) expected << QString::fromUtf8(row);
  EXPECT_EQ(Rows(), L(expected));
  // Well-formed selections must not raise any error report.
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

// The cases check four things: names keep the order they are given (c before a), a trailing
// separator on the folder does not double, duplicate names give duplicate rows, and a name that is
// already absolute is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Selections, AddByDialogSelectionTest,
    ::testing::Values(
        SelectionCase{"/data/scans|c.tif|a.tif|b.tiff",
                      {"/data/scans/c.tif", "/data/scans/a.tif", "/data/scans/b.tiff"}},
        // The root leaves a doubled separator, which is collapsed.
        SelectionCase{"/|one.tif|two.tif", {"/one.tif", "/two.tif"}},
        SelectionCase{"/data/scans/|x.tif|x.tif", {"/data/scans/x.tif", "/data/scans/x.tif"}},
        // Names below the folder, and a whole path where no folder is shared.
        SelectionCase{"/data|scans/a.tif|photos/2024/b.tif|/mnt/c.tif",
                      {"/data/scans/a.tif", "/data/photos/2024/b.tif", "/mnt/c.tif"}}));

// What the dialog hands back for its chosen paths, added as rows: every file keeps its folder.
TEST_F(AddByDialogTest, ChosenPathsComeBackAsRowsFromAnyFolders) {
  const std::vector<QStringList> choices = {
      {"/data/scans/a.tif", "/data/scans/b.tif"},
      // A search view: files of sibling folders and of a folder below one of them.
      {"/data/scans/a.tif", "/data/photos/b.tif", "/data/scans/old/c.tif"},
      // Nothing in common but the root.
      {"/srv/one.tif", "/home/user/two.tif"},
      // The first file deeper than the others.
      {"/data/scans/2024/jan/a.tif", "/data/b.tif", "/data/scans/c.tif"},
      // A folder whose name starts like another's is not inside it.
      {"/data/scan/a.tif", "/data/scans/b.tif"},
  };
  Load();
  for (const QStringList& chosen : choices) {
    // Clearing between rounds lets each round compare only its own rows.
    form->ListView1->clear();
    const QString joined = JoinDialogSelection(chosen);
    // JoinDialogSelection must write one NUL per chosen path. For example, folder + NUL + a.tif +
    // NUL + b.tif holds two NULs for two paths.
    EXPECT_EQ(joined.count(QChar(u'\0')), chosen.size()) << L(chosen);
    Pick(joined);
    PushButton1_Click(*form);
    // A round trip: whatever folder the join puts first, the rows must rebuild exactly the chosen
    // paths, including /data/scan beside /data/scans.
    EXPECT_EQ(Rows(), L(chosen));
  }
  EXPECT_TRUE(prompts.ErrorReports().empty());
}

TEST_F(AddByDialogTest, TooManyFilesShowsItsOwnNoticeAndAddsNothing) {
  Load();
  // A row already in the list shows that the refusal leaves the list as it was rather than
  // clearing it.
  AppendRow(*form->ListView1, QStringLiteral("/kept.tif"));
  QStringList many;
  // 2000 paths of about forty characters each make the joined answer large enough to be refused.
  for (int i = 0; i < 2000; ++i)
    many << QStringLiteral("/data/scans/page-%1-of-a-long-name.tif").arg(i);
  // Queued without Pick so that the join runs only when the dialog is answered.
  prompts.file_selections.push_back([many] { return JoinDialogSelection(many); });
  PushButton1_Click(*form);
  EXPECT_EQ(Rows(), L({QStringLiteral("/kept.tif")}));
  EXPECT_TRUE(prompts.ErrorReports().empty());
  const auto boxes = prompts.Of(PromptRecord::kMessage);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                          "adding via the \"Add All\" button."));
  // Style 0 and the product title mark a plain notice, kept apart from the error reports checked
  // above.
  EXPECT_EQ(boxes[0].style, 0);
  EXPECT_EQ(boxes[0].title, QStringLiteral("Halcyra"));
}

TEST_F(AddByDialogTest, OtherDialogFailuresAreReported) {
  Load();
  // The dialog throws instead of returning. The click handler must catch this and report it rather
  // than let it escape.
  prompts.file_selections.push_back([]() -> QString { throw RuntimeError(kOutOfMemory); });
  PushButton1_Click(*form);
  const auto reports = prompts.ErrorReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text,
            ErrorReportText(QStringLiteral("Out of memory"), labels::kPushButton1, 102));
  EXPECT_EQ(RowCount(*form->ListView1), 0);
}

}  // namespace
}  // namespace halcyra::test
