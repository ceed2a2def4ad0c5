// The barcode report controls. A barcode turns its caption into a bar pattern through one of the
// 23 symbologies (KPBarcodeSymbologies.h), renders the pattern into a bitmap of module-wide bars
// with optional human-readable texts, turns it for the vertical orientations, and either draws it
// on its canvas at design time or records it as one picture on its parent site's page while its
// report prepares. The data-bound barcode takes its text from a field or from a formula evaluated
// by its report. A text that cannot be encoded never raises: the code is marked invalid and drawn
// as InvalidCode says.
#pragma once

#include "controls/KPBarcodeSymbologies.h"
#include "engine/KPControl.h"
#include "engine/KPTextControls.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kp {

class TDataSet;
class TDataSource;
class TField;
class TKPMargins;

enum class TKPBarcodeTextOption { boNone, boCode, boType, boBoth };
enum class TKPBarcodeOrientation { boLeftToRight, boBottomToTop, boTopToBottom };
enum class TKPBarcodeInvalidCode { icEmptyRect, icCrossOut, icDrawAnyway };
enum class TKPBarcodeBarWidth { bw100, bw100Ratio, bw150Ratio, bw200Ratio };
// blFilled is a gap (the control's Color), blNotFilled a full bar, blHalfFilled a bar over the
// lower two fifths of the bars.
enum class TKPBarcodeLineType { blFilled, blNotFilled, blHalfFilled };

class TKPCustomBarcode : public TKPCustomControl {
public:
    // The longest text encoded (in bytes); a longer one is cut there and marked invalid. The
    // image of even this many characters is wider than any page.
    static constexpr size_t MaxTextLength = 4096;
    // The largest side and the largest area (pixels) of a rendered image: a larger control draws
    // the part of its code that fits.
    static constexpr int MaxImageSide = 32767;
    static constexpr int64_t MaxImageArea = int64_t{1} << 24;

    explicit TKPCustomBarcode(TComponent *AOwner);
    ~TKPCustomBarcode() override;
    void AfterConstruction() override; // the size from the code, AutoSize on

    // --- Properties --------------------------------------------------------------------------
    TKPBarcodeType GetBarcodeType() const { return FEncoder.BarcodeType; }
    void SetBarcodeType(TKPBarcodeType Value);
    TColor GetBarColor() const { return FBarColor; }
    void SetBarColor(TColor Value);
    TKPBarcodeTextOption GetShowText() const { return FShowText; }
    void SetShowText(TKPBarcodeTextOption Value);
    TKPBarcodeOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TKPBarcodeOrientation Value);
    TKPMargins *GetMargins() const { return FMargins.get(); }
    void SetMargins(TKPMargins *Value); // copies
    int GetModule() const { return FModule; }
    void SetModule(int Value); // 1 to 49; other values are ignored
    double GetRatio() const { return FRatio; }
    void SetRatio(double Value);
    bool IsRatio() const { return FRatio != 2.0; }
    bool GetCheckSum() const { return FEncoder.CheckSum; }
    void SetCheckSum(bool Value);
    TKPBarcodeCheckSumMethod GetCheckSumMethod() const { return FEncoder.CheckSumMethod; }
    void SetCheckSumMethod(TKPBarcodeCheckSumMethod Value);
    TKPBarcodeInvalidCode GetInvalidCode() const { return FInvalidCode; }
    void SetInvalidCode(TKPBarcodeInvalidCode Value);
    // Whether the last encoding could not encode the text as given.
    bool IsInvalid() const { return FEncoder.Invalid; }

    // --- Encoding and rendering --------------------------------------------------------------
    // The pattern of the current caption (the argument is not used), after MakeModules.
    std::string GetBarData(const std::string &Text = {});
    void GetBarInfo(char Ch, int &Width, TKPBarcodeLineType &LineType) const;
    int GetImageWidth(const std::string &BarData) const;
    // Clamps Ratio for the symbology (written back) and computes the four module widths.
    void MakeModules();
    int GetModuleWidth(TKPBarcodeBarWidth Width) const { return FModules[static_cast<size_t>(Width)]; }
    // A new bitmap of Width x Height holding the rendered code; sides beyond the image limits
    // are cut to them.
    std::unique_ptr<TBitmap> CreateBitmap(const std::string &Text, int Width, int Height);
    // The margins in pixels, each Round(millimetres * 96 / 25.4).
    TRect CalcMarginalPixels() const;
    std::string GetTypeText() const { return FEncoder.GetTypeText(); }
    std::string DoCheckSumming(const std::string &Text) { return FEncoder.DoCheckSumming(Text); }
    // The encoders, for hosts that want a pattern without a control's caption.
    TKPBarcodeEncoder &GetEncoder() { return FEncoder; }

    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;
    void Loaded() override;

protected:
    void InternalPaint() override;

private:
    bool IsVertical() const { return FOrientation != TKPBarcodeOrientation::boLeftToRight; }
    void AdjustAndRepaint();
    // The rendered code turned for the orientation, for a target of Target; none when the target
    // is empty.
    std::unique_ptr<TBitmap> TurnedImage(const TRect &Target);
    TPoint ImagePlace(const TRect &Target, const TBitmap &Image) const;

    TKPBarcodeEncoder FEncoder;
    TColor FBarColor = clBlack;
    TKPBarcodeTextOption FShowText = TKPBarcodeTextOption::boNone;
    TKPBarcodeOrientation FOrientation = TKPBarcodeOrientation::boLeftToRight;
    std::unique_ptr<TKPMargins> FMargins;
    int FModule = 1;
    double FRatio = 2.0;
    TKPBarcodeInvalidCode FInvalidCode = TKPBarcodeInvalidCode::icEmptyRect;
    std::array<int8_t, 4> FModules{1, 2, 3, 4};
};

// A barcode of a data set field, or of a formula its report evaluates.
class TKPCustomDBBarcode : public TKPFieldFormulaSource<TKPCustomBarcode> {
public:
    using TKPFieldFormulaSource::TKPFieldFormulaSource;
    ~TKPCustomDBBarcode() override;

    // While the report prepares, the field's text or the formula's value; at design time a
    // description of the source.
    virtual std::string GetFieldText() { return FSource.Text(true); }

    std::string InternalMakeCaption() override;
};

class TKPBarcode : public TKPCustomBarcode {
public:
    using TKPCustomBarcode::TKPCustomBarcode;
};

class TKPDBBarcode : public TKPCustomDBBarcode {
public:
    using TKPCustomDBBarcode::TKPCustomDBBarcode;
};

void RegisterKPBarcodeClasses();

} // namespace kp
