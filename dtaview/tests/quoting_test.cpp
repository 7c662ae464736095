/*
 * Checks the quoted forms of names against fixed text, then lets bash judge them. The table in the
 * first test pins the exact spelling from quote_name, which leaves plain names bare, and from
 * quote_always, which does not. The second test quotes a wide set of names both ways, has one bash
 * script print the words back and compares the output with the names. It would accept another
 * spelling, as long as that reads back to the same bytes and holds no control byte.
 */
#include "src/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_files.h"

namespace dtaview {
namespace {

TEST(Quoting, NamesReadBackThroughTheShellAndHoldNoControlCharacter) {
  struct Case {
    // where_needed is the text expected from quote_name, always the text expected from
    // quote_always.
    std::string name, where_needed, always;
  };
  const Case cases[] = {
      {"TEST.DTA", "TEST.DTA", "'TEST.DTA'"},
      {"out/plot-2_v1.5%+,@:x.svg", "out/plot-2_v1.5%+,@:x.svg", "'out/plot-2_v1.5%+,@:x.svg'"},
      {"", "''", "''"},
      {"my data", "'my data'", "'my data'"},
      {"a~b#c", "a~b#c", "'a~b#c'"},  // special only at the start of a word
      {"~home", "'~home'", "'~home'"},
      {"#x", "'#x'", "'#x'"},
      {"$HOME;rm*", "'$HOME;rm*'", "'$HOME;rm*'"},
      {"it's", "'it'\\''s'", "'it'\\''s'"},
      {"'", "\\'", "\\'"},
      {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
      {"\x1b[31mred", "$'\\033''[31mred'", "$'\\033''[31mred'"},
      {"tab\t\r", "'tab'$'\\t\\r'", "'tab'$'\\t\\r'"},
      {"del\x7f", "'del'$'\\177'", "'del'$'\\177'"},
      {"caf\xC3\xA9.dta", "caf\xC3\xA9.dta", "'caf\xC3\xA9.dta'"},   // printable UTF-8 stays
      {"\xC2\x9B" "2J", "$'\\302\\233''2J'", "$'\\302\\233''2J'"},  // C1 CSI is a control
      {"bad\xFF\xC0\x80", "'bad'$'\\377\\300\\200'", "'bad'$'\\377\\300\\200'"},
      {"cut\xE2\x82", "'cut'$'\\342\\202'", "'cut'$'\\342\\202'"},
      // Not well-formed UTF-8 at the edges of the code points: a surrogate, past U+10FFFF,
      // an overlong form; the characters just inside those edges stay as they are.
      {"\xED\xBF\xBF", "$'\\355\\277\\277'", "$'\\355\\277\\277'"},
      {"\xEE\x80\x80", "\xEE\x80\x80", "'\xEE\x80\x80'"},
      {"\xF4\x90\x80\x80", "$'\\364\\220\\200\\200'", "$'\\364\\220\\200\\200'"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "'\xF4\x8F\xBF\xBF'"},
      {"\xE0\x9F\xBF", "$'\\340\\237\\277'", "$'\\340\\237\\277'"},
      {"\xE0\xA0\x80", "\xE0\xA0\x80", "'\xE0\xA0\x80'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_name(c.name), c.where_needed) << c.where_needed;
    EXPECT_EQ(quote_always(c.name), c.always) << c.always;
  }
}

// The shell itself as the judge: every byte on its own and among others.
TEST(Quoting, TheShellReadsEveryNameBackExactly) {
  std::vector<std::string> names;
  // Starts at 1 because a shell word cannot hold a zero byte.
  for (int c = 1; c < 256; ++c) {
    const std::string alone(1, static_cast<char>(c));
    std::string among = "a";
    among += alone;
    // The quote after the byte makes the quoting change form right behind it.
    among += "'b";
    names.push_back(alone);
    names.push_back(among);
  }
  names.push_back("caf\xC3\xA9 \xE2\x82\xAC\n\xF0\x9F\x98\x80'$x'");
  support::TempDirectory dir;
  // printf reuses its format for each argument, so every word comes back ended by a zero byte,
  // which no name contains.
  std::string script = "printf '%s\\0'";
  for (const std::string& name : names) {
    for (const std::string& q : {quote_name(name), quote_always(name)}) script.append(" ").append(q);
  }
  fixture::write_bytes(dir.file("script"), std::vector<unsigned char>(script.begin(), script.end()));
  const fixture::Outcome run = fixture::run(fixture::command_in(dir.path(), {"/bin/bash", dir.file("script")}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  std::string expected;
  // Two copies per name, in the order the script lists its two forms.
  for (const std::string& name : names) expected += name + '\0' + name + '\0';
  EXPECT_EQ(out, expected);
  for (const std::string& name : names) {
    for (const std::string& q : {quote_name(name), quote_always(name)}) {
      // With a signed char, the bytes of printable UTF-8 would be negative and fail the test
      // against 0x20.
      for (const unsigned char c : q) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control byte in " << q;
    }
  }
}

}  // namespace
}  // namespace dtaview
