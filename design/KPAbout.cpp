// The about box, built in code from its layout table.
#include "design/KPAbout.h"

#include "foundation/KPConsts.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"

#include <string_view>

namespace kp {

// Builds a fixed-size dialog in code. The constructor hands over to Init, which sets up the form
// itself and then creates the logo, the labels and the OK button, all owned by the form and
// positioned through two local helpers. After that KeyDown does the work: letters typed with Ctrl
// feed a rolling buffer that can change the caption, and Escape is passed on to the OK button. The
// form's font has to be set before the button is made, because the button copies it.
const std::string KPAboutProductName = "TavrelReport";
// The pieces join to "3.23 VCL".
const std::string KPAboutVersion = IntToStr(3) + "." + IntToStr(23) + " VCL";
const std::string KPAboutCopyright = "Copyright (C) the KPLib authors";
const std::string KPAboutHome = "KPLib: banded reports for C++ on Linux";
const std::string KPAboutCredit = "KPLib: written by its authors, with thanks";

namespace {

// A 32 x 32 bitmap in 16 colours: a report page with a header band, rows and a total.
constexpr std::string_view LogoHex =
    "07544269746D617076020000424D760200000000000076000000280000002000000020000000010004000000000000020000"
    "C40E0000C40E0000100000001000000000000000000080000080000000808000800000008000800080800000C0C0C0008080"
    "80000000FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF8"
    "88888888888888888888FFFFFFFFFFF888888888888888888888FFFFFFFFF00000000000000000000088FFFFFFFFF0FFFFFF"
    "FFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFBBBBBBF088FFFFFFFFF0FFFFFFFFFFFFBBBBBBF088FFFFFFFFF0FCCCCCF888"
    "88000000F088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FCCCCCF8888888"
    "888FF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FCCCCCF8888888FFFF"
    "F088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FCCCCCF8888888888FF088"
    "FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FCCCCCF8888888FFFFF088FFFF"
    "FFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FCCCCCF8888888888FF088FFFFFFFF"
    "F0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0FFFFFFFFFFFFFFFFFFF088FFFFFFFFF0F44444444444444444F088FFFFFFFFF0F4"
    "4444444444444444F088FFFFFFFFF0F44444444444444444F088FFFFFFFFF0F44444444444444444F088FFFFFFFFF0FFFFFF"
    "FFFFFFFFFFFFF0FFFFFFFFFFF000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

// Must consist of capitals A to Z, since KeyDown collects nothing else. Its length also sets how
// many letters the buffer keeps.
constexpr std::string_view Keyword = "ZORP";

// Height goes to the font unchanged, sign included; the labels below use both positive and
// negative heights.
struct TLabelFont {
    int Height;
    TColor Color;
    TFontStyles Style;
};

// The face name is separate from the look because the form and its labels use different faces. The
// pitch is variable for both.
void ApplyFont(TFont *Font, const std::string &Name, const TLabelFont &Look) {
    Font->SetName(Name);
    Font->SetColor(Look.Color);
    Font->SetHeight(Look.Height);
    Font->SetPitch(TFontPitch::fpVariable);
    Font->SetStyle(Look.Style);
}

} // namespace

TfrmKPAbout::TfrmKPAbout(TComponent *AOwner) : TForm(AOwner) {
    Init();
}

TfrmKPAbout::~TfrmKPAbout() {
    BeforeDestruction();
}

void TfrmKPAbout::Init() {
    // Moves the corner and passes the current width and height back unchanged. The size comes from
    // the client height and width set below.
    SetBounds(250, 223, GetWidth(), GetHeight());
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption(LS_AboutTheStr + " " + KPAboutProductName);
    SetClientHeight(155);
    SetClientWidth(373);
    SetColor(clWhite);
    ApplyFont(GetFont(), "MS Sans Serif", {11, clWindowText, {}});
    SetPosition(TPosition::poScreenCenter);
    SetScaled(false);
    // With key preview on, the form's KeyDown sees keys before the focused control does. Without
    // it the keyword and Escape would go to the OK button instead.
    SetKeyPreview(true);
    SetAutoScroll(false);

    // Turning ParentFont off keeps a control's own font from following the form's.
    const auto place = [this](TControl *Control, const std::string &Name, int Left, int Top, int Width,
                              int Height) {
        Control->SetName(Name);
        Control->SetParent(this);
        Control->SetParentFont(false);
        Control->SetBounds(Left, Top, Width, Height);
    };
    // Font and caption are set first and the bounds last, through place, so the given rectangle is
    // applied to a label that already has its text.
    const auto label = [&](const std::string &Name, const std::string &Caption, const TLabelFont &Look,
                           int Left, int Top, int Width, int Height) {
        auto *l = Create<TLabel>(this);
        ApplyFont(l->GetFont(), "helvetica", Look);
        l->SetCaption(Caption);
        place(l, Name, Left, Top, Width, Height);
        return l;
    };

    imgLogo = Create<TImage>(this);
    imgLogo->SetAutoSize(true);
    // If the hex text yields no graphic, the image control stays empty but is still created and
    // placed.
    if (const auto logo = HexToGraphic(LogoHex))
        imgLogo->GetPicture()->SetGraphic(logo.get());
    place(imgLogo, "imgLogo", 12, 12, 32, 32);
    lblTitle = label("lblTitle", KPAboutProductName, {19, clBlack, {TFontStyle::fsBold}}, 52, 12, 101, 19);
    lblVersion = label("lblVersion", KPAboutVersion, {13, clBlack, {}}, 52, 32, 65, 13);
    lblCopyright = label("lblCopyright", KPAboutCopyright, {-11, clBlack, {}}, 52, 56, 211, 14);
    lblHome = label("lblHome", KPAboutHome, {-11, clBlue, {TFontStyle::fsUnderline}}, 52, 72, 169, 14);

    bbtOk = Create<TBitBtn>(this);
    bbtOk->SetKind(TBitBtnKind::bkOK);
    // Has to follow SetKind, because choosing a kind brings that kind's own caption with it.
    bbtOk->SetCaption("&Ok");
    place(bbtOk, "bbtOk", 256, 112, 99, 26);
    bbtOk->GetFont()->Assign(GetFont());
    bbtOk->SetTabOrder(0);
}

// The inherited handling runs first and takes Key by reference, so a change it makes to Key is
// what the tests below see.
void TfrmKPAbout::KeyDown(uint16_t &Key, TShiftState Shift) {
    TForm::KeyDown(Key, Shift);
    if (Shift.Contains(TShiftStateItem::ssCtrl) && Key >= 'A' && Key <= 'Z') {
        // Keeps a sliding window as long as the keyword. Typing X, Z, O, R, P gives "XZOR", then
        // "XZORP"; that is five letters against four, so the X is dropped and "ZORP" matches.
        // Letters typed without Ctrl neither enter nor clear the window.
        FKeyword += static_cast<char>(Key);
        if (FKeyword.size() > Keyword.size())
            FKeyword.erase(0, 1);
        if (FKeyword == Keyword)
            SetCaption(KPAboutCredit);
    }
    // Goes through the button's own Click, so Escape and OK take the same path.
    if (Key == VK_ESCAPE)
        bbtOk->Click();
}

} // namespace kp
