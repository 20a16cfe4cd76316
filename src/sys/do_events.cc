#include "sys/do_events.h"

#include <QCoreApplication>

namespace halcyra {
namespace {

bool end_requested = false;
// When the last pass of event processing ended.
std::chrono::steady_clock::time_point last_pass;

}  // namespace

void DoEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  last_pass = std::chrono::steady_clock::now();
}

void RequestEnd() { end_requested = true; }

bool EndRequested() { return end_requested; }

void EventPacer::Look() {
  if (std::chrono::steady_clock::now() - last_pass >= interval_) DoEvents();
}

}  // namespace halcyra
