// The plot's box and its promise: the axis rectangle at its widest, the radius of a
// drawn point, and the thinning grid laid over the records' range. A cell side is at
// most 2 / (columns - 1) of the range across (2 / (rows - 1) up), so at the widest box a
// cell is narrower and lower than a drawn point's radius: every record lies under
// PointRadius pixels across and up from the centre of a drawn point, inside its circle.
#pragma once

namespace dtaview::plot_box {

// The axis rectangle at its widest, in pixels of the canvas; margins only narrow it.
inline constexpr double Width = 670;
inline constexpr double Height = 440;
// A drawn point's radius, and the distance the promise keeps every record within.
inline constexpr double PointRadius = 3.5;
// The thinning grid's cells across and up (plot_points.h).
inline constexpr int GridColumns = 384;
inline constexpr int GridRows = 256;

static_assert(2 * Width / (GridColumns - 1) < PointRadius && 2 * Height / (GridRows - 1) < PointRadius,
              "a grid cell on the widest box is within a point's radius");

}  // namespace dtaview::plot_box
