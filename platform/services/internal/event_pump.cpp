/*
 * Every job carries a sequence number that links three containers: due_ orders it by time, jobs_
 * hands it to the worker, and results_ holds its callback until Poll collects it. The worker does
 * not touch due_ or nextSeq_, so these need no lock; the rest is shared under mutex_.
 */
#include "platform/services/internal/event_pump.h"

#include <exception>
#include <string>

#include "platform/core/log.h"

namespace sd::ads::internal {

// worker_ is declared last, so the mutex, conditions and containers exist before Run uses them.
EventPump::EventPump() : worker_([this] { Run(); }) {}

EventPump::~EventPump() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  worker_.join();
}

void EventPump::Post(double due, Produce produce) {
  auto seq = nextSeq_++;
  due_.emplace(std::pair{due, seq}, seq);
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(seq, std::move(produce));
  }
  workReady_.notify_one();
}

void EventPump::Poll(double now) {
  std::vector<std::uint64_t> ready;
  // UINT64_MAX takes in every job due exactly at now: Poll(2.0) collects (2.0, 7) but leaves (2.1,
  // 3).
  auto end = due_.upper_bound({now, UINT64_MAX});
  for (auto it = due_.begin(); it != end; ++it) ready.push_back(it->second);
  if (ready.empty()) return;
  due_.erase(due_.begin(), end);

  std::vector<Deliver> deliveries;
  deliveries.reserve(ready.size());
  {
    std::unique_lock lock(mutex_);
    for (auto seq : ready) {
      resultReady_.wait(lock, [&] { return results_.contains(seq); });
      auto node = results_.extract(seq);
      deliveries.push_back(std::move(node.mapped()));
    }
  }
  // Game callbacks must not take the rest of the frame's events down with them.
  for (auto& deliver : deliveries) {
    if (!deliver) continue;
    try {
      deliver();
    } catch (const std::exception& e) {
      Log::Error("ads: an advert callback failed: {}", e.what());
    }
  }
}

void EventPump::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    // Taking the whole batch lets the jobs run unlocked, so Post is not held up by them.
    auto jobs = std::move(jobs_);
    jobs_.clear();
    lock.unlock();
    std::vector<std::pair<std::uint64_t, Deliver>> done;
    done.reserve(jobs.size());
    for (auto& [seq, produce] : jobs) {
      Deliver deliver;
      try {
        deliver = produce();
      } catch (const std::exception& e) {
        // A failed job still needs a result, or Poll would wait for its number forever.
        deliver = [what = std::string(e.what())] { Log::Error("ads: {}", what); };
      }
      done.emplace_back(seq, std::move(deliver));
    }
    lock.lock();
    for (auto& [seq, deliver] : done) results_.emplace(seq, std::move(deliver));
    resultReady_.notify_all();
  }
}

}  // namespace sd::ads::internal
