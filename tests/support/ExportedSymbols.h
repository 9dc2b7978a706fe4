#pragma once

// The defined symbols of a shared library's dynamic symbol table, as nm
// lists them; {"<nm failed>"} when nm could not be run.

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

inline std::set<std::string> ExportedSymbols(const std::string& nm, const std::string& library)
{
    FILE* p = popen((nm + " -D --defined-only '" + library + "'").c_str(), "r");
    if (!p)
        return {"<nm failed>"};
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string word, last;
        while (in >> word)
            last = word;
        if (!last.empty())
            names.insert(last);
    }
    if (pclose(p) != 0)
        return {"<nm failed>"};
    return names;
}
