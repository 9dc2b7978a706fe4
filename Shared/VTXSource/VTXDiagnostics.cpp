/*
 * Appends event lines to a text file in the Documents folder, whose path comes from
 * GetDocumentsPath. Each line is written through a fresh descriptor opened for append, by a loop
 * that retries interrupted and partial writes.
 */
#include "VTXDiagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "VTXPathHelpers.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

bool WriteWhole(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was written and
        // retries on EINTR; a line is only cut short on another error.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::string GetDiagnosticsFilePath()
{
    const std::u16string documents = GetDocumentsPath();
    if (documents.empty())
        return std::string();
    return utf8util::WideToUtf8(documents) + "/Notavi_messages.txt";
}

std::string appendDiagnosticLine(const std::string& line)
{
    const std::u16string documents = GetDocumentsPath();
    if (documents.empty())
        return std::string();
    // A fresh account may have no Documents folder yet.
    EnsureDirectory(documents, true);
    const std::string path = utf8util::WideToUtf8(documents) + "/Notavi_messages.txt";
    AppendDiagnosticLineTo(path, line);
    return path;
}

void AppendDiagnosticLineTo(const std::string& path, const std::string& line)
{
    if (path.empty())
        return;
    // O_APPEND puts each write at the end of the file as it is then, and O_CREAT makes the file on
    // first use.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // One write per line: appends of one call do not interleave with others'.
    std::string text = line;
    text.push_back('\n');
    WriteWhole(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace Veltrix
