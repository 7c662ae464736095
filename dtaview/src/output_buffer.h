// Text on its way to a file or stream: built in memory, handed over in large blocks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace dtaview {

// Where bytes go. Empty on success, else the reason; the buffer stops at the first failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::string write(std::span<const char> bytes) = 0;
};

// Collects everything written to it.
class StringSink : public ByteSink {
 public:
  std::string write(std::span<const char> bytes) override {
    text.append(bytes.data(), bytes.size());
    return {};
  }
  std::string text;
};

// Holds back the first `hold` bytes, so a run that fails early has written nothing, then
// passes text on whenever `block` bytes have gathered. After a failed write nothing more
// is passed on and failed() stays true. Memory: max(hold, block) bytes and one append.
class OutputBuffer {
 public:
  OutputBuffer(ByteSink& sink, std::size_t hold, std::size_t block);

  void append(std::string_view text) {
    text_.append(text);
    if (text_.size() >= threshold_) pass_on();
  }
  // Passes on everything held; false if this or an earlier write failed.
  bool flush();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Whether any byte has been handed to the sink.
  bool started() const { return started_; }

 private:
  void pass_on();

  ByteSink& sink_;
  std::size_t block_;
  std::size_t threshold_;
  std::string text_;
  std::string error_;
  bool started_ = false;
};

}  // namespace dtaview
