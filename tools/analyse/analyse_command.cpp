/*
 * Runs the analyse command from its arguments to its exit code. AnalyseCommand makes one Input per
 * file named and starts worker threads that take inputs in turn; each has Analyse open the source,
 * check the log paths, measure the clip and leave scores or an error in the Input. The calling
 * thread waits for the inputs in the order given and prints their reports. One mutex guards the
 * next index and the done flags; an Input belongs to its worker until done is set, and to the
 * calling thread from then on.
 */
#include "tools/analyse/analyse_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "tools/analyse/analyse_options.h"
#include "tools/analyse/libav_source.h"
#include "tools/analyse/log_file.h"
#include "tools/analyse/scoring_pipeline.h"
#include "tools/analyse/y4m_stream_source.h"
#include "tools/report/block_log.h"
#include "tools/report/json_report.h"
#include "tools/report/report_command.h"
#include "tools/report/summary_table.h"
#include "tools/report/verdict.h"
#include "tools/run/progress_line.h"
#include "vantrice_version.h"

namespace {

// One input, from its name to its scores.
struct Input {
    std::string name;     // as given
    std::string display;  // in messages and the summary
    std::string log;      // where its log goes; empty: none
    std::vector<FrameScores> frames;
    BlockLog blocks;  // each frame's blocks kept (its `scores` left empty: they are `frames`)
    std::vector<double> seconds;  // each frame's presentation time; < 0: unknown
    // A numerator of 0 stands for no known rate; the report's clock then keeps the rate it had
    // from the options.
    unsigned fps_numerator = 0, fps_denominator = 1;
    std::string error;  // why it could not be analysed; empty: it was
    std::string warning;
    bool done = false;
};

// The report's record of a frame's blocks kept.
FrameBlocks BlocksOf(const FrameMeasure& m) {
    FrameBlocks f;
    f.frame = static_cast<uint32_t>(m.frame);
    f.blocks.resize(static_cast<size_t>(m.blocks.count));
    for (int i = 0; i < m.blocks.count; ++i) {
        BlockScores& b = f.blocks[static_cast<size_t>(i)];
        b.column = m.blocks.block[i].column;
        b.row = m.blocks.block[i].row;
        for (int c = 0; c < kColumns; ++c) b.score[c] = m.blocks.block[i].score[c];
    }
    return f;
}

// Whether `path` names the file the input is.
bool IsTheInput(const std::string& input, const std::string& path) {
    // Device and inode are compared, not spelling, so a link or another path to the same file is
    // caught. A path that does not exist yet fails stat and cannot match, and neither can standard
    // input.
    struct stat clip {}, named {};
    return input != "-" && stat(input.c_str(), &clip) == 0 && stat(path.c_str(), &named) == 0 &&
           clip.st_dev == named.st_dev && clip.st_ino == named.st_ino;
}

// The progress of several inputs at once, drawn as one line.
class SharedProgress {
public:
    SharedProgress(bool enabled, const std::string& label) : line_(stderr, enabled, 0, label) {}
    void Expect(long long frames) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The total grows as each input is opened: two clips of 100 and 250 expected frames show
        // 100, then 350.
        expected_ += frames;
        line_.SetTotal(expected_);
    }
    void Frame() {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.Update(++done_);
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        line_.Finish(done_);
    }

private:
    std::mutex mutex_;
    ProgressLine line_;
    long long expected_ = 0, done_ = 0;
};

// Threads that measure frame pairs for one input: decoding keeps most cores
// busy, and a pass over two frames costs a small part of decoding one.
int MeasuringThreads(int jobs) {
    // hardware_concurrency may return 0 when it cannot tell, which counts here as one core.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // With 16 cores, one job gets 16 / 6 = 2 threads; eight jobs give 16 / 48 = 0, raised to 1; 64
    // cores and one job give 10, cut to 4.
    return std::clamp(cores / (6 * jobs), 1, 4);
}

// Runs on a worker thread, where an escaping exception would end the whole program, so failures
// are caught here and become input.error while the other inputs go on.
void Analyse(Input& input, const AnalyseOptions& o, SharedProgress& progress) {
    try {
        std::unique_ptr<FrameSource> source;
        // Borrowed from source, which owns the object; null for standard input. It is kept to ask
        // for the damage count after measuring.
        LibavSource* file = nullptr;
        if (input.name == "-") {
            if (isatty(STDIN_FILENO))
                throw AnalyseError("is a terminal: pipe Y4M into it, e.g. ffmpeg -i FILE -f yuv4mpegpipe - | vantrice analyse -");
            source = std::make_unique<Y4MStreamSource>(stdin, input.display);
        } else {
            auto opened = std::make_unique<LibavSource>(input.name);
            file = opened.get();
            source = std::move(opened);
        }
        const SourceInfo& info = source->Info();
        input.fps_numerator = info.fps_numerator;
        input.fps_denominator = info.fps_denominator;
        progress.Expect(info.frames_expected);
        std::unique_ptr<LogFile> log, blocks_file;
        const std::string blocks_path = BlockLogPath(input.log);
        // Both paths are checked before any LogFile is made, because making the log replaces an
        // existing file and would destroy the clip about to be read.
        if (!input.log.empty() && IsTheInput(input.name, input.log))
            throw AnalyseError("is the log named (" + input.log + "): it would be overwritten; name another log");
        if (!input.log.empty() && IsTheInput(input.name, blocks_path))
            throw AnalyseError("is the block file of the log named (" + blocks_path +
                               "): it would be overwritten; name another log");
        if (!input.log.empty()) log = std::make_unique<LogFile>(input.log);
        // Beside a log of its own making only: a device or a pipe has no folder to hold it.
        if (log && log->Regular()) blocks_file = std::make_unique<LogFile>(blocks_path, "the block file");
        const PairScorer scorer(o.threshold);
        // The callback appends to the input's vectors and writes the files without a lock, so it
        // must be called by one thread at a time and in frame order.
        MeasureClip(*source, scorer, MeasuringThreads(o.jobs), [&](const FrameMeasure& m, double seconds) {
            FrameScores f;
            f.frame = static_cast<uint32_t>(m.frame);
            for (int c = 0; c < kColumns; ++c) f.score[c] = static_cast<uint32_t>(m.scores[c]);
            // Must be tested before the push below: the first frame's size fixes the block grid
            // and the header. A clip with no frames leaves the block file without a header.
            if (input.frames.empty()) {
                input.blocks.grid = BlockGridShapeOf(m.width, m.height);
                if (blocks_file) blocks_file->Write(BlockLogHeader(input.blocks.grid));
            }
            input.frames.push_back(f);
            input.blocks.frames.push_back(BlocksOf(m));
            input.seconds.push_back(seconds);
            if (log) log->Write(m);
            if (blocks_file) blocks_file->Write(BlockLogLine(f, input.blocks.frames.back()));
            progress.Frame();
        });
        if (log) log->Close();
        if (blocks_file) blocks_file->Close();
        if (file && file->Damage() > 0)
            input.warning = std::to_string(file->Damage()) +
                            " packets could not be read or decoded and were passed over (as ffmpeg passes over "
                            "them): the file is damaged, and the report covers the frames that decoded";
    } catch (const AnalyseError& e) {
        input.error = e.what();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its clause must come first to give this
        // message.
        input.error = "out of memory";
    } catch (const std::exception& e) {
        input.error = e.what();
    }
    // A failed input gets no report, so its partial scores are dropped; clear alone would keep the
    // memory, hence shrink_to_fit.
    if (!input.error.empty()) {
        input.frames.clear();
        input.frames.shrink_to_fit();
        input.blocks = {};
    }
}

}  // namespace

int AnalyseCommand(const std::vector<std::string>& args, const std::string& program) {
    const char* name = program.c_str();
    AnalyseOptions o;
    try {
        o = ParseAnalyseOptions(args);
    } catch (const AnalyseUsageError& e) {
        std::fprintf(stderr, "%s: %s\n%s", name, e.message.c_str(), AnalyseUsageText(program).c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(AnalyseUsageText(program).c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s %s\n", name, VANTRICE_VERSION);
        return 0;
    }

    if (!o.logs.empty()) {
        std::error_code error;
        std::filesystem::create_directories(o.logs, error);
        if (error || !std::filesystem::is_directory(o.logs)) {
            std::fprintf(stderr, "%s: cannot make the folder %s for the logs: %s\n", name, o.logs.c_str(),
                         error ? error.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }
    // Sized once and never grown, because the workers hold references to its elements.
    std::vector<Input> inputs(o.inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        Input& in = inputs[i];
        in.name = o.inputs[i];
        in.display = in.name == "-" ? "standard input" : in.name;
        if (!o.log.empty()) in.log = o.log;
        if (!o.logs.empty()) {
            const std::string file_name = FileNameOf(in.name);
            // The count includes the input itself, so above 1 means a clash: a/x.avi and b/x.avi
            // both get shared = true.
            const bool shared = std::count_if(o.inputs.begin(), o.inputs.end(), [&](const std::string& other) {
                                    return FileNameOf(other) == file_name;
                                }) > 1;
            in.log = LogPathInFolder(o.logs, in.name, shared);
        }
    }

    const bool show_progress = !o.quiet && (o.force_progress || isatty(STDERR_FILENO));
    const bool many = inputs.size() > 1;
    SharedProgress progress(show_progress && o.jobs > 1, std::to_string(inputs.size()) + " inputs");

    // Inputs are analysed `jobs` at a time; their reports come in the order given.
    std::mutex mutex;
    std::condition_variable finished;
    size_t next_input = 0;
    auto work = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (next_input == inputs.size()) return;
                i = next_input++;
            }
            if (o.jobs == 1) {
                SharedProgress own(show_progress, inputs[i].display);
                Analyse(inputs[i], o, own);
                own.Finish();
            } else {
                Analyse(inputs[i], o, progress);
            }
            {
                // Without the lock the flag could change between the waiting thread's test and its
                // sleep, and the notification would be lost.
                std::lock_guard<std::mutex> lock(mutex);
                inputs[i].done = true;
            }
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // No more threads than inputs: 8 jobs for 3 files start 3.
    for (int j = 0; j < std::min<int>(o.jobs, static_cast<int>(inputs.size())); ++j) workers.emplace_back(work);

    int status = 0;
    std::string table = SummaryHeader();
    std::vector<std::string> records;
    for (Input& in : inputs) {
        {
            // A later input that finishes first is held until its turn.
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return in.done; });
        }
        if (!in.error.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", name, in.display.c_str(), in.error.c_str());
            status = 1;
            continue;
        }
        if (!in.warning.empty()) std::fprintf(stderr, "%s: %s: warning: %s\n", name, in.display.c_str(), in.warning.c_str());
        // A copy for each input, so that the name, clock and cleared JSON path set below do not
        // carry over to the next.
        ReportOutputs outputs = o.outputs;
        if (outputs.report.input.empty() && in.name != "-") outputs.report.input = in.name;
        if (in.fps_numerator && in.fps_denominator) outputs.report.clock.rate = {in.fps_numerator, in.fps_denominator};
        // Each frame's own time where every frame has one (a variable rate
        // shows only there); else the rate alone.
        if (std::none_of(in.seconds.begin(), in.seconds.end(), [](double t) { return t < 0; }))
            outputs.report.clock.times = std::move(in.seconds);
        // Several inputs: the JSON holds them all, written at the end.
        const bool text = !many || o.outputs.json != "-";
        if (many) outputs.json.clear();
        if (many && text) {
            std::printf("== %s\n", in.display.c_str());
            std::fflush(stdout);
        }
        if (text && WriteReports(in.display, in.frames, outputs, program, &in.blocks) != 0) status = 1;
        if (many) {
            AnalysisOptions options = outputs.analysis;
            // Borrows the blocks, so they must live until the analysis below is made.
            options.blocks = &in.blocks.frames;
            const ClipAnalysis analysis = AnalyseScores(in.frames, options);
            table += SummaryLine(in.display, analysis);
            if (!o.outputs.json.empty())
                records.push_back(JsonReport(in.display, in.frames, analysis, outputs.report, false));
            if (text) std::printf("\n");
        }
        // Releases each input once reported, so a long list does not keep every clip's scores to
        // the end.
        in.frames.clear();
        in.frames.shrink_to_fit();
        in.blocks = {};
    }
    // Joined before Finish so that no worker can still draw on the shared line.
    for (std::thread& t : workers) t.join();
    if (o.jobs > 1) progress.Finish();
    if (many) {
        if (!o.outputs.json.empty() && !WriteReportFile(o.outputs.json, JsonSummary(records), program)) status = 1;
        // With the JSON on standard output, the table stays out of it, as the text reports did
        // above.
        if (o.outputs.json != "-") {
            std::fputs(table.c_str(), stdout);
            std::fflush(stdout);
        }
    }
    return status;
}
