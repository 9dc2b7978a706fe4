/*
 * Test helpers that turn a serializable record's dictionary into its one-line string form or its
 * file form, and load a string back into a record. A failed save or a failed temp-file creation
 * fails the calling test through EXPECT, and the text is still returned.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "VTXDictionary.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// The lines above the record's dict in every plist file.
inline const char* PlistHead()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n";
}

inline std::string LineForm(const CVTXSerializableClass& r)
{
    std::string out;
    // A nonzero result fails the test, but whatever text was written is still returned.
    EXPECT_EQ(r.getDictionary()->SaveToString(out), 0);
    return out;
}

inline std::string FileForm(const CVTXSerializableClass& r)
{
    // mkstemp fills in the XXXXXX part and creates the file, so two calls never share a path.
    char path[] = "/tmp/kalx-record-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0)
        return std::string();
    // Only the path is needed, because SaveToFile opens the file again by name.
    close(fd);
    EXPECT_EQ(r.getDictionary()->SaveToFile(path), 0);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Removed once it has been read, so no temporary file is left behind.
    std::remove(path);
    return text.str();
}

// Loads `text` into `r`; the result of LoadFromString.
inline int LoadLine(CVTXSerializableClass& r, const std::string& text)
{
    return r.getDictionary()->LoadFromString(text);
}

}  // namespace Veltrix
