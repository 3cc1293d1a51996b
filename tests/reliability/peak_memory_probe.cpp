// peak_memory_probe FILE PROGRAM [ARGS...]: runs PROGRAM, writes its peak
// resident memory in kB to FILE, and ends as PROGRAM ended. When FILE cannot
// be written it says so and exits 125 whatever PROGRAM did: a peak that is
// not reported must not pass for one.
//
// A process started straight from a large one (a test process) reports the
// parent's memory as its own peak: the pages it shares after fork count
// until exec, and the peak survives exec. Started from this small program,
// the peak is PROGRAM's own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory_probe FILE PROGRAM [ARGS...]\n");
        return 125;
    }
    const pid_t pid = fork();
    if (pid < 0) return 125;
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 125;
    std::FILE* out = std::fopen(argv[1], "w");
    const bool written = out && std::fprintf(out, "%ld\n", usage.ru_maxrss) > 0;
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "peak_memory_probe: cannot write %s\n", argv[1]);
        return 125;
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
