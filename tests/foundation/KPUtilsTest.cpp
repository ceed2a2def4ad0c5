// Tests of the shared routines: CRC-16 check values, field splitting and file filters, hex
// pictures, justification steps, geometry, rotated bitmaps, the log, temporary files under
// parallel creation, component names and the repeater.
#include "foundation/KPUtils.h"

#include "platform/Threads.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace kp {

// Holds the shared routines to fixed expected values, small tables and round trips, and runs the
// file and thread routines for real. TKPUtilsBand exists because component names are built from
// the class name, so the naming test needs a class of its own. The file tests redirect the globals
// TempDir and LogFileName; a TempFolder declared before the first change saves both and puts them
// back when the test leaves its scope. The repeater tests rely on the pump helpers, since the
// repeater's calls reach the main thread through CheckSynchronize.
class TKPUtilsBand : public TComponent {
public:
    using TComponent::TComponent;
};

namespace {

// Binary mode keeps the bytes as written, which the log test needs to see "\r\n". A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ToHex(const std::string &bytes) {
    std::string hex;
    // Taking each char as unsigned turns bytes above 0x7F into 128 to 255 instead of negative
    // numbers.
    for (unsigned char c : bytes)
        hex += ByteToHex(c);
    return hex;
}

// ---------------------------------------------------------------------------------------------
// CRC-16

TEST(KPUtilsCRC16, CheckValuesOfTheCcittTable) {
    // Empty input returns the register as it began, so the byte-by-byte form further down must
    // also start from 0 to reach the same 0xBEEF.
    EXPECT_EQ(CRC16(std::string_view()), 0);
    EXPECT_EQ(CRC16(std::string_view("abc")), 0x1EE4);
    EXPECT_EQ(CRC16(std::string_view("123456789")), 0xBEEF);
    uint16_t reg = 0;
    for (char c : std::string("123456789"))
        CRC16Add(reg, static_cast<uint8_t>(c));
    EXPECT_EQ(reg, 0xBEEF);
}

TEST(KPUtilsCRC16, StreamFormReadsFromThePositionAcrossBlocks) {
    // The bytes run 7, 38, 69 and so on; because 31 is odd, all 256 values occur before the
    // pattern repeats.
    std::string data(40000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    // The four bytes of "skip" lie before the position set next. A stream form that rewound to the
    // start would include them and give another sum.
    TStringStream s("skip" + data);
    s.SetPosition(4);
    // This call leaves the stream at its end, which the following check relies on.
    EXPECT_EQ(CRC16(s), CRC16(data.data(), data.size()));
    EXPECT_EQ(CRC16(s), 0); // at the end: nothing left
}

// ---------------------------------------------------------------------------------------------
// Fields, filters, hex

TEST(KPUtilsText, TokenCountsEmptyFieldsButNotOneAfterAFinalDelimiter) {
    // Fields are numbered from 1: in "a||b", field 1 is a, field 2 is the empty one between the
    // bars and field 3 is b. Index 0 and an index past the last field give an empty string and
    // raise nothing.
    struct Case {
        const char *text;
        int index;
        const char *expected;
    };
    const Case cases[] = {{"a||b", 1, "a"}, {"a||b", 2, ""}, {"a||b", 3, "b"}, {"a||b", 4, ""},
                          {"a|", 1, "a"},   {"a|", 2, ""},   {"", 1, ""},      {"", 3, ""},
                          {"|x", 2, "x"},   {"a|b", 0, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(Token(c.text, c.index, '|'), c.expected) << c.text << " " << c.index;
}

TEST(KPUtilsText, FileExtensionsAndFilters) {
    // The dot is added where it is missing and not doubled where it is present; an empty extension
    // stays empty and does not become a lone dot.
    EXPECT_EQ(FormatFileExt("pdf"), ".pdf");
    EXPECT_EQ(FormatFileExt(".pdf"), ".pdf");
    EXPECT_EQ(FormatFileExt(""), "");
    std::string filter = AddFileFilter("", "PDF Document", "pdf");
    EXPECT_EQ(filter, "PDF Document (*.pdf)|*.pdf");
    // A further filter is joined with a bar, and ".txt" with its dot gives the same "*.txt" form
    // as an extension without one.
    filter = AddFileFilter(filter, "Text", ".txt");
    EXPECT_EQ(filter, "PDF Document (*.pdf)|*.pdf|Text (*.txt)|*.txt");
    const std::string ab = "A (*.x)|*.x|B (*.y)|*.y";
    // The index counts bar-separated fields from 1, and each filter takes two, a description and a
    // pattern. So 1 and 2 both lead to .x, 3 and 4 to .y. Index 0 is taken as the first filter,
    // while 9 and -1 give an empty string.
    const std::pair<int, const char *> cases[] = {{0, ".x"}, {1, ".x"}, {2, ".x"}, {3, ".y"},
                                                  {4, ".y"}, {9, ""},   {-1, ""}};
    for (const auto &[index, ext] : cases)
        EXPECT_EQ(GetFileFilterExt(ab, index), ext) << index;
}

TEST(KPUtilsText, HexDigits) {
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(255), "FF");
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(HexToByte("ff"), 255);
    EXPECT_EQ(HexToByte("7f"), 0x7F);
    // Two digits make the byte and the rest is not read, so the letters after A0 do no harm.
    EXPECT_EQ(HexToByte("A0zz"), 0xA0);
}

TEST(KPUtilsText, HexPicturesRoundTrip) {
    TBitmap bmp(3, 2);
    // The red pixel is the last one of the last row, so a wrong row order or row length would move
    // it. Pixels that were not set are expected to be white.
    bmp.GetCanvas()->SetPixel(2, 1, clRed);
    TMemoryStream block;
    bmp.WriteData(block);
    const std::string hex = ToHex(block.Data());
    std::string lower = hex;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lower-case digits must read like upper-case ones.
    const auto back = HexToBitmap(lower + "F"); // a final odd digit is ignored
    ASSERT_EQ(back->GetWidth(), 3);
    EXPECT_EQ(back->GetCanvas()->GetPixel(2, 1), clRed);
    EXPECT_EQ(back->GetCanvas()->GetPixel(0, 0), clWhite);
    // Forty digits are 20 bytes, a block cut short: it raises instead of giving a partial picture.
    EXPECT_THROW(HexToBitmap(hex.substr(0, 40)), EInvalidGraphic);

    TPicture pic;
    pic.SetGraphic(&bmp);
    TMemoryStream data;
    pic.WriteData(data);
    const auto graphic = HexToGraphic(ToHex(data.Data()));
    // Asserting the type first ends the test before the static_cast on the next line would depend
    // on it.
    ASSERT_NE(dynamic_cast<TBitmap *>(graphic.get()), nullptr);
    EXPECT_EQ(static_cast<TBitmap *>(graphic.get())->GetCanvas()->GetPixel(2, 1), clRed);
    // A picture's data begin with a class name behind its length byte, here 5 for the five letters
    // of TFont. A name that is no graphic gives nullptr, as empty text does, while a graphic's
    // name followed by unreadable data raises.
    EXPECT_EQ(HexToGraphic(ToHex("\x05TFont")), nullptr);
    EXPECT_EQ(HexToGraphic(""), nullptr);
    EXPECT_THROW(HexToGraphic(ToHex(std::string("\x05TIcon", 6) + "junk")), EInvalidGraphic);
}

// ---------------------------------------------------------------------------------------------
// Justification

TEST(KPUtilsJustification, GapsWidenFromRightToLeftThenRestart) {
    // Index is a position counted from 1, and the search for a gap goes left from it. From 5 it
    // meets the blank at 4, widens it and stops at 3, on the b; from 3 it widens the blank at 2
    // and stops at 1. Nothing lies left of 1, so the third step begins again at the end of the
    // text. The caller passes the same index back in for each step.
    std::string text = "a b c";
    int index = 5;
    ASSERT_TRUE(IterateJustification(text, index));
    EXPECT_EQ(text, "a b  c");
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(IterateJustification(text, index));
    EXPECT_EQ(text, "a  b  c");
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(IterateJustification(text, index));
    EXPECT_EQ(text, "a  b   c");
    EXPECT_EQ(index, 4); // on the b, which the first gap has moved right
}

TEST(KPUtilsJustification, NoGapFailsAndLeadingBlanksAreNeverWidened) {
    struct Case {
        const char *text;
        bool result;
        const char *after;
    };
    // In "  ab cd  " one blank goes between the words, and the blanks at both ends stay as they
    // are. A tab counts as a gap too; the added blank goes before it.
    const Case cases[] = {{"abc", false, "abc"},
                          {"", false, ""},
                          {"   abc", false, "   abc"},
                          {"  ab cd  ", true, "  ab  cd  "},
                          {"x\ty", true, "x \ty"}};
    for (const Case &c : cases) {
        std::string text = c.text;
        int index = static_cast<int>(text.size());
        EXPECT_EQ(IterateJustification(text, index), c.result) << c.text;
        EXPECT_EQ(text, c.after);
        // Failure is reported twice: by the result and by an index of 0.
        if (!c.result) {
            EXPECT_EQ(index, 0);
        }
    }
    std::string text = "a b";
    int index = 99; // out of range: starts from the end
    EXPECT_TRUE(IterateJustification(text, index));
    EXPECT_EQ(text, "a  b");
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(KPUtilsGeometry, RotatePointsTurnsCounterClockwiseAroundTheCentre) {
    // The centre is (5, 0). As y grows downwards, a counter-clockwise quarter turn takes the left
    // point, 5 to the left of the centre, to 5 below it and the right point to 5 above it, at y =
    // -5.
    std::vector<TPoint> pts{{0, 0}, {10, 0}};
    RotatePoints(pts, 90);
    EXPECT_EQ(pts[0], Point(5, 5));
    EXPECT_EQ(pts[1], Point(5, -5));
    std::vector<TPoint> none;
    RotatePoints(none, 45); // no division by a zero count
    std::vector<TPoint> square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // A full turn must come back to the same whole numbers, although the sine of 360 degrees is
    // not exactly zero in floating point.
    RotatePoints(square, 360);
    EXPECT_EQ(square[2], Point(4, 4));
}

TEST(KPUtilsGeometry, BoxesOfPoints) {
    const std::vector<TPoint> pts{{3, 7}, {-2, 4}, {10, 5}};
    // Right and bottom are the largest coordinates themselves, not one beyond: x runs from -2 to
    // 10 and y from 4 to 7, hence the size of 12 by 3.
    EXPECT_EQ(PointsRect(pts), Rect(-2, 4, 10, 7));
    EXPECT_EQ(PointsSize(pts), Point(12, 3));
    EXPECT_EQ(PointsRect(std::vector<TPoint>{}), TRect{});
}

TEST(KPUtilsGeometry, FittingPointsIntoRectangles) {
    std::vector<TPoint> pts{{0, 0}, {10, 5}};
    // With ratio 4 the 10 by 5 box becomes 40 by 20 and sits at the top-left corner; the spare
    // height stays below it.
    ScalePoints(pts, Rect(100, 100, 140, 200)); // ratios 4 and 20: the smaller wins
    EXPECT_EQ(pts[0], Point(100, 100));
    EXPECT_EQ(pts[1], Point(140, 120));

    pts = {{0, 0}, {10, 5}};
    // Stretching uses a ratio for each axis, 20 / 10 = 2 across and 50 / 5 = 10 down, so
    // proportions are not kept.
    StretchPoints(pts, Rect(0, 0, 20, 50));
    EXPECT_EQ(pts[1], Point(20, 50));

    pts = {{0, 3}, {10, 3}}; // no height: the width's ratio serves both
    ScalePoints(pts, Rect(0, 0, 20, 20));
    EXPECT_EQ(pts[1], Point(20, 0));
    pts = {{0, 3}, {10, 3}};
    StretchPoints(pts, Rect(0, 0, 20, 20));
    EXPECT_EQ(pts[1], Point(20, 0));

    pts = {{4, 4}, {4, 4}}; // a single spot: nothing changes
    ScalePoints(pts, Rect(0, 0, 20, 20));
    EXPECT_EQ(pts[0], Point(4, 4));

    pts = {{0, 0}, {10, 4}};
    // The points keep their size of 10 by 4. The spare room is 11 across and 6 down; half of it, 5
    // and 3 in whole numbers, is added to 100.
    CenterPoints(pts, Rect(100, 100, 121, 110));
    EXPECT_EQ(pts[0], Point(105, 103));
    EXPECT_EQ(pts[1], Point(115, 107));
}

TEST(KPUtilsGeometry, Rectangles) {
    TRect r{5, 6, 15, 26};
    // The arguments are the new top-left corner, not a distance; the size of 10 by 20 is kept.
    MoveRect(r, -1, 2);
    EXPECT_EQ(r, Rect(-1, 2, 9, 22));
    EXPECT_EQ(RectWidth(r), 10);
    EXPECT_EQ(RectHeight(r), 20);
    const TRect m{1, 2, 3, 4};
    // Each side of m is a margin for the same side of r: left -1 + 1, top 2 + 2, right 9 - 3,
    // bottom 22 - 4.
    EXPECT_EQ(ReduceRect(r, m), Rect(0, 4, 6, 18));
    EXPECT_EQ(DiffRect(r, m), ReduceRect(r, m));
    EXPECT_EQ(IncreaseRect(r, m), Rect(-2, 0, 12, 26));
}

TEST(KPUtilsGeometry, ScaleRectFitsProportionally) {
    struct Case {
        TRect source, target;
        bool centre;
        TRect expected;
    };
    // The smaller ratio decides: 100 by 50 in 200 by 200 has ratios 2 and 4, giving 200 by 100.
    // Centring leaves 50 above it; without centring it starts at the target's corner.
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 0, 200, 200}, true, {0, 50, 200, 150}},
        {{0, 0, 100, 50}, {10, 10, 210, 210}, false, {10, 10, 210, 110}},
        {{0, 0, 50, 100}, {0, 0, 200, 200}, true, {50, 0, 150, 200}},
        {{0, 0, 3, 3}, {0, 0, 10, 7}, false, {0, 0, 7, 7}},
        // A source without area gets none (no division by zero), at the top-left or the centre.
        {{0, 0, 0, 50}, {0, 0, 200, 100}, false, {0, 0, 0, 0}},
        {{0, 0, 40, 0}, {0, 0, 200, 100}, true, {100, 50, 100, 50}},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, true, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaleRect(c.source, c.target, c.centre), c.expected)
            << c.source.Width() << "x" << c.source.Height() << " in " << c.target.Width() << "x"
            << c.target.Height();
}

TEST(KPUtilsGeometry, TextBoundsTurnWithTheAngle) {
    TFont font;
    font.SetSize(12);
    // The expected size is measured with the same font on a bitmap canvas, so it holds whatever
    // font the machine supplies.
    TBitmap probe(1, 1);
    probe.GetCanvas()->GetFont()->Assign(&font);
    const int w = probe.GetCanvas()->TextWidth("Hello");
    const int h = probe.GetCanvas()->TextHeight("Hello");
    EXPECT_EQ(TextBounds("Hello", font, 0), Point(w, h));
    EXPECT_EQ(TextBounds("Hello", font, 90), Point(h, w));
    const TPoint d = TextBounds("Hello", font, 45);
    // At 45 degrees width and height each contribute their share divided by the square root of 2.
    // Two pixels are allowed for rounding.
    EXPECT_NEAR(d.X, (w + h) / std::sqrt(2.0), 2);
}

// A w x h bitmap whose pixel (x, y) is RGB(x, y, 7).
std::unique_ptr<TBitmap> Numbered(int w, int h) {
    // Each colour records the coordinates its pixel came from, so the tests can tell where a pixel
    // went after a turn.
    auto bmp = std::make_unique<TBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->GetCanvas()->SetPixel(x, y, RGB(x, y, 7));
    return bmp;
}

TEST(KPUtilsGeometry, RotatedBitmapLosesNoRowOrColumn) {
    // Odd and even sides and a single pixel are tried, since the middle of an even side falls
    // between two pixels and rounding there could drop an edge.
    for (const TPoint size : {Point(5, 3), Point(4, 2), Point(1, 1)}) {
        const auto src = Numbered(size.X, size.Y);
        const int w = size.X, h = size.Y;
        const auto same = RotatedBitmap(*src, 0);
        ASSERT_EQ(same->GetWidth(), w);
        ASSERT_EQ(same->GetHeight(), h);
        const auto left = RotatedBitmap(*src, 90); // counter-clockwise: top edge goes left
        const auto half = RotatedBitmap(*src, 180);
        const auto right = RotatedBitmap(*src, -90);
        ASSERT_EQ(left->GetWidth(), h);
        ASSERT_EQ(left->GetHeight(), w);
        ASSERT_EQ(half->GetWidth(), w);
        ASSERT_EQ(right->GetHeight(), w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor c = RGB(x, y, 7);
                EXPECT_EQ(same->GetCanvas()->GetPixel(x, y), c);
                // For 5 by 3, the top-right pixel (4, 0) goes to (0, 0) and the top-left one to
                // (0, 4).
                EXPECT_EQ(left->GetCanvas()->GetPixel(y, w - 1 - x), c)
                    << w << "x" << h << " " << x << "," << y;
                EXPECT_EQ(half->GetCanvas()->GetPixel(w - 1 - x, h - 1 - y), c);
                EXPECT_EQ(right->GetCanvas()->GetPixel(h - 1 - y, x), c);
            }
    }
}

TEST(KPUtilsGeometry, RotatedBitmapKeepsTransparencyAndFillsCornersWithTheTopLeftPixel) {
    auto src = Numbered(10, 4);
    src->SetTransparentColor(clLime);
    src->SetTransparent(true);
    // At 30 degrees the result needs a larger box than the source, leaving corners that no source
    // pixel covers. They take the colour of the source's pixel (0, 0), not the transparent colour.
    const auto turned = RotatedBitmap(*src, 30);
    EXPECT_TRUE(turned->GetTransparent());
    EXPECT_EQ(turned->GetTransparentColor(), clLime);
    EXPECT_GT(turned->GetWidth(), 10);
    EXPECT_GT(turned->GetHeight(), 4);
    EXPECT_EQ(turned->GetCanvas()->GetPixel(0, 0), RGB(0, 0, 7)); // outside the source
    TBitmap empty;
    const auto none = RotatedBitmap(empty, 45);
    EXPECT_TRUE(none->GetEmpty());
}

TEST(KPUtilsGeometry, RotateBitmapAtZeroWithTheCentreIsACopy) {
    const auto src = Numbered(6, 4);
    TBitmap target(6, 4);
    RotateBitmap(*src, target, 0, Point(3, 2), Point(0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.GetCanvas()->GetPixel(x, y), RGB(x, y, 7));
    // With the offset of 1, source column 0 lands in column 1 and source column 5 falls outside
    // the target.
    TBitmap moved(6, 4);
    RotateBitmap(*src, moved, 0, Point(3, 2), Point(1, 0)); // offset moves the picture right
    EXPECT_EQ(moved.GetCanvas()->GetPixel(1, 0), RGB(0, 0, 7));
    EXPECT_EQ(moved.GetCanvas()->GetPixel(5, 3), RGB(4, 3, 7));
}

// ---------------------------------------------------------------------------------------------
// Log and files

struct TempFolder {
    std::string Path;
    // Member initialisers run as the object is made, so the old values are saved only if the
    // TempFolder is declared before the test sets the globals.
    std::string SavedTempDir = TempDir;
    std::string SavedLog = LogFileName;
    TempFolder() {
        // The process number in the name keeps test programs that run at the same time out of each
        // other's folder.
        Path =
            (std::filesystem::temp_directory_path() / ("kputils_test_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(Path);
    }
    // Runs on an early return from a failed ASSERT as well, so later tests do not inherit a folder
    // that has been removed.
    ~TempFolder() {
        TempDir = SavedTempDir;
        LogFileName = SavedLog;
        std::filesystem::remove_all(Path);
    }
};

TEST(KPUtilsFiles, StartUpChoseTheTemporaryFolder) {
    const char *env = std::getenv("TMPDIR");
    // TMPDIR counts only if it is set, not empty and names an existing folder.
    const std::string expected = env && *env && DirectoryExists(env) ? env : "/tmp";
    EXPECT_EQ(TempDir, expected);
}

TEST(KPUtilsFiles, LogAppendsTimedLinesAndClearDeletes) {
    TempFolder folder;
    LogFileName = folder.Path + "/KPLib.log";
    Log("first");
    Log("second");
    const std::string text = ReadAll(LogFileName);
    EXPECT_TRUE(Contains(text, ": first\r\n"));
    // What remains from ": second" to the end is exactly that line, so the log was appended in
    // order and ends with its line break.
    EXPECT_EQ(text.size() - text.find(": second\r\n"), std::string(": second\r\n").size());
    LogClear();
    EXPECT_FALSE(FileExists(LogFileName));
    LogClear(); // nothing to delete
    LogFileName = folder.Path + "/no/such/dir/KPLib.log";
    EXPECT_THROW(Log("x"), EInOutError);
    LogFileName.clear();
    Log("nowhere"); // no log: nothing happens
}

TEST(KPUtilsFiles, TemporaryFilesAreCreatedPrivatelyUnderTheirPattern) {
    TempFolder folder;
    TempDir = folder.Path;
    const std::string name = GetTempFileName();
    const std::string base = ExtractFileName(name);
    EXPECT_EQ(ExtractFilePath(name), folder.Path + "/");
    // Prefix and suffix take 7 characters, so more than 7 means at least one digit. It is asserted
    // because the length size() - 7 below would wrap round for a shorter name.
    ASSERT_GT(base.size(), 7u);
    EXPECT_EQ(base.substr(0, 3), "~tr");
    EXPECT_EQ(base.substr(base.size() - 4), ".tmp");
    for (char c : base.substr(3, base.size() - 7))
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << base;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name would fail the regular-file
    // check.
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TempDir = folder.Path + "/missing";
    EXPECT_THROW(GetTempFileName(), EInOutError);
}

TEST(KPUtilsFiles, TemporaryNamesAreUniqueUnderParallelCreation) {
    TempFolder folder;
    TempDir = folder.Path;
    constexpr int Threads = 8;
    constexpr int PerThread = 250;
    // The outer vector has its full size before the threads start, and each thread appends to its
    // own inner vector, so no lock is needed. They are read after all the joins.
    std::vector<std::vector<std::string>> names(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&names, t] {
            for (int i = 0; i < PerThread; ++i)
                names[static_cast<size_t>(t)].push_back(GetTempFileName());
        });
    for (std::thread &w : workers)
        w.join();
    std::set<std::string> unique;
    for (const auto &list : names)
        unique.insert(list.begin(), list.end());
    // 8 threads with 250 names each make 2000; a name given twice would shrink the set.
    EXPECT_EQ(unique.size(), static_cast<size_t>(Threads * PerThread));
    size_t files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.Path))
        ++files;
    // The folder was made for this test, so equal counts show that each name stands for a file
    // that was really created.
    EXPECT_EQ(files, unique.size());
}

TEST(KPUtilsFiles, RegisteredFilesAreDeletedByClear) {
    TempFolder folder;
    TempDir = folder.Path;
    const std::string kept = GetTempFileName();
    const std::string gone = GetTempFileName();
    RegisterTempFile(kept);
    RegisterTempFile(gone);
    RegisterTempFile(folder.Path + "/never-existed.tmp"); // failures are ignored
    std::string upper = kept;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UnregisterTempFile(upper); // without regard to case
    ClearTempFiles();
    EXPECT_TRUE(FileExists(kept));
    EXPECT_FALSE(FileExists(gone));
    ClearTempFiles(); // the list is gone: nothing happens
    EXPECT_TRUE(FileExists(kept));
}

TEST(KPUtilsFiles, StreamWriters) {
    TMemoryStream s;
    StreamWrite(s, "");
    StreamWrite(s, "ab");
    StreamWriteLn(s, "c");
    StreamWriteLn(s, "");
    EXPECT_EQ(s.Data(), "abc\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------
// Components and the repeater

TEST(KPUtilsComponents, NewComponentNameTakesTheNextNumber) {
    TComponent owner(nullptr);
    auto *a = new TKPUtilsBand(&owner);
    a->SetName("KPUtilsBand1");
    auto *b = new TKPUtilsBand(&owner);
    b->SetName("kputilsband7");
    auto *c = new TKPUtilsBand(&owner);
    c->SetName("KPUtilsBandX");
    auto *d = new TKPUtilsBand(&owner);
    // The highest number in use, 7, is found without regard to case and gives 8. The ending X is
    // no number and is passed over, and the T of the class name is dropped. Without an owner the
    // count starts at 1.
    EXPECT_EQ(NewComponentName(*d), "KPUtilsBand8");
    TKPUtilsBand alone(nullptr);
    EXPECT_EQ(NewComponentName(alone), "KPUtilsBand1");
}

// Runs the calls the worker hands over until done() holds or the time is up.
template <typename Done>
void PumpUntil(Done done, std::chrono::milliseconds time = std::chrono::seconds(20)) {
    // The steady clock is not moved by changes of the system time. Running out of time is not
    // reported, so callers check their condition again afterwards.
    const auto limit = std::chrono::steady_clock::now() + time;
    while (!done() && std::chrono::steady_clock::now() < limit) {
        // Sleeps only when nothing was waiting, so calls that queue up are run without delay.
        if (!CheckSynchronize())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

TEST(KPUtilsThreads, ThreadItCallsOnTheMainThreadUntilStopped) {
    // The counters are atomic because the repeater involves a second thread besides the one
    // pumping.
    std::atomic<int> calls{0};
    std::atomic<bool> offMain{false};
    const std::function<void()> stop = ThreadIt(
        [&] {
            if (!IsMainThread())
                offMain = true;
            ++calls;
        },
        true);
    PumpUntil([&] { return calls >= 3; });
    EXPECT_GE(calls, 3);
    stop();
    const int seen = calls;
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_LE(calls - seen, 1); // at most the call already handed over
    EXPECT_FALSE(offMain);
}

TEST(KPUtilsThreads, InactiveRepeaterCallsNothingAndARaisingCallEndsIt) {
    std::atomic<int> calls{0};
    ThreadIt([&] { ++calls; }, false);
    std::atomic<int> raising{0};
    ThreadIt(
        [&] {
            ++raising;
            throw Exception("stop here");
        },
        true);
    // The pump returns normally, so the exception does not pass out of CheckSynchronize. The 300
    // milliseconds after it give a repeater that had survived time to call again.
    PumpUntil([&] { return raising >= 1; });
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(raising, 1);
}

} // namespace
} // namespace kp
