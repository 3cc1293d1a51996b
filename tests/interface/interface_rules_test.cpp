// The interface's inline code, on objects made by hand: what each side's
// copy of it does to the other side's counts.
#include <gtest/gtest.h>

#include "interface/host_interface.h"

// GCC follows the deletion in one inlined release into the next release of
// the same clip, not knowing the count that keeps it alive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace {

// Keeps the pixels, the buffer and the frame in one stack object, so a test can still read both
// counts after the last reference has gone. The three rows start at bytes 8, 16 and 24 of the 32,
// and the last ends at 30, so the layout stays inside the array.
struct FrameOnStack {
    unsigned char pixels[32] = {};
    VideoFrameBuffer vfb;
    VideoFrame frame;
    FrameOnStack() {
        vfb.data = pixels;
        vfb.data_size = 32;
        vfb.refcount = 1;  // the host counts a live frame once in its buffer
        frame.vfb = &vfb;
        frame.offset = 8;
        frame.pitch = 8;
        frame.row_size = 6;
        frame.height = 3;
    }
};

// A frame lives on the stack here: deleting it would crash the test.
TEST(PVideoFrameRules, ReferencesCountTheFrameAndTheLastOneLetsGoOfTheBuffer) {
    // Declared outside the block below, because the counts are read again once the references in
    // it are destroyed.
    FrameOnStack s;
    {
        PVideoFrame a(&s.frame);
        EXPECT_EQ(s.frame.refcount, 1);
        EXPECT_EQ(s.vfb.refcount, 1);
        PVideoFrame b = a;
        PVideoFrame c;
        c = b;
        EXPECT_EQ(s.frame.refcount, 3);
        EXPECT_EQ(s.vfb.refcount, 1);
        // `same` names c itself, so the next line is a self-assignment; the count must come out of
        // it at 3, neither raised nor lowered.
        const PVideoFrame& same = c;
        c = same;
        EXPECT_EQ(s.frame.refcount, 3);
        // The cast selects the move: c hands its reference over and is left empty, so a, b and
        // moved still make 3.
        PVideoFrame moved(static_cast<PVideoFrame&&>(c));
        EXPECT_FALSE(c);
        EXPECT_EQ(s.frame.refcount, 3);
        b.Reset();
        // Assigning an empty reference lets go of the held frame. With b reset just before, the
        // count goes from 3 to 1, and a alone remains.
        moved = PVideoFrame();
        EXPECT_EQ(s.frame.refcount, 1);
        EXPECT_EQ(s.vfb.refcount, 1);
        EXPECT_EQ(a->GetReadPtr(), s.pixels + 8);
        EXPECT_EQ(a->GetPitch(), 8);
        EXPECT_EQ(a->GetRowSize(), 6);
        EXPECT_EQ(a->GetHeight(), 3);
    }
    // The destructor of a took the frame's count from 1 to 0, and only that last step takes the
    // buffer's single count away.
    EXPECT_EQ(s.frame.refcount, 0);
    EXPECT_EQ(s.vfb.refcount, 0);
}

TEST(PVideoFrameRules, AssigningAnotherFrameDropsTheOld) {
    FrameOnStack first, second;
    PVideoFrame p(&first.frame);
    // The temporary also counts second.frame until the statement ends, so the 1 expected below is
    // p's reference alone.
    p = PVideoFrame(&second.frame);
    EXPECT_EQ(first.frame.refcount, 0);
    EXPECT_EQ(first.vfb.refcount, 0);
    EXPECT_EQ(second.frame.refcount, 1);
    EXPECT_EQ(second.vfb.refcount, 1);
}

// Raised by each CountedClip destructor and shared by the tests of this file, so a test that reads
// it has to zero it before it creates its clip.
int destroyed = 0;

// Records the arguments of the last GetFrame and GetAudio calls, so a test can see what a filter
// in front of it passed on.
class CountedClip : public IClip {
public:
    explicit CountedClip(const VideoInfo& vi) : vi_(vi) {}
    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment*) override {
        last_frame = n;
        return PVideoFrame();
    }
    // True for frame 3 alone, which shows whether the frame number arrived unchanged as well as
    // the result.
    bool VANTRICE_CC_STDCALL GetParity(int n) override { return n == 3; }
    void VANTRICE_CC_STDCALL GetAudio(void* buf, int start, int count, IScriptEnvironment*) override {
        last_buf = buf;
        last_start = start;
        last_count = count;
    }
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi_; }

    int last_frame = -1;
    void* last_buf = nullptr;
    int last_start = 0;
    int last_count = 0;

protected:
    // Protected, so test code can neither delete a clip directly nor put one on the stack; its end
    // has to come through the release of the last reference.
    ~CountedClip() override;

private:
    VideoInfo vi_;
};

CountedClip::~CountedClip() {
    ++destroyed;
}

TEST(IClipRules, ANewClipHasNoReferenceAndTheLastOneDestroysIt) {
    destroyed = 0;
    CountedClip* clip = new CountedClip(VideoInfo{});
    // Creation counts nothing: the first PClip or AVSValue made from the pointer brings the count
    // to 1.
    EXPECT_EQ(clip->RefCount(), 0);
    EXPECT_EQ(clip->GetVersion(), 1);
    {
        PClip a(clip);
        PClip b = a;
        AVSValue v(b);
        EXPECT_EQ(clip->RefCount(), 3);
        AVSValue copy = v;
        EXPECT_EQ(clip->RefCount(), 4);
        const AVSValue& same = copy;
        copy = same;
        EXPECT_EQ(clip->RefCount(), 4);
        // Replacing a clip value by an int must release the clip the value held, so 4 becomes 3.
        copy = AVSValue(5);
        EXPECT_EQ(clip->RefCount(), 3);
    }
    EXPECT_EQ(destroyed, 1);
}

// A value or reference assigned to itself keeps a clip it alone holds.
TEST(IClipRules, SelfAssignmentKeepsTheOnlyReference) {
    destroyed = 0;
    CountedClip* clip = new CountedClip(VideoInfo{});
    AVSValue value(clip);
    const AVSValue& same = value;
    // The count is 1 here. An assignment that released the old clip before it took the new one
    // would reach 0 and destroy the clip it is about to keep.
    value = same;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(clip->RefCount(), 1);
    // `only` takes its own reference before value is emptied, so the clip survives and `only`
    // becomes its single holder for the second self-assignment.
    PClip only(value.AsClip());
    value = AVSValue();
    const PClip& alias = only;
    only = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(clip->RefCount(), 1);
    only.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(GenericVideoFilterRules, CopiesTheInfoAndForwardsTheRest) {
    VideoInfo vi;
    vi.width = 6;
    vi.num_frames = 4;
    vi.num_audio_samples = 2000000000;
    CountedClip* child = new CountedClip(vi);
    PClip held(child);
    {
        class Filter : public GenericVideoFilter {
        public:
            // Changes the filter's own vi; the child must still report 4 frames, which proves that
            // the info was copied and not shared.
            explicit Filter(const PClip& c) : GenericVideoFilter(c) { vi.num_frames = 1; }
        };
        PClip filter(new Filter(held));
        // One reference is `held`, the other is the filter's.
        EXPECT_EQ(child->RefCount(), 2);
        EXPECT_EQ(filter->GetVideoInfo().num_frames, 1);
        EXPECT_EQ(child->GetVideoInfo().num_frames, 4);
        EXPECT_EQ(filter->GetVideoInfo().num_audio_samples, 2000000000);
        filter->GetFrame(7, nullptr);
        EXPECT_EQ(child->last_frame, 7);
        EXPECT_TRUE(filter->GetParity(3));
        EXPECT_FALSE(filter->GetParity(2));
        int buffer[2];
        // The range ends at 2147483600, just below the largest 32-bit int, 2147483647, so large
        // positions are seen to pass unchanged.
        filter->GetAudio(buffer, 2147483000, 600, nullptr);
        EXPECT_EQ(child->last_buf, buffer);
        EXPECT_EQ(child->last_start, 2147483000);
        EXPECT_EQ(child->last_count, 600);
    }
    EXPECT_EQ(child->RefCount(), 1);
}

TEST(AVSValueRules, ReadingWithDefaults) {
    static char text[] = "text";
    const AVSValue i(7), b(true), f(2.5f), s(text), empty(""), v;
    EXPECT_EQ(i.AsInt(99), 7);
    EXPECT_EQ(b.AsInt(99), 99) << "a bool gives the default";
    EXPECT_EQ(f.AsInt(99), 99);
    EXPECT_EQ(s.AsInt(99), 99);
    EXPECT_EQ(i.AsFloat(0), 7.0) << "an int reads as a float";
    EXPECT_EQ(f.AsFloat(0), 2.5);
    EXPECT_EQ(b.AsFloat(-1), -1.0);
    EXPECT_STREQ(s.AsString("d"), "text");
    EXPECT_STREQ(empty.AsString("d"), "");
    EXPECT_STREQ(i.AsString("d"), "d");
    EXPECT_TRUE(b.AsBool(false));
    EXPECT_FALSE(i.AsBool(false));
    EXPECT_FALSE(v.Defined());
    // A null string or clip pointer makes an undefined value, not a string or clip that holds
    // null.
    EXPECT_FALSE(AVSValue(static_cast<const char*>(nullptr)).Defined());
    EXPECT_FALSE(AVSValue(static_cast<IClip*>(nullptr)).Defined());
    EXPECT_FALSE(i.AsClip());
    EXPECT_EQ(i.Type(), 'i');
    EXPECT_EQ(s.Type(), 's');
}

TEST(AVSValueRules, ArraysDoNotOwnTheirElementsAndOutsideIndicesGiveTheValue) {
    destroyed = 0;
    CountedClip* clip = new CountedClip(VideoInfo{});
    PClip held(clip);
    const AVSValue elements[3] = {AVSValue(held), AVSValue(4), AVSValue("x")};
    // Counted are `held` and elements[0]; wrapping the elements in an array value below adds
    // nothing, so the elements must outlive every array value that refers to them.
    EXPECT_EQ(clip->RefCount(), 2);
    const AVSValue array(elements, 3);
    {
        AVSValue copy = array;
        EXPECT_EQ(clip->RefCount(), 2) << "copying an array copies no element";
        EXPECT_EQ(copy[1].AsInt(), 4);
    }
    EXPECT_EQ(array.ArraySize(), 3);
    EXPECT_EQ(array[0].AsClip().get(), clip);
    // Valid indices are 0 to 2. For 3 and -1 the index operator returns the array value itself,
    // not memory beyond the elements.
    EXPECT_EQ(&array[3], &array);
    EXPECT_EQ(&array[-1], &array);
    EXPECT_EQ(array[3].AsInt(9), 9) << "an array is no int";
    // A value that is no array acts as an array of one: its size is 1 and index 0 gives the value
    // itself.
    EXPECT_EQ(elements[1].ArraySize(), 1);
    EXPECT_EQ(&elements[1][0], &elements[1]);
    EXPECT_EQ(destroyed, 0);
}

TEST(AvisynthErrorRules, CarriesTheMessage) {
    try {
        throw AvisynthError("message");
    } catch (const AvisynthError& e) {
        EXPECT_STREQ(e.msg, "message");
    }
}

}  // namespace
