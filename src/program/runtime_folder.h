#pragma once

#include <QTemporaryDir>

namespace halcyra {

// Qt wants a private runtime folder for the session and, without XDG_RUNTIME_DIR (cron, ssh,
// `env -i`), warns on stderr and leaves a "runtime-root" folder in TMPDIR. A run with no window
// gets one of its own for its life instead, removed at its end, so that a good run is silent.
class PrivateRuntimeFolder {
 public:
  // Before the application object is made.
  PrivateRuntimeFolder();
  ~PrivateRuntimeFolder() { Restore(); }
  // Once the application object is made: the environment as it was, so that the job's own
  // choice of a folder (which looks at XDG_RUNTIME_DIR) and its helpers see the user's.
  void Restore();
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  QTemporaryDir folder_;
  bool set_ = false;
};

}  // namespace halcyra
