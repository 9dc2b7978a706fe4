#include "VTXAudioFile.h"

#include "VTXPathHelpers.h"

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
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// 0 moved, EEXIST when `to` is taken, another errno value on failure.
int MoveIfFree(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err;
    // The file system cannot rename without replacing: link and unlink instead.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    if (PathExists(to))
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string AudioFileExtension(const std::string& path)
{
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
    if (err != EEXIST)
        return 1;
    const std::string dir = to.substr(0, to.size() - NamePart(to).size());
    const std::string base = GetFileBaseName(to);
    const std::string name = NamePart(to);
    const std::string ext = name.size() > base.size() ? name.substr(base.size()) : std::string();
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
    if (!m_config || !IsPlainFileName(newName))
        return 1;
    const std::string oldPath = m_config->path;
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
    m_config->fileName = result == 0 ? newName : GetFileBaseName(movedTo);
    m_config->path = movedTo;
    return result;
}

int CVTXAudioFile::Delete()
{
    if (!m_config)
        return 1;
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
    m_engineSampleRate = rate;
    m_writing = writing;
    return 0;
}

int CVTXAudioFile::SetBlockSize(std::int64_t frames)
{
    m_blockSize = frames;
    return 0;
}

}  // namespace Veltrix
