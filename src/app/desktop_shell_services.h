#pragma once

#include "sys/shell_services.h"

namespace halcyra {

// The real desktop: the file manager for folders, the browser for web pages.
class DesktopShellServices : public ShellServices {
 public:
  bool OpenInDesktop(const QUrl& url) override;
};

}  // namespace halcyra
