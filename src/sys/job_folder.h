#pragma once

#include <QString>
#include <cstdint>

namespace halcyra {

// What every job folder's name begins with.
inline constexpr char kJobFolderPrefix[] = "halcyra-pages-";
// The file in a job folder whose lock shows that its job is still running.
inline constexpr char kJobLockName[] = ".lock";
// What the lock file holds, written while it is locked and before it gets its name: the sign
// that a folder is one this program made, not a user's folder of a similar name.
inline constexpr char kJobLockMark[] = "halcyra job folder\n";

// The private working folder of one conversion job: `temp`/halcyra-pages-XXXXXX, mode 0700 (on
// Windows owned by the user, with an access list for the user alone that inherits nothing),
// locked (flock on its lock file, which carries a mark of this program; on Windows the lock
// file held open without sharing) for as long as the object lives, so that no other job takes it
// for a leftover. Removed with everything in it by Remove or the destructor.
class JobFolder {
 public:
  // Raises a RuntimeError when the folder cannot be made or locked.
  explicit JobFolder(const QString& temp);
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  // Absolute, without a separator at the end; empty once removed.
  const QString& path() const { return path_; }
  // Removes the folder and everything in it (links inside are removed, never followed), then
  // gives up the lock. Never raises; what cannot be removed is left for a later job.
  void Remove();

 private:
  QString path_;
  std::intptr_t lock_ = -1;  // the open lock file: a descriptor, or a handle on Windows
};

// Removes the job folders directly in `temp` that a job which ended without cleaning up left
// behind. Only folders this program made are touched: the name is the prefix and mkdtemp's six
// random letters, and the folder (of this user, not a link) holds a lock file of this user
// carrying the mark every JobFolder writes. A link inside a folder removed goes as a link: what
// it leads to is never entered. Of those, a folder whose lock a running job holds,
// in this process or another, stays. Never raises.
void RemoveStaleJobFolders(const QString& temp);

}  // namespace halcyra
