#include "src/row_batches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "src/output_buffer.h"
#include "src/text_output.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

// Records with and without a defined error (x = 0), small and large, in a fixed order.
std::vector<Record> sample_records(std::size_t n) {
  std::mt19937_64 engine(20261225);
  std::uniform_real_distribution<double> x(-10, 10), noise(0.925, 1.075);
  std::vector<Record> records;
  for (std::size_t i = 0; i < n; ++i) {
    const double at = i % 97 == 0 ? 0.0 : i % 89 == 0 ? x(engine) * 1e300 : x(engine);
    records.push_back({at, model(at) * noise(engine)});
  }
  return records;
}

template <class Writer>
std::string through_batches(const std::vector<Record>& records, RowBatches::Format format, unsigned workers,
                            std::size_t batch_records, std::size_t line_room) {
  StringSink sink;
  OutputBuffer out(sink, 0, 1 << 16);
  Writer writer(out);
  RowBatches rows(format, [](void* w, const RowBatch& b) { static_cast<Writer*>(w)->rows(b); }, &writer, workers,
                  batch_records, line_room);
  for (const Record& r : records) rows.add(r);
  rows.finish();
  if constexpr (requires { writer.finish(); }) writer.finish();
  out.flush();
  return sink.text;
}

// Whatever the number of workers and the size of a batch, the table (with its summary,
// whose running figures depend on the order of the errors) and the CSV are the text of
// one thread formatting record after record.
TEST(RowBatches, GiveTheTextOfOneThreadForAnyWorkersAndBatchSize) {
  const std::vector<Record> records = sample_records(5003);
  const std::string table = format_table(records), csv = format_csv(records);
  struct Case {
    unsigned workers;
    std::size_t batch_records;
  };
  for (const Case c : {Case{0, 1}, Case{0, 2048}, Case{1, 1}, Case{1, 100}, Case{3, 7}, Case{3, 5003},
                       Case{8, 64}, Case{8, 10000}, Case{32, 33}}) {
    EXPECT_EQ(through_batches<TableWriter>(records, format_table_rows, c.workers, c.batch_records, TableRowRoom), table)
        << c.workers << " workers, batches of " << c.batch_records;
    EXPECT_EQ(through_batches<CsvWriter>(records, format_csv_rows, c.workers, c.batch_records, CsvLineRoom), csv)
        << c.workers << " workers, batches of " << c.batch_records;
  }
}

// A batch that fails to format (memory ran out on a worker) is reported on the calling
// thread when its turn comes: every batch before it has been consumed, none after it.
TEST(RowBatches, AFailedBatchIsThrownInItsTurnAfterThoseBeforeIt) {
  constexpr std::uint64_t FailingRow = 41;  // the first row of the failing batch
  struct Seen {
    std::vector<std::uint64_t> first_rows;
  };
  for (const unsigned workers : {0u, 1u, 4u}) {
    Seen seen;
    RowBatches rows(
        [](RowBatch& b) {
          if (b.first_row == FailingRow) throw std::bad_alloc();
        },
        [](void* s, const RowBatch& b) { static_cast<Seen*>(s)->first_rows.push_back(b.first_row); }, &seen,
        workers, 10, 0);
    bool thrown = false;
    try {
      for (int i = 0; i < 200; ++i) rows.add({1, 1});
      rows.finish();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown) << workers << " workers";
    EXPECT_EQ(seen.first_rows, (std::vector<std::uint64_t>{1, 11, 21, 31})) << workers << " workers";
  }
}

}  // namespace
}  // namespace dtaview
