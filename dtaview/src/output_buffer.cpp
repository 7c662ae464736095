/*
 * A full buffer and flush() both go through pass_on(), which empties text_ whether or not the
 * write succeeds.
 */
#include "src/output_buffer.h"

#include <algorithm>

namespace dtaview {

OutputBuffer::OutputBuffer(ByteSink& sink, std::size_t hold, std::size_t block)
    : sink_(sink), block_(std::max<std::size_t>(block, 1)), threshold_(std::max(hold, block_)) {
  text_.reserve(threshold_ + 256);  // a row or an element past the threshold
}

void OutputBuffer::pass_on() {
  // The hold ends at the first hand-over, an early flush() included.
  threshold_ = block_;
  if (failed()) {
    text_.clear();
    return;
  }
  if (!text_.empty()) {
    started_ = true;
    error_ = sink_.write(text_);
  }
  text_.clear();
}

bool OutputBuffer::flush() {
  pass_on();
  return !failed();
}

}  // namespace dtaview
