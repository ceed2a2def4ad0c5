// The button with a picture. Its kind makes it one of the standard buttons of a dialog: the kind
// gives the caption, the modal result, the default or cancel role and the platform's standard
// picture for that button; bkClose closes its form; bkCustom leaves all of it to the host. And
// the speed button of tool bars: a caption and a picture, flat if wished, and, in a group, a
// button that stays down until another of its group goes down.
#pragma once

#include "Graphics.h"
#include "StdCtrls.h"

#include <memory>

namespace kp {

enum class TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent *AOwner);
    ~TBitBtn() override;

    TBitBtnKind GetKind() const { return FKind; }
    void SetKind(TBitBtnKind Value);
    // The picture: a kind's standard one, or the host's for bkCustom (empty by default).
    TBitmap *GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap *Value);

    void Click() override;

protected:
    void UpdateWidget() override;

private:
    TBitBtnKind FKind = TBitBtnKind::bkCustom;
    std::unique_ptr<TBitmap> FGlyph;
};

class TSpeedButton : public TCaptionControl<TControl> {
public:
    explicit TSpeedButton(TComponent *AOwner);
    ~TSpeedButton() override;

    TBitmap *GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap *Value); // copies
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    // Pixels between picture and caption; -1 centres both together.
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    // Buttons of one group (not 0) on one parent: at most one is down.
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    // Whether a click on the button that is down raises it again.
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }

    // A button of a group goes down (or up, as AllowAllUp lets it); then OnClick.
    void Click() override;
    void CreateWidget() override;

protected:
    void UpdateWidget() override;

private:
    std::unique_ptr<TBitmap> FGlyph;
    bool FFlat = false;
    int FSpacing = 4;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
};

void RegisterButtonsClasses();

} // namespace kp
