// Checks on a plot's coordinates, for tests and fuzzing: reads the SVG back.
#pragma once

#include <string>

#include "src/svg_plot.h"

namespace dtaview::check {

// Empty when every coordinate attribute holds finite numbers on the canvas, every
// record's circle has its centre inside the axis rectangle and every point of the
// model's lines and areas lies inside the frame; else the first fault found.
std::string coordinates(const std::string& svg, const PlotFrame& f);

// Empty when the document is well-formed UTF-8 and every text, measured in the declared
// font (text_metrics.h), lies on the canvas, off the frame, at least a pixel clear of
// every other text and clear of every tick mark; else the first fault found.
std::string layout(const std::string& svg, const PlotFrame& f);

// Empty when each axis has at least two ticks, increasing, within its range, a step
// apart, the step 1, 2 or 5 times a power of ten; the labels distinct and a round step
// apart; and each label, read through the axis note, within half a step of its tick;
// else the first fault found.
std::string axes(const PlotFrame& f);

}  // namespace dtaview::check
