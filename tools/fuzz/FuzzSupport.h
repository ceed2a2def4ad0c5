// Shared pieces of the fuzz harnesses: the offscreen Qt platform, the seed step and the bytes of
// an input as a stream.
#pragma once

#include "platform/Classes.h"
#include "platform/Streaming.h"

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

// The input read as a form file into Owner; null when the reader refused it, which must leave
// nothing behind in Owner.
inline TComponent *ReadForm(const uint8_t *Data, size_t Size, TComponent &Owner) {
    try {
        return TextToComponent(Bytes(Data, Size), &Owner);
    } catch (const Exception &) {
        if (Owner.ComponentCount() != 0)
            abort(); // a failed read frees what it made
        return nullptr;
    }
}

// Saves Root; a saved text must load again and save again to the same text. A value a form file
// cannot hold (a non-finite number) is refused when writing, and ends the check.
inline void CheckSavesAgain(TComponent *Root) {
    std::string text;
    try {
        text = ComponentToText(Root);
    } catch (const EWriteError &) {
        return;
    }
    TComponent again(nullptr);
    TComponent *back = TextToComponent(text, &again);
    const std::string second = back ? ComponentToText(back) : std::string("(nothing)");
    if (second != text) {
        fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", text.c_str(), second.c_str());
        abort();
    }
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
