// What the benchmarks share: the process's peak resident memory, from the kernel's own account.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// Peak resident set size in KiB; -1 when the kernel does not say.
inline long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace bench
