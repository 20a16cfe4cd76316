#include <io.h>
#include <windows.h>

#include <cerrno>
#include <utility>

#include "neighbour_file/hidden_neighbour.h"
#include "neighbour_file/platform_file.h"
#include "neighbour_file/win_text.h"
#include "sys/file_identity.h"
#include "sys/output_file.h"
#include "sys/path_helpers.h"
#include "sys/runtime_error.h"
#include "sys/win_path.h"

namespace halcyra {
namespace {

using neighbour_file::ErrnoOf;
using neighbour_file::HiddenNeighbour;

class CrtFile {
 public:
  explicit CrtFile(int fd) : fd_(fd) {}
  ~CrtFile() {
    if (fd_ >= 0) ::_close(fd_);
  }
  CrtFile(const CrtFile&) = delete;
  CrtFile& operator=(const CrtFile&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool SameFile(const QString& a, const QString& b) {
  const std::optional<FileIdentity> first = IdentityOf(a);
  return first && first == IdentityOf(b);
}

// Writes the rest of `in` to a new file beside the target, every write, the flush to the disk
// and the close checked.
void WriteCopy(int in, HiddenNeighbour& temporary) {
  CrtFile out(temporary.Make());
  if (out.get() < 0) throw RuntimeError::FromErrno(errno, true);
  char buffer[1 << 16];
  for (;;) {
    const int got = ::_read(in, buffer, sizeof buffer);
    if (got < 0) throw RuntimeError::FromErrno(errno);
    if (got == 0) break;
    for (int done = 0; done < got;) {
      const int put = ::_write(out.get(), buffer + done, static_cast<unsigned>(got - done));
      if (put <= 0) throw RuntimeError::FromErrno(put < 0 ? errno : ENOSPC, true);
      done += put;
    }
  }
  // A full disk or a failing device may only show at the flush or the close.
  if (::_commit(out.get()) != 0) throw RuntimeError::FromErrno(errno, true);
  if (::_close(out.release()) != 0) throw RuntimeError::FromErrno(errno, true);
}

int OpenSource(const QString& source) {
  const int in = neighbour_file::OpenForReading(Native(source).constData());
  if (in < 0) throw RuntimeError::FromErrno(errno);
  return in;
}

// Renames without replacing: 0, or the errno value (EEXIST when `to` is taken, EXDEV across
// volumes).
int RenameWithoutReplacing(const QString& from, const QString& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return ErrnoOf(::GetLastError());
}

}  // namespace

void ReplaceFileAtomically(const QString& source, const QString& target) {
  CrtFile in(OpenSource(source));
  if (SameFile(source, target)) return;  // it is already there
  HiddenNeighbour temporary(Native(target).toStdString());
  WriteCopy(in.get(), temporary);
  if (!temporary.Rename()) throw RuntimeError::FromErrno(errno, true);
}

bool MoveIfFree(const QString& source, const QString& target) {
  const int err = RenameWithoutReplacing(source, target);
  if (err == 0) return true;
  if (err == EEXIST) return false;
  // A missing file names no side: the source's own absence, else the target's folder.
  if (err != EXDEV) throw RuntimeError::FromErrno(err, PathLeadsSomewhere(source));
  // Across volumes: a copy beside the target, put there the same way.
  CrtFile in(OpenSource(source));
  if (PathLeadsSomewhere(target)) return false;  // saves the copy
  HiddenNeighbour temporary(Native(target).toStdString());
  WriteCopy(in.get(), temporary);
  temporary.Reveal();
  const int put = RenameWithoutReplacing(PathFromNative(temporary.path().c_str()), target);
  if (put == EEXIST) return false;
  if (put != 0) throw RuntimeError::FromErrno(put, true);
  temporary.Keep();
  return true;
}

void MoveReplacing(const QString& source, const QString& target) {
  if (::MoveFileExW(WidePath(source).c_str(), WidePath(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return;
  }
  // Across volumes (and wherever else a rename is refused) the copy says what is wrong.
  ReplaceFileAtomically(source, target);
}

void LinkOrCopy(const QString& source, const QString& target) {
  if (SameFile(source, target)) return;
  HiddenNeighbour temporary(Native(target).toStdString());
  const QByteArray native_source = Native(source);
  const int linked = temporary.MakeWith([&](const char* path) {
    return neighbour_file::MakeSecondName(native_source.constData(), path) ? 0 : -1;
  });
  if (linked == 0 && temporary.Rename()) return;
  ReplaceFileAtomically(source, target);
}

}  // namespace halcyra
