/*
 * Builds the command that runs gendata at a given clock reading and, for a whole run, passes that
 * command to a sandbox that is removed when the call returns.
 */
#include "tests/support/gendata_at.h"

#include <algorithm>
#include <utility>

namespace support {

namespace {

constexpr char ClockEntryName[] = "GENDATA_CLOCK=";

} // namespace

const char* const GendataPath = GENDATA_PATH;

std::string ClockEntry(const std::string& reading) { return ClockEntryName + reading; }

Command GendataAt(const std::string& reading, const std::string& directory, std::vector<std::string> environment) {
  Command command;
  command.argv = {GendataPath};
  command.directory = directory;
  // The prefix includes the '=', so GENDATA_CLOCKS=1 is kept. Dropping earlier entries matters
  // because the first GENDATA_CLOCK entry decides.
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with(ClockEntryName); });
  environment.push_back(ClockEntry(reading));
  command.environment = std::move(environment);
  return command;
}

RunResult RunGendataAt(const std::string& reading, Output output) {
  const Sandbox sandbox;
  Command command = GendataAt(reading, sandbox.directory());
  command.output = output;
  if (output == Output::File) command.outputPath = sandbox.outputPath();
  return sandbox.Start(std::move(command));
}

} // namespace support
