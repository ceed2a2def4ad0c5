// Colours, pens, brushes and fonts of the platform graphics, the rectangle helpers, and the Qt
// application object that fonts need. The canvas lives in GraphicsCanvas.cpp, bitmaps, icons and
// pictures in GraphicsImage.cpp, font outline metrics in GraphicsFontMetrics.cpp.
#include "GraphicsQt.h"

#include "Threads.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kp {

// ---------------------------------------------------------------------------------------------
// Rectangles

bool IntersectRect(TRect &dest, const TRect &a, const TRect &b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty()) {
        dest = TRect{};
        return false;
    }
    dest = r;
    return true;
}

bool UnionRect(TRect &dest, const TRect &a, const TRect &b) {
    if (a.IsEmpty()) {
        dest = b.IsEmpty() ? TRect{} : b;
        return !b.IsEmpty();
    }
    if (b.IsEmpty()) {
        dest = a;
        return true;
    }
    dest = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
    return true;
}

namespace {

int AddClamped(int value, double delta) {
    return ClampToInt(value + delta);
}

} // namespace

void OffsetRect(TRect &r, int dx, int dy) {
    r = {AddClamped(r.Left, dx), AddClamped(r.Top, dy), AddClamped(r.Right, dx), AddClamped(r.Bottom, dy)};
}

void InflateRect(TRect &r, int dx, int dy) {
    const double x = dx;
    const double y = dy;
    r = {AddClamped(r.Left, -x), AddClamped(r.Top, -y), AddClamped(r.Right, x), AddClamped(r.Bottom, y)};
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {

// The classic desktop scheme, fixed so that output does not depend on the user's theme.
constexpr TColor SystemColorTable[] = {
    RGB(200, 200, 200), // scroll bar
    RGB(0, 0, 0),       // desktop
    RGB(153, 180, 209), // active caption
    RGB(191, 205, 219), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(0, 0, 0),       // caption text
    RGB(180, 180, 180), // active border
    RGB(244, 247, 252), // inactive border
    RGB(171, 171, 171), // application work space
    RGB(0, 120, 215),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3D dark shadow
    RGB(227, 227, 227), // 3D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(0, 0, 0),       // (unused index)
    RGB(0, 102, 204),   // hot light
    RGB(185, 209, 234), // gradient active caption
    RGB(215, 228, 242), // gradient inactive caption
    RGB(0, 120, 215),   // menu highlight
    RGB(240, 240, 240), // menu bar
};

struct ColorName {
    TColor Color;
    const char *Name;
};

constexpr ColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

} // namespace

TColor ColorToRGB(TColor color) {
    if ((static_cast<uint32_t>(color) & 0xFF000000u) != static_cast<uint32_t>(clSystemColor))
        return color;
    const uint32_t index = static_cast<uint32_t>(color) & 0xFFu;
    if (index >= std::size(SystemColorTable))
        return clBlack;
    return SystemColorTable[index];
}

std::string ColorToString(TColor color) {
    for (const ColorName &c : ColorNames) {
        if (c.Color == color)
            return c.Name;
    }
    return "$" + IntToHex(static_cast<uint32_t>(color), 8);
}

void GetColorValues(const std::function<void(const std::string &)> &proc) {
    for (const ColorName &c : ColorNames)
        proc(c.Name);
}

bool IdentToColor(std::string_view ident, TColor &color) {
    for (const ColorName &c : ColorNames) {
        if (SameText(ident, c.Name)) {
            color = c.Color;
            return true;
        }
    }
    return false;
}

TColor StringToColor(std::string_view text) {
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    const std::string t = Trim(text);
    if (!t.empty() && t[0] == '$') {
        uint32_t value = 0;
        if (t.size() < 2 || t.size() > 9)
            throw EConvertError("'" + t + "' is not a valid integer value");
        for (size_t i = 1; i < t.size(); ++i) {
            const int d =
                Pos(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])))),
                    "0123456789ABCDEF");
            if (d == 0)
                throw EConvertError("'" + t + "' is not a valid integer value");
            value = value * 16 + static_cast<uint32_t>(d - 1);
        }
        return static_cast<TColor>(value);
    }
    return StrToInt(t);
}

QColor ToQColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQRgb(QRgb rgb) {
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// ---------------------------------------------------------------------------------------------
// Pens, brushes, fonts

void TGraphicsObject::Changed() {
    if (OnChange)
        OnChange(this);
}

namespace {

// Stores value; true when it differed.
template <typename T> bool Store(T &field, const T &value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// What an Assign copies field by field: Source as a T, or null when there is nothing to copy (the
// source is the target itself, or of another class, which the framework's AssignTo has handled
// or refused).
template <typename T> const T *CopySource(T &target, TPersistent *Source) {
    const auto *other = dynamic_cast<const T *>(Source);
    if (!other) {
        target.TPersistent::Assign(Source);
        return nullptr;
    }
    return other == &target ? nullptr : other;
}

} // namespace

void TPen::Assign(TPersistent *Source) {
    const TPen *other = CopySource(*this, Source);
    if (!other)
        return;
    FColor = other->FColor;
    FMode = other->FMode;
    FStyle = other->FStyle;
    FWidth = other->FWidth;
    Changed();
}

void TPen::SetColor(TColor value) {
    if (Store<TColor>(FColor, value))
        Changed();
}
void TPen::SetMode(TPenMode value) {
    if (Store<TPenMode>(FMode, value))
        Changed();
}
void TPen::SetStyle(TPenStyle value) {
    if (Store<TPenStyle>(FStyle, value))
        Changed();
}
void TPen::SetWidth(int value) {
    if (Store<int>(FWidth, std::max(value, 0)))
        Changed();
}

void TBrush::Assign(TPersistent *Source) {
    const TBrush *other = CopySource(*this, Source);
    if (!other)
        return;
    FColor = other->FColor;
    FStyle = other->FStyle;
    Changed();
}

void TBrush::SetColor(TColor value) {
    if (Store<TColor>(FColor, value))
        Changed();
}
void TBrush::SetStyle(TBrushStyle value) {
    if (Store<TBrushStyle>(FStyle, value))
        Changed();
}

struct TFont::Impl {
    std::mutex Lock;
    QFont Font;
    std::shared_ptr<const TScreenMetrics> Metrics; // with Font
    bool Valid = false;
};

TFont::TFont() : FImpl(std::make_unique<Impl>()) {}
TFont::~TFont() = default;

void TFont::FontChanged() {
    {
        const std::lock_guard guard(FImpl->Lock);
        FImpl->Valid = false;
    }
    Changed();
}

void TFont::Assign(TPersistent *Source) {
    const TFont *other = CopySource(*this, Source);
    if (!other || other == this)
        return;
    // The same values make the same Qt font: one already built is shared, or kept, which spares
    // code that copies fonts around (every label print measures through copies) the rebuild.
    const bool sameFace = FName == other->FName && FHeight == other->FHeight && FPitch == other->FPitch &&
                          FStyle == other->FStyle;
    FName = other->FName;
    FHeight = other->FHeight;
    FPixelsPerInch = other->FPixelsPerInch;
    FCharset = other->FCharset;
    FColor = other->FColor;
    FPitch = other->FPitch;
    FStyle = other->FStyle;
    {
        const std::scoped_lock guard(FImpl->Lock, other->FImpl->Lock);
        if (other->FImpl->Valid) {
            FImpl->Font = other->FImpl->Font;
            FImpl->Metrics = other->FImpl->Metrics;
            FImpl->Valid = true;
        } else if (!sameFace) {
            FImpl->Valid = false;
        }
    }
    Changed();
}

namespace {

int EffectivePixelsPerInch(int ppi) {
    return ppi > 0 ? ppi : 96;
}

} // namespace

int TFont::GetSize() const {
    // Negated as a double: Round clamps, and the negation of a clamped INT_MIN would overflow.
    return Round(-static_cast<double>(FHeight) * 72.0 / EffectivePixelsPerInch(FPixelsPerInch));
}

void TFont::SetSize(int value) {
    SetHeight(Round(-static_cast<double>(value) * EffectivePixelsPerInch(FPixelsPerInch) / 72.0));
}

void TFont::SetName(const std::string &value) {
    if (value.empty() || FName == value)
        return;
    FName = value;
    FontChanged();
}

void TFont::SetHeight(int value) {
    if (Store<int>(FHeight, value))
        FontChanged();
}

void TFont::SetPixelsPerInch(int value) {
    if (Store<int>(FPixelsPerInch, value))
        FontChanged();
}

void TFont::SetCharset(TFontCharset value) {
    if (Store<TFontCharset>(FCharset, value))
        FontChanged();
}

void TFont::SetColor(TColor value) {
    // The colour is not part of the Qt font: no rebuild.
    if (Store<TColor>(FColor, value))
        Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (Store<TFontPitch>(FPitch, value))
        FontChanged();
}

void TFont::SetStyle(TFontStyles value) {
    if (Store<TFontStyles>(FStyle, value))
        FontChanged();
}

bool TFont::SameValuesButName(const TFont &other) const {
    return FHeight == other.FHeight && FPixelsPerInch == other.FPixelsPerInch && FCharset == other.FCharset &&
           FColor == other.FColor && FPitch == other.FPitch && FStyle == other.FStyle;
}

bool TFont::Equals(const TFont &other) const {
    return SameValuesButName(other) && SameText(FName, other.FName);
}

bool TFont::SameValues(const TFont &other) const {
    return SameValuesButName(other) && FName == other.FName;
}

uint8_t TFont::GetPitchAndFamily() const {
    const QFontInfo info(ToQFont(*this));
    const bool fixed = info.fixedPitch();
    const QString family = info.family().toLower();
    uint8_t familyBits = 0x20; // swiss
    if (fixed)
        familyBits = 0x30; // modern
    else if (family.contains(QLatin1String("serif")) && !family.contains(QLatin1String("sans")))
        familyBits = 0x10; // roman
    return static_cast<uint8_t>(familyBits | (fixed ? 1 : 2));
}

namespace {

// Qt wants the em size; a positive height is the cell (ascent + descent), scaled by the face's
// own proportion of cell to em.
int EmPixels(const QFont &base, int height) {
    if (height < 0)
        return ClampToInt(-static_cast<double>(height));
    if (height == 0)
        return 13;
    QFont probe(base);
    probe.setPixelSize(1000);
    const QFontMetricsF fm(probe);
    const double cell = fm.ascent() + fm.descent();
    if (cell <= 0)
        return height;
    return std::max(1, Round(height * 1000.0 / cell));
}

} // namespace

namespace {

// Qt fonts already built, by what makes them: a font object made afresh (a copy, a measuring
// canvas) finds its face here instead of building it and looking it up in the font database again.
struct TQtFace {
    QFont Font;
    std::shared_ptr<const TScreenMetrics> Metrics;
};

class TQtFontCache {
public:
    std::optional<TQtFace> Find(const std::string &Key) {
        const std::lock_guard guard(FLock);
        const auto it = FFaces.find(Key);
        if (it == FFaces.end())
            return std::nullopt;
        return it->second;
    }
    void Add(const std::string &Key, const TQtFace &Face) {
        const std::lock_guard guard(FLock);
        if (FFaces.size() >= 64)
            FFaces.clear();
        FFaces.emplace(Key, Face);
    }

private:
    std::mutex FLock;
    std::unordered_map<std::string, TQtFace> FFaces;
};

// The whole-pixel advance of each printable ASCII character: texts of those characters measure
// as the sum of their characters' advances (with kerning and shaping off the layout gives the same
// sum), without a text layout per measurement. The height is the metrics' own.
std::shared_ptr<const TScreenMetrics> MeasureScreenMetrics(const QFont &Font) {
    auto metrics = std::make_shared<TScreenMetrics>();
    const QFontMetrics fm(Font);
    for (size_t i = 0; i < metrics->Advances.size(); ++i)
        metrics->Advances[i] = fm.horizontalAdvance(QChar(char16_t(AsciiFirst + i)));
    metrics->Height = fm.height();
    return metrics;
}

TQtFontCache &QtFontCache() {
    // Never freed: Qt's own font statics may be gone when the exit handlers run.
    static TQtFontCache *cache = new TQtFontCache;
    return *cache;
}

std::string FaceKey(const TFont &font) {
    return font.GetName() + '\x1f' + std::to_string(font.GetHeight()) + '\x1f' +
           std::to_string(static_cast<int>(font.GetPitch())) + '\x1f' +
           std::to_string(font.GetStyle().Bits());
}

} // namespace

struct TFontAccess {
    // Builds the Qt font and its metrics unless they are built; the caller holds the font's lock.
    static TFont::Impl &Face(const TFont &font) {
        TFont::Impl &impl = *font.FImpl;
        if (impl.Valid)
            return impl;
        const std::string key = FaceKey(font);
        if (std::optional<TQtFace> cached = QtFontCache().Find(key)) {
            impl.Font = cached->Font;
            impl.Metrics = cached->Metrics;
            impl.Valid = true;
            return impl;
        }
        EnsureGuiApplication();
        QFont f(QString::fromStdString(font.GetName()));
        const TFontStyles style = font.GetStyle();
        f.setBold(style.Contains(TFontStyle::fsBold));
        f.setItalic(style.Contains(TFontStyle::fsItalic));
        f.setUnderline(style.Contains(TFontStyle::fsUnderline));
        f.setStrikeOut(style.Contains(TFontStyle::fsStrikeOut));
        if (font.GetPitch() == TFontPitch::fpFixed) {
            f.setFixedPitch(true);
            f.setStyleHint(QFont::Monospace);
        }
        // The framework measures text as the sum of its characters' whole-pixel advances: no
        // kerning, no ligatures, hinted widths.
        f.setKerning(false);
        f.setStyleStrategy(QFont::PreferNoShaping);
        f.setHintingPreference(QFont::PreferFullHinting);
        f.setPixelSize(std::clamp(EmPixels(f, font.GetHeight()), 1, MaxFontPixels));
        impl.Font = f;
        impl.Metrics = MeasureScreenMetrics(f);
        impl.Valid = true;
        QtFontCache().Add(key, {f, impl.Metrics});
        return impl;
    }
    static std::mutex &Lock(const TFont &font) { return font.FImpl->Lock; }
};

QFont ToQFont(const TFont &font) {
    const std::lock_guard guard(TFontAccess::Lock(font));
    return TFontAccess::Face(font).Font;
}

std::shared_ptr<const TScreenMetrics> ScreenMetrics(const TFont &font) {
    const std::lock_guard guard(TFontAccess::Lock(font));
    return TFontAccess::Face(font).Metrics;
}

namespace {

// The width of a text of printable ASCII characters from the face's advances; -1 for any other.
int AsciiWidth(const TAsciiAdvances &advances, const std::string &text) {
    int64_t width = 0;
    for (char c : text) {
        if (c < AsciiFirst || c > AsciiLast)
            return -1;
        width += advances[static_cast<size_t>(c - AsciiFirst)];
    }
    return ClampToInt(static_cast<double>(width));
}

} // namespace

TSize ScreenTextExtent(const TFont &font, const std::string &text) {
    TSize extent;
    {
        const std::lock_guard guard(TFontAccess::Lock(font));
        const TScreenMetrics &metrics = *TFontAccess::Face(font).Metrics;
        extent = {AsciiWidth(metrics.Advances, text), metrics.Height};
    }
    if (extent.cx < 0)
        extent.cx = QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromStdString(text));
    return extent;
}

int ScreenTextWidth(const TFont &font, const std::string &text) {
    return ScreenTextExtent(font, text).cx;
}

int ScreenTextHeight(const TFont &font) {
    const std::lock_guard guard(TFontAccess::Lock(font));
    return TFontAccess::Face(font).Metrics->Height;
}

// ---------------------------------------------------------------------------------------------
// The application object

namespace {

std::string EnvironmentValue(const char *Name) {
    const char *value = std::getenv(Name);
    return value ? value : "";
}

// The platforms Qt tries in turn: the one asked for or the session's own, then X11 where there is
// a display, then offscreen, so that a missing plugin or display never ends the program.
std::string PlatformOrder() {
    std::string list;
    const auto add = [&list](const std::string &Name) {
        if ((";" + list + ";").find(";" + Name + ";") == std::string::npos)
            list += (list.empty() ? "" : ";") + Name;
    };
    if (const std::string asked = EnvironmentValue("QT_QPA_PLATFORM"); !asked.empty())
        add(asked);
    else if (!EnvironmentValue("WAYLAND_DISPLAY").empty() ||
             EnvironmentValue("XDG_SESSION_TYPE") == "wayland")
        add("wayland");
    if (!EnvironmentValue("DISPLAY").empty())
        add("xcb");
    add("offscreen");
    return list;
}

} // namespace

void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (!IsMainThread())
        throw EThread("The application must be created on the main thread");
    // Created here and never deleted: deleting it from an exit handler runs Qt's clean-up after
    // the Qt statics first used since its creation (the hatch pattern cache, font caches) are
    // gone, which crashes. The application object adopts it without owning it.
    static std::string program = ExecutableFolder() + "kplib";
    static std::string option = "-platform";
    static std::string platforms = PlatformOrder();
    static int argc = 3;
    static char *argv[] = {program.data(), option.data(), platforms.data(), nullptr};
    new QApplication(argc, argv);
}

} // namespace kp
