// libFuzzer builds: the generated seeds go into the first corpus folder named
// on the command line before the run starts.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-' || !std::filesystem::is_directory(arg))
            continue;
        const std::vector<std::string> seeds = GeneratedSeeds();
        for (std::size_t n = 0; n < seeds.size(); ++n)
            std::ofstream(arg + "/generated-" + std::to_string(n), std::ios::binary) << seeds[n];
        break;
    }
    return 0;
}
