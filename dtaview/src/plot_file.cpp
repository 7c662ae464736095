/*
 * Puts a rendered plot under its final name through a temporary file, so that the target changes
 * only at the last rename. The steps run as prepare, write, place, and share file_, which carries
 * the target and the temporary file from one to the next. The same refusal rules are applied
 * before the writing and again before the rename. While writing, the SVG text passes through an
 * OutputBuffer and a small sink into file_.
 */
#include "src/plot_file.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>
#include <utility>

#include "src/output_buffer.h"
#include "src/svg_plot.h"

namespace dtaview {

namespace {

const char* kind_name(platform::FileKind kind) {
  using platform::FileKind;
  switch (kind) {
    case FileKind::directory: return "is a directory";
    case FileKind::symbolic_link: return "is a symbolic link";
    case FileKind::character_device: return "is a character device";
    case FileKind::block_device: return "is a block device";
    case FileKind::fifo: return "is a FIFO";
    case FileKind::socket: return "is a socket";
    default: return "is not a regular file";
  }
}

// Holds only a reference, so the file must outlive the sink.
class ReplacementSink : public ByteSink {
 public:
  explicit ReplacementSink(platform::ReplacementFile& file) : file_(file) {}
  std::string write(std::span<const char> bytes) override { return file_.write(bytes); }

 private:
  platform::ReplacementFile& file_;
};

}  // namespace

PlotFile::PlotFile(std::string name, const platform::FileInfo& data, std::optional<platform::FileInfo> out)
    : name_(std::move(name)), data_(data), out_(std::move(out)) {}

// Empty when the plot may take the target's name as it is now; else why not.
std::string PlotFile::refusal(const platform::NameInfo& target, const platform::FileInfo& directory) const {
  using platform::FileKind;
  if (!target.error.empty()) return "cannot create: " + target.error;
  // Tested before the absent case below, since a new name needs the rename too. With both flags
  // set, the message says immutable.
  if (directory.immutable || directory.append_only) {
    return std::string("is in an ") + (directory.immutable ? "immutable" : "append-only") +
           " directory; cannot rename the plot into place";
  }
  const platform::FileInfo& t = target.info;
  if (t.kind == FileKind::absent) return {};
  if (t.kind != FileKind::regular) return std::string(kind_name(t.kind)) + "; not replacing it with the plot";
  if (t.id == data_.id) return "is the data file itself; not overwriting it with the plot";
  // Skipped when out_ is empty, as there is then no identity to compare.
  if (out_ && t.id == out_->id) return "is standard output; not overwriting it with the plot";
  if (t.immutable) return "is immutable; cannot replace it with the plot";
  if (t.append_only) return "is append-only; cannot replace it with the plot";
  return {};
}

// The name as it is is judged first: a refused name is reported as such even where its
// directory cannot be prepared.
std::string PlotFile::prepare() {
  // The directory is not known yet, so a default FileInfo is passed for it.
  if (std::string why = refusal(platform::inspect(name_), {}); !why.empty()) return why;
  if (std::string why = file_.prepare(name_); !why.empty()) return "cannot create: " + why;
  return refusal(file_.target(), file_.directory());
}

std::string PlotFile::write(const PlotPoints& points, const std::string& title_name, std::size_t block) {
  if (std::string why = file_.create(); !why.empty()) return "cannot create: " + why;
  ReplacementSink sink(file_);
  OutputBuffer svg(sink, 0, block);
  render_svg(points, title_name, svg);
  // Flushed before close, or the buffered tail would be lost; write failures while rendering are
  // also reported here.
  if (!svg.flush()) return "write error: " + svg.error();
  if (std::string why = file_.keep_attributes(); !why.empty()) {
    return "cannot give the plot the mode of the file it replaces: " + why;
  }
  if (std::string why = file_.close(); !why.empty()) return "write error: " + why;
  return {};
}

std::string PlotFile::place() {
  if (std::string why = refusal(file_.target(), file_.directory()); !why.empty()) return why;
  if (std::string why = file_.commit(); !why.empty()) return "cannot rename the plot into place: " + why;
  // A reason returned from here on does not mean the old target survives: the rename has already
  // happened.
  if (std::string why = file_.sync_directory(); !why.empty()) {
    return "the plot is in place, but its directory cannot be synced: " + why;
  }
  return {};
}

bool PlotFile::named_as_svg() const {
  constexpr std::string_view Suffix = ".svg";
  // The strict comparison keeps the iterator in range and rejects a bare ".svg"; "a.SVG" passes,
  // because the name's side is lowercased. Suffix itself must stay lowercase.
  return name_.size() > Suffix.size() &&
         std::equal(Suffix.begin(), Suffix.end(), name_.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace dtaview
