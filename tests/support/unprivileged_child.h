#pragma once

#include <QMap>
#include <QString>

namespace halcyra::test {

struct ChildResult {
  bool finished = false;
  int exit_code = -1;
  QString output;  // standard output
  QString errors;  // standard error
};

// Runs one test of this test program (`gtest_filter`) in a child process. As root, the child
// runs as an unprivileged user (setpriv), so that permission bits really stop it; the folders
// from `reachable` up to the temporary folder are opened for it to pass through. `environment`
// is added to the child's; the test's own redirected XDG folders are not passed on.
ChildResult RunTestAsUnprivilegedChild(const QString& gtest_filter, const QString& reachable,
                                       const QMap<QString, QString>& environment);

}  // namespace halcyra::test
