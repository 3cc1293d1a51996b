// Runs a program as a user would, with a time limit, an optional address
// space limit and its own working folder, and reports how it ended: exit
// code or signal, standard output and error, and its peak memory.
#pragma once

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

struct ProcessResult {
    bool exited = false;    // ended by exit(); false: by a signal or the time limit
    int code = -1;          // exit code when exited
    int signal = 0;         // the signal that ended it, if any
    bool timed_out = false; // killed when the time limit passed
    long max_rss_kb = -1;   // peak resident memory when measured; -1: none reported
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string cwd;                      // required
    std::string stdin_path = "/dev/null";
    int timeout_seconds = 60;
    long address_space_limit_mb = 0;      // 0: none
    bool measure_peak_memory = false;     // through peak_memory_probe
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// The peak in kB that peak_memory_probe wrote: a positive number and a line
// end, or -1 for anything else (nothing written, a cut or garbled number).
long ParsePeakMemoryKb(const std::string& text);

// Starts a program without waiting; Wait collects it. For runs that must
// overlap in time.
struct RunningProcess {
    int pid = -1;
    std::string out_path;
    std::string err_path;
    std::string peak_memory_path;
    int timeout_seconds = 60;
};
RunningProcess StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                            const std::string& name);
ProcessResult WaitProcess(const RunningProcess& process);

