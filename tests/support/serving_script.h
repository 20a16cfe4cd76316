#pragma once

#include <QByteArray>

namespace halcyra::test {

// A tool written as a shell script that serves requests as the job's workers expect: for each
// request line it runs `body` in a subshell with the request's arguments as "$@" (decoded), with
// stdout and stderr going to the request's file and $id the request's number, and answers with
// the number and the body's exit status. The body may `exec` a real tool; `kill -9 $$` kills the
// serving process itself.
QByteArray ServingScript(const QByteArray& body);

}  // namespace halcyra::test
