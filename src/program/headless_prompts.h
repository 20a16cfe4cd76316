#pragma once

#include <QString>
#include <cstdio>

#include "app/prompts.h"

namespace halcyra {

// Prompts for the window run with nobody at it (the end-to-end child process, the bench):
// every box is answered OK at once and its text kept; every other dialog is cancelled. With
// `echo`, each box's text is printed on stdout too, followed by a "--" line.
class HeadlessPrompts : public Prompts {
 public:
  explicit HeadlessPrompts(bool echo = false) : echo_(echo) {}

  Answer MessageBox(const QString& text, int, const QString&) override {
    if (echo_) {
      std::printf("%s\n--\n", text.toLocal8Bit().constData());
      std::fflush(stdout);
    }
    last_ = text;
    return Answer::kOk;
  }
  QString InputBox(const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFiles(const OpenFileDialogSetup&) override { return {}; }
  QString BrowseForFolder(const QString&, const QString&) override { return {}; }

  // The text of the last box, "" before any.
  const QString& last() const { return last_; }

 private:
  bool echo_;
  QString last_;
};

}  // namespace halcyra
