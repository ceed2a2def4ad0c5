// Published properties of the graphics classes and the form-file data of pictures: what makes
// Font.Name, Pen.Color or a picture's pixels part of a saved form.
#include "Graphics.h"
#include "Streaming.h"
#include "TypInfo.h"

namespace kp {

// Ties the graphics classes to the form filer in two ways. The DefineProperties methods hand the
// filer a reader, a writer and a flag for a binary block named "Data", while
// RegisterGraphicsClasses describes the published properties through getter and setter pairs.
// Registration first fills the name tables for colours, charsets and enumerations, then lists the
// classes with each base ahead of the classes derived from it.
void TGraphic::DefineProperties(TFiler *Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream &s) { ReadData(s); }, [this](TStream &s) { WriteData(s); }, !GetEmpty());
}

// The flag tests only the pointer, so a picture that holds an empty graphic still reports data,
// whereas an empty graphic on its own does not.
void TPicture::DefineProperties(TFiler *Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream &s) { ReadData(s); }, [this](TStream &s) { WriteData(s); },
        FGraphic != nullptr);
}

namespace {

void RegisterNames() {
    std::vector<std::pair<std::string, int64_t>> colors;
    // The callback gets names only, so each one is looked up again for its value, and a name that
    // does not resolve is left out of the table.
    GetColorValues([&](const std::string &name) {
        TColor c = 0;
        if (IdentToColor(name, c))
            colors.emplace_back(name, c);
    });
    // The string is the key: it has to match the TypeName("TColor") given to the Color properties
    // below.
    RegisterIntegerIdents("TColor", colors);
    RegisterIntegerIdents("TFontCharset", {{"ANSI_CHARSET", ANSI_CHARSET},
                                           {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                           {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                           {"OEM_CHARSET", OEM_CHARSET}});
    // Unlike the charset pairs above, these lists carry no values, so a name's position is all
    // that links it to an enumerator. Keep them in the order of the enumeration.
    RegisterEnum<TPenMode>("TPenMode", {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                        "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen",
                                        "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
    RegisterEnum<TPenStyle>(
        "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    RegisterEnum<TBrushStyle>("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                              "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
    RegisterEnum<TFontStyle>("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    RegisterEnum<TFontPitch>("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
}

} // namespace

void RegisterGraphicsClasses() {
    // The static's initialiser runs on the first call only, so later calls register nothing twice.
    static const bool done = [] {
        RegisterNames();
        RegisterClass<TGraphicsObject, TPersistent>("TGraphicsObject");
        // The last argument of each property is its default, and TypeName applies to the property
        // just before it.
        RegisterClass<TPen, TGraphicsObject>("TPen")
            .Int("Color", &TPen::GetColor, &TPen::SetColor, clBlack)
            .TypeName("TColor")
            .Enum("Mode", &TPen::GetMode, &TPen::SetMode, TPenMode::pmCopy)
            .Enum("Style", &TPen::GetStyle, &TPen::SetStyle, TPenStyle::psSolid)
            .Int("Width", &TPen::GetWidth, &TPen::SetWidth, 1);
        RegisterClass<TBrush, TGraphicsObject>("TBrush")
            .Int("Color", &TBrush::GetColor, &TBrush::SetColor, clWhite)
            .TypeName("TColor")
            .Enum("Style", &TBrush::GetStyle, &TBrush::SetStyle, TBrushStyle::bsSolid);
        // The height is what a font keeps; the size follows from it and is not written.
        RegisterClass<TFont, TGraphicsObject>("TFont")
            .Int("Charset", &TFont::GetCharset, &TFont::SetCharset, DEFAULT_CHARSET)
            .TypeName("TFontCharset")
            .Int("Color", &TFont::GetColor, &TFont::SetColor, clWindowText)
            .TypeName("TColor")
            .Int("Height", &TFont::GetHeight, &TFont::SetHeight)
            .String("Name", &TFont::GetName, &TFont::SetName)
            .NoDefault()
            .Enum("Pitch", &TFont::GetPitch, &TFont::SetPitch, TFontPitch::fpDefault)
            .Int("Size", &TFont::GetSize, &TFont::SetSize)
            .Stored(false)
            .Set("Style", &TFont::GetStyle, &TFont::SetStyle, TFontStyles{});
        // No properties are listed for these classes; their content goes through the "Data" block
        // defined above.
        RegisterClass<TGraphic, TPersistent>("TGraphic");
        RegisterClass<TBitmap, TGraphic>("TBitmap");
        RegisterClass<TIcon, TGraphic>("TIcon");
        RegisterClass<TPicture, TPersistent>("TPicture");
        return true;
    }();
    (void)done;
}

} // namespace kp
