#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include "filelist/file_list.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace halcyra::test {
namespace {

const QByteArray kTiff("II*\0\x08\0\0\0", 8);
const QByteArray kBigTiff("II+\0\x08\0\0\0", 8);

class DragDropTest : public FormFixture {
 protected:
  static QMimeData* Files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
  }
  // Drags the data over the list; true when the list would take it.
  bool DragOver(const QMimeData& data) {
    QWidget* surface = form->ListView1->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &enter);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &move);
    return enter.isAccepted() && move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
  }
  // A real drag enters the list before it drops.
  void Drop(const QMimeData& data) {
    DragOver(data);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->ListView1->viewport(), &drop);
  }

  TempDir tree;
};

TEST_F(DragDropTest, TextIsRefusedAndDroppingItAddsNothing) {
  Load();
  QMimeData text;
  text.setText(tree.Write("a.tif"));
  EXPECT_FALSE(DragOver(text));
  Drop(text);
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/scan.tif"))});
  EXPECT_FALSE(DragOver(web));
  Drop(web);
  EXPECT_EQ(RowCount(*form->ListView1), 0);
}

TEST_F(DragDropTest, FilesAreAcceptedAndAddedAsGivenInDragOrder) {
  Load();
  const QString jpeg = tree.Write("photo.jpg");
  const QString tiff = tree.Write("b.tif");
  const QString gone = tree.File("gone.tif");  // the shell's word is taken as it stands
  std::unique_ptr<QMimeData> data(Files({tiff, jpeg, gone, tiff}));
  EXPECT_TRUE(DragOver(*data));
  Drop(*data);
  EXPECT_EQ(Str(Rows()), Str({tiff, jpeg, gone, tiff}));
}

TEST_F(DragDropTest, WhatIsNoRegularFileIsNotAdded) {
  Load();
  const QString tiff = tree.Write("a.tif");
  const QString fifo = tree.File("pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString to_tiff = tree.File("to_a.tif");
  const QString to_fifo = tree.File("to_pipe.tif");
  ASSERT_TRUE(QFile::link(tiff, to_tiff));
  ASSERT_TRUE(QFile::link(fifo, to_fifo));
  const QString gone = tree.File("gone.tif");
  std::unique_ptr<QMimeData> data(
      Files({fifo, tiff, QStringLiteral("/dev/zero"), to_fifo, to_tiff, gone}));
  Drop(*data);
  // Neither the pipe nor the device is opened: the drop returns, and only files are listed.
  EXPECT_EQ(Str(Rows()), Str({tiff, to_tiff, gone}));
}

TEST_F(DragDropTest, TwoFoldersAndAFileInDragOrder) {
  Load();
  const QString first = tree.Mkdir("first");
  const QSet<QString> first_files = {
      tree.Write("first/a.tif", kTiff), tree.Write("first/deep/er/c.dat", kBigTiff),
      tree.Write("first/deep/b.TIFF", kTiff),
      // Unlike the Add Folder button, a drop passes no TIFF over
      // by its name or attributes.
      tree.Write("first/~lock.tif", kTiff), tree.Write("first/.hidden.tif", kTiff)};
  const QString readonly_hidden = tree.Write("first/.readonly.tif", kTiff);
  QFile::setPermissions(readonly_hidden, QFile::ReadOwner | QFile::ReadGroup);
  const QString file = tree.Write("loose.txt");
  const QString second = tree.Mkdir("second");
  const QSet<QString> second_files = {tree.Write("second/z.tif", kTiff)};

  int hourglass_seen = 0;
  bool hook_ran = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        hook_ran = true;
        if (form->MousePointer() == kHourglass) ++hourglass_seen;
      },
      Qt::QueuedConnection);
  std::unique_ptr<QMimeData> data(Files({first, file, second}));
  Drop(*data);

  const QStringList rows = Rows();
  ASSERT_EQ(rows.size(), 8) << Str(rows);
  QSet<QString> expected_first = first_files;
  expected_first.insert(readonly_hidden);
  EXPECT_EQ(SetOf(rows.mid(0, 6)), expected_first) << Str(rows);
  EXPECT_EQ(rows[6], file) << Str(rows);
  EXPECT_EQ(SetOf(rows.mid(7)), second_files) << Str(rows);
  // A drop asks nothing, stores nothing and shows no hourglass, though it lets events through.
  EXPECT_TRUE(hook_ran);
  EXPECT_EQ(hourglass_seen, 0);
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_EQ(Stored("Extension"), QStringLiteral("<missing>"));
  EXPECT_EQ(Stored("LastFolder"), QStringLiteral("<missing>"));
}

// A scan folder holds notes, previews and damaged leftovers beside its TIFFs: only files that
// begin as a TIFF are added, whatever their names, and the bar says how many others were left.
TEST_F(DragDropTest, DroppedFolderAddsOnlyTiffsByTheirFirstBytes) {
  Load();
  const QSet<QString> tiffs = {tree.Write("scans/little.tif", kTiff),
                               tree.Write("scans/big-endian.tif", QByteArray("MM\0*\0\0\0\x08", 8)),
                               tree.Write("scans/bigtiff.tif", kBigTiff),
                               tree.Write("scans/bigtiff-mm.tif", QByteArray("MM\0+\0\x08\0\0", 8)),
                               tree.Write("scans/no-extension", kTiff)};
  tree.Write("scans/notes.txt", "scanned on monday");
  tree.Write("scans/preview.jpg.tif", QByteArray("\xFF\xD8\xFF\xE0", 4));
  tree.Write("scans/empty.tif", QByteArray());
  tree.Write("scans/short.tif", QByteArray("II*", 3));
  const QString unreadable = tree.Write("scans/locked.tif", kTiff);
  QFile::setPermissions(unreadable, QFileDevice::Permissions());
  const QString fifo = tree.File("scans/pipe.tif");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString loose_jpeg = tree.Write("loose.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4));

  std::unique_ptr<QMimeData> data(Files({tree.File("scans"), loose_jpeg}));
  Drop(*data);

  const QStringList rows = Rows();
  const bool root = ::geteuid() == 0;  // root reads the locked file: a TIFF then
  ASSERT_EQ(rows.size(), tiffs.size() + 1 + (root ? 1 : 0)) << Str(rows);
  QSet<QString> expected = tiffs;
  if (root) expected.insert(unreadable);
  EXPECT_EQ(SetOf(rows.mid(0, rows.size() - 1)), expected) << Str(rows);
  // A file dropped by itself stays as the user picked it.
  EXPECT_EQ(rows.last(), loose_jpeg);
  EXPECT_EQ(form->ProgressBar1->Text().toStdString(), "4 other files left out: they are not TIFFs");
  // What could not be looked into is named, not counted as no TIFF.
  const std::vector<PromptRecord> boxes = prompts.Of(PromptRecord::kMessage);
  ASSERT_EQ(boxes.size(), 1u);
  const QString pipe_line = fifo + QStringLiteral(": not a regular file");
  if (root) {
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("1 file or folder could not be looked into for TIFFs:\n") + pipe_line);
  } else {
    EXPECT_TRUE(boxes[0].text.startsWith(
        QStringLiteral("2 files or folders could not be looked into for TIFFs:\n")));
    EXPECT_TRUE(boxes[0].text.contains(pipe_line));
    EXPECT_TRUE(boxes[0].text.contains(unreadable + QStringLiteral(": cannot be read: ")));
  }
}

// A dropped folder takes every TIFF below it, whatever the names and however deep: hidden and
// "~" files, names with "?" or control characters, paths past 260 characters. A link back up
// the tree is walked once and named.
TEST_F(DragDropTest, DroppedFolderTakesEveryTiffBelowItAndNamesALoop) {
  Load();
  QString deep = QStringLiteral("d/");
  while (deep.size() < 280) deep += QStringLiteral("a-long-folder-name-of-forty-characters-/");
  const QSet<QString> tiffs = {tree.Write("d/.hidden.tif", kTiff),
                               tree.Write("d/~draft.tif", kTiff),
                               tree.Write("d/what?.tif", kTiff),
                               tree.Write("d/odd\x01name/in.tif", kTiff),
                               tree.Write("d/.hidden-folder/x.tif", kTiff),
                               tree.Write(deep + QStringLiteral("deep.tif"), kTiff)};
  ASSERT_EQ(::symlink("..", QFile::encodeName(tree.File("d/.hidden-folder/up")).constData()), 0);
  std::unique_ptr<QMimeData> data(Files({tree.File("d")}));
  Drop(*data);
  EXPECT_EQ(SetOf(Rows()), tiffs) << Str(Rows());
  const std::vector<PromptRecord> boxes = prompts.Of(PromptRecord::kMessage);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("1 file or folder could not be looked into for TIFFs:\n%1: a link to a "
                           "folder walked already: %2")
                .arg(tree.File("d/.hidden-folder/up"), QDir(tree.File("d")).canonicalPath()));
}

// A folder dropped with a trailing separator, as a root always is, gives single separators.
TEST_F(DragDropTest, FolderEndingInASeparatorGivesSingleSeparators) {
  Load();
  tree.Write("r/one.tif", kTiff);
  tree.Write("r/sub/two.tif", kTiff);
  std::unique_ptr<QMimeData> data(Files({tree.File("r") + "/"}));
  Drop(*data);
  EXPECT_EQ(SetOf(Rows()), QSet<QString>({tree.File("r/one.tif"), tree.File("r/sub/two.tif")}))
      << Str(Rows());
}

}  // namespace
}  // namespace halcyra::test
