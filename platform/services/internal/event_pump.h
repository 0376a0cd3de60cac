#pragma once
// Hands work between the main thread and one worker thread, in a repeatable order.
//
// The main thread posts a job with the unscaled time at which its result is due. The worker
// runs the job, which produces the callback to deliver; Poll(now) on the main thread delivers
// the callbacks of every job due by `now`, ordered by due time and then by posting order. If
// the worker has not finished a due job yet, Poll waits for it: jobs are short CPU work (no
// I/O), and waiting keeps headless runs identical from one run to the next.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sd::ads::internal {

class EventPump {
 public:
  using Deliver = std::function<void()>;
  using Produce = std::function<Deliver()>;

  EventPump();
  ~EventPump();
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // Main thread only.
  void Post(double due, Produce produce);
  // Main thread only. Jobs posted by the callbacks it delivers wait for the next Poll.
  void Poll(double now);
  size_t Pending() const { return due_.size(); }

 private:
  void Run();

  // Main-thread side: (due, sequence) of every job not yet delivered.
  std::multimap<std::pair<double, std::uint64_t>, std::uint64_t> due_;
  std::uint64_t nextSeq_ = 0;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable resultReady_;
  std::vector<std::pair<std::uint64_t, Produce>> jobs_;
  std::unordered_map<std::uint64_t, Deliver> results_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace sd::ads::internal
