#include "sys/do_events.h"

#include <QCoreApplication>

namespace halcyra {

void DoEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace halcyra
