/*
 * Provides test helpers for environment variables and temporary folders. ScopedEnv remembers each
 * variable as it was before its first change and puts it back on destruction. TempDir makes a
 * unique folder, writes files under it and deletes the whole tree when it goes. ReadWholeFile
 * reads a file's bytes in one call.
 */
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace Veltrix {

// Sets or removes environment variables and restores them when it goes.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        // A variable that was unset at the start is unset again rather than set to an empty value.
        for (const auto& e : m_saved) {
            if (e.second.first)
                setenv(e.first.c_str(), e.second.second.c_str(), 1);
            else
                unsetenv(e.first.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        // Only the first save counts, so restoring returns to the value from before the test, not
        // to a value set midway.
        if (m_saved.count(name))
            return;
        const char* v = getenv(name.c_str());
        m_saved[name] = {v != nullptr, v ? v : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalx-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so pattern holds the name it created. A failure is
        // reported, but construction still goes on.
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        // Owner permissions on the folder itself are restored before removal. The error_code
        // overloads keep failures from throwing inside the destructor.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string p = *this / name;
        // Parent folders are created first, so a name like cfg/user-dirs.dirs works. Binary mode
        // writes the bytes exactly as given.
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream out(p, std::ios::binary);
        out << content;
        return p;
    }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Veltrix
