#pragma once

#include <QUrl>

namespace halcyra {

// What the program asks of the desktop: show a folder in the file manager or a web page in the
// browser. Tests replace it with a recording double, since the real thing leaves the sandbox.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Hands the folder or address to the desktop; false when the desktop refused it.
  virtual bool OpenInDesktop(const QUrl& url) = 0;
};

}  // namespace halcyra
