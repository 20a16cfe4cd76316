/*
 * Keeps the sample files shipped beside the program as one scrambled settings entry and adds them
 * to the list on request. StoreSampleList joins the sample folder's file paths with '|' and stores
 * them scrambled. AddSampleFiles unscrambles that entry, appends each listed file that still
 * exists and is not yet in the list, then offers to open the folder.
 */
#include "filelist/sample_files.h"

#include <QUrl>

#include "app/error_report.h"
#include "app/main_window.h"
#include "app/open_folder.h"
#include "filelist/file_list.h"
#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"

namespace halcyra {
namespace {

// The walk counts with a signed 16-bit position.
constexpr qsizetype kMaxScrambledLength = 32767;

const QString kSnapshot = QStringLiteral("Snapshot");

}  // namespace

QByteArray ShiftBytes(const QByteArray& bytes, const QByteArray& key, int direction) {
  // A text of 32767 bytes or more, or an empty key, raises an error before any byte is shifted.
  if (bytes.size() >= kMaxScrambledLength) throw RuntimeError(kOverflow);
  if (key.isEmpty()) throw RuntimeError(kInvalidProcedureCall);
  QByteArray result(bytes.size(), '\0');
  qsizetype key_position = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    DoEvents();
    // Each byte moves by the next key byte, the key repeating, and wraps into 1 to 255. Forward,
    // 200 with key byte 100 gives 300, less 255, so 45. Backward, 45 less 100 is -55, plus 255, so
    // 200 again.
    int code = static_cast<unsigned char>(bytes[i]) +
               direction * static_cast<unsigned char>(key[key_position]);
    key_position = (key_position + 1) % key.size();
    if (code > 255) code -= 255;
    if (code < 1) code += 255;
    result[i] = static_cast<char>(code);
  }
  return result;
}

QString ScrambleText(const QString& text, const QString& key) {
  // Every shifted byte becomes one Latin-1 character, so UnscrambleText's toLatin1 gets the same
  // bytes back before reading them as UTF-8.
  return QString::fromLatin1(ShiftBytes(text.toUtf8(), key.toUtf8(), +1));
}

QString UnscrambleText(const QString& text, const QString& key) {
  return QString::fromUtf8(ShiftBytes(text.toLatin1(), key.toUtf8(), -1));
}

QString SampleFolder(const Form1& form) {
  return WithSeparator(WithSeparator(form.AppDir()) + QStringLiteral("Samples"));
}

void StoreSampleList(Form1& form) {
  const QString folder = SampleFolder(form);
  // A program installed without its samples has none to offer, as an empty folder.
  const QStringList names = IsFolder(folder).value_or(false)
                                ? ListFilesInFolder(folder, QStringLiteral("*.*"))
                                : QStringList();
  QStringList paths;
  for (const QString& name : names) paths.append(folder + name);
  form.settings().Write(kSnapshot, ScrambleText(paths.join(QLatin1Char('|')), kScramblingKey));
}

void AddSampleFiles(Form1& form) {
  const QString list =
      UnscrambleText(form.settings().Read(kSnapshot, QStringLiteral("False")), kScramblingKey);
  // An empty text yields no paths rather than one empty path.
  const QStringList paths = list.isEmpty() ? QStringList() : list.split(QLatin1Char('|'));
  for (const QString& path : paths) {
    // Samples removed since the list was stored, and paths already in the list, are skipped.
    if (FileExists(path) && !ListContainsPath(*form.ListView1, path)) {
      AppendRow(*form.ListView1, path);
    }
  }
  const Answer answer = form.prompts().MessageBox(
      QStringLiteral("Would you like this software to open the folder where these sample files "
                     "are stored (so that you can view them before working with them)?"),
      kYesNo, form.ApplicationTitle());
  if (answer == Answer::kYes) OpenFolderInDesktop(form, SampleFolder(form));
}

void PushButton5_Click(Form1& form) {
  TrappedProcedure proc(labels::kPushButton5, form.prompts());
  proc.Step(100, [&] { AddSampleFiles(form); });
}

}  // namespace halcyra
