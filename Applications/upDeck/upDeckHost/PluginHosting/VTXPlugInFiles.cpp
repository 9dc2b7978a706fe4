/*
 * Classifies plug-in files by their extension and by where they sit inside a VST3 bundle, and
 * supplies the path and file facts that a scan records. CanonicalPath produces the strings that
 * IsPathInsideFolder compares. That comparison is plain text, so it only gives the right answer
 * when both sides came through CanonicalPath. FormatScanDate and LowSizeWord turn stat results
 * into the list item's date and size.
 */
#include "VTXPlugInFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Veltrix {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first so the subtraction cannot wrap. A tail as long as the text matches
    // only the whole text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text after the last "." of the last path component; empty without one.
std::string Extension(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

bool IsVST3BundleLibrary(const std::string& path)
{
    const fs::path p(path);
    if (p.extension() != ".so")
        return false;
    // Walks three folders up from the library. For "/x/Syn.vst3/Contents/x86_64-linux/Syn.so",
    // arch is "x86_64-linux", contents is "Contents" and bundle is "Syn.vst3", whose stem "Syn"
    // must not be empty.
    const fs::path arch = p.parent_path();
    const fs::path contents = arch.parent_path();
    const fs::path bundle = contents.parent_path();
    return EndsWith(arch.filename().string(), "-linux") && contents.filename() == "Contents" &&
           bundle.extension() == ".vst3" && !bundle.stem().empty();
}

bool IsVST2File(const std::string& path)
{
    // Bundle libraries also end in ".so", so they are excluded here. This keeps IsVST2File and
    // IsVST3File from both holding for one path.
    return Extension(path) == "so" && !IsVST3BundleLibrary(path);
}

bool IsVST3File(const std::string& path)
{
    return Extension(path) == "vst3" || IsVST3BundleLibrary(path);
}

EVTXPlugInKind PlugInKindOfFile(const std::string& path)
{
    if (IsVST3File(path))
        return EVTXPlugInKind::VST3;
    if (IsVST2File(path))
        return EVTXPlugInKind::VST2;
    return EVTXPlugInKind::None;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // The error code is shared by both calls and is checked only once, after both.
    if (ec)
        return std::string();
    std::string text = p.string();
    // Strips trailing slashes, so "/opt/vst/" becomes "/opt/vst" and fits the component test in
    // IsPathInsideFolder. The root "/" keeps its one slash.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    // The root is a special case because the general test would require path[1] to be '/'. Every
    // absolute path counts as inside it.
    if (folder == "/")
        return path.front() == '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    // For "/opt/vstx/a" against "/opt/vst", path[8] is 'x', so it is not inside even though the
    // prefix matches.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool IsPathInsideAnyFolder(const std::string& path, const std::vector<std::string>& folders)
{
    for (const std::string& f : folders) {
        if (IsPathInsideFolder(path, f))
            return true;
    }
    return false;
}

std::string FormatScanDate(std::time_t utc)
{
    std::tm t{};
    // gmtime_r fills the caller's tm rather than shared static storage. A time that cannot be
    // converted gives an empty date.
    if (!gmtime_r(&utc, &t))
        return std::string();
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%d-%02d-%02d, %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

bool FileCreationTime(const std::string& path, std::time_t& out)
{
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // A zero birth time is taken as not recorded, so the modification time is used instead.
        if ((sx.stx_mask & STATX_BTIME) != 0 && sx.stx_btime.tv_sec != 0) {
            out = static_cast<std::time_t>(sx.stx_btime.tv_sec);
            return true;
        }
        if ((sx.stx_mask & STATX_MTIME) != 0) {
            out = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
            return true;
        }
    }
    // Reached when statx fails or reports neither time. Plain stat then supplies the modification
    // time.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    out = st.st_mtime;
    return true;
}

VTXLong LowSizeWord(std::uint64_t size)
{
    // A 5 GiB file (5368709120 bytes) stores 1073741824, because the bits above the low 32 are
    // dropped.
    return static_cast<VTXLong>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
}

}  // namespace Veltrix
