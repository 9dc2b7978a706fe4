/*
 * Helpers for record tests. They give the string form and the file form of a record, read and
 * write raw bytes, and create a per-test scratch folder that is removed on destruction. FileText
 * writes into its own ScratchDir, so each call uses a fresh folder.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "VTXDictionary.h"
#include "VTXSerializableClass.h"

namespace Veltrix {
namespace test {

inline std::string Line(const CVTXSerializableClass& r)
{
    std::string out;
    // The status of SaveToString is ignored here, unlike LineForm, so a failed save just gives
    // whatever text was produced.
    r.getDictionary()->SaveToString(out);
    return out;
}

inline int LoadLine(CVTXSerializableClass& r, const std::string& text)
{
    return r.getDictionary()->LoadFromString(text);
}

inline std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // trunc replaces any earlier contents, so the file holds exactly the given bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder of its own for one test, removed at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        // The counter is shared by every ScratchDir in the process; with the process id, it gives
        // each one its own name, even when several test processes run at once.
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("kalx-records-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder left behind under the same name is cleared first, so a test starts empty.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        // Owner rights are added back to the top folder so remove_all can enter it after a test
        // changed its mode; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// The file form of a record, as SaveToFile writes it.
inline std::string FileText(const CVTXSerializableClass& r)
{
    ScratchDir dir;
    const std::string path = dir.File("record.plist");
    // A failed save gives an empty string, which fails any comparison with an expected file form.
    if (r.getDictionary()->SaveToFile(path) != 0)
        return std::string();
    return ReadFileBytes(path);
}

// The file form around a one-line dict: indent four blanks per level.
inline const char* kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

}  // namespace test
}  // namespace Veltrix
