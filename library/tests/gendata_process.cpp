/*
 * Starts GENDATA_BINARY in its own temporary directory and gathers its exit status, piped output
 * and data file into one ProgramRun.
 */
#include "gendata_process.h"

#include "tests/support/process_runner.h"

namespace library_test {

ProgramRun run_gendata(const std::string& reading) {
  const support::TempDirectory work;
  support::Command command;
  command.argv = {GENDATA_BINARY};
  command.environment = {"GENDATA_CLOCK=" + reading};
  command.directory = work.path();
  command.output = support::Output::Pipe;
  const support::Outcome outcome = support::Run(command);
  ProgramRun run;
  run.status = outcome.exited ? outcome.status : -1;
  run.report = outcome.output;
  run.errors = outcome.errors;
  const std::string data_file = work.file("TEST.DTA");
  // A run that stops before writing TEST.DTA leaves the file member empty.
  if (support::PathExists(data_file)) run.file = support::ReadFile(data_file);
  return run;
}

}  // namespace library_test
