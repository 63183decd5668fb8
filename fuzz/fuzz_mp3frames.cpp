// An MP3's frames: the scan never reads past the bytes and gives offsets in
// order, a seek header is made exactly for a stream without one, and the copy
// with it reads back with the same length.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Mp3Frames.h"

namespace {

[[noreturn]] void Broken(const char* promise)
{
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

void CheckStream(const Mp3Stream& s, size_t size)
{
    if (s.frames <= 0 || !std::isfinite(s.Seconds()) || s.Seconds() < 0)
        Broken("a stream has frames and a length");
    if (s.firstFrame >= size || s.streamEnd > size)
        Broken("offsets lie within the bytes");
    for (size_t i = 0; i < s.frameStarts.size(); ++i)
        if (s.frameStarts[i] < s.firstFrame || s.frameStarts[i] >= s.streamEnd
            || (i > 0 && s.frameStarts[i] <= s.frameStarts[i - 1]))
            Broken("frames follow one another inside the stream");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto stream = ScanMp3(bytes);
    if (!stream)
        return 0;
    CheckStream(*stream, size);
    const std::string header = MakeSeekHeader(*stream);
    if (stream->hasSeekHeader != header.empty() && !stream->frameStarts.empty())
        Broken("a header is made exactly for a stream without one");
    if (header.empty())
        return 0;

    // The copy the player is given, when there is one, reads back as the
    // stream counted, now behind its header.
    const std::string withHeader = WithSeekHeader(bytes, *stream);
    if (withHeader.empty())
        return 0;
    if (withHeader.size() != size + header.size())
        Broken("the copy is the bytes and the header");
    const auto again = ScanMp3(withHeader);
    if (!again)
        Broken("a stream with its header is still a stream");
    CheckStream(*again, withHeader.size());
    if (!again->hasSeekHeader || again->firstFrame != stream->firstFrame
        || again->frames != static_cast<int64_t>(stream->frameStarts.size()) || again->Seconds() != stream->Seconds())
        Broken("the header is read back, giving the length counted");
    return 0;
}
