#pragma once

// Plist texts whose elements nest deeper than a reader should follow, in the
// shapes that once slipped past the nesting check. Made here rather than kept
// as files: the crashing sizes are hundreds of kilobytes.

#include <tinyxml.h>

#include <algorithm>
#include <string>

// <dict><a x="/>"> repeated: the quoted "/>" is no self-closing tag.
inline std::string AttributeTrickNesting(int levels)
{
    std::string text = "<dict>";
    for (int i = 0; i < levels; ++i)
        text += i % 2 ? "<a x='/>'>" : "<a x=\"/>\">";
    return text + "</dict>";
}

// Closing tags with nothing open, then as many levels of <dict>.
inline std::string StrayClosingNesting(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "</dict>";
    for (int i = 0; i < levels; ++i)
        text += "<dict>";
    return text;
}

// A whole plist file around the attribute trick.
inline std::string AttributeTrickPlistFile(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<plist version=\"1.0\">\n" + AttributeTrickNesting(levels) +
           "\n</plist>\n";
}

// Depth of the element tree the XML library built, walked without recursion.
inline int XmlTreeDepth(const TiXmlNode& doc)
{
    int deepest = 0;
    int depth = 0;
    const TiXmlNode* node = doc.FirstChild();
    while (node) {
        if (node->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            ++depth;
            node = node->FirstChild();
            continue;
        }
        while (node && !node->NextSibling()) {
            node = node->Parent();
            --depth;
            if (node == &doc)
                node = nullptr;
        }
        if (node)
            node = node->NextSibling();
    }
    return deepest;
}
