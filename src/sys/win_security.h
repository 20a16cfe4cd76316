#pragma once

// For the Windows files of this folder only: who owns a file and who else may write into a
// folder, so that the job's private folders are private there as they are on POSIX.

#include <windows.h>

#include <QString>

namespace halcyra {

// True when the owner of `path` is the user this program runs as, nobody else.
bool OwnedByUser(const QString& path);
// True when no one but the user, the system and the administrators may add, change or remove
// anything in the folder `path`, nor change who may: the folder is the user's to keep private.
bool KeptPrivate(const QString& path);

// Security attributes for a new folder that only the user may use: owned by the user, with an
// access list that grants the user everything and inherits nothing from the folder above.
class OwnerOnly {
 public:
  OwnerOnly();
  ~OwnerOnly();
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  // Null when the descriptor could not be made (the folder then gets the usual one).
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace halcyra
