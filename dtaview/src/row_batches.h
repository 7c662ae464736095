// Rows formatted in batches on worker threads and passed on in the order of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "src/records.h"

// The build says whether there are threads (not in the Windows build, whose runtime has
// none); without them every batch is formatted on the calling thread.
#if DTAVIEW_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace dtaview {

// A run of consecutive records and the text formatting them gives. Formatting reads
// records and first_row and writes text and errors only, so batches can be formatted
// on any thread; the result depends on nothing else.
struct RowBatch {
  std::uint64_t first_row = 0;  // the row number of records[0], from 1
  std::vector<Record> records;
  std::string text;
  std::vector<double> errors;  // the defined relative errors of the records, in order
};

// Formats batches of up to batch_records records with format() on `workers` threads
// and hands each to consume() on the calling thread, in the order of the records, so
// what consume() sees is exactly what formatting the records on one thread would give.
// With no workers, each batch is formatted and consumed as soon as it is full; the
// workers start with the first full batch, so a short file costs no threads. Memory:
// 2 * workers + 1 batches, each with room for line_room bytes of text and one error
// per record, reserved on the calling thread so that format() need not allocate as
// long as it stays within that room; workers have small stacks (WorkerStack) and take
// no signals (every one is handled on the thread that made them). Memory or
// threads that cannot be had leave fewer workers (or none), with the same text. A
// failure inside format() is thrown again from the add() or finish() that consumes its
// batch.
class RowBatches {
 public:
  using Format = void (*)(RowBatch&);
  using Consume = void (*)(void* context, const RowBatch&);

  RowBatches(Format format, Consume consume, void* context, unsigned workers, std::size_t batch_records,
             std::size_t line_room);
  ~RowBatches();  // waits for the workers; batches not yet consumed are dropped
  RowBatches(const RowBatches&) = delete;
  RowBatches& operator=(const RowBatches&) = delete;

  void add(const Record& r) {
    RowBatch& b = slots_[filling_].batch;
    b.records.push_back(r);
    if (b.records.size() == batch_records_) full();
  }
  // Formats and consumes every record added so far.
  void finish();

  // Workers for this machine: one per processor, at most MaxWorkers; none where the
  // build has no threads.
  static unsigned default_workers();
  static constexpr unsigned MaxWorkers = 8;
  static constexpr std::size_t WorkerStack = std::size_t{256} << 10;

 private:
  enum class State { filling, queued, done };
  struct Slot {
    RowBatch batch;
    State state = State::filling;
    std::exception_ptr failure;
  };

  void full();
  void start_workers();
  void submit();
  void prepare(RowBatch& b);
  void consume_oldest();
  void work();

  Format format_;
  Consume consume_;
  void* context_;
  std::size_t batch_records_;
  std::size_t line_room_;
  std::vector<Slot> slots_;     // a ring: filled, queued and consumed in turn
  std::size_t filling_ = 0;     // the slot add() fills
  std::size_t oldest_ = 0;      // the next slot to consume
  std::size_t in_flight_ = 0;   // slots submitted and not yet consumed
  std::uint64_t next_row_ = 1;  // the row number of the next record added
#if DTAVIEW_THREADS
  unsigned workers_wanted_ = 0;  // workers to start with the first full batch
  std::size_t next_job_ = 0;   // the next queued slot a worker takes
  std::size_t queued_ = 0;     // queued slots no worker has taken yet
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable job_ready_, job_done_;
  std::vector<std::thread> workers_;
#endif
};

}  // namespace dtaview
