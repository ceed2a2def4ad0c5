// The font program of a face, as a PDF writer embeds it: its file found through fontconfig, and
// its glyphs, advances, metrics and a subset of it read and cut by HarfBuzz. Only faces of
// TrueType outlines are offered, the kind a composite font of version 1.2 embeds. Neither library
// shows through this header.
#pragma once

#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kp {

// A face's metrics at an em of 1000 units, y up.
struct TFontProgramMetrics {
    int Ascent = 0;
    int Descent = 0; // negative, below the baseline
    int CapHeight = 0;
    int ItalicAngle = 0;
    int BBoxLeft = 0;
    int BBoxBottom = 0;
    int BBoxRight = 0;
    int BBoxTop = 0;
    bool FixedPitch = false;
};

class TFontProgram {
public:
    // The TrueType face of Face's family, weight and slant when it holds Ch, else the first one
    // fontconfig ranks for that request that does; null when no installed face does.
    static std::unique_ptr<TFontProgram> Open(const TFontFace &Face, char32_t Ch);
    ~TFontProgram();
    TFontProgram(const TFontProgram &) = delete;
    TFontProgram &operator=(const TFontProgram &) = delete;

    // The file and the face's index in it: one program per key.
    const std::string &GetKey() const;
    // The face's PostScript name, or its family without blanks.
    const std::string &GetPostScriptName() const;
    // The glyph the face's character map gives Ch; 0 (the missing glyph) when it has none.
    uint32_t GlyphOf(char32_t Ch) const;
    // A glyph's advance per 1000 units of em.
    int AdvanceOf(uint32_t Glyph) const;
    TFontProgramMetrics GetMetrics() const;
    // The face cut down to Glyphs and what they are made of; NewGlyphs receives the number each
    // has in it. Empty when the face cannot be cut.
    std::string Subset(const std::vector<uint32_t> &Glyphs, std::vector<uint32_t> &NewGlyphs) const;

private:
    struct TImpl;
    explicit TFontProgram(std::unique_ptr<TImpl> Impl);
    std::unique_ptr<TImpl> F;
};

} // namespace kp
