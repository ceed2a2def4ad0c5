// The main example: shows what the library does so far, writing its output to the folder given
// as the first argument.
#include "platform/SysUtils.h"

#include <iostream>
#include <string>

int main(int argc, char **argv) {
    const std::string outDir = argc > 1 ? argv[1] : ".";
    std::cout << "kpdemo: output in " << kp::ExpandFileName(outDir) << "\n";
    return 0;
}
