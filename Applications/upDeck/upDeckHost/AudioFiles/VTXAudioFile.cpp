/*
 * Path-name helpers, moving a file to a new name without replacing anything already there,
 * updating the track record after a rename, and the block step that fills a bus from interleaved
 * file frames either directly or through per-channel rate converters. A reader calls ConvertBlock
 * or Deinterleave for each block and then FinishBlock. ConvertBlock keeps converted frames that
 * overran the block in the reader's SCarry and reports how many file frames to feed next.
 */
#include "VTXAudioFile.h"

#include "VTXPathHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Veltrix {

namespace {

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string NamePart(const std::string& path)
{
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A name for Rename: one path component, nothing that leaves the folder.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The three-character string keeps the NUL, where a plain literal would end.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    // Any failure other than ENOENT counts as existing, and lstat reports a dangling link as
    // present, so an unclear target is treated as taken.
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// 0 moved, EEXIST when `to` is taken, another errno value on failure.
int MoveIfFree(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the check and the move one step.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    // Only errors meaning the flag is unsupported lead to the fallback; EEXIST and other failures
    // return as they are.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err;
    // The file system cannot rename without replacing: link and unlink instead.
    if (link(from.c_str(), to.c_str()) == 0) {
        // link refuses an existing target with EEXIST, so once it succeeds the old name can go.
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // When linking fails for another reason, the target is checked once more before a plain
    // rename.
    if (PathExists(to))
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string AudioFileExtension(const std::string& path)
{
    // Only the name part is searched, so a dot in a folder never counts: "/a.b/take" gives an
    // empty extension, "take.tar.wav" gives "wav".
    const std::string name = NamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

CVTXAudioFile::CVTXAudioFile(boost::shared_ptr<CVTXAudioTrackCfg> config, double engineSampleRate,
                             std::int64_t blockSize)
    : m_config(std::move(config)), m_engineSampleRate(engineSampleRate), m_blockSize(blockSize)
{
}

int CVTXAudioFile::MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& movedTo)
{
    int err = MoveIfFree(from, to);
    if (err == 0) {
        movedTo = to;
        return 0;
    }
    // Failures other than a taken name are not retried under other names.
    if (err != EEXIST)
        return 1;
    // dir keeps the trailing separator; ext is whatever of the name follows the base name's
    // length, so the number goes in front of it.
    const std::string dir = to.substr(0, to.size() - NamePart(to).size());
    const std::string base = GetFileBaseName(to);
    const std::string name = NamePart(to);
    const std::string ext = name.size() > base.size() ? name.substr(base.size()) : std::string();
    // Numbers are tried in order and the first free one wins; with base "take", "/x/take.wav" is
    // tried as "/x/take (1).wav", then "(2)". All 9999 taken, or another error, gives 1.
    for (int n = 1; n <= 9999; ++n) {
        const std::string candidate = dir + base + " (" + std::to_string(n) + ")" + ext;
        err = MoveIfFree(from, candidate);
        if (err == 0) {
            movedTo = candidate;
            return kVTXRenamedElsewhere;
        }
        if (err != EEXIST)
            return 1;
    }
    return 1;
}

int CVTXAudioFile::Rename(const std::string& newName)
{
    // Names holding a separator or NUL, and "." or "..", are refused, so the file stays in its
    // folder.
    if (!m_config || !IsPlainFileName(newName))
        return 1;
    const std::string oldPath = m_config->path;
    // The old extension is kept, so newName comes without one.
    const std::string newPath = GetDirectoryPart(oldPath) + newName + "." + AudioFileExtension(oldPath);
    std::string movedTo;
    int result = 0;
    if (newPath != oldPath) {
        result = MoveWithoutReplacing(oldPath, newPath, movedTo);
        if (result == 1)
            return 1;
    } else {
        movedTo = newPath;
    }
    // An open file moves with its name here; later renames start from the new one.
    if (m_openedPath == oldPath)
        m_openedPath = movedTo;
    // After a numbered move the record takes the base name of the path actually used.
    m_config->fileName = result == 0 ? newName : GetFileBaseName(movedTo);
    m_config->path = movedTo;
    return result;
}

int CVTXAudioFile::Delete()
{
    if (!m_config)
        return 1;
    // The record is left unchanged and still names the removed path.
    return std::remove(m_config->path.c_str()) == 0 ? 0 : 1;
}

int CVTXAudioFile::MergeConfig(CVTXSerializablePtr record)
{
    if (!m_config)
        return 1;
    return m_config->mergeFrom(record.get());
}

int CVTXAudioFile::SetSampleRate(double rate, bool writing)
{
    // Only stored; converters are not rebuilt here, and the result is always 0.
    m_engineSampleRate = rate;
    m_writing = writing;
    return 0;
}

int CVTXAudioFile::SetBlockSize(std::int64_t frames)
{
    m_blockSize = frames;
    return 0;
}

std::int64_t CVTXAudioFile::ConvertBlock(CVTXAudioBus<float>& bus, const float* interleaved, std::int64_t fed,
                                        std::int64_t channels, std::vector<std::vector<float>>& inputs,
                                        std::vector<float>& output, SCarry& carry, std::int64_t& nextInput) const
{
    // Block 512 with 100 carried: fromCarry 100, needed 412, carried 0; 420 converted frames give
    // take 412 and surplus 8, so the block fills and 8 frames wait. With 600 carried, 512 come
    // from the carry, needed is 0 and all new output joins the remaining 88.
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    // Channels beyond either the file or the bus are not touched.
    const size_t shared = std::min(static_cast<size_t>(std::max<std::int64_t>(channels, 0)), bus.GetChannelCount());
    const std::int64_t fromCarry = std::min(carry.count, block);
    const std::int64_t needed = block - fromCarry;
    const std::int64_t carried = carry.count - fromCarry;
    std::int64_t surplus = 0;
    std::int64_t produced = fromCarry;
    for (size_t c = 0; c < shared; ++c) {
        CVTXAudioBuffer<float>& out = bus.GetChannel(c);
        float* dst = out.GetData();
        const std::int64_t room = std::max<VTXLong>(out.GetFrames(), 0);
        std::vector<float>& kept = carry.frames[c];
        std::copy_n(kept.begin(), std::min(fromCarry, room), dst);
        // The leftovers move to the front of the channel's carry.
        std::copy(kept.begin() + fromCarry, kept.begin() + carry.count, kept.begin());

        float* in = inputs[c].data();
        for (std::int64_t f = 0; f < fed; ++f)
            in[f] = interleaved[static_cast<size_t>(f * channels) + c];
        std::int64_t n = 0;
        // A channel without a converter, or a call with no file frames, yields no new output.
        auto it = m_converters.find(static_cast<std::int64_t>(c));
        if (it != m_converters.end() && fed > 0)
            n = it->second->Process(in, static_cast<int>(fed), output.data());
        const std::int64_t take = std::min(n, needed);
        if (fromCarry < room)
            std::copy_n(output.begin(), std::min(take, room - fromCarry), dst + fromCarry);
        // surplus and produced keep the last channel's values, so every channel is expected to
        // yield the same count.
        surplus = n - take;
        std::copy_n(output.begin() + take, surplus, kept.begin() + carried);
        produced = fromCarry + take;
    }
    carry.count = carried + surplus;
    // The first converter stands for all channels; the map must not be empty here.
    const CVTXOverSampling<float>& first = *m_converters.begin()->second;
    // The frames the next block still needs once its carry is used.
    const std::int64_t next = block - std::min(carry.count, block);
    nextInput = first.GetInputFrameCount(static_cast<int>(next));
    // A fresh converter gives its first outputs before any input: ask for one.
    if (next > 0 && nextInput == 0)
        nextInput = 1;
    return produced;
}

void CVTXAudioFile::Deinterleave(CVTXAudioBus<float>& bus, const float* interleaved, std::int64_t frames,
                                 std::int64_t channels)
{
    const size_t shared = std::min(static_cast<size_t>(std::max<std::int64_t>(channels, 0)), bus.GetChannelCount());
    for (size_t c = 0; c < shared; ++c) {
        CVTXAudioBuffer<float>& out = bus.GetChannel(c);
        float* dst = out.GetData();
        // Frames beyond the buffer's size are dropped.
        const std::int64_t n = std::min<std::int64_t>(frames, std::max<VTXLong>(out.GetFrames(), 0));
        for (std::int64_t f = 0; f < n; ++f)
            dst[f] = interleaved[static_cast<size_t>(f * channels) + c];
    }
}

void CVTXAudioFile::FinishBlock(CVTXAudioBus<float>& bus, std::int64_t produced) const
{
    const std::int64_t block = std::max<std::int64_t>(m_blockSize, 0);
    // The cached table is updated, not rebuilt: pointers already handed out stay, only the counts
    // change.
    SVTXChannelTable<float>& table = bus.GetChannelTable();
    for (size_t c = 0; c < bus.GetChannelCount(); ++c) {
        CVTXAudioBuffer<float>& out = bus.GetChannel(c);
        // Every channel is marked, including ones the file did not fill.
        out.SetValidFrames(static_cast<VTXLong>(produced));
        const std::int64_t end = std::min<std::int64_t>(block, std::max<VTXLong>(out.GetFrames(), 0));
        // With block 512 and 300 produced, frames 300 to 511 are zeroed.
        if (produced < end && out.GetData())
            std::fill(out.GetData() + produced, out.GetData() + end, 0.0f);
        if (c < table.validFrames.size())
            table.validFrames[c] = produced;
    }
    bus.SetValidFrames(static_cast<VTXLong>(produced));
}

}  // namespace Veltrix
