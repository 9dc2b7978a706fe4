#pragma once

#include <string>

#include "TestEnv.h"
#include "VTXDictionary.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

inline std::string StringForm(const CVTXSerializableClass& r)
{
    std::string out;
    EXPECT_EQ(r.getDictionary()->SaveToString(out), 0);
    return out;
}

// The file form as SaveToFile writes it.
inline std::string FileForm(const CVTXSerializableClass& r)
{
    TempDir dir;
    const std::string path = dir / "record.plist";
    EXPECT_EQ(r.getDictionary()->SaveToFile(path), 0);
    return ReadWholeFile(path);
}

// The lines of a file form around the record's indented dict lines.
inline std::string PlistFile(const std::string& dictLines)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           dictLines + "</plist>\n";
}

}  // namespace Veltrix
