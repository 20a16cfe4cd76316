#pragma once

#include <QString>

namespace halcyra {

// A conversion job's own folder "halcyra-pages-XXXXXX" in TEMP, locked while the job runs so
// that no other copy removes it. Removed with everything in it when the object goes.
class JobFolder {
 public:
  explicit JobFolder(const QString& temp);
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  const QString& path() const { return path_; }
  void Remove();

 private:
  QString path_;
  int lock_fd_ = -1;
};

// Removes the job folders in `temp` that no running job holds (left by a killed run).
void RemoveStaleJobFolders(const QString& temp);

}  // namespace halcyra
