#include <windows.h>

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

#include "neighbour_file/win_text.h"
#include "sys/job_folder.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/win_path.h"
#include "sys/win_security.h"

namespace halcyra {
namespace {

constexpr size_t kLockMarkSize = sizeof kJobLockMark - 1;
constexpr int kRandomPartSize = 6;

// Removes the folder and everything in it. A junction or symbolic link inside is removed as
// the link it is, never entered: what it leads to (a user's folder, say) is not touched.
void RemoveTree(const QString& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW(WidePath(path + QStringLiteral("\\*")).c_str(), FindExInfoBasic,
                                   &entry, FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const QString name = PathFromWide(entry.cFileName);
      if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
      const QString inside = path + QLatin1Char('\\') + name;
      const std::wstring wide = WidePath(inside);
      const DWORD attributes = entry.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      }
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileW(wide.c_str());
      } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::RemoveDirectoryW(wide.c_str());  // the link alone
      } else {
        RemoveTree(inside);
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(WidePath(path).c_str());
}

QString RandomPart() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString part;
  for (int i = 0; i < kRandomPartSize; ++i) {
    part += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
  }
  return part;
}

bool IsJobFolderName(const QString& name) {
  const QString prefix = QLatin1String(kJobFolderPrefix);
  if (!name.startsWith(prefix) || name.size() != prefix.size() + kRandomPartSize) return false;
  const QString rest = name.mid(prefix.size());
  return std::all_of(rest.begin(), rest.end(),
                     [](QChar c) { return c.unicode() < 128 && (c.isLetter() || c.isDigit()); });
}

// The lock file, opened so that nobody else may open it while it is held; the file can still
// be renamed or removed with its folder.
HANDLE OpenLock(const QString& path, DWORD disposition) {
  return ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_HIDDEN, nullptr);
}

bool HoldsOurMark(HANDLE lock) {
  char mark[kLockMarkSize];
  DWORD got = 0;
  return ::ReadFile(lock, mark, sizeof mark, &got, nullptr) && got == sizeof mark &&
         std::memcmp(mark, kJobLockMark, sizeof mark) == 0;
}

// Removes the job folder `name` in `temp` when this program made it and no job holds it: a
// running job keeps its lock file open without sharing, so only a free one can be opened.
void RemoveIfStale(const QString& temp, const QString& name, DWORD attributes) {
  if (!IsJobFolderName(name)) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return;
  }
  const QString folder = temp + QLatin1Char('\\') + name;
  const QString lock_path = folder + QLatin1Char('\\') + QLatin1String(kJobLockName);
  // Another user's folder is never this user's leftover, whatever it holds.
  if (!OwnedByUser(folder) || !OwnedByUser(lock_path)) return;
  HANDLE lock = OpenLock(lock_path, OPEN_EXISTING);
  if (lock == INVALID_HANDLE_VALUE) return;  // held, or not made by this program
  const bool ours = HoldsOurMark(lock);
  ::CloseHandle(lock);  // an open file could not be removed
  if (ours) RemoveTree(folder);
}

}  // namespace

JobFolder::JobFolder(const QString& temp) {
  const QString base = QDir::toNativeSeparators(QDir::cleanPath(temp)) + QLatin1Char('\\') +
                       QLatin1String(kJobFolderPrefix);
  QString folder;
  OwnerOnly owner_only;
  for (int attempt = 0;; ++attempt) {
    folder = base + RandomPart();
    // For the user alone from its first moment: nothing inherited from a TEMP others may use.
    if (::CreateDirectoryW(WidePath(folder).c_str(), owner_only.get())) break;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS || attempt == 100) {
      throw RuntimeError::FromErrno(neighbour_file::ErrnoOf(error), true);
    }
  }
  // Opened without sharing before it holds the mark, so a cleanup never takes a folder whose
  // job is only starting.
  HANDLE lock = OpenLock(folder + QLatin1Char('\\') + QLatin1String(kJobLockName), CREATE_NEW);
  DWORD written = 0;
  if (lock == INVALID_HANDLE_VALUE ||
      !::WriteFile(lock, kJobLockMark, kLockMarkSize, &written, nullptr) ||
      written != kLockMarkSize) {
    const DWORD error =
        lock == INVALID_HANDLE_VALUE || written == 0 ? ::GetLastError() : ERROR_DISK_FULL;
    if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
    RemoveTree(folder);
    throw RuntimeError::FromErrno(neighbour_file::ErrnoOf(error), true);
  }
  lock_ = reinterpret_cast<std::intptr_t>(lock);
  path_ = folder;
}

JobFolder::~JobFolder() { Remove(); }

void JobFolder::Remove() {
  // The lock goes first: Windows removes no file that is open.
  if (lock_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
  lock_ = -1;
  if (!path_.isEmpty()) RemoveTree(path_);
  path_.clear();
}

void RemoveStaleJobFolders(const QString& temp) {
  const QString folder = QDir::toNativeSeparators(QDir::cleanPath(temp));
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW(WidePath(folder + QStringLiteral("\\*")).c_str(),
                                   FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    RemoveIfStale(folder, PathFromWide(entry.cFileName), entry.dwFileAttributes);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
}

}  // namespace halcyra
