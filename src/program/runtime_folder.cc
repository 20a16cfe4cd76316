#include "program/runtime_folder.h"

#include <QFile>
#include <QtGlobal>

namespace halcyra {
namespace {
constexpr char kRuntimeVariable[] = "XDG_RUNTIME_DIR";
}  // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder()
    : folder_(QDir::tempPath() + QStringLiteral("/halcyra-runtime-XXXXXX")) {
  if (!qEnvironmentVariableIsEmpty(kRuntimeVariable) || !folder_.isValid()) return;
  // Made open to this user only, as Qt asks of a runtime folder.
  qputenv(kRuntimeVariable, QFile::encodeName(folder_.path()));
  set_ = true;
}

void PrivateRuntimeFolder::Restore() {
  if (set_) qunsetenv(kRuntimeVariable);
  set_ = false;
}

}  // namespace halcyra
