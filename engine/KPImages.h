// The graphic controls: a picture, a picture loaded from a data set field for every print, and a
// vector shape (rectangle, line, triangle, ellipse, arrow or a polygon of its own points) turned
// by an angle and fitted to the control. They paint on their own canvas at design time and record
// an image or a polygon on the parent site's page when they print.
#pragma once

#include "engine/KPControl.h"
#include "engine/KPTextControls.h"

#include <memory>
#include <string>
#include <vector>

namespace kp {

class TBrush;
class TDataSet;
class TDataSource;
class TField;
class TGraphic;
class TPen;
class TPicture;
class TStrings;
class TStringList;

// A picture, drawn cut to the control, stretched into it, or scaled to fit it.
class TKPCustomImage : public TKPCustomControl {
public:
    explicit TKPCustomImage(TComponent *AOwner);
    ~TKPCustomImage() override;

    TPicture *GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value); // copies
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    // Stretch and Scaled exclude each other: turning one on turns the other off.
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool GetScaled() const { return FScaled; }
    void SetScaled(bool Value);

    // With AutoSize, the picture's size and the allowance of every drawn border.
    void CalcSize(TPoint &Size) override;
    void InternalPrint() override;

protected:
    void InternalPaint() override;

private:
    // With AutoSize, a picture with a size gives the control that size.
    void PictureChanged();
    // The graphic to draw, none when the picture is empty.
    const TGraphic *Graphic() const;

    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FScaled = false;
};

// A picture taken from a field of the data source's set for every print.
class TKPCustomDBImage : public TKPCustomImage {
public:
    using TKPCustomImage::TKPCustomImage;
    ~TKPCustomDBImage() override;

    TDataSource *GetDataSource() const { return FSource.GetDataSource(); }
    void SetDataSource(TDataSource *Value);
    const TKPDataFieldProperty &GetDataField() const { return FSource.GetDataField(); }
    void SetDataField(const TKPDataFieldProperty &Value);
    TDataSet *GetDataSet() const { return FSource.GetDataSet(); }
    // Raises "Not found" for a DataField that names no field of the set.
    TField *GetField() const { return FSource.GetField(); }
    // The picture of the current record's field: empty off a record, for an empty field and for
    // data that is no picture.
    void LoadPicture();

    void InternalPrint() override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void LoadPictureUnlessLoading();

    TKPFieldFormula FSource{*this}; // its formula stays empty
};

enum class TKPDrawKind { dkRectangle, dkLine, dkTriangle, dkElipse, dkArrow, dkCustom };
enum class TKPDrawOption { doKeepAspectRatio, doKeepSize, doKeepVisible };
using TKPDrawOptions = TSet<TKPDrawOption>;

// Points as text, one "X Y" pair a line. Reading takes runs of digits in pairs, separated by
// blanks, TABs, line breaks or character 26, and stops at any other character.
std::string DrawPointsToText(const std::vector<TPoint> &Points);
std::vector<TPoint> DrawPointsFromText(const std::string &Text);

// A shape of points, fitted to the control (or to DrawWidth x DrawHeight), turned by Angle.
class TKPCustomDraw : public TKPCustomControl {
public:
    explicit TKPCustomDraw(TComponent *AOwner);
    ~TKPCustomDraw() override;

    double GetAngle() const { return FAngle; }
    void SetAngle(double Value);
    bool IsAngleStored() const { return FAngle != 0; }
    TBrush *GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush *Value); // copies
    TPen *GetPen() const { return FPen.get(); }
    void SetPen(TPen *Value); // copies
    TKPDrawKind GetDrawKind() const { return FDrawKind; }
    // Every kind but dkCustom writes its base points into DrawData.
    void SetDrawKind(TKPDrawKind Value);
    TStrings *GetDrawData() const;
    // A different text is copied in and makes the kind dkCustom.
    void SetDrawData(TStrings *Value);
    bool IsDrawDataStored() const { return FDrawKind == TKPDrawKind::dkCustom; }
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    int GetDrawWidth() const { return FDrawWidth; }
    void SetDrawWidth(int Value);
    int GetDrawHeight() const { return FDrawHeight; }
    void SetDrawHeight(int Value);
    bool IsDrawSizeStored() const { return FDrawWidth != 0 || FDrawHeight != 0; }
    TKPDrawOptions GetOptions() const { return FOptions; }
    void SetOptions(TKPDrawOptions Value);

    // The unit points of the kind (DrawData's for dkCustom).
    void ProducePoints(std::vector<TPoint> &Points) const;
    // Fits Points into Rect, or into its DrawWidth x DrawHeight part, as Options say.
    void ScaleToFit(std::vector<TPoint> &Points, const TRect &Rect) const;
    // The points drawn in R: produced, fitted, turned, fitted again unless doKeepSize, centred.
    std::vector<TPoint> ShapePoints(TRect R) const;
    void InternalPrint() override;

protected:
    void InternalPaint() override;
    // Old forms' "Kind" is read (and never written).
    void DefineProperties(TFiler *Filer) override;

private:
    void ReadKind(TReader &Reader);

    double FAngle = 0;
    std::unique_ptr<TBrush> FBrush;
    TKPDrawKind FDrawKind = TKPDrawKind::dkRectangle;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TStringList> FDrawData;
    bool FCenter = true;
    int FDrawWidth = 0;
    int FDrawHeight = 0;
    TKPDrawOptions FOptions;
};

class TKPImage : public TKPCustomImage {
public:
    using TKPCustomImage::TKPCustomImage;
};

class TKPDBImage : public TKPCustomDBImage {
public:
    using TKPCustomDBImage::TKPCustomDBImage;
};

class TKPDraw : public TKPCustomDraw {
public:
    using TKPCustomDraw::TKPCustomDraw;
};

void RegisterKPImagesClasses();

} // namespace kp
