/*
 * Runs a program as a child process and collects its exit, its output and, if asked, its peak
 * memory. StartProcess forks and returns at once, so several children can run side by side;
 * WaitProcess then waits for one of them and reads the files it wrote. Those files lie in the
 * working directory and carry the run's name, so runs that overlap in one directory need different
 * names.
 */
#include "tests/reliability/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// In the child, after fork: only async-signal-safe calls until exec.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessOptions& options,
                            const std::string& out_path, const std::string& err_path) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setpgid(0, 0);  // its own group, so that a time-out ends its children too
    // Comes before the opens and the exec, so a relative stdin or program path is looked up from
    // this directory.
    if (chdir(options.cwd.c_str()) != 0) _exit(126);
    const int in = open(options.stdin_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.address_space_limit_mb > 0) {
        rlimit limit;
        // The hard limit is lowered as well, so an unprivileged program cannot raise it again. The
        // limit survives exec and is inherited by further children.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.address_space_limit_mb) * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
    }
    // Returns only on failure, and does not search PATH. Exit code 127 then means the program did
    // not start, 126 that its set-up failed.
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

RunningProcess StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                            const std::string& name) {
    RunningProcess p;
    p.out_path = options.cwd + "/" + name + ".stdout";
    p.err_path = options.cwd + "/" + name + ".stderr";
    p.timeout_seconds = options.timeout_seconds;
    std::vector<std::string> command = argv;
    if (options.measure_peak_memory) {
        p.peak_memory_path = options.cwd + "/" + name + ".peak";
        // The probe becomes the program started: {a, b} turns into {probe, peak file, a, b}.
        command.insert(command.begin(), {PEAK_MEMORY_PROBE, p.peak_memory_path});
    }
    p.pid = fork();
    if (p.pid == 0) ExecChild(command, options, p.out_path, p.err_path);
    return p;
}

ProcessResult WaitProcess(const RunningProcess& process) {
    ProcessResult r;
    if (process.pid < 0) return r;
    // Time counts from this call, not from the start of the process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(process.timeout_seconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(process.pid, &status, WNOHANG);
        if (done == process.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            // The negative number addresses the whole group, so the measured program dies with the
            // probe. The waitpid after it reaps the child.
            kill(-process.pid, SIGKILL);
            waitpid(process.pid, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exited = !r.timed_out && WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (!process.peak_memory_path.empty()) r.max_rss_kb = ParsePeakMemoryKb(ReadFile(process.peak_memory_path));
    r.out = ReadFile(process.out_path);
    r.err = ReadFile(process.err_path);
    return r;
}

long ParsePeakMemoryKb(const std::string& text) {
    // At most 18 digits and the line end get through, which a 64-bit long holds without overflow.
    // Text without a final line end, as from a write cut short, is refused.
    if (text.size() < 2 || text.size() > 19 || text.back() != '\n') return -1;
    long kb = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        kb = kb * 10 + (text[i] - '0');
    }
    return kb > 0 ? kb : -1;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    return WaitProcess(StartProcess(argv, options, "process"));
}
