// The library's shared routines: the diagnostic log, the registry of temporary files deleted when
// the library unloads, pictures from hexadecimal text, point, rectangle and bitmap geometry, text
// measuring and the justification step, CRC-16, file-dialog filter strings, field splitting,
// stream writers, component naming and a repeater whose calls run on the user-interface thread.
// Host programs call these too, so every routine here is public.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kp {

// The folder of temporary files ($TMPDIR or /tmp from start-up; a host may change it) and the
// log file (beside the program when that folder is writable; empty: no log).
extern std::string TempDir;
extern std::string LogFileName;

// Start-up and shut-down of the unit (KPStartup runs them).
void StartKPUtils();
void StopKPUtils();

// Log and files.
void LogClear();
// Appends "time: text" and CR LF; raises EInOutError when the file cannot be written.
void Log(const std::string &text);
// Creates a new empty file "~tr<number>.tmp" in TempDir, readable by its owner only, and returns
// its name; two threads or processes never get the same one. The caller registers it.
std::string GetTempFileName();
void RegisterTempFile(const std::string &fileName);
void UnregisterTempFile(const std::string &fileName); // first entry, without regard to case
void ClearTempFiles();                                // deletes every registered file
void StreamWrite(TStream &stream, const std::string &text);
void StreamWriteLn(TStream &stream, const std::string &text);
std::string FormatFileExt(const std::string &ext);
std::string AddFileFilter(const std::string &filter, const std::string &description, const std::string &ext);
std::string GetFileFilterExt(const std::string &filter, int index);

// Text, hex and pictures.
std::string ByteToHex(uint8_t value);
uint8_t HexToByte(std::string_view text);
// A bitmap from the hex form of its data block (32-bit length, BMP file).
std::unique_ptr<TBitmap> HexToBitmap(std::string_view hex);
// A bitmap or icon from the hex form of a picture's data (class name, then its data); null for
// another class name.
std::unique_ptr<TGraphic> HexToGraphic(std::string_view hex);
// The index-th (1-based) field of text split at delimiter; empty when there is none.
std::string Token(std::string_view text, int index, char delimiter);
// Width and height of the text in the font, of its bounding box when turned by angle degrees.
TPoint TextBounds(const std::string &text, const TFont &font, double angle);
// One justification step: widens the next word gap left of index by one blank.
bool IterateJustification(std::string &text, int &index);
uint16_t CRC16(std::string_view text);
uint16_t CRC16(const void *buffer, size_t count);
uint16_t CRC16(TStream &stream); // from the stream's position to its end
void CRC16Add(uint16_t &crc, uint8_t value);

// Geometry. A positive angle turns counter-clockwise on the y-down page.
void RotatePoints(std::span<TPoint> points, double angle);
TRect PointsRect(std::span<const TPoint> points); // Right and Bottom are the largest coordinates
TPoint PointsSize(std::span<const TPoint> points);
void ScalePoints(std::span<TPoint> points, const TRect &rect);   // proportional fit
void StretchPoints(std::span<TPoint> points, const TRect &rect); // fills the rectangle
void CenterPoints(std::span<TPoint> points, const TRect &rect);
// Maps target pixels back into source around centre, target moved by offset.
void RotateBitmap(const TBitmap &source, TBitmap &target, double angle, TPoint centre, TPoint offset);
// A new 32-bit bitmap holding bitmap turned by angle degrees, with its transparency settings.
std::unique_ptr<TBitmap> RotatedBitmap(const TBitmap &bitmap, double angle);
void MoveRect(TRect &rect, int x, int y);
inline int RectWidth(const TRect &r) {
    return r.Right - r.Left;
}
inline int RectHeight(const TRect &r) {
    return r.Bottom - r.Top;
}
TRect ReduceRect(const TRect &rect, const TRect &margins);
TRect DiffRect(const TRect &rect, const TRect &margins);
TRect IncreaseRect(const TRect &rect, const TRect &margins);
// The largest rectangle of source's proportions inside target, at its top-left or centred.
TRect ScaleRect(const TRect &source, const TRect &target, bool centre);

// Objects and components.
template <typename T> void FreeObj(T *&object) {
    delete object;
    object = nullptr;
}
// For blocks from malloc.
inline void FreePtr(void *&memory) {
    std::free(memory);
    memory = nullptr;
}
// The class name without its leading "T" and the next free number among the owner's components.
std::string NewComponentName(const TComponent &component);
// Repeats the callback on the user-interface thread, one call at a time, until the returned
// function is called or a call raises; with active false nothing is called. The worker thread
// frees itself.
std::function<void()> ThreadIt(std::function<void()> callback, bool active);
std::function<void()> ThreadIt(void (*procedure)(), bool active);

} // namespace kp
