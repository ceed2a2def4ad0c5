// Word processors as readers in the tests: LibreOffice headless (each run with a profile of its
// own, so that runs in parallel do not share one), AbiWord, and what a PDF shows: MuPDF's
// structured text (every character with its font, size, colour and box) and a page rasterised by
// pdftoppm. Tests that need a reader that is absent skip.
#pragma once

#include "tests/filters/FileTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kp::test {

inline bool HasTool(const std::string &Name) {
    return RunTool("command -v " + Name + " >/dev/null").ExitCode == 0;
}

// Input converted by LibreOffice into Folder as Format ("rtf", "pdf", "odt"); the new file's path,
// or empty when the conversion failed.
inline std::string LibreOfficeConvert(const TTempFolder &Folder, const std::string &Input,
                                      const std::string &Format, const std::string &OutName) {
    const std::string out = Folder.File("lo-" + Format);
    const std::string profile = "file://" + Folder.File("lo-profile");
    RunTool("mkdir -p " + Quoted(out) + " && timeout 180 soffice -env:UserInstallation=" + Quoted(profile) +
            " --headless --norestore --convert-to " + Format + " --outdir " + Quoted(out) + " " +
            Quoted(Input));
    std::string base = Input.substr(Input.find_last_of('/') + 1);
    base = base.substr(0, base.find_last_of('.'));
    const std::string made = out + "/" + base + "." + Format;
    const std::string target = Folder.File(OutName);
    if (RunTool("mv " + Quoted(made) + " " + Quoted(target)).ExitCode != 0)
        return {};
    return target;
}

// A word of a PDF page as MuPDF reads it: its text, the font, size and colour of its first
// character, and its box in points.
struct TPdfWord {
    std::string Text;
    std::string Font; // without a subset prefix
    double Size = 0;
    uint32_t Color = 0; // 0xRRGGBB
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

namespace detail {

inline std::string Attribute(const std::string &Tag, const std::string &Name) {
    const size_t at = Tag.find(" " + Name + "=\"");
    if (at == std::string::npos)
        return {};
    const size_t start = at + Name.size() + 3;
    return Tag.substr(start, Tag.find('"', start) - start);
}

inline std::string Unescaped(std::string Text) {
    for (size_t at; (at = Text.find("&#x")) != std::string::npos;) {
        const size_t end = Text.find(';', at);
        std::string ch;
        Utf8Append(ch, static_cast<char32_t>(std::stoul(Text.substr(at + 3, end - at - 3), nullptr, 16)));
        Text.replace(at, end - at + 1, ch);
    }
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto &[entity, ch] : entities)
        for (size_t at; (at = Text.find(entity)) != std::string::npos;)
            Text.replace(at, std::string(entity).size(), ch);
    return Text;
}

} // namespace detail

// The words of the first page of a PDF, in reading order: a blank, a line's end or a gap wider
// than a third of the font size (a tab) ends a word.
inline std::vector<TPdfWord> PdfWords(const std::string &Pdf) {
    const std::string xml = RunTool("mutool draw -q -F stext -o - " + Quoted(Pdf) + " 1").Output;
    std::vector<TPdfWord> words;
    TPdfWord word;
    bool open = false;
    std::string font;
    double size = 0;
    double lastRight = 0;
    const auto finish = [&] {
        if (open)
            words.push_back(word);
        open = false;
    };
    for (size_t at = 0; (at = xml.find('<', at)) != std::string::npos;) {
        const size_t end = xml.find('>', at);
        const std::string tag = xml.substr(at, end - at + 1);
        at = end;
        if (tag.starts_with("<font ")) {
            font = detail::Attribute(tag, "name");
            font = font.substr(font.find('+') == std::string::npos ? 0 : font.find('+') + 1);
            size = std::stod(detail::Attribute(tag, "size"));
        } else if (tag.starts_with("</line")) {
            finish();
        } else if (tag.starts_with("<char ")) {
            const std::string c = detail::Unescaped(detail::Attribute(tag, "c"));
            double q[8] = {};
            std::istringstream quad(detail::Attribute(tag, "quad"));
            for (double &v : q)
                quad >> v;
            const double left = std::min(q[0], q[4]);
            if (open && left > lastRight + size / 3)
                finish();
            if (c == " " || c == "\t" || c == "\xC2\xA0") {
                finish();
                continue;
            }
            if (!open) {
                word = {};
                word.Font = font;
                word.Size = size;
                word.Color =
                    static_cast<uint32_t>(std::stoul(detail::Attribute(tag, "color").substr(1), nullptr, 16));
                word.Left = left;
                word.Top = q[1];
                word.Right = q[2];
                word.Bottom = q[5];
                open = true;
            }
            word.Text += c;
            word.Top = std::min(word.Top, q[1]);
            word.Right = std::max(word.Right, std::max(q[2], q[6]));
            word.Bottom = std::max(word.Bottom, q[5]);
            lastRight = std::max(q[2], q[6]);
        }
    }
    finish();
    return words;
}

// A page rasterised as 8-bit RGB.
struct TRaster {
    int Width = 0;
    int Height = 0;
    std::string Rgb;

    uint32_t Pixel(int X, int Y) const {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height)
            return 0xFFFFFF;
        const size_t at = (static_cast<size_t>(Y) * Width + X) * 3;
        return uint32_t(static_cast<unsigned char>(Rgb[at])) << 16 |
               uint32_t(static_cast<unsigned char>(Rgb[at + 1])) << 8 |
               static_cast<unsigned char>(Rgb[at + 2]);
    }
};

// The first page of a PDF at Dpi, read from pdftoppm's binary PPM; empty when that fails.
inline TRaster RasterisePdf(const TTempFolder &Folder, const std::string &Pdf, int Dpi) {
    const std::string prefix = Folder.File("raster");
    RunTool("pdftoppm -r " + std::to_string(Dpi) + " -f 1 -l 1 -singlefile " + Quoted(Pdf) + " " +
            Quoted(prefix));
    const std::string ppm = ReadFileBytes(prefix + ".ppm");
    TRaster raster;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> raster.Width >> raster.Height >> maxValue;
    if (magic != "P6" || maxValue != 255)
        return {};
    in.get();
    raster.Rgb = ppm.substr(static_cast<size_t>(in.tellg()));
    if (raster.Rgb.size() < static_cast<size_t>(raster.Width) * raster.Height * 3)
        return {};
    return raster;
}

} // namespace kp::test
