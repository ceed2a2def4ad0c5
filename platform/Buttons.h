// The button with a picture. Its kind makes it one of the standard buttons of a dialog: the kind
// gives the caption, the modal result, the default or cancel role and the platform's standard
// picture for that button; bkClose closes its form; bkCustom leaves all of it to the host.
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

void RegisterButtonsClasses();

} // namespace kp
