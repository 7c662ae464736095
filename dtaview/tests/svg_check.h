// Checks on a plot's coordinates, for tests and fuzzing: reads the SVG back.
#pragma once

#include <string>

#include "src/svg_plot.h"

namespace dtaview::check {

// Empty when every coordinate attribute holds finite numbers on the canvas, every
// record's circle has its centre inside the axis rectangle and every point of the
// model's lines and areas lies inside the frame; else the first fault found.
std::string coordinates(const std::string& svg, const PlotFrame& f);

}  // namespace dtaview::check
