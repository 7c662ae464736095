// The records a plot draws, gathered as they stream past in bounded memory.
//
// Up to `cap` records every one is kept, in file order. Past that the cloud is thinned
// on a grid of cells laid over the records' range: one record per cell, the first to
// arrive, plus the records at the four extremes, which are always drawn. Cell sides are
// powers of two aligned on their multiples, so when the range grows the grid coarsens
// by merging whole cells (it never refines) and every record dropped so far stays in
// the cell of a kept one. A side is at most 2 / (columns - 1) of the range (2 / (rows -
// 1) upwards), also for an axis that is one value when the grid is laid: its side is
// finer than any range it can grow to needs (for zero, the finest of all). On the plot's
// box, every record lies under plot_box::PointRadius pixels across and up from the
// centre of a drawn point (plot_box.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/plot_box.h"
#include "src/records.h"

namespace dtaview {

// The smallest and largest x and y over the records, and their number.
struct Extent {
  std::uint64_t count = 0;
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
};

class PlotPoints {
 public:
  struct Shape {
    std::size_t cap;  // more than columns * rows, so thinning always frees room
    int columns;
    int rows;
  };
  // 2 MiB of records and 1 MiB of index; at most 384 x 256 = 98 304 cells in use.
  static constexpr Shape Plot{std::size_t{1} << 17, plot_box::GridColumns, plot_box::GridRows};
  static_assert(Plot.cap > std::size_t{plot_box::GridColumns} * plot_box::GridRows);

  explicit PlotPoints(Shape shape = Plot);

  void add(const Record& r);

  const Extent& extent() const { return extent_; }
  bool thinned() const { return !slots_.empty(); }
  // What to draw, in the order the records arrived (the extremes last, once thinned).
  std::vector<Record> drawn() const;
  // Whether the cell that holds r holds a kept record (always, for a record added). The
  // program does not ask; the tests and the fuzz target do, to hold the thinning's
  // promise above, which only the private grid can answer.
  bool covered(const Record& r) const;

 private:
  struct Cell {
    std::int64_t column, row;
    bool operator==(const Cell&) const = default;
  };
  Cell cell_of(const Record& r) const;
  // The slot of r's cell: the one holding it, or the empty one where it would go.
  std::size_t find(const Cell& cell) const;
  void regrid();

  Shape shape_;
  Extent extent_;
  Record lowest_x_{}, highest_x_{}, lowest_y_{}, highest_y_{};
  std::vector<Record> kept_;
  int x_exponent_ = 0, y_exponent_ = 0;  // cell sides 2^x_exponent_ by 2^y_exponent_
  std::vector<std::uint32_t> slots_;      // index into kept_ plus 1; 0 is empty
};

}  // namespace dtaview
