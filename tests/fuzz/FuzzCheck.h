#pragma once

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
