// The library's shared routines (see KPUtils.h). The unit starts first and stops last (KPStartup):
// at start-up it chooses the log file and the temporary folder and deletes an old log; at
// shut-down it deletes every temporary file still registered.
#include "foundation/KPUtils.h"

#include "foundation/KPStartup.h"
#include "platform/Threads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <numbers>
#include <random>
#include <unistd.h>
#include <vector>

namespace kp {

// Constant-initialised, so they hold their first values before any start-up code runs.
KP_STARTUP_STRING TempDir = ".";
// A relative name, so a Log call made before StartKPUtils lands in the current folder.
KP_STARTUP_STRING LogFileName = "kplib.log";

namespace {

// Filters on workers create and register temporary files while the main thread may clear them.
// The list lives from start-up to shut-down, which runs after the library's static objects are
// destroyed: it is made and freed by those steps, never by a destructor of its own.
std::mutex TempFilesLock;
// Guarded by TempFilesLock. It is null before StartKPUtils and after StopKPUtils, and the routines
// below test for that, so a name registered outside that span is dropped.
constinit std::vector<std::string> *TempFiles = nullptr;

std::string DefaultTempDir() {
    const char *env = std::getenv("TMPDIR");
    // A TMPDIR that is unset, empty or not an existing folder is passed over.
    if (env && *env && DirectoryExists(env))
        return env;
    return "/tmp";
}

// An empty result switches logging off, since both Log and LogClear return early on an empty name.
std::string DefaultLogFileName() {
    const std::string folder = ExecutableFolder();
    if (folder.empty() || access(folder.c_str(), W_OK) != 0)
        return {};
    return IncludeTrailingPathDelimiter(folder) + "KPLib.log";
}

} // namespace

// LogFileName must be chosen before LogClear, which deletes whatever file that name points to.
void StartKPUtils() {
    LogFileName = DefaultLogFileName();
    TempDir = DefaultTempDir();
    LogClear();
    const std::lock_guard<std::mutex> guard(TempFilesLock);
    TempFiles = new std::vector<std::string>;
}

// ClearTempFiles takes TempFilesLock itself and std::mutex is not recursive, so it has to run
// before the guard below is made.
void StopKPUtils() {
    ClearTempFiles();
    const std::lock_guard<std::mutex> guard(TempFilesLock);
    delete TempFiles;
    TempFiles = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Log and files

void LogClear() {
    if (!LogFileName.empty() && FileExists(LogFileName))
        DeleteFile(LogFileName);
}

void Log(const std::string &text) {
    if (LogFileName.empty())
        return;
    const std::string line = TimeToStr(Now()) + ": " + text + "\r\n";
    // The file is opened and closed for each line, so a host may change LogFileName between calls.
    // O_APPEND puts each write at the current end, even when others append to the same file.
    const int fd = open(LogFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EInOutError("Cannot open log file \"" + LogFileName + "\": " + std::strerror(errno));
    const ssize_t written = write(fd, line.data(), line.size());
    // The result of close counts too, because some file systems report a failed write only then.
    const int closed = close(fd);
    if (written != static_cast<ssize_t>(line.size()) || closed != 0)
        throw EInOutError("Cannot write log file \"" + LogFileName + "\"");
}

std::string GetTempFileName() {
    // A generator of its own: reseeding the shared one from the clock on every call gave two
    // quick callers the same name and disturbed the dot-matrix filter's dithering.
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> number(0, 2147483646);
    // With an empty TempDir the name is relative, and the file is made in the current folder.
    const std::string dir = TempDir.empty() ? std::string() : IncludeTrailingPathDelimiter(TempDir);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int n = 0;
        {
            // The lock covers only the shared generator. Uniqueness comes from the exclusive open
            // below, which needs no lock.
            const std::lock_guard<std::mutex> guard(lock);
            n = number(generator);
        }
        const std::string name = dir + "~tr" + std::to_string(n) + ".tmp";
        // Exclusive creation: a name taken by anyone, or a planted link, is never reused.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The empty file stays behind to reserve the name; the caller opens it again by name.
            close(fd);
            return name;
        }
        // Only a taken name is worth another number. Other errors, such as a folder that is not
        // there, would recur at each attempt and so raise at once.
        if (errno != EEXIST)
            throw EInOutError("Cannot create temporary file \"" + name + "\": " + std::strerror(errno));
    }
    throw EInOutError("Cannot create a temporary file in \"" + dir + "\"");
}

// A name registered twice is held twice, and UnregisterTempFile takes out one entry per call.
void RegisterTempFile(const std::string &fileName) {
    const std::lock_guard<std::mutex> guard(TempFilesLock);
    if (TempFiles)
        TempFiles->push_back(fileName);
}

void UnregisterTempFile(const std::string &fileName) {
    const std::lock_guard<std::mutex> guard(TempFilesLock);
    if (!TempFiles)
        return;
    const auto it = std::find_if(TempFiles->begin(), TempFiles->end(),
                                 [&](const std::string &name) { return SameText(name, fileName); });
    if (it != TempFiles->end())
        TempFiles->erase(it);
}

// The list is swapped out under the lock and the files are deleted after it is released, so slow
// disk work does not hold up threads that register files. A second call finds the list empty.
void ClearTempFiles() {
    std::vector<std::string> files;
    {
        const std::lock_guard<std::mutex> guard(TempFilesLock);
        if (TempFiles)
            files.swap(*TempFiles);
    }
    for (const std::string &name : files)
        DeleteFile(name);
}

// Writes the bare characters with no length in front, unlike StreamWriteString. Empty text leaves
// the stream untouched.
void StreamWrite(TStream &stream, const std::string &text) {
    if (!text.empty())
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void StreamWriteLn(TStream &stream, const std::string &text) {
    StreamWrite(stream, text);
    StreamWrite(stream, "\r\n");
}

// Applying it twice changes nothing: "txt" gives ".txt", which then passes as it is. An empty
// extension stays empty.
std::string FormatFileExt(const std::string &ext) {
    if (ext.empty() || ext[0] == '.')
        return ext;
    return "." + ext;
}

// With an empty filter, "Text" and "txt" give "Text (*.txt)|*.txt". Later entries are joined on
// with a bar.
std::string AddFileFilter(const std::string &filter, const std::string &description, const std::string &ext) {
    const std::string e = FormatFileExt(ext);
    std::string result = filter;
    if (!result.empty())
        result += "|";
    return result + description + " (*" + e + ")|*" + e;
}

std::string GetFileFilterExt(const std::string &filter, int index) {
    const int last = index == 0 ? 1 : index;
    std::string field;
    for (int i = 1; i <= last; i += 2)
        field = Token(filter, i, '|');
    // The description is cut down in three steps: "Text (*.txt)" becomes "*.txt)", then "*.txt",
    // then "txt", and FormatFileExt puts the dot back. A step whose character is not found is
    // skipped.
    if (const size_t open = field.find('('); open != std::string::npos)
        field.erase(0, open + 1);
    if (const size_t close = field.find(')'); close != std::string::npos)
        field.erase(close);
    if (const size_t dot = field.find('.'); dot != std::string::npos)
        field.erase(0, dot + 1);
    return FormatFileExt(field);
}

// ---------------------------------------------------------------------------------------------
// Text, hex and pictures

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// 1-based position in the digit set, 0 for anything else (as the byte arithmetic expects).
int HexPosition(std::string_view text, size_t i) {
    if (i >= text.size())
        return 0;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed. Lower-case digits are accepted through this
    // step.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    const size_t p = HexDigits.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Takes the digits in pairs from the start without skipping separators; an odd last digit is
// ignored, so "4D4" gives the single byte 0x4D.
std::string HexToBytes(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(HexToByte(hex.substr(i, 2))));
    return bytes;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string ByteToHex(uint8_t value) {
    return {HexDigits[value >> 4], HexDigits[value & 0x0F]};
}

// "4D" has positions 5 and 14, so the result is 4 * 16 + 13 = 77. A missing or foreign character
// counts as -1 and the cast wraps the sum, so bad text gives some byte and no exception.
uint8_t HexToByte(std::string_view text) {
    return static_cast<uint8_t>((HexPosition(text, 0) - 1) * 16 + (HexPosition(text, 1) - 1));
}

std::unique_ptr<TBitmap> HexToBitmap(std::string_view hex) {
    TStringStream data(HexToBytes(hex));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->ReadData(data);
    return bitmap;
}

// The bytes are a one-byte name length, the class name and then the picture's data. Empty input
// and a name length beyond the bytes that follow give null, as an unknown class does, so callers
// must test the result.
std::unique_ptr<TGraphic> HexToGraphic(std::string_view hex) {
    TStringStream data(HexToBytes(hex));
    if (data.GetSize() < 1)
        return nullptr;
    const int length = data.ReadValue<uint8_t>();
    if (length > data.GetSize() - 1)
        return nullptr;
    // Upper-casing lets the stored class name be in either case. The read also leaves the stream
    // at the picture's data, where the loaders below go on.
    const std::string name = UpperCase(data.ReadBytes(length));
    if (name == "TBITMAP") {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->ReadData(data);
        return bitmap;
    }
    if (name == "TICON") {
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromStream(data);
        return icon;
    }
    return nullptr;
}

// Empty fields count: in "a||b" field 2 is empty and field 3 is "b". An empty result therefore
// does not tell an empty field from a missing one, and an index below 1 matches nothing.
std::string Token(std::string_view text, int index, char delimiter) {
    size_t pos = 0;
    for (int field = 1; pos < text.size(); ++field) {
        const size_t found = text.find(delimiter, pos);
        const size_t end = found == std::string_view::npos ? text.size() : found;
        if (field == index)
            return std::string(text.substr(pos, end - pos));
        // Steps over the delimiter. After the last field this passes the end of the text, which
        // ends the loop.
        pos = end + 1;
    }
    return {};
}

TPoint TextBounds(const std::string &text, const TFont &font, double angle) {
    // As a screen canvas in the font measures: labels measure their text at every print.
    const TSize extent = ScreenTextExtent(font, text);
    const int w = extent.cx;
    const int h = extent.cy;
    if (angle == 0)
        return {w, h};
    // Only the extent of the turned corners is used, so it does not matter where the turn puts
    // them. A text of 100 by 20 at 90 degrees gives 20 by 100.
    std::array<TPoint, 4> corners{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    RotatePoints(corners, angle);
    return PointsSize(corners);
}

namespace {

// One attempt of the justification step; index is 1-based as the step counts characters.
bool JustifyOnce(std::string &text, int &index) {
    // Works leftwards from index. With "aa bb cc" and index 8 it passes "cc" and the gap, stops at
    // 5, and inserts there to give "aa bb  cc". The next call goes on from 5 and widens the gap
    // after "aa".
    const auto at = [&](int i) { return text[static_cast<size_t>(i - 1)]; };
    while (index > 0 && IsBlank(at(index)))
        --index;
    while (index > 0 && !IsBlank(at(index)))
        --index;
    // The word just passed was the first one, so no gap lies to its left.
    if (index == 0)
        return false;
    while (index > 0 && IsBlank(at(index)))
        --index;
    // Only leading blanks were left, and an indent is not a word gap, so it is not widened.
    if (index == 0)
        return false;
    // The blank goes in right after the word on the left. Index stays on that word's last
    // character, so the next call moves on to another gap.
    text.insert(static_cast<size_t>(index), 1, ' ');
    return true;
}

} // namespace

bool IterateJustification(std::string &text, int &index) {
    // Index may come from an earlier call on other text, so it is brought into range before it is
    // used as a position.
    index = std::clamp(index, 0, static_cast<int>(text.size()));
    if (JustifyOnce(text, index))
        return true;
    // The leftmost gap has been served, so one new round starts from the right end. If this fails
    // as well, the text has no gap between two words; it is unchanged and index is 0.
    index = static_cast<int>(text.size());
    return JustifyOnce(text, index);
}

namespace {

// Each entry is its index, placed in the high byte, after eight shift steps with the polynomial
// 0x1021. Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth makes it
// 0x1021.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t reg = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = static_cast<uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
        table[static_cast<size_t>(i)] = reg;
    }
    return table;
}

constexpr std::array<uint16_t, 256> CrcTable = MakeCrcTable();

} // namespace

// The new byte enters at the low end while the old high byte picks the table entry. From 0, the
// bytes 0x41 and 0x42 simply give 0x4142; the table first matters at the third. Variants that XOR
// the byte into the high end give other values, so the two must not be mixed.
void CRC16Add(uint16_t &crc, uint8_t value) {
    crc = static_cast<uint16_t>(((crc << 8) | value) ^ CrcTable[crc >> 8]);
}

// The register starts at 0 in all three overloads, so the same bytes give the same value whichever
// is used. Empty input gives 0, and so do zero bytes alone.
uint16_t CRC16(const void *buffer, size_t count) {
    uint16_t crc = 0;
    const auto *p = static_cast<const uint8_t *>(buffer);
    for (size_t i = 0; i < count; ++i)
        CRC16Add(crc, p[i]);
    return crc;
}

uint16_t CRC16(std::string_view text) {
    return CRC16(text.data(), text.size());
}

uint16_t CRC16(TStream &stream) {
    uint16_t crc = 0;
    std::vector<uint8_t> block(16384);
    for (;;) {
        // A read may return less than a full block. Since the register carries over, the block
        // borders do not affect the result.
        const int64_t n = stream.Read(block.data(), static_cast<int64_t>(block.size()));
        if (n <= 0)
            return crc;
        for (int64_t i = 0; i < n; ++i)
            CRC16Add(crc, block[static_cast<size_t>(i)]);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

void RotatePoints(std::span<TPoint> points, double angle) {
    if (points.empty())
        return;
    // The angle is negated because y grows downwards; without that a positive angle would turn
    // clockwise.
    const double a = -angle * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    double sumX = 0;
    double sumY = 0;
    for (const TPoint &p : points) {
        sumX += p.X;
        sumY += p.Y;
    }
    const double count = static_cast<double>(points.size());
    // The pivot is the average of the points, not the middle of their box, so a repeated point, as
    // in a closed outline, pulls it to its side. It is rounded to a whole coordinate, and each
    // turned point is rounded again, so repeated turns add up small errors.
    const TPoint centre{Round(sumX / count), Round(sumY / count)};
    for (TPoint &p : points) {
        const double x = p.X - centre.X;
        const double y = p.Y - centre.Y;
        p.X = Round(x * c - y * s) + centre.X;
        p.Y = Round(x * s + y * c) + centre.Y;
    }
}

TRect PointsRect(std::span<const TPoint> points) {
    if (points.empty())
        return {};
    // Starting from the first point instead of zeros keeps the origin out of the box when no point
    // lies there.
    TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint &p : points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

TPoint PointsSize(std::span<const TPoint> points) {
    const TRect r = PointsRect(points);
    return {r.Width(), r.Height()};
}

namespace {

// A result of 0 means that the axis gives no usable scale; both callers replace it before mapping.
double Ratio(int target, int box) {
    return box == 0 ? 0.0 : static_cast<double>(target) / box;
}

void MapPoints(std::span<TPoint> points, const TRect &box, const TRect &rect, double sx, double sy) {
    for (TPoint &p : points) {
        p.X = Round((p.X - box.Left) * sx) + rect.Left;
        p.Y = Round((p.Y - box.Top) * sy) + rect.Top;
    }
}

} // namespace

void ScalePoints(std::span<TPoint> points, const TRect &rect) {
    const TRect box = PointsRect(points);
    double sx = Ratio(rect.Width(), box.Width());
    double sy = Ratio(rect.Height(), box.Height());
    if (sx == 0 && sy == 0)
        return;
    if (sx == 0)
        sx = sy;
    if (sy == 0)
        sy = sx;
    const double s = std::min(sx, sy);
    MapPoints(points, box, rect, s, s);
}

void StretchPoints(std::span<TPoint> points, const TRect &rect) {
    const TRect box = PointsRect(points);
    double sx = Ratio(rect.Width(), box.Width());
    double sy = Ratio(rect.Height(), box.Height());
    // A flat axis keeps its scale of 1, so a single point still moves to the rectangle's top left,
    // which ScalePoints would not do.
    MapPoints(points, box, rect, sx == 0 ? 1.0 : sx, sy == 0 ? 1.0 : sy);
}

// Moves without scaling, so points whose box is larger than the rectangle stick out on both sides.
void CenterPoints(std::span<TPoint> points, const TRect &rect) {
    const TRect box = PointsRect(points);
    const int dx = rect.Left + (rect.Width() - box.Width()) / 2 - box.Left;
    const int dy = rect.Top + (rect.Height() - box.Height()) / 2 - box.Top;
    for (TPoint &p : points) {
        p.X += dx;
        p.Y += dy;
    }
}

namespace {

// The top-left pixel serves as the background for target pixels that no source pixel reaches; a
// bitmap without pixels gives 0.
uint32_t FillPixel(const TBitmap &source) {
    const uint32_t *row = source.ScanLine(0);
    return row && source.GetWidth() > 0 ? row[0] : 0;
}

// Rounds down where plain division rounds towards zero: -1 gives -1, not 0. Otherwise a position
// just outside the left or top edge would count as pixel 0 and repeat the edge instead of taking
// the fill.
int FloorHalf(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

// Walks the target and looks up a source pixel for each position, so the turned picture has no
// holes. The angle is not negated as in RotatePoints because this mapping runs backwards. Target
// keeps the size it came with and must be another bitmap, since source is still read while target
// is written.
void RotateBitmap(const TBitmap &source, TBitmap &target, double angle, TPoint centre, TPoint offset) {
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    const uint32_t fill = FillPixel(source);
    for (int r = 0; r < target.GetHeight(); ++r) {
        uint32_t *out = target.ScanLine(r);
        // Doubled coordinates put the pixel's centre on a whole number. At 0 degrees the doubling
        // cancels out, and row r reads source row r - offset.Y.
        const int ty = 2 * (r - offset.Y - centre.Y) + 1;
        for (int k = 0; k < target.GetWidth(); ++k) {
            const int tx = 2 * (k - offset.X - centre.X) + 1;
            const int u = Round(tx * c - ty * s);
            const int v = Round(tx * s + ty * c);
            const int x = (u - 1) / 2 + centre.X;
            const int y = (v - 1) / 2 + centre.Y;
            out[k] = (x >= 0 && x < sw && y >= 0 && y < sh) ? source.ScanLine(y)[x] : fill;
        }
    }
}

std::unique_ptr<TBitmap> RotatedBitmap(const TBitmap &bitmap, double angle) {
    // Turned about the picture's true centre, in doubled coordinates so that pixel centres stay
    // whole numbers; the size is the turned picture's whole extent, so at 0 degrees (and every
    // right angle) no row or column is lost.
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The box around the turned picture: 100 by 50 at 90 degrees gives 50 by 100. Rounding to
    // nearest absorbs the tiny remainder that the cosine of a right angle leaves.
    const int tw = ClampToInt(std::nearbyint(std::abs(w * c) + std::abs(h * s)));
    const int th = ClampToInt(std::nearbyint(std::abs(w * s) + std::abs(h * c)));
    auto result = std::make_unique<TBitmap>(tw, th);
    // The loop below writes one uint32_t per pixel, so the rows must hold 32-bit pixels.
    result->SetPixelFormat(TPixelFormat::pf32bit);
    result->SetTransparentColor(
        bitmap.GetTransparentMode() == TTransparentMode::tmFixed ? bitmap.GetTransparentColor() : clDefault);
    result->SetTransparent(bitmap.GetTransparent());
    const uint32_t fill = FillPixel(bitmap);
    for (int r = 0; r < th; ++r) {
        uint32_t *out = result->ScanLine(r);
        const int ty = 2 * r + 1 - th;
        for (int k = 0; k < tw; ++k) {
            const int tx = 2 * k + 1 - tw;
            // Adding w - 1 moves the doubled position from the centre back to the left edge. At 0
            // degrees tw equals w, the sum is 2 * k, and x is k again.
            const int x = FloorHalf(Round(tx * c - ty * s) + w - 1);
            const int y = FloorHalf(Round(tx * s + ty * c) + h - 1);
            out[k] = (x >= 0 && x < w && y >= 0 && y < h) ? bitmap.ScanLine(y)[x] : fill;
        }
    }
    return result;
}

// Moves to x, y rather than by them; the size is read first because the assignment overwrites the
// rectangle.
void MoveRect(TRect &rect, int x, int y) {
    const int w = rect.Width();
    const int h = rect.Height();
    rect = {x, y, x + w, y + h};
}

// The margins record holds four separate distances, not a rectangle. Nothing is clamped: margins
// of 6 and 6 on a width of 10 leave a width of -2.
TRect ReduceRect(const TRect &rect, const TRect &margins) {
    return {rect.Left + margins.Left, rect.Top + margins.Top, rect.Right - margins.Right,
            rect.Bottom - margins.Bottom};
}

TRect DiffRect(const TRect &rect, const TRect &margins) {
    return ReduceRect(rect, margins);
}

// Undoes ReduceRect when given the same margins.
TRect IncreaseRect(const TRect &rect, const TRect &margins) {
    return {rect.Left - margins.Left, rect.Top - margins.Top, rect.Right + margins.Right,
            rect.Bottom + margins.Bottom};
}

TRect ScaleRect(const TRect &source, const TRect &target, bool centre) {
    const int tw = target.Width();
    const int th = target.Height();
    const int sw = source.Width();
    const int sh = source.Height();
    int w = 0;
    int h = 0;
    // A source without area has no proportions: it gets no area either, instead of a division
    // by zero.
    if (sw != 0 && sh != 0) {
        // The side that limits the fit takes the target's size exactly and only the other is
        // rounded. A 200 by 100 source in a 100 by 100 target gives 100 by 50, and centring moves
        // it down by 25. Smaller sources are enlarged.
        if (static_cast<double>(tw) / sw > static_cast<double>(th) / sh) {
            w = Round(static_cast<double>(sw) * th / sh);
            h = th;
        } else {
            w = tw;
            h = Round(static_cast<double>(sh) * tw / sw);
        }
    }
    TRect r{target.Left, target.Top, target.Left + w, target.Top + h};
    if (centre)
        OffsetRect(r, (tw - w) / 2, (th - h) / 2);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Components and threads

std::string NewComponentName(const TComponent &component) {
    std::string prefix = component.ClassName();
    if (!prefix.empty() && (prefix[0] == 'T' || prefix[0] == 't'))
        prefix.erase(0, 1);
    // Numbers continue after the highest in use and gaps stay open: with Button1 and Button7 the
    // next is Button8. A rest that is not a number, as in ButtonOK, counts as 0, and without an
    // owner the result ends in 1.
    int highest = 0;
    if (const TComponent *owner = component.Owner()) {
        for (const TComponent *other : owner->Components()) {
            const std::string &name = other->GetName();
            if (name.size() < prefix.size() ||
                !SameText(std::string_view(name).substr(0, prefix.size()), prefix))
                continue;
            highest = std::max(highest, StrToIntDef(std::string_view(name).substr(prefix.size()), 0));
        }
    }
    // Widened to 64 bits first, so that the largest int plus one does not overflow.
    return prefix + std::to_string(static_cast<int64_t>(highest) + 1);
}

namespace {

// Repeats a call on the user-interface thread. Each call is its own hand-over, so the
// user-interface thread is free between calls; the loop itself runs here.
class TInternalThread : public TThread {
public:
    TInternalThread(std::function<void()> callback, bool active, std::shared_ptr<std::atomic<bool>> stop)
        : TThread(false), FCallback(std::move(callback)), FActive(active), FStop(std::move(stop)) {
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override {
        // The flag is tested only between calls. Stopping neither interrupts a call nor waits for
        // it, and one already handed over may still run after the stop function has returned.
        while (FActive && !GetTerminated() && !*FStop)
            Synchronize(FCallback);
    }

private:
    std::function<void()> FCallback;
    bool FActive;
    // Shared with the stop function, so the flag stays valid whichever of the two goes first.
    std::shared_ptr<std::atomic<bool>> FStop;
};

} // namespace

std::function<void()> ThreadIt(std::function<void()> callback, bool active) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // An empty callback must never reach Synchronize. The thread is still created but ends at
    // once, and the caller gets a stop function that is harmless to call.
    if (!callback)
        active = false;
    // Started by Create and freed by itself when it ends.
    Create<TInternalThread>(std::move(callback), active, stop);
    return [stop] { *stop = true; };
}

std::function<void()> ThreadIt(void (*procedure)(), bool active) {
    // Wrapping the argument in std::function selects the other overload; passing the bare pointer
    // on would call this one again.
    if (!procedure)
        return ThreadIt(std::function<void()>(), active);
    return ThreadIt(std::function<void()>(procedure), active);
}

} // namespace kp
