/*
 * Reads the input as Y4M from memory, from a file and once more after a pass through the writer,
 * and compares the outcomes. ReadClip turns each reading into an Outcome, so that a refusal can be
 * compared like any other result. The memory reading is the standard for the other two. The file
 * reading is compared even for a refused input, while the writing pass needs a clip that was
 * accepted and read to its last frame.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/frame_pixels.h"
#include "fuzz/fuzz_entries.h"
#include "host/environment.h"
#include "host/script_error.h"
#include "host/sources/y4m_source.h"
#include "host/sources/y4m_writer.h"

namespace {

// Enough to reach every frame of an input of the sizes libFuzzer makes.
constexpr int kMaxFramesRead = 1000;

// Frames read before a refusal stay in the list, so two refused readings are equal only if they
// also got equally far.
struct Outcome {
    bool refused = false;
    VideoInfo vi;
    std::vector<std::vector<uint8_t>> frames;
};

// Opens the clip with `open`, then requests every frame in order, and once
// more the first and the last (served from the cache, or decoded again).
template <typename Open>
Outcome ReadClip(Open open) {
    Outcome outcome;
    Environment env;
    try {
        // The clip belongs to the try block and env to the function, so the clip is released while
        // its environment still exists.
        PClip clip(open());
        outcome.vi = clip->GetVideoInfo();
        const int count = outcome.vi.num_frames < kMaxFramesRead ? outcome.vi.num_frames : kMaxFramesRead;
        for (int n = 0; n < count; ++n) {
            PVideoFrame frame = clip->GetFrame(n, &env);
            outcome.frames.push_back(FramePixels(*frame.get(), outcome.vi));
        }
        if (count > 0) {
            // The repeats are read in full but not kept, so a difference in their pixels would not
            // show in the outcome.
            FramePixels(*clip->GetFrame(0, &env).get(), outcome.vi);
            FramePixels(*clip->GetFrame(count - 1, &env).get(), outcome.vi);
        }
    } catch (const ScriptError&) {
        outcome.refused = true;
    }
    return outcome;
}

// The same bytes as a file, which the reader reads with positional reads
// rather than from memory. A memory file keeps the disk out of it.
Outcome ReadAsFile(const uint8_t* data, size_t size, InjectedFault fault, std::string& problem) {
    const int fd = memfd_create("y4m", 0);
    if (fd < 0) {
        problem = "memfd_create failed";
        return {};
    }
    std::vector<uint8_t> bytes(data, data + size);
    if (fault == InjectedFault::kFileReadDiffers && size > 0) bytes.back() ^= 1;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // leaves done below size, which is reported once the descriptor is closed.
    while (done < size) {
        const ssize_t n = write(fd, bytes.data() + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The path leads to the memory file only while fd is open, so fd is closed after ReadClip has
    // finished. Opening it anew starts at offset 0, wherever the writing left off.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Outcome outcome = ReadClip([&] { return new Y4MSource(path); });
    close(fd);
    if (done != size) problem = "could not write the memory file";
    return outcome;
}

// The frames written out as Y4M.
std::vector<uint8_t> WriteY4M(const Outcome& read, const uint8_t* data, size_t size, std::string& problem) {
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (!out) {
        problem = "open_memstream failed";
        return {};
    }
    try {
        Environment env;
        // An Outcome holds copied pixels and no frames, so the source is opened again to give the
        // writer real ones.
        PClip clip(new Y4MSource(std::vector<uint8_t>(data, data + size), "fuzz input"));
        Y4MWriter writer(out, read.vi, "memory");
        for (size_t n = 0; n < read.frames.size(); ++n)
            writer.WriteFrame(*clip->GetFrame(static_cast<int>(n), &env).get());
    } catch (const ScriptError& e) {
        problem = std::string("writing a clip that was read failed: ") + e.what();
    }
    // buffer and length are settled only by a flush or a close, so the stream is closed before
    // they are read. The buffer is then the caller's to free.
    std::fclose(out);
    std::vector<uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

void InjectIntoWritten(InjectedFault fault, std::vector<uint8_t>& written) {
    if (fault == InjectedFault::kWrittenFrameDiffers && !written.empty()) written.back() ^= 1;
    if (fault == InjectedFault::kWrittenRateDiffers) {
        const std::string text(written.begin(), written.end());
        const size_t rate = text.find(" F");
        // Only a rate in the first line counts, as " F" could also occur in the pixels. The digit
        // goes right behind the F, so "F30:1" becomes "F130:1".
        if (rate != std::string::npos && rate < text.find('\n')) written.insert(written.begin() + rate + 2, '1');
    }
}

// The frame rate is left out here; FuzzY4MReader compares it separately after the writing pass.
bool SameFrames(const Outcome& a, const Outcome& b) {
    return a.refused == b.refused && a.frames == b.frames && a.vi.width == b.vi.width &&
           a.vi.height == b.vi.height && a.vi.pixel_type == b.vi.pixel_type && a.vi.num_frames == b.vi.num_frames;
}

}  // namespace

std::string FuzzY4MReader(const uint8_t* data, size_t size, InjectedFault fault) {
    const Outcome from_memory =
        ReadClip([&] { return new Y4MSource(std::vector<uint8_t>(data, data + size), "fuzz input"); });
    std::string problem;
    const Outcome from_file = ReadAsFile(data, size, fault, problem);
    // Once a problem is set the outcome may be empty or come from a file cut short, so comparing
    // it would blame the reader.
    if (!problem.empty()) return problem;
    if (!SameFrames(from_memory, from_file)) return "memory and file reads of the same bytes differ";
    if (from_memory.refused) return "";
    // A longer clip was read only in part. Of 1200 frames just 1000 would be written, and the
    // frame counts would differ without any error in the reader.
    if (from_memory.vi.num_frames > kMaxFramesRead) return "";

    std::vector<uint8_t> written = WriteY4M(from_memory, data, size, problem);
    if (!problem.empty()) return problem;
    InjectIntoWritten(fault, written);
    const Outcome again = ReadClip([&] { return new Y4MSource(written, "written again"); });
    if (again.refused) return "the reader refuses what the writer wrote";
    if (!SameFrames(from_memory, again)) return "frames written as Y4M read back differently";
    // The two numbers are compared one by one and not as a ratio, so 50:2 coming back as 25:1 is
    // reported.
    if (again.vi.fps_numerator != from_memory.vi.fps_numerator ||
        again.vi.fps_denominator != from_memory.vi.fps_denominator)
        return "the frame rate does not survive writing";
    return "";
}
