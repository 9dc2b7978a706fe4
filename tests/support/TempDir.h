#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}
    // Inside another folder (another file system); an empty path when it
    // cannot be made there.
    explicit TempDir(const std::string& parent)
    {
        std::string tmpl = parent + "/kalx-test-XXXXXX";
        const char* made = mkdtemp(tmpl.data());
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
