#include "src/row_batches.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#if DTAVIEW_THREADS
#include <pthread.h>
#include <signal.h>
#endif

namespace dtaview {

RowBatches::RowBatches(Format format, Consume consume, void* context, unsigned workers,
                       std::size_t batch_records, std::size_t line_room)
    : format_(format),
      consume_(consume),
      context_(context),
      batch_records_(std::max<std::size_t>(batch_records, 1)),
      line_room_(line_room) {
  (void)workers;
  slots_.resize(1);
  prepare(slots_[0].batch);
#if DTAVIEW_THREADS
  workers_wanted_ = std::min(workers, MaxWorkers);
#endif
}

// Called once, with the first batch full in slots_[0]: a file of one batch or less is
// formatted on this thread alone, without the workers' start-up.
void RowBatches::start_workers() {
#if DTAVIEW_THREADS
  unsigned workers = std::exchange(workers_wanted_, 0u);
  // 1. The other slots' memory first, halving the workers until it is there: where
  //    memory is short, fewer workers (or none) format the same text.
  while (workers > 0) {
    try {
      slots_.resize(2 * std::size_t{workers} + 1);
      for (std::size_t i = 1; i < slots_.size(); ++i) prepare(slots_[i].batch);
      break;
    } catch (const std::bad_alloc&) {
      slots_.resize(1);
      workers /= 2;
    }
  }
  if (workers == 0) return;
#if defined(__GLIBC__)
  // 2. std::thread takes the process's default attributes: the stack size from the
  //    resource limit (8 MiB of address space each) unless a default is set. The
  //    default is the whole process's, and stays: dtaview starts no other threads.
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    if (pthread_attr_setstacksize(&attributes, WorkerStack) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
#endif
  // 3. The workers, with every signal blocked: a signal sent to the process is handled
  //    on this thread, as without them (blocking signals here keeps them out for a while,
  //    as the plot's temporary file needs). The slots of workers that could not be
  //    started are given back; the others wait for a first job, so none is in use yet.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  slots_.resize(2 * workers_.size() + 1);
#endif
}

void RowBatches::full() {
#if DTAVIEW_THREADS
  if (workers_wanted_ > 0) start_workers();
#endif
  submit();
}

void RowBatches::prepare(RowBatch& b) {
  b.records.clear();
  b.records.reserve(batch_records_);
  b.text.reserve(batch_records_ * line_room_);
  b.errors.reserve(batch_records_);
  b.first_row = next_row_;
}

RowBatches::~RowBatches() {
#if DTAVIEW_THREADS
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
#endif
}

unsigned RowBatches::default_workers() {
#if DTAVIEW_THREADS
  return std::min(std::thread::hardware_concurrency(), MaxWorkers);
#else
  return 0;
#endif
}

// 1. The full (or last) batch goes to the workers, or with none is formatted and
//    consumed here.
// 2. Batches the workers have finished are consumed, oldest first, without waiting.
// 3. The next slot to fill is made free: when every slot is in flight it is the oldest,
//    which is waited for and consumed.
void RowBatches::submit() {
  Slot& s = slots_[filling_];
  if (s.batch.records.empty()) return;
  next_row_ += s.batch.records.size();
#if DTAVIEW_THREADS
  if (!workers_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s.state = State::queued;
      ++queued_;
    }
    job_ready_.notify_one();
    ++in_flight_;
    filling_ = (filling_ + 1) % slots_.size();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (in_flight_ == 0 || slots_[oldest_].state != State::done) break;
      }
      consume_oldest();
    }
    if (in_flight_ == slots_.size()) consume_oldest();
    prepare(slots_[filling_].batch);
    return;
  }
#endif
  format_(s.batch);
  consume_(context_, s.batch);
  prepare(s.batch);
}

void RowBatches::consume_oldest() {
  Slot& s = slots_[oldest_];
#if DTAVIEW_THREADS
  {
    std::unique_lock<std::mutex> lock(mutex_);
    job_done_.wait(lock, [&] { return s.state == State::done; });
    s.state = State::filling;
  }
#endif
  oldest_ = (oldest_ + 1) % slots_.size();
  --in_flight_;
  if (s.failure) std::rethrow_exception(std::exchange(s.failure, nullptr));
  consume_(context_, s.batch);
}

void RowBatches::finish() {
  submit();
  while (in_flight_ > 0) consume_oldest();
}

void RowBatches::work() {
#if DTAVIEW_THREADS
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ready_.wait(lock, [&] { return stopping_ || queued_ > 0; });
    if (stopping_) return;
    Slot& s = slots_[next_job_];
    next_job_ = (next_job_ + 1) % slots_.size();
    --queued_;
    lock.unlock();
    try {
      format_(s.batch);
    } catch (...) {
      s.failure = std::current_exception();
    }
    lock.lock();
    s.state = State::done;
    lock.unlock();
    job_done_.notify_one();
  }
#endif
}

}  // namespace dtaview
