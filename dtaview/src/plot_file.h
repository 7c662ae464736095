// The --svg file: judged before any record is read, written beside its target once the
// records are in, and put in place last.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "src/platform/platform.h"
#include "src/plot_points.h"

namespace dtaview {

// Only a regular file is replaced, and never the data file or standard output, judged
// by identity (device and inode), not by name; nor a file, or in a directory, whose
// attributes forbid the rename. The target is judged again, as it is then, before the
// rename. Each step returns empty or the reason; a plot not put in place leaves no file
// behind (platform::ReplacementFile).
class PlotFile {
 public:
  // data: the data file; out: standard output (none when it was closed).
  PlotFile(std::string name, const platform::FileInfo& data, std::optional<platform::FileInfo> out);

  // Judges the target as it is now, and prepares its directory.
  std::string prepare();
  // Writes the plot, in pieces of `block` bytes, into a new temporary file beside the
  // target, with the target's mode, and makes it durable.
  std::string write(const PlotPoints& points, const std::string& title_name, std::size_t block);
  // Judges the target again, renames the plot over it, and makes the rename durable.
  std::string place();

  // Whether the name says what the file holds; a name that does not is still written.
  bool named_as_svg() const;

 private:
  std::string refusal(const platform::NameInfo& target, const platform::FileInfo& directory) const;

  std::string name_;
  platform::FileInfo data_;
  std::optional<platform::FileInfo> out_;
  platform::ReplacementFile file_;
};

}  // namespace dtaview
