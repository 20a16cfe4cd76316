/*
 * Builds a shell-script tool by splicing the caller's body into a fixed request loop, so that the
 * body runs once per request inside its own subshell.
 */
#include "support/serving_script.h"

namespace halcyra::test {

QByteArray ServingScript(const QByteArray& body) {
  // The first raw string ends just after the subshell opens and the second closes it, so the body
  // must be complete shell commands.
  return QByteArray(R"sh(#!/bin/sh
# One request field, its %XX escapes undone.
decode() {
  s=$1 r=
  while [ -n "$s" ]; do
    case $s in
      %??*) h=${s#%}; h=${h%"${h#??}"}; r="$r$(printf "\\$(printf %o "0x$h")")"; s=${s#%??} ;;
      *) r="$r${s%"${s#?}"}"; s=${s#?} ;;
    esac
  done
  printf %s "$r"
}
[ "$1" = -serve ] || exit 2
while IFS= read -r line; do
  set -f; set -- $line; set +f
  id=$1; shift
  out=$(decode "$1"); shift
  n=$#
  while [ "$n" -gt 0 ]; do a=$(decode "$1"); shift; set -- "$@" "$a"; n=$((n - 1)); done
  (
)sh") + body +
         R"sh(
  ) >"$out" 2>&1 </dev/null
  echo "$id status $?"
done
)sh";
}

}  // namespace halcyra::test
