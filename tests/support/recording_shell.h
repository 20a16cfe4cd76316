#pragma once

#include <QList>
#include <QUrl>

#include "sys/shell_services.h"

namespace halcyra::test {

// Records what the program asks the desktop to open, instead of opening it.
class RecordingShell : public ShellServices {
 public:
  bool OpenInDesktop(const QUrl& url) override {
    opened.append(url);
    return answers;
  }
  QList<QUrl> opened;
  // False: no file manager or browser is there to answer.
  bool answers = true;
};

}  // namespace halcyra::test
