#pragma once

// Seeds too large to keep as files (texts that nest elements tens of thousands
// deep, as once crashed the XML library, run to hundreds of kilobytes). Each
// target makes its own; the replay hands them to the target after the seed
// files, and a libFuzzer run writes them into its working corpus first.

#include <string>
#include <vector>

std::vector<std::string> GeneratedSeeds();
