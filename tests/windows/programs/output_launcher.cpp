// Runs a program with a standard output that a shell cannot give it, as another process
// sharing the handle might have left it, and exits with the program's exit status:
//
//   output_launcher.exe nowait-pipe PROGRAM [ARGUMENT...]
//     a pipe this launcher has set to PIPE_NOWAIT and filled: the program's first write
//     finds no room and must wait for it. After 1.5 s the launcher reads the pipe empty
//     and waits for the program to end; it prints what the program wrote (after the
//     filler) on its own standard output, and on standard error "waited" or "did not
//     wait" (whether the program was still running when the reading began).
//   output_launcher.exe shared-file NAME PROGRAM [ARGUMENT...]
//     the file NAME, opened (or created) for writing with every kind of sharing allowed
//     and positioned at its end, as an appending redirection that lets others write too.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int UsageStatus = 2;
constexpr int SetupStatus = 3;

HANDLE FullNoWaitPipe(HANDLE* reader, DWORD* filled) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE writer = nullptr;
  if (!CreatePipe(reader, &writer, &inherited, 4096)) return nullptr;
  SetHandleInformation(*reader, HANDLE_FLAG_INHERIT, 0);
  DWORD mode = PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(writer, &mode, nullptr, nullptr)) return nullptr;
  const char filler[256] = {};
  *filled = 0;
  for (DWORD written = 1; written > 0;) {
    if (!WriteFile(writer, filler, sizeof filler, &written, nullptr)) return nullptr;
    *filled += written;
  }
  return writer;
}

HANDLE SharedFileAtItsEnd(const char* name) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER none{};
  if (!SetFilePointerEx(file, none, nullptr, FILE_END)) return nullptr;
  return file;
}

bool Start(char** argv, HANDLE output, PROCESS_INFORMATION* child) {
  std::string command;
  for (char** arg = argv; *arg != nullptr; ++arg) command += std::string(arg == argv ? "\"" : " \"") + *arg + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  return CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, child);
}

int ExitStatusOf(const PROCESS_INFORMATION& child) {
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}

} // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  PROCESS_INFORMATION child{};
  if (argc >= 3 && std::strcmp(argv[1], "nowait-pipe") == 0) {
    HANDLE reader = nullptr;
    DWORD filled = 0;
    const HANDLE writer = FullNoWaitPipe(&reader, &filled);
    if (writer == nullptr || !Start(argv + 2, writer, &child)) return SetupStatus;
    CloseHandle(writer);
    Sleep(1500);
    const bool waited = WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT;
    std::string bytes;
    char chunk[4096];
    for (DWORD got = 0; ReadFile(reader, chunk, sizeof chunk, &got, nullptr) && got > 0;) bytes.append(chunk, got);
    const int status = ExitStatusOf(child);
    if (bytes.size() >= filled) std::fwrite(bytes.data() + filled, 1, bytes.size() - filled, stdout);
    std::fputs(waited ? "waited\n" : "did not wait\n", stderr);
    return status;
  }
  if (argc >= 4 && std::strcmp(argv[1], "shared-file") == 0) {
    const HANDLE file = SharedFileAtItsEnd(argv[2]);
    if (file == nullptr || !Start(argv + 3, file, &child)) return SetupStatus;
    CloseHandle(file);
    return ExitStatusOf(child);
  }
  std::fputs("usage: output_launcher nowait-pipe PROGRAM [ARGUMENT...]\n"
             "       output_launcher shared-file NAME PROGRAM [ARGUMENT...]\n",
             stderr);
  return UsageStatus;
}
