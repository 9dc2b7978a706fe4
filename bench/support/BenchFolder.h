#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// The folder a benchmark works in: the one given, or a temporary one that is
// removed with everything in it when the benchmark ends.
class BenchFolder {
public:
    BenchFolder(const char* given, const char* prefix)
    {
        if (given && *given) {
            // A folder named on the command line is made when missing; one
            // that cannot be made leaves the benchmark without a folder.
            std::error_code ec;
            std::filesystem::create_directories(given, ec);
            if (std::filesystem::is_directory(given, ec))
                m_path = given;
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) {
            m_path = tmpl;
            m_own = true;
        }
    }
    ~BenchFolder()
    {
        std::error_code ec;
        if (m_own)
            std::filesystem::remove_all(m_path, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_own = false;
};
