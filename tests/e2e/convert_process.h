#pragma once

// What a run of a program as a process of its own left, as the command line's end-to-end tests
// read it: its exit status and every word it wrote.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

namespace halcyra::test {

struct Outcome {
  int status = -1;  // -1 when it did not end by itself
  QString out, err;
};

// The whole outcome, for a failed check's message.
inline std::string S(const Outcome& run) {
  return QStringLiteral("status %1\nstdout:\n%2\nstderr:\n%3")
      .arg(run.status)
      .arg(run.out, run.err)
      .toStdString();
}

// Waits for the started process to end and takes what it said.
inline Outcome Finished(QProcess& process) {
  EXPECT_TRUE(process.waitForFinished(300000));
  Outcome run;
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace halcyra::test
