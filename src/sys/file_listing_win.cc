#include <windows.h>

#include <functional>

#include "neighbour_file/win_text.h"
#include "sys/do_events.h"
#include "sys/file_listing.h"
#include "sys/runtime_error.h"
#include "sys/wildcard.h"
#include "sys/win_path.h"

namespace halcyra {
namespace {

bool IsDotName(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Calls `found(name, attributes)` for each entry of the folder but "." and "..", in the order
// the file system gives them; the attributes come with each name. False when the folder cannot
// be listed, with the system's error in `error`.
template <typename Found>
bool ForEachEntry(const QString& folder, EventPacer* pacer, DWORD& error, Found found) {
  const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
  WIN32_FIND_DATAW entry;
  HANDLE find =
      ::FindFirstFileExW(WidePath(dir + QStringLiteral("\\*")).c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    // An empty folder has no entry at all where "." is not listed (a drive's root).
    return error == ERROR_FILE_NOT_FOUND;
  }
  do {
    if (pacer != nullptr) pacer->Tick();
    if (IsDotName(entry.cFileName)) continue;
    found(PathFromWide(entry.cFileName), entry.dwFileAttributes);
  } while (::FindNextFileW(find, &entry));
  error = ::GetLastError();
  ::FindClose(find);
  return error == ERROR_NO_MORE_FILES;
}

bool IsFolderEntry(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

void ListOrRaise(const QString& folder, EventPacer* pacer,
                 const std::function<void(const QString&, DWORD)>& found) {
  DWORD error = 0;
  if (!ForEachEntry(folder, pacer, error, found)) {
    throw RuntimeError::FromErrno(neighbour_file::ErrnoOf(error), true);
  }
}

}  // namespace

QStringList ListMatchingNames(const QString& folder, const QString& pattern) {
  QStringList names;
  ListOrRaise(folder, nullptr, [&](const QString& name, DWORD attributes) {
    if (!IsFolderEntry(attributes) && WildcardMatch(pattern, name)) names.append(name);
  });
  return names;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern, EventPacer* pacer) {
  QStringList names;
  ListOrRaise(folder, pacer, [&](const QString& name, DWORD attributes) {
    // Devices have no entries in a folder; a link to a file is opened through.
    if (IsFolderEntry(attributes) || !WildcardMatch(pattern, name)) return;
    names.append(name);
  });
  return names;
}

QStringList ListSubFolderNames(const QString& folder, EventPacer* pacer) {
  QStringList names;
  ListOrRaise(folder, pacer, [&](const QString& name, DWORD attributes) {
    if (IsFolderEntry(attributes)) names.append(name);
  });
  return names;
}

bool FolderListsName(const QString& folder, const QString& name) {
  bool listed = false;
  DWORD error = 0;
  ForEachEntry(folder, nullptr, error, [&](const QString& entry, DWORD) {
    if (entry == name) listed = true;
  });
  return listed;
}

bool IsOpenableFile(const QString& path) {
  if (path.isEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !IsFolderEntry(attributes);
}

}  // namespace halcyra
