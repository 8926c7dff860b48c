// The waiter's script: steps run by the test driver whenever the handheld program waits.
#include "tools/waiter/Script.h"

#include <ostream>
#include <utility>

#include "platform/gui/Messaging.h"
#include "platform/gui/System.h"
#include "platform/gui/TestDriver.h"

namespace waiter {

TScript::TScript(gui::test::Driver& driver) : driver_(driver) {}

// While a step runs, inserting_ points at Run's local deque, so the steps it adds are collected
// there and later placed ahead of the rest.
void TScript::Add(TStep step) {
  (inserting_ ? *inserting_ : steps_).push_back(std::move(step));
}

void TScript::Say(std::string line) {
  Add(TStep{[this, line] {
    Narrate(line);
    return true;
  }, "", kDefaultSeconds});
}

void TScript::Do(std::function<void()> action) {
  Add(TStep{[action] {
    action();
    return true;
  }, "", kDefaultSeconds});
}

void TScript::WaitFor(std::string what, Condition condition, int seconds) {
  Add(TStep{std::move(condition), std::move(what), seconds});
}

void TScript::Expand(std::function<void()> expand) {
  Do(std::move(expand));
}

void TScript::Narrate(const std::string& line) {
  if (narration_) *narration_ << line << std::endl;
}

void TScript::Start() {
  // armed_ stays true until Run starts, so calling Start again before the driver runs does not
  // queue a second Run.
  if (!armed_ && !steps_.empty()) Arm();
}

void TScript::Arm() {
  armed_ = true;
  driver_.Then([this] { Run(); });
}

void TScript::Fail(const std::string& why) {
  if (failure_.empty()) {
    failure_ = why;
    // Only the first failure is kept, and the screen path is appended only when the image was
    // saved.
    if (!failureShot_.empty() && gui::SaveScreenImage(failureShot_)) failure_ += " (the screen: " + failureShot_ + ")";
    Narrate("FAILED: " + failure_);
  }
  // A step that fails is still running: the steps go once it has returned.
  if (!running_) steps_.clear();
}

void TScript::Run() {
  armed_ = false;
  if (steps_.empty()) return;
  if (interruption_ && interruption_()) {
    if (!steps_.empty()) Arm();
    return;
  }
  TStep& step = steps_.front();
  if (!step.started) {
    step.started = true;
    // The deadline starts at the first try, so time spent behind earlier steps does not count
    // against a step's seconds.
    step.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(step.seconds);
  }
  std::deque<TStep> added;
  inserting_ = &added;
  running_ = true;
  const bool done = step.step();
  running_ = false;
  inserting_ = nullptr;
  // A failure raised inside the step left steps_ alone while running_ was set; the steps are
  // dropped here instead.
  if (Failed()) {
    steps_.clear();
    return;
  }
  if (done) {
    steps_.pop_front();
  } else if (std::chrono::steady_clock::now() > step.deadline) {
    Fail("timed out waiting for " + step.what);
    return;
  } else {
    // Moving the manual clock 50 ms lets the program's timers fire before the step is retried.
    gui::AdvanceManualClock(kTickMs);
    gui::WaitForMessageFor(kWaitMs);
  }
  // Added steps go in front in the order they were added; for a step that is not done, they run
  // before its retry too.
  steps_.insert(steps_.begin(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  if (!steps_.empty()) Arm();
}

}  // namespace waiter
