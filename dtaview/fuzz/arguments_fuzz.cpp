// Fuzzing the argument handling: the input is the argument list, arguments separated by
// NUL bytes. Checked for every input, beyond the sanitizers' own checks:
// - help and version go to standard output with status 0; anything else wrong is
//   status 2 with exactly one message line and the usage lines;
// - options taken are never a combination refused (an empty plot name, --seed with
//   --csv or --svg, --csv with the plot on standard output, --strd with any of them);
// - no message holds a control character (names are quoted);
// - every name quoted in a message reads back, through the shell's rules, to the bytes
//   it came from, and a name left bare holds nothing the shell would act on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/cli.h"
#include "src/quoting.h"

namespace {

using namespace dtaview;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "arguments_fuzz: %s\n", what.c_str());
  std::abort();
}

// One shell word in the forms quoting writes ('...', \', $'...' with C escapes, bare
// bytes), read back as the shell would; none when it is not such a word.
std::optional<std::string> unquote(std::string_view w) {
  std::string out;
  for (std::size_t i = 0; i < w.size();) {
    if (w[i] == '\'') {
      const std::size_t end = w.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.append(w.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (w[i] == '\\') {
      if (i + 1 == w.size()) return std::nullopt;
      out += w[i + 1];
      i += 2;
    } else if (w.substr(i).starts_with("$'")) {
      for (i += 2;; ++i) {
        if (i == w.size()) return std::nullopt;
        if (w[i] == '\'') break;
        if (w[i] != '\\') {
          out += w[i];
          continue;
        }
        if (++i == w.size()) return std::nullopt;
        const std::string_view letters = "abtnvfr", codes = "\a\b\t\n\v\f\r";
        if (const std::size_t k = letters.find(w[i]); k != std::string_view::npos) {
          out += codes[k];
        } else if (i + 2 < w.size() && std::string_view("01234567").find(w[i]) != std::string_view::npos &&
                   std::string_view("01234567").find(w[i + 1]) != std::string_view::npos &&
                   std::string_view("01234567").find(w[i + 2]) != std::string_view::npos) {
          out += static_cast<char>((w[i] - '0') * 64 + (w[i + 1] - '0') * 8 + (w[i + 2] - '0'));
          i += 2;
        } else {
          return std::nullopt;
        }
      }
      ++i;
    } else {
      out += w[i++];
    }
  }
  return out;
}

void check_quoting(const std::string& name) {
  for (const std::string& quoted : {quote_always(name), quote_name(name)}) {
    const auto back = unquote(quoted);
    if (!back || *back != name) fault("quoted name does not read back: " + quoted);
    for (const unsigned char c : quoted) {
      if (c < 0x20 || c == 0x7F) fault("control byte in a quoted name");
    }
  }
  const std::string bare = quote_name(name);
  if (bare == name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      const bool special = std::string_view(" \t\n'\"\\$`;&|<>()*?[]{}!=^").find(c) != std::string_view::npos ||
                           ((c == '#' || c == '~') && i == 0);
      if (special) fault("a name the shell would act on is left bare: " + name);
    }
    if (name.empty()) fault("an empty name is left bare");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(current);
  for (const std::string& a : args) check_quoting(a);

  const Arguments parsed = parse_arguments(args);
  if (parsed.options) {
    const Options& o = *parsed.options;
    if (o.svg && o.svg->empty()) fault("an empty plot name was taken");
    if (o.seed && (o.csv || o.svg)) fault("--seed taken with --csv or --svg");
    if (o.csv && o.svg == "-") fault("--csv taken with the plot on standard output");
    if (o.strd && (o.csv || o.svg || o.seed)) fault("--strd taken with --csv, --svg or --seed");
    return 0;
  }
  if (parsed.status == ExitOk) {
    if (parsed.out.empty() || !parsed.err.empty()) fault("help or version went astray");
    return 0;
  }
  if (parsed.status != ExitUsage || !parsed.out.empty()) fault("a usage error with the wrong status or output");
  const std::string usage =
      "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
      "       dtaview --seed [FILE]\n"
      "       dtaview --strd [FILE]\n";
  const std::string& err = parsed.err;
  if (!err.starts_with("dtaview: ") || !err.ends_with(usage)) fault("a usage error without the usage line");
  const std::string message = err.substr(0, err.size() - usage.size());
  if (message.find('\n') != message.size() - 1) fault("a message of more than one line: " + message);
  for (const unsigned char c : err) {
    if ((c < 0x20 && c != '\n') || c == 0x7F) fault("control byte in a message");
  }
  return 0;
}
