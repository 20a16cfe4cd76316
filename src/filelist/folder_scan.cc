// The folder scan (module AddFolder): collecting a folder tree and the files to add from it.
#include "filelist/folder_scan.h"

#include <QDir>
#include <algorithm>
#include <set>

#include "app/error_report.h"
#include "app/main_window.h"
#include "filelist/file_list.h"
#include "sys/do_events.h"
#include "sys/file_attributes.h"
#include "sys/file_listing.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/separator.h"

namespace halcyra {
namespace {

constexpr int kMaxPathLength = 260;
// Rows go into the list in batches of this many, with a chance for events between batches.
constexpr qsizetype kRowsPerInsertion = 1000;

// Hidden system folders, with and without a reparse point, are neither listed nor searched.
constexpr int kHiddenSystemFolder = kDirectory | kHidden | kSystem;
constexpr int kHiddenSystemLink = kHiddenSystemFolder | kReparsePoint;
constexpr int kHiddenArchiveFile = kArchive | kHidden;

bool IsRootFolder(const QString& folder) { return CanonicalPath(folder) == QDir::rootPath(); }

// True when the folder may be searched: a root, or any attribute value but the two hidden
// system ones. A folder whose attributes cannot be read is left to its listing, which drops it.
bool MaySearch(const QString& folder) {
  if (IsRootFolder(folder)) return true;
  const std::optional<int> attributes = GetFileAttributes(folder);
  return !attributes || (*attributes != kHiddenSystemFolder && *attributes != kHiddenSystemLink);
}

QString RealPath(const QString& folder) { return CanonicalPath(folder); }

void ScanLevel(Prompts& prompts, QStringList& folders, bool deeper, std::set<QString>& seen) {
  TrappedProcedure proc(labels::kGetSubDirectories2016, prompts);
  QStringList new_folders;
  qsizetype i = 0;
  while (i < folders.size() && !EndRequested()) {
    const QString entry = folders[i];
    bool dropped = false;
    const bool searchable = proc.Test(
        100, [&] { return IsFolder(entry).value_or(false) && entry.size() < kMaxPathLength; });
    if (searchable) {
      proc.Step(102, [&] { DoEvents(); });
      if (proc.Test(104, [&] { return MaySearch(entry); })) {
        // The local trap: a folder that cannot be listed is dropped without a message.
        try {
          EventPacer pacer;
          for (const QString& name : ListSubFolderNames(entry, &pacer)) {
            DoEvents();
            if (name.size() >= kMaxPathLength || HasOddCharacters(name) ||
                name == QLatin1String(".") || name == QLatin1String("..")) {
              continue;
            }
            const QString sub = WithSeparator(entry + name);
            const QString real = RealPath(sub);
            if (!real.isEmpty() && !seen.insert(real).second) continue;
            new_folders.append(sub);
          }
        } catch (const RuntimeError& error) {
          if (error.number() == kPermissionDenied || error.number() == kPathNotFound) {
            const qsizetype at = folders.indexOf(entry);
            if (at >= 0) {
              folders.removeAt(at);
              dropped = at <= i;
            }
          }
        } catch (const std::exception&) {
          // Any other failure ends the listing of this folder only.
        }
      }
    }
    if (!dropped) ++i;
  }
  if (deeper && !new_folders.isEmpty() && !EndRequested()) {
    proc.Step(106, [&] { ScanLevel(prompts, new_folders, true, seen); });
  }
  for (const QString& folder : new_folders) {
    if (EndRequested()) break;
    if (proc.Test(108, [&] { return IsFolder(folder).value_or(false); })) {
      proc.Step(110, [&] { DoEvents(); });
      if (proc.Test(112, [&] { return MaySearch(folder); })) {
        proc.Step(114, [&] { folders.append(folder); });
      }
    }
  }
}

}  // namespace

bool HasOddCharacters(const QString& name) {
  for (const char32_t code : name.toUcs4()) {
    if (code < 32 || (code >= 127 && code <= 159) || code == U'?') return true;
  }
  return false;
}

void GetSubDirectories2016(Prompts& prompts, QStringList& folders, bool deeper) {
  std::set<QString> seen;
  for (const QString& folder : folders) {
    const QString real = RealPath(folder);
    if (!real.isEmpty()) seen.insert(real);
  }
  ScanLevel(prompts, folders, deeper, seen);
}

QString SubFolderOf(const QString& entry, const QString& root) {
  return entry.startsWith(root) ? entry.mid(root.size()) : QString();
}

QStringList FilesOfFolderEntry(const QString& entry, const QString& pattern, EventPacer* pacer) {
  const QString folder = entry.chopped(1);
  // A name holds no separator, so collapsing the folder part once does for all its files.
  const QString prefix = CollapseDoubleBackslashes(WithSeparator(folder));
  QStringList paths;
  for (const QString& name : ListFilesInFolder(folder, pattern, pacer)) {
    if (name.startsWith(QLatin1Char('~'))) continue;
    // Only a hidden file can carry the value 34; the others need no second look.
    if (IsHiddenName(name) && GetFileAttributes(prefix + name) == kHiddenArchiveFile) {
      continue;
    }
    paths.append(prefix + name);
  }
  return paths;
}

void AppendRowsPaced(ListView& list, const QStringList& paths, EventPacer& pacer,
                     const QStringList& sub_folders) {
  for (qsizetype start = 0; start < paths.size() && !EndRequested(); start += kRowsPerInsertion) {
    const qsizetype count = std::min(kRowsPerInsertion, paths.size() - start);
    AppendRows(list, paths.mid(start, count), sub_folders.mid(start, count));
    pacer.Tick(EventPacer::kStepsPerLook);
  }
}

void PushButton3_Click(Form1& form) {
  TrappedProcedure proc(labels::kPushButton3, form.prompts());
  QString extension;
  proc.Step(100, [&] {
    extension = form.prompts().InputBox(
        QStringLiteral("Enter file extension to load:\r\r"
                       "(* for all files, txt for all txt files, doc for all doc files, etc.)"),
        form.ApplicationTitle(),
        form.settings().Read(QStringLiteral("Extension"), QStringLiteral("tif")));
  });
  if (proc.Test(102, [&] { return extension.isEmpty(); })) return;
  proc.Step(104, [&] { form.settings().Write(QStringLiteral("Extension"), extension); });
  QString folder;
  proc.Step(106, [&] {
    folder = form.prompts().BrowseForFolder(
        QStringLiteral("Please select folder:"),
        form.settings().Read(QStringLiteral("LastFolder"), QString()));
  });
  if (proc.Test(108, [&] { return folder.isEmpty(); })) return;
  proc.Step(110, [&] { form.settings().Write(QStringLiteral("LastFolder"), folder); });

  Form1::LongAction long_action(form);
  proc.Step(112, [&] { form.SetMousePointer(kHourglass); });
  QStringList folders;
  proc.Step(114, [&] { folders = QStringList{WithSeparator(folder)}; });
  proc.Step(116, [&] { GetSubDirectories2016(form.prompts(), folders, true); });
  const QString pattern = QStringLiteral("*.") + extension;
  EventPacer pacer;
  // The rows go in once every folder is listed: after each insertion the list lays out all its
  // rows again at the next pass of events, so fewer insertion phases cost less.
  QStringList paths;
  QStringList sub_folders;
  for (const QString& entry : folders) {
    if (EndRequested()) break;
    proc.Step(118, [&] {
      const QStringList files = FilesOfFolderEntry(entry, pattern, &pacer);
      paths += files;
      const QString sub_folder = SubFolderOf(entry, folders.first());
      for (qsizetype i = 0; i < files.size(); ++i) sub_folders.append(sub_folder);
    });
  }
  proc.Step(120, [&] { AppendRowsPaced(*form.ListView1, paths, pacer, sub_folders); });
  proc.Step(146, [&] { form.SetMousePointer(kDefaultPointer); });
}

}  // namespace halcyra
