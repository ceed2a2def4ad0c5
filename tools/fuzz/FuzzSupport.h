// Shared pieces of the fuzz harnesses: the offscreen Qt platform, the seed step and the bytes of
// an input as a stream.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kp::fuzz {

// Set before Qt starts: the harnesses draw without a display.
inline void UseOffscreenPlatform() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

inline std::string Bytes(const uint8_t *Data, size_t Size) {
    return std::string(reinterpret_cast<const char *>(Data), Size);
}

// With KP_FUZZ_WRITE_SEEDS=DIR in the environment, writes Seeds() as files seed-0, seed-1, ...
// into DIR (which must exist) and ends the program; otherwise does nothing.
template <typename Make> void WriteSeedsIfAsked(Make Seeds) {
    const char *dir = getenv("KP_FUZZ_WRITE_SEEDS");
    if (!dir)
        return;
    const std::vector<std::string> seeds = Seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string name = std::string(dir) + "/seed-" + std::to_string(i);
        FILE *f = fopen(name.c_str(), "wb");
        if (!f) {
            perror(name.c_str());
            exit(1);
        }
        fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        fclose(f);
    }
    printf("%zu seeds written to %s\n", seeds.size(), dir);
    exit(0);
}

} // namespace kp::fuzz
