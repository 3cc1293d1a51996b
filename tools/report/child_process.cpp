/*
 * Starts a program and talks to it through pipes, written twice over one interface: first with
 * Win32 handles, then with POSIX descriptors, ReadAll being built on whichever Read was compiled.
 * The constructor makes the pipes asked for, gives the program its ends, closes our copies of
 * those and keeps the others in Impl. A caller writes, calls CloseInput so that the program sees
 * the end of its input, reads, and takes the exit code from Wait, which remembers it.
 */
#include "tools/report/child_process.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    // An empty argument is quoted too: bare, it would vanish and shift the ones after it.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    // Backslashes are literal unless they come before a quote: there each
    // one is doubled, and the quote escaped.
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are held back until the next character shows whether they come before a quote.
      // Two of them and a quote come out as 2 * 2 + 1 = 5 backslashes and the quote; two before a
      // letter stay two.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

#ifdef _WIN32

struct ChildProcess::Impl {
  PROCESS_INFORMATION process{};
  HANDLE input = nullptr, output = nullptr;
  bool waited = false;
  int code = -1;
};

namespace {

// A pipe whose one end the child inherits.
void MakePipe(HANDLE& ours, HANDLE& theirs, bool child_reads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) throw ChildProcessError("cannot make a pipe");
  ours = child_reads ? write_end : read_end;
  theirs = child_reads ? read_end : write_end;
  // The security attributes make both ends inheritable; ours must not be, or the program would
  // hold its own copy of it and, reading, never see the end of its input.
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool pipe_input, bool pipe_output,
                           const std::string& error_path)
    : impl_(new Impl) {
  HANDLE child_in = GetStdHandle(STD_INPUT_HANDLE), child_out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE child_err = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE err_file = nullptr;
  try {
    if (pipe_input) MakePipe(impl_->input, child_in, true);
    if (pipe_output) MakePipe(impl_->output, child_out, false);
    if (!error_path.empty()) {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      err_file = CreateFileA(error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (err_file == INVALID_HANDLE_VALUE) throw ChildProcessError("cannot write " + error_path);
      child_err = err_file;
    }
  } catch (...) {
    delete impl_;
    throw;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = child_in;
  si.hStdOutput = child_out;
  si.hStdError = child_err;
  std::string line = WindowsCommandLine(argv);
  // With no program name given apart, the command line's first word is looked up, PATH included.
  // Handles have to be inherited (TRUE) for the three in si to reach the program.
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &impl_->process);
  // Fetched before the CloseHandle calls below, which can overwrite it.
  const DWORD error = GetLastError();
  // As long as we held the program's end of the output pipe, Read would never come to the end.
  if (pipe_input) CloseHandle(child_in);
  if (pipe_output) CloseHandle(child_out);
  if (err_file) CloseHandle(err_file);
  if (!started) {
    if (impl_->input) CloseHandle(impl_->input);
    if (impl_->output) CloseHandle(impl_->output);
    delete impl_;
    throw ChildProcessError(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                ? argv[0] + " not found (install it, or put it on PATH)"
                                : "cannot start " + argv[0]);
  }
}

// The pipes go before the wait: a program waiting for input sees its end, and one stuck on a full
// output pipe has its write fail. Waiting first could last for ever.
ChildProcess::~ChildProcess() {
  CloseInput();
  if (impl_->output) CloseHandle(impl_->output);
  Wait();
  CloseHandle(impl_->process.hProcess);
  CloseHandle(impl_->process.hThread);
  delete impl_;
}

size_t ChildProcess::Read(void* data, size_t size) {
  DWORD got = 0;
  if (!impl_->output || !ReadFile(impl_->output, data, static_cast<DWORD>(size), &got, nullptr)) return 0;
  return got;
}

bool ChildProcess::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD put = 0;
    if (!impl_->input || !WriteFile(impl_->input, p, static_cast<DWORD>(size), &put, nullptr)) return false;
    p += put;
    size -= put;
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (impl_->input) CloseHandle(impl_->input);
  impl_->input = nullptr;
}

int ChildProcess::Wait() {
  if (!impl_->waited) {
    WaitForSingleObject(impl_->process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(impl_->process.hProcess, &code);
    impl_->code = static_cast<int>(code);
    impl_->waited = true;
  }
  return impl_->code;
}

#else

struct ChildProcess::Impl {
  pid_t pid = -1;
  int input = -1, output = -1;
  bool waited = false;
  int code = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool pipe_input, bool pipe_output,
                           const std::string& error_path)
    : impl_(new Impl) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  auto close_all = [&] {
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
  };
  // O_CLOEXEC keeps these descriptors out of the new program; the copies that dup2 makes at 0 and
  // 1 do not carry the flag and stay open there.
  if ((pipe_input && pipe2(in, O_CLOEXEC) != 0) || (pipe_output && pipe2(out, O_CLOEXEC) != 0)) {
    close_all();
    delete impl_;
    throw ChildProcessError(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_input) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (pipe_output) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (!error_path.empty()) posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(),
                                                            O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int error = posix_spawnp(&impl_->pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_input) close(in[0]), in[0] = -1;
  if (pipe_output) close(out[1]), out[1] = -1;
  if (error != 0) {
    // The destructor does not run when a constructor throws, so our ends and Impl are released
    // here.
    close_all();
    delete impl_;
    throw ChildProcessError(error == ENOENT ? argv[0] + " not found (install it, or put it on PATH)"
                                            : "cannot start " + argv[0] + ": " + std::strerror(error));
  }
  impl_->input = in[1];
  impl_->output = out[0];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (impl_->output >= 0) close(impl_->output);
  Wait();
  delete impl_;
}

size_t ChildProcess::Read(void* data, size_t size) {
  if (impl_->output < 0) return 0;
  for (;;) {
    const ssize_t got = read(impl_->output, data, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool ChildProcess::Write(const void* data, size_t size) {
  if (impl_->input < 0) return false;
  // A program that stops reading must not end this one with SIGPIPE: the
  // write fails instead, with EPIPE.
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  // The setting is the whole process's, so the earlier one is kept in `before`; the loop leaves by
  // break, not return, to reach the line that puts it back.
  sigaction(SIGPIPE, &ignore, &before);
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    const ssize_t put = write(impl_->input, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    p += put;
    size -= static_cast<size_t>(put);
  }
  sigaction(SIGPIPE, &before, nullptr);
  return ok;
}

void ChildProcess::CloseInput() {
  if (impl_->input >= 0) close(impl_->input);
  impl_->input = -1;
}

int ChildProcess::Wait() {
  // An ended process can be waited for once; later calls, the destructor's among them, get the
  // remembered code.
  if (!impl_->waited && impl_->pid > 0) {
    int status = 0;
    while (waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    impl_->waited = true;
  }
  return impl_->code;
}

#endif

bool ChildProcess::ReadAll(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const size_t got = Read(p, size);
    // A pipe hands over what it holds, often less than asked, hence the loop. At false the first
    // bytes of `data` may already be overwritten.
    if (got == 0) return false;
    p += got;
    size -= got;
  }
  return true;
}
