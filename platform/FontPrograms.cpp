// Font programs through fontconfig (which file holds a face) and HarfBuzz (what is in it, and the
// subset of it a document embeds). Every object of either library is released by a guard here.
#include "platform/FontPrograms.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace kp {

namespace {

// The release function is a template argument, so a guard holds nothing but its pointer.
// unique_ptr skips the deleter for null, which lets a failed create call be wrapped first and
// tested afterwards.
template <typename T, void (*Free)(T *)> struct TFree {
    void operator()(T *Object) const { Free(Object); }
};
template <typename T, void (*Free)(T *)> using TOwned = std::unique_ptr<T, TFree<T, Free>>;

using TBlob = TOwned<hb_blob_t, hb_blob_destroy>;
using TFace = TOwned<hb_face_t, hb_face_destroy>;
using THbFont = TOwned<hb_font_t, hb_font_destroy>;
using TPattern = TOwned<FcPattern, FcPatternDestroy>;
using TFontSet = TOwned<FcFontSet, FcFontSetDestroy>;
using TCharSet = TOwned<FcCharSet, FcCharSetDestroy>;
using TSubsetInput = TOwned<hb_subset_input_t, hb_subset_input_destroy>;
using TSubsetPlan = TOwned<hb_subset_plan_t, hb_subset_plan_destroy>;

// HarfBuzz answers a missing table with an empty blob, not with null, so the length is what tells
// whether the table is there. The reference taken here is given back by the guard.
bool HasTable(hb_face_t *Face, const char *Tag) {
    const TBlob table(hb_face_reference_table(Face, hb_tag_from_string(Tag, 4)));
    return hb_blob_get_length(table.get()) > 0;
}

// Reads the first value of the property. The characters belong to the pattern, so they are copied
// out; a missing property or one of another type gives an empty string.
std::string StringOf(const FcPattern *Pattern, const char *Object) {
    FcChar8 *value = nullptr;
    return FcPatternGetString(Pattern, Object, 0, &value) == FcResultMatch ? reinterpret_cast<char *>(value)
                                                                           : std::string();
}

// fontconfig's ranking of the installed faces for a family, weight and slant.
TFontSet RankedFaces(const TFontFace &Face) {
    const TPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(Face.Family.c_str()));
    // fontconfig has a weight scale of its own, so the OpenType value is converted: 400 becomes 80
    // and 700 becomes 200.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(Face.Weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, Face.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before the sort: the first applies the configuration's rules to
    // the request, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off. A trimmed list leaves out faces whose characters earlier ones
    // already cover, and that could drop the one TrueType face Open would accept behind a face of
    // another format.
    return TFontSet(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
}

// The character set stays the pattern's property, so it is read without a guard and must not be
// destroyed here. A candidate without one counts as not holding the character.
bool Holds(const FcPattern *Candidate, char32_t Ch) {
    FcCharSet *chars = nullptr;
    return FcPatternGetCharSet(Candidate, FC_CHARSET, 0, &chars) == FcResultMatch &&
           FcCharSetHasChar(chars, Ch);
}

} // namespace

struct TFontProgram::TImpl {
    std::string Key;
    std::string PostScriptName;
    TFace Face;
    THbFont Font;
    unsigned UnitsPerEm = 1000;

    // Scales font units to an em of 1000, rounding to nearest: with 2048 units per em, 1229
    // becomes 600. The parameter is a double, so the multiplication cannot overflow an int.
    int PerThousand(double Units) const { return static_cast<int>(std::lround(Units * 1000 / UnitsPerEm)); }
};

// Walks the ranking from the best match down and takes the first candidate that passes every test;
// a file that cannot be read just moves the search on.
std::unique_ptr<TFontProgram> TFontProgram::Open(const TFontFace &Face, char32_t Ch) {
    const TFontSet faces = RankedFaces(Face);
    for (int i = 0; faces != nullptr && i < faces->nfont; ++i) {
        const FcPattern *candidate = faces->fonts[i];
        // These tests need the pattern alone, so unsuitable candidates are dropped before any file
        // is opened.
        if (StringOf(candidate, FC_FONTFORMAT) != "TrueType" || !Holds(candidate, Ch))
            continue;
        const std::string file = StringOf(candidate, FC_FILE);
        int index = 0;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        TBlob blob(hb_blob_create_from_file_or_fail(file.c_str()));
        if (blob == nullptr)
            continue;
        auto impl = std::make_unique<TImpl>();
        // The low 16 bits of fontconfig's index are the face's place in the file; the bits above
        // number a named instance. 0x20001 thus opens face 1. The face keeps its own reference to
        // the blob, so the guard may let go at the end of the pass.
        impl->Face.reset(hb_face_create(blob.get(), static_cast<unsigned>(index & 0xFFFF)));
        if (!HasTable(impl->Face.get(), "glyf"))
            continue;
        // A new HarfBuzz font is scaled to the face's units per em, so the positions and advances
        // read through it come in font units. PerThousand relies on that.
        impl->Font.reset(hb_font_create(impl->Face.get()));
        // At least 1, because PerThousand divides by it.
        impl->UnitsPerEm = std::max(hb_face_get_upem(impl->Face.get()), 1u);
        impl->Key = file + "#" + std::to_string(index);
        char name[128] = {};
        // On entry this is the room in the buffer, on return the length written. HarfBuzz ends the
        // text with a zero, so a name beyond 127 bytes is cut.
        unsigned length = sizeof name;
        hb_ot_name_get_utf8(impl->Face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length,
                            name);
        impl->PostScriptName = name;
        // A face without the name entry goes by its family with the spaces taken out: "Some Sans"
        // gives "SomeSans".
        if (impl->PostScriptName.empty())
            for (const char c : StringOf(candidate, FC_FAMILY))
                if (c != ' ')
                    impl->PostScriptName += c;
        // The constructor is private, out of reach of make_unique, hence the plain new.
        return std::unique_ptr<TFontProgram>(new TFontProgram(std::move(impl)));
    }
    return nullptr;
}

TFontProgram::TFontProgram(std::unique_ptr<TImpl> Impl) : F(std::move(Impl)) {}

// Defined here because destroying the unique_ptr needs the complete TImpl, which the header merely
// declares.
TFontProgram::~TFontProgram() = default;

const std::string &TFontProgram::GetKey() const {
    return F->Key;
}

const std::string &TFontProgram::GetPostScriptName() const {
    return F->PostScriptName;
}

uint32_t TFontProgram::GlyphOf(char32_t Ch) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(F->Font.get(), Ch, &glyph) ? glyph : 0;
}

int TFontProgram::AdvanceOf(uint32_t Glyph) const {
    return F->PerThousand(hb_font_get_glyph_h_advance(F->Font.get(), Glyph));
}

TFontProgramMetrics TFontProgram::GetMetrics() const {
    hb_font_t *font = F->Font.get();
    // The value starts at 0, so a metric the face does not supply is reported as 0.
    const auto position = [&](hb_ot_metrics_tag_t Tag) {
        hb_position_t value = 0;
        hb_ot_metrics_get_position(font, Tag, &value);
        return F->PerThousand(value);
    };
    TFontProgramMetrics m;
    m.Ascent = position(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    m.Descent = position(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    m.CapHeight = position(HB_OT_METRICS_TAG_CAP_HEIGHT);
    // This is an angle in degrees, so it is rounded but not scaled by the em.
    m.ItalicAngle = static_cast<int>(std::lround(hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE)));
    // The head table's box: xMin, yMin, xMax, yMax from byte 36, big-endian.
    const TBlob head(hb_face_reference_table(F->Face.get(), HB_TAG('h', 'e', 'a', 'd')));
    unsigned length = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(hb_blob_get_data(head.get(), &length));
    // Joins two bytes, high one first, into a signed number: 0xFF 0x38 is 65336, which as 16 bits
    // is -200. An offset beyond the table's end gives 0, so a missing or short table yields zeros
    // instead of a read past the data.
    const auto s16 = [&](unsigned At) {
        return At + 2 <= length ? static_cast<int16_t>(bytes[At] << 8 | bytes[At + 1]) : 0;
    };
    m.BBoxLeft = F->PerThousand(s16(36));
    m.BBoxBottom = F->PerThousand(s16(38));
    m.BBoxRight = F->PerThousand(s16(40));
    m.BBoxTop = F->PerThousand(s16(42));
    m.FixedPitch = AdvanceOf(GlyphOf('i')) == AdvanceOf(GlyphOf('W'));
    return m;
}

std::string TFontProgram::Subset(const std::vector<uint32_t> &Glyphs,
                                 std::vector<uint32_t> &NewGlyphs) const {
    // Sized before anything can fail: NewGlyphs matches Glyphs entry for entry on each way out,
    // and holds zeros when no plan could be made.
    NewGlyphs.assign(Glyphs.size(), 0);
    const TSubsetInput input(hb_subset_input_create_or_fail());
    if (input == nullptr)
        return {};
    // The set is owned by the input, as is the one for dropped tables below; filling them in place
    // is how the request is stated.
    hb_set_t *glyphs = hb_subset_input_glyph_set(input.get());
    for (const uint32_t glyph : Glyphs)
        hb_set_add(glyphs, glyph);
    // The document places every glyph itself: the layout tables would only draw in more glyphs.
    hb_set_t *dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "morx", "kerx", "kern"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    // Planning and cutting are separate steps because the plan is what knows the new glyph
    // numbers.
    const TSubsetPlan plan(hb_subset_plan_create_or_fail(F->Face.get(), input.get()));
    if (plan == nullptr)
        return {};
    const hb_map_t *numbers = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (size_t i = 0; i < Glyphs.size(); ++i) {
        const hb_codepoint_t number = hb_map_get(numbers, Glyphs[i]);
        // Kept glyphs are renumbered without gaps in their old order, after glyph 0. For simple
        // glyphs 5, 90 and 12 the answers are 1, 3 and 2; components pulled in by composite glyphs
        // take numbers too, so the caller must use this mapping and not count for itself.
        NewGlyphs[i] = number == HB_MAP_VALUE_INVALID ? 0 : number;
    }
    const TFace subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (subset == nullptr)
        return {};
    const TBlob blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob.get(), &length);
    // The bytes belong to the blob, which goes at the return, so they are copied with their
    // length; a font file contains zero bytes.
    return std::string(data, length);
}

} // namespace kp
