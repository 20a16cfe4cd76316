#pragma once

#include <chrono>

namespace halcyra {

// Lets the window process pending events in the middle of a long action.
void DoEvents();

// The program is ending (its window was closed): long actions stop at their next step.
void RequestEnd();
bool EndRequested();

// Keeps the window answering during a loop of many short steps without paying for a pass of
// event processing at every step: Tick(steps) after each step (or batch of steps) runs
// DoEvents() once `interval` has passed since the last pass of any caller. The clock is read
// once every few steps only.
class EventPacer {
 public:
  static constexpr std::chrono::milliseconds kInterval{20};
  static constexpr unsigned kStepsPerLook = 16;

  explicit EventPacer(std::chrono::nanoseconds interval = kInterval) : interval_(interval) {}

  void Tick(unsigned steps = 1) {
    steps_ += steps;
    if (steps_ >= kStepsPerLook) {
      steps_ = 0;
      Look();
    }
  }

 private:
  void Look();

  std::chrono::nanoseconds interval_;
  unsigned steps_ = 0;
};

}  // namespace halcyra
