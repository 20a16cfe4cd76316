/*
 * Opens a URL through Qt's desktop services and reports whether it opened.
 */
#include "app/desktop_shell_services.h"

#include <QDesktopServices>

namespace halcyra {

bool DesktopShellServices::OpenInDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace halcyra
