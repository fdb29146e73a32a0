// Test helper: AVI structure reader and the ffprobe/ffmpeg checks.
#include "tests/media/avi_probe.h"

#include "tests/common/test_util.h"
#include "tests/media/ffmpeg_rtp_helper.h"

#include <cstdlib>
#include <sstream>

namespace vxtest {

// Turns an AVI file's bytes into an AviLayout, and the text output of ffprobe and ffmpeg into
// values a test can compare. read_avi loads the whole file and hands it to parse, which walks the
// head, the stream lists, movi and idx1 in file order. The small readers answer a read past the
// end with zero or an empty string, so parse can compare codes near the end of the data without a
// length check first. The ffprobe and ffmpeg functions run the external programs and share nothing
// with parse.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    // Each byte is widened to uint32_t before the shift; shifted as a plain int, a top byte of
    // 0x80 or more would reach the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 2 > b.size())
        return 0;
    return uint16_t(b[at] | b[at + 1] << 8);
}

namespace {

std::string code_at(const std::vector<uint8_t>& b, size_t at)
{
    // An empty string never equals a four-character code, so a code missing at the end of the data
    // fails the same comparison as a wrong one.
    if (at + 4 > b.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

// Returns false so that parse can record the reason and leave in one statement. Whatever was
// filled in before the failure stays in the layout.
bool fail(AviLayout* out, const std::string& why)
{
    out->ok = false;
    out->error = why;
    return false;
}

bool parse(const std::vector<uint8_t>& b, AviLayout* out)
{
    if (code_at(b, 0) != "RIFF" || code_at(b, 8) != "AVI ")
        return fail(out, "no RIFF AVI head");
    out->riff_size = le32(b, 4);
    if (code_at(b, 12) != "LIST" || code_at(b, 20) != "hdrl")
        return fail(out, "no hdrl list");
    out->hdrl_size = le32(b, 16);
    size_t at = 24;
    if (code_at(b, at) != "avih" || le32(b, at + 4) != 56)
        return fail(out, "no avih of 56 bytes");
    for (int i = 0; i < 14; i++)
        out->avih.push_back(le32(b, at + 8 + 4 * i));
    at += 64;
    // A list's size counts from just after the size field, so it includes the "hdrl" code at 20.
    // With one plain video stream the size is 68 + 124 = 192 and the end is 212, which the walk
    // reaches as 24 + 64 + 8 + 116.
    const size_t hdrl_end = 20 + size_t(out->hdrl_size);
    while (at < hdrl_end) {
        if (code_at(b, at) != "LIST" || code_at(b, at + 8) != "strl")
            return fail(out, "no strl list at " + std::to_string(at));
        AviStream stream;
        stream.list_size = le32(b, at + 4);
        size_t p = at + 12;
        if (code_at(b, p) != "strh" || le32(b, p + 4) != 56)
            return fail(out, "no strh of 56 bytes");
        stream.strh.assign(b.begin() + long(p + 8), b.begin() + long(p + 64));
        p += 64;
        if (code_at(b, p) != "strf")
            return fail(out, "no strf");
        uint32_t strf_size = le32(b, p + 4);
        if (p + 8 + strf_size > b.size())
            return fail(out, "strf past the end");
        stream.strf.assign(b.begin() + long(p + 8), b.begin() + long(p + 8 + strf_size));
        out->streams.push_back(stream);
        // Steps by the list's own size and not by the end of strf, because an odd strf is followed
        // by a pad byte that only the list size counts.
        at += 8 + stream.list_size;
    }
    if (at != hdrl_end)
        return fail(out, "hdrl size does not match its lists");
    if (code_at(b, at) != "LIST" || code_at(b, at + 8) != "movi")
        return fail(out, "no movi list after hdrl");
    out->movi_size = le32(b, at + 4);
    out->movi_data_start = uint32_t(at + 12);
    // 0xFFFFFFFF marks a file that is still open, and then the end of the data bounds the walk.
    // Otherwise the size is counted from the "movi" code at at + 8.
    size_t movi_end = out->movi_size == 0xFFFFFFFFu ? b.size() : at + 8 + out->movi_size;
    if (movi_end > b.size())
        return fail(out, "movi past the end");
    at = out->movi_data_start;
    while (at + 8 <= movi_end) {
        AviChunk chunk{code_at(b, at), uint32_t(at), le32(b, at + 4)};
        // In an open file nothing bounds movi, so an index that follows the frames would be taken
        // for one more chunk without this stop.
        if (chunk.code == "idx1" && out->movi_size == 0xFFFFFFFFu)
            break;
        // at stays on the head of the cut chunk. An open file is accepted that way, while one with
        // a known movi size fails the check after the loop.
        if (at + 8 + chunk.size > movi_end)
            break; // a chunk cut short (a file that stopped mid-write)
        out->chunks.push_back(chunk);
        // Chunk data is padded to an even length but the stored size leaves the pad out: 1001
        // moves on by 8 + 1002, 1000 by 8 + 1000.
        at += 8 + ((chunk.size + 1u) & ~1u);
    }
    if (out->movi_size != 0xFFFFFFFFu && at != movi_end)
        return fail(out, "movi size does not match its chunks");
    // The index is optional here: a file without one still parses, with has_idx1 left false.
    if (code_at(b, at) == "idx1") {
        out->has_idx1 = true;
        out->idx1_size = le32(b, at + 4);
        if (at + 8 + out->idx1_size > b.size())
            return fail(out, "idx1 past the end");
        for (size_t e = at + 8; e + 16 <= at + 8 + out->idx1_size; e += 16)
            out->index.push_back({code_at(b, e), le32(b, e + 4), le32(b, e + 8), le32(b, e + 12)});
    }
    out->ok = true;
    return true;
}

} // namespace

AviLayout read_avi(const std::string& path)
{
    AviLayout out;
    const std::string text = read_file(path);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    out.file_length = bytes.size();
    // The result is dropped because ok and error in the layout already carry it.
    parse(bytes, &out);
    return out;
}

Probe ffprobe(const std::string& path)
{
    Probe probe;
    std::string output;
    int status = run_program({"ffprobe", "-v", "error", "-count_frames", "-count_packets", "-show_entries",
                              "stream=codec_type,codec_name,nb_read_frames,nb_read_packets,duration:format=duration", "-of",
                              "flat", path},
                             &output, 120);
    if (status != 0)
        return probe;
    // Lines: streams.stream.0.codec_name="h264", format.duration="2.000000".
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // The flat format puts strings in quotes; they come off so that the value compares equal
        // to plain text such as h264.
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        if (key == "format.duration") {
            probe.duration_s = atof(value.c_str());
            continue;
        }
        const std::string prefix = "streams.stream.";
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // For streams.stream.0.codec_name the prefix is 15 characters long, the next dot is at 16,
        // the index is 0 and the field is codec_name.
        size_t dot = key.find('.', prefix.size());
        size_t index = size_t(atoi(key.substr(prefix.size(), dot - prefix.size()).c_str()));
        if (probe.streams.size() <= index)
            probe.streams.resize(index + 1);
        std::string field = key.substr(dot + 1);
        // Taken after the resize, which may move the elements and leave an earlier reference
        // dangling.
        ProbedStream& s = probe.streams[index];
        if (field == "codec_type")
            s.type = value;
        else if (field == "codec_name")
            s.codec = value;
        else if (field == "nb_read_frames")
            s.frames = atol(value.c_str());
        else if (field == "nb_read_packets")
            s.packets = atol(value.c_str());
        else if (field == "duration")
            s.duration_s = atof(value.c_str());
    }
    probe.ok = true;
    return probe;
}

std::string decode_errors_beyond_parameter_sets(const std::string& errors)
{
    std::istringstream lines(errors);
    std::string line, rest;
    int no_picture = 0, decode_errors = 0;
    while (std::getline(lines, line)) {
        if (line.find("missing picture in access unit") != std::string::npos ||
            line.find("no frame!") != std::string::npos) {
            no_picture++;
            continue;
        }
        if (line.find("Error while decoding stream") != std::string::npos) {
            decode_errors++;
            continue;
        }
        if (line.find("Last message repeated") != std::string::npos) {
            // The 9 skips "repeated" and the space after it, so atoi starts at the count. The
            // repeats are added to the decode errors.
            decode_errors += atoi(line.c_str() + line.find("repeated") + 9);
            continue;
        }
        rest += line + "\n";
    }
    // Decode errors are tolerated up to the number of no-picture messages. Two of those with one
    // error line and one repeat give 2 against 2 and add nothing; a third error would be reported.
    if (decode_errors > no_picture)
        rest += "decode errors without a parameter-set chunk: " + std::to_string(decode_errors) + "\n";
    return rest;
}

int ffmpeg_decode(const std::string& path, std::string* errors)
{
    std::string out;
    return run_program({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &out, 120, errors);
}

} // namespace vxtest
