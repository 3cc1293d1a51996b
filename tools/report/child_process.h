// A program run with an argument vector, never through a shell, so that no
// argument (a clip's file name) can change what runs; its standard input
// and output piped to us where asked.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

class ChildProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ChildProcess {
 public:
  // Starts argv[0], looked up on PATH, with `argv`. Its standard error goes
  // to the file `error_path` ("": ours). Throws ChildProcessError when the
  // program cannot be started (not found, say).
  ChildProcess(const std::vector<std::string>& argv, bool pipe_input, bool pipe_output,
               const std::string& error_path);
  ~ChildProcess();  // closes the pipes and waits for the program
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads up to `size` bytes of its output; 0 at its end.
  size_t Read(void* data, size_t size);
  // Reads exactly `size` bytes; false at the end of its output before that.
  bool ReadAll(void* data, size_t size);
  // Writes all of `data` to its input; false when it no longer reads.
  bool Write(const void* data, size_t size);
  void CloseInput();
  // Waits for it to end: its exit code, or -1 when a signal ended it.
  int Wait();

 private:
  struct Impl;
  Impl* impl_;
};

// The Windows command line that hands `argv` to a program unchanged, by the
// quoting rules of the C runtime's argument parser (CommandLineToArgvW).
std::string WindowsCommandLine(const std::vector<std::string>& argv);
