#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property of a fuzz target: reported and ended so the fuzzer keeps
// the input.
#define KALX_FUZZ_CHECK(condition, detail)                                                   \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            const std::string kalxDetail = (detail);                                         \
            std::fprintf(stderr, "fuzz check failed: %s\n%s\n", #condition, kalxDetail.c_str()); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// One temporary file per process for targets that read from a file; readers
// that go by the extension get theirs (the first call's).
inline const std::string& FuzzScratchFile(const std::string& extension)
{
    static const std::string path = [&extension] {
        std::string name = "/tmp/kalx-fuzz-XXXXXX" + extension;
        const int fd = mkstemps(&name[0], static_cast<int>(extension.size()));
        if (fd >= 0)
            close(fd);
        return name;
    }();
    return path;
}

inline bool WriteFuzzFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
