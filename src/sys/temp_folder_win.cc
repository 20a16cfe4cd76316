#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "neighbour_file/win_text.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/temp_folder.h"
#include "sys/win_path.h"
#include "sys/win_security.h"

namespace halcyra {
namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Makes the folder and those leading to it when missing; "" when it is no folder then.
QString MadeFolder(const QString& path) {
  if (path.isEmpty() || !QDir().mkpath(path)) return {};
  return QFileInfo(path).isDir() ? QDir::toNativeSeparators(Clean(path)) : QString();
}

}  // namespace

bool MayRunPrograms(const QString& /*folder*/) { return true; }

// Windows paths are UTF-16 throughout: every TEMP can be handed on.
QString TempFolderNote() { return {}; }

QString RunnableTempFolder() {
  const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (local.isEmpty()) return {};
  const QString parent = MadeFolder(local + QStringLiteral("/Halcyra"));
  if (parent.isEmpty()) return {};
  // Made for the user alone; one made before by anybody else is not used.
  const QString folder = parent + QStringLiteral("\\tmp");
  OwnerOnly owner_only;
  ::CreateDirectoryW(WidePath(folder).c_str(), owner_only.get());
  if (!IsFolder(folder).value_or(false) || !OwnedByUser(folder) || !KeptPrivate(folder)) return {};
  return folder;
}

QString TempFolder() {
  // TEMP when the user keeps it private (a shared one, such as C:\Temp on managed machines,
  // would let others into the job's folder before its access list is set, or plant folders the
  // clean-up takes for stale ones); otherwise a folder of the user's own.
  const wchar_t* value = ::_wgetenv(L"TEMP");
  QString path = value != nullptr ? PathFromWide(value) : QString();
  if (path.isEmpty()) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (size > 0 && size <= MAX_PATH) path = QString::fromWCharArray(buffer, size);
  }
  const QString folder = MadeFolder(path);
  if (!folder.isEmpty() && KeptPrivate(folder)) return folder;
  const QString own = RunnableTempFolder();
  if (!own.isEmpty()) return own;
  throw RuntimeError(kPathFileAccessError,
                     QStringLiteral("The temporary folder %1 cannot be used, and no folder of "
                                    "the user's own could be made")
                         .arg(QDir::toNativeSeparators(path)));
}

}  // namespace halcyra
