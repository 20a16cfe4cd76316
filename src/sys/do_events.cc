#include "sys/do_events.h"

#include <QCoreApplication>

namespace halcyra {
namespace {

bool end_requested = false;

}  // namespace

void DoEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void RequestEnd() { end_requested = true; }

bool EndRequested() { return end_requested; }

}  // namespace halcyra
