// A waiter's script: steps run one at a time whenever the handheld program waits inside one of its loops, each
// either done at once or waited for, with a line of narration for whoever watches the shift.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>

namespace gui::test {
class Driver;
}

namespace waiter {

// Runs steps while the program waits. A step that is not done yet (a condition not met) is tried again after the
// window system's clock moved on a little and other threads had a moment, until its deadline of real time passes:
// then the script fails, the rest is dropped, and the program starves so that its loops end.
//
// Each tap is a step of its own: what it causes is delivered when the step has returned, before the next one runs.
class TScript {
 public:
  using Condition = std::function<bool()>;
  static constexpr int kDefaultSeconds = 60;

  explicit TScript(gui::test::Driver& driver);

  // Where the narration goes (nothing when null).
  void SetNarration(std::ostream* out) { narration_ = out; }
  // Where the screen is written as PNG when the script fails (nothing when empty).
  void SetFailureShot(std::string path) { failureShot_ = std::move(path); }
  // Runs before every try of a step; when it answers true it dealt with something that came up (a box), and the
  // step waits for the next round.
  void SetInterruption(std::function<bool()> hook) { interruption_ = std::move(hook); }

  // A line of narration, said when the script gets there.
  void Say(std::string line);
  // A step done at once.
  void Do(std::function<void()> action);
  // Waits until the condition holds.
  void WaitFor(std::string what, Condition condition, int seconds = kDefaultSeconds);
  // Runs `expand` when the script gets there; the steps it adds come next, before the rest.
  void Expand(std::function<void()> expand);

  // Arms the script: call before the program's loop runs (again for each run of a loop when the script was drained).
  void Start();
  // Ends the script with a failure (from inside a step, or from outside while it runs).
  void Fail(const std::string& why);
  // Says a line at once (from inside a step).
  void Narrate(const std::string& line);

  bool Done() const { return steps_.empty(); }
  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  std::size_t Pending() const { return steps_.size(); }

 private:
  struct TStep {
    Condition step;
    std::string what;
    int seconds = kDefaultSeconds;
    std::chrono::steady_clock::time_point deadline{};
    bool started = false;
  };
  void Add(TStep step);
  void Arm();
  void Run();

  static constexpr std::uint64_t kTickMs = 50;
  static constexpr unsigned kWaitMs = 10;

  gui::test::Driver& driver_;
  std::ostream* narration_ = nullptr;
  std::string failureShot_;
  std::function<bool()> interruption_;
  std::deque<TStep> steps_;
  std::deque<TStep>* inserting_ = nullptr;  // while a step expands: where its new steps go
  std::string failure_;
  bool armed_ = false;
  bool running_ = false;  // a step runs
};

}  // namespace waiter
