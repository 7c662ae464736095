// File names and arguments as messages show them: in the shell's quoting, so a name
// reads back exactly when pasted into a command line and no byte of it can break the
// one-line message or reach the terminal as a control sequence. Names are taken as
// UTF-8: printable characters stay as they are; control characters (C0, DEL, C1) and
// bytes that are not UTF-8 are written as $'\n' or $'\377'.
#pragma once

#include <string>
#include <string_view>

namespace dtaview {

// Quoted only where needed: "TEST.DTA" stays as it is, "my data" becomes 'my data'.
std::string quote_name(std::string_view name);

// Always quoted: 'TEST.DTA'.
std::string quote_always(std::string_view name);

}  // namespace dtaview
