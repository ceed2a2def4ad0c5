// One page of the page metafile. The page offers the drawing calls of a canvas, but records one
// graphic object per call instead of drawing; the report engine gives every site its own page and
// copies a band's page into its parent's, and finally the report's page into the page store
// (KPGraphicStorage). The page is also the unit of storage: it writes and reads itself as a page
// stream, paints itself scaled into any rectangle of a canvas, and carries its orientation and paper
// size as page macros.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

class TKPGraphicStorage;

// Locale-free numbers of the page and store settings: fixed notation with four decimals and a
// point (210 gives "210.0000"); the reader takes a point-decimal number (sign and exponent allowed,
// nothing after it) and gives Default for anything else, the empty text included.
std::string FloatToPtStr(double Value);
double PtStrToFloat(const std::string &Text, double Default);
// The text of the PaperWidth and PaperHeight macros of pages and stores: millimetres, any negative
// value kept as -1 (the printer's default paper), an absent or unreadable text read as 0.
std::string PaperSizeToText(double Millimetres);
double PaperSizeFromText(const std::string &Text);

// The settings that pages and stores both keep as lines of the form Name=Value: names compare
// without regard to case, and the orientation and paper size have typed getters and setters.
class TKPPaperMacros {
public:
    std::string GetMacro(const std::string &Name) const;
    // Replaces the line of that name or appends one; where empty values remove, an empty value
    // removes the line.
    void SetMacro(const std::string &Name, const std::string &Value);
    TKPMetaOrientation GetOrientation() const;
    void SetOrientation(TKPMetaOrientation Value);
    double GetPaperWidth() const;
    void SetPaperWidth(double Value);
    double GetPaperHeight() const;
    void SetPaperHeight(double Value);
    double GetOrientedPaperWidth() const;
    double GetOrientedPaperHeight() const;

    TStringList Macros;

protected:
    explicit TKPPaperMacros(bool EmptyRemoves) : FEmptyRemoves(EmptyRemoves) {}
    ~TKPPaperMacros() = default;

private:
    bool FEmptyRemoves;
};

class TKPGraphicSurface : public TKPCustomGraphicSurface, public TKPPaperMacros {
public:
    TKPGraphicSurface();
    ~TKPGraphicSurface() override;

    // Life and storage.
    TKPGraphicStorage *GetStorage() const { return FStorage; }
    // Takes the page out of its current store's cache (without freeing it) and records the new store.
    void SetStorage(TKPGraphicStorage *Value);
    void Open();
    void Close();
    // Frees the objects, empties the font names and macros; size, attributes and clip state stay.
    void Clear();
    void SaveToStream(TStream &Stream) const;
    // Appends the page stream to Bytes.
    void SaveToBytes(std::string &Bytes) const;
    // Reads one page stream; a damaged or truncated one raises "File is corrupted!" and leaves the
    // page empty.
    void LoadFromStream(TStream &Stream);
    void LoadFromBytes(std::string_view Bytes);
    void SaveToFile(const std::string &FileName) const;
    void LoadFromFile(const std::string &FileName);
    int GetObjectCount() const { return static_cast<int>(FObjects.size()); }
    TKPGraphicObject *GetObjects(int Index) const; // raises EListError when out of range

    // The current attributes, copied into every new object.
    TBrush *GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush *Value) { FBrush->Assign(Value); }
    TFont *GetFont() const { return FFont.get(); }
    // A font of the same values is not copied again (every control's print sets its font).
    void SetFont(TFont *Value) {
        if (!Value || !FFont->SameValues(*Value))
            FFont->Assign(Value);
    }
    TPen *GetPen() const { return FPen.get(); }
    void SetPen(TPen *Value) { FPen->Assign(Value); }

    // Page size as the page's orientation turns it (the page macros are TKPPaperMacros').
    int GetOrientedWidth() const;
    int GetOrientedHeight() const;

    // Drawing calls: each opens the page, sets Changed and appends one object.
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int Left, int Top, int Right, int Bottom);
    void Rectangle(const TRect &R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect &R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect &R);
    void Polygon(const std::vector<TPoint> &Points, int LastIndex);
    void Polyline(const std::vector<TPoint> &Points, int LastIndex);
    void SetPixels(int X, int Y, TColor Color);
    // A recorded page has no pixels to read: the current brush colour.
    TColor GetPixels(int X, int Y) const;
    void TextOut(int X, int Y, const std::string &Text);
    void TextOutEx(int X, int Y, const std::string &Text, TKPMetaTextFlags TextFlags);
    void TextRect(const TRect &R, int X, int Y, const std::string &Text);
    void TextRectEx(const TRect &R, int X, int Y, const std::string &Text, TKPMetaTextAlignment Alignment,
                    TKPMetaTextLayout Layout, TKPMetaTextFlags TextFlags);
    void Write(const std::string &Text);
    void WriteLn(const std::string &Text);
    void Draw(int X, int Y, const TGraphic *Graphic, bool SnapWidth = false);
    void StretchDraw(const TRect &R, const TGraphic *Graphic, bool SnapWidth = false);
    void ScaleDraw(const TRect &R, const TGraphic *Graphic, bool Center);
    void ClipDraw(const TRect &R, const TGraphic *Graphic, bool Center);
    void SetClipRect(const TRect &R);
    void ResetClipRect();
    void CopyRect(const TRect &Dest, TCanvas &Canvas, const TRect &Source);

    // Drawing another page into this one; the objects are cloned, so both pages stay independent.
    void Draw(int X, int Y, const TKPGraphicSurface *Surface);
    void CopyRect(const TRect &Dest, const TKPGraphicSurface *Surface, const TRect &Source);
    // The same, but the objects drawn leave Surface for this page instead of being cloned (each as
    // its clone would be, its font's name entered in this page's table): for a page that is
    // cleared before anything reads it again, as a site's surface once it is thrown.
    void MoveDraw(int X, int Y, TKPGraphicSurface *Surface);
    void MoveRect(const TRect &Dest, TKPGraphicSurface *Surface, const TRect &Source);
    void StretchDraw(const TRect &R, const TKPGraphicSurface *Surface);
    void ScaleDraw(const TRect &R, const TKPGraphicSurface *Surface, bool Center);
    void ClipDraw(const TRect &R, const TKPGraphicSurface *Surface, bool Center);

    int TextWidth(const std::string &Text);
    int TextHeight(const std::string &Text);
    TSize TextExtent(const std::string &Text);

    void PushClipRect(const TRect &R);
    // Raises EListError on an empty stack: every SetClipRect pairs with one ResetClipRect.
    void PopClipRect(TRect &R);

    // Paints the whole page scaled into R.
    void PaintTo(TCanvas &Canvas, const TRect &R);

    // Row comes back as the row at which a band may be cut without cutting a protected text.
    bool FindFreeRow(int Near, int &Row) const;

    // The page as its objects see it.
    void AddObject(TKPGraphicObject *Obj) override;
    void RemoveObject(TKPGraphicObject *Obj) override;
    std::string GetFontName(int Index) const override;
    int AddFontName(const std::string &Name) override;
    const TStrings *GetPageMacros() const override { return &Macros; }
    const TStrings *GetStoreMacros() const override;
    void EnterClipRect(const TRect &R) override;
    TRect LeaveClipRect() override;

    int IndexInStorage = -1;
    TPoint PenPos;
    int Width = 0;
    int Height = 0;
    TRect Margins;
    bool IsOpen = false;
    bool Changed = false;
    TStringList FontNames;
    std::vector<TRect> ClipStack;
    TRect ClipRect;
    // The control now printing onto the page; set by the report engine, never stored.
    TComponent *CurrentControl = nullptr;

private:
    void BeginDrawing();
    template <typename T> T *NewObject();
    void RecordText(const TRect &Bounds, int X, int Y, const std::string &Text,
                    TKPMetaTextAlignment Alignment, TKPMetaTextLayout Layout, TKPMetaTextFlags TextFlags);
    template <typename Place>
    void PlaceRect(const TRect &Dest, const TKPGraphicSurface *Surface, const TRect &Source,
                   Place PlaceObject);
    void ReserveObjects(size_t More);
    // The font-name index a move gave last, for the source index it came from: the objects of one
    // page mostly share their fonts.
    struct TFontIndexMemo {
        int From = -1;
        int To = -1;
    };
    TKPGraphicObject *TakeObject(TKPGraphicObject *Obj, TFontIndexMemo &Fonts);
    // Takes the objects that moved here out of Surface's list.
    void ForgetMoved(TKPGraphicSurface &Surface) const;
    void ReadPage(TKPByteReader &Reader);
    void ReadObjects(TKPByteReader &Reader);

    TKPGraphicStorage *FStorage = nullptr;
    std::vector<TKPGraphicObject *> FObjects;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
};

// The part of Graphic placed at R's top-left (centred in R when Center) that falls inside R: R is
// cut to that overlap and a new bitmap of its size holds that part; null and an empty R when
// nothing overlaps.
std::unique_ptr<TBitmap> ClipGraphic(const TGraphic *Graphic, TRect &R, bool Center);
// The same placement for a page: a new page of the overlap's size holding clones of all of
// Surface's objects, moved (objects reaching outside stay whole); null when nothing overlaps.
std::unique_ptr<TKPGraphicSurface> ClipSurface(const TKPGraphicSurface *Surface, TRect &R, bool Center);

} // namespace kp
