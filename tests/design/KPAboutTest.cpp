// The about box on the offscreen platform: its form settings and controls as built in code, the
// logo picture, the keyword typed with Ctrl that changes the caption (and the same letters without
// Ctrl, which do not), Esc and the OK button closing it, and its caption in Portuguese.
#include "design/KPAbout.h"

#include "foundation/KPConsts.h"
#include "tests/support/KPLabelPlace.h"
#include "tests/support/KPLater.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kp {
namespace {

// Checks the about box as code builds it, then drives it through the same calls a user's keys and
// clicks would make. SetUp loads the English strings and creates a box without an owner, and the
// tests read its form settings, labels, logo and button. Type feeds KeyDown one letter at a time,
// and the box's caption shows whether the keyword was recognised. Tests that need a clean typing
// state or another language replace Box, so pointers taken from the old box must not be used
// afterwards.
class KPAboutTest : public testing::Test {
protected:
    void SetUp() override {
        LoadEnglishStrings();
        Box.reset(Create<TfrmKPAbout>(nullptr));
    }
    // The box goes before the strings are reloaded; the reload keeps a test that switched language
    // from affecting the next one.
    void TearDown() override {
        Box.reset();
        LoadEnglishStrings();
    }

    // Types each character of Keys with Ctrl held (upper case) or without (lower case).
    void Type(const std::string &Keys) {
        for (const char c : Keys) {
            const bool ctrl = c >= 'A' && c <= 'Z';
            // Both cases send the same key code and differ only in the shift state: 'z' gives 122
            // - 97 + 65 = 90, the code of 'Z'. Keys must hold letters only, since a digit would be
            // shifted to an unrelated code.
            uint16_t key = static_cast<uint16_t>(ctrl ? c : c - 'a' + 'A');
            Box->KeyDown(key, ctrl ? TShiftState{TShiftStateItem::ssCtrl} : TShiftState{});
        }
    }

    // The box has no owner, so this pointer is what frees it.
    std::unique_ptr<TfrmKPAbout> Box;
};

TEST_F(KPAboutTest, TheFormSettings) {
    EXPECT_EQ(Box->GetLeft(), 250);
    EXPECT_EQ(Box->GetTop(), 223);
    EXPECT_EQ(Box->GetBorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_EQ(Box->GetCaption(), "About TavrelReport");
    EXPECT_EQ(Box->ClientHeight(), 155);
    EXPECT_EQ(Box->ClientWidth(), 373);
    EXPECT_EQ(Box->GetColor(), clWhite);
    const TFont *font = Box->GetFont();
    EXPECT_EQ(font->GetColor(), clWindowText);
    EXPECT_EQ(font->GetHeight(), 11);
    EXPECT_EQ(font->GetName(), "MS Sans Serif");
    EXPECT_EQ(font->GetPitch(), TFontPitch::fpVariable);
    EXPECT_TRUE(font->GetStyle().Empty());
    EXPECT_EQ(Box->GetPosition(), TPosition::poScreenCenter);
    EXPECT_FALSE(Box->GetScaled());
    EXPECT_TRUE(Box->GetKeyPreview());
    EXPECT_FALSE(Box->GetAutoScroll());
    EXPECT_EQ(Box->GetOwner(), nullptr);
}

struct TLabelCase {
    std::string Name;
    // The designed place, which passes through LabelPlace before it is compared with the label's
    // real bounds.
    TRect Bounds;
    std::string Caption;
    int Height;
    TColor Color;
    TFontStyles Style;
};

TEST_F(KPAboutTest, TheLabels) {
    const std::vector<TLabelCase> cases{
        {"lblTitle", Bounds(52, 12, 101, 19), "TavrelReport", 19, clBlack, {TFontStyle::fsBold}},
        {"lblVersion", Bounds(52, 32, 65, 13), "3.23 VCL", 13, clBlack, {}},
        {"lblCopyright", Bounds(52, 56, 211, 14), KPAboutCopyright, -11, clBlack, {}},
        {"lblHome", Bounds(52, 72, 169, 14), KPAboutHome, -11, clBlue, {TFontStyle::fsUnderline}},
    };
    for (const TLabelCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *label = dynamic_cast<TLabel *>(Box->FindComponent(c.Name));
        // Stops the test here, because the lines below dereference the label.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetParent(), Box.get());
        EXPECT_EQ(label->GetBoundsRect(), test::LabelPlace(*label, c.Bounds));
        EXPECT_EQ(label->GetCaption(), c.Caption);
        // Two expected captions are the program's own constants, so the comparison above would
        // also pass if they were empty.
        EXPECT_FALSE(label->GetCaption().empty());
        EXPECT_FALSE(label->GetParentFont());
        EXPECT_EQ(label->GetFont()->GetName(), "helvetica");
        EXPECT_EQ(label->GetFont()->GetHeight(), c.Height);
        EXPECT_EQ(label->GetFont()->GetColor(), c.Color);
        EXPECT_EQ(label->GetFont()->GetPitch(), TFontPitch::fpVariable);
        EXPECT_EQ(label->GetFont()->GetStyle(), c.Style);
    }
    EXPECT_EQ(Box->lblTitle, Box->FindComponent("lblTitle"));
    EXPECT_EQ(Box->lblHome, Box->FindComponent("lblHome"));
}

TEST_F(KPAboutTest, TheLogoIsA32By32PictureIn16Colours) {
    TImage *logo = Box->imgLogo;
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetName(), "imgLogo");
    EXPECT_TRUE(logo->GetAutoSize());
    EXPECT_FALSE(logo->GetParentFont());
    // Bounds takes left, top, width and height, so the right and bottom edges are at 12 + 32 = 44.
    EXPECT_EQ(logo->GetBoundsRect(), Bounds(12, 12, 32, 32));
    auto *bitmap = dynamic_cast<TBitmap *>(logo->GetPicture()->GetGraphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 32);
    EXPECT_EQ(bitmap->GetHeight(), 32);
    // Collects the distinct pixel values, with the top byte masked off so that pixels differing
    // only there count as one colour.
    std::set<uint32_t> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            colours.insert(bitmap->ScanLine(y)[x] & 0xFFFFFF);
    EXPECT_LE(colours.size(), 16u);
    // The lower limit catches a blank or nearly blank picture, which would pass the upper one.
    EXPECT_GE(colours.size(), 4u);
}

TEST_F(KPAboutTest, TheOkButton) {
    TBitBtn *ok = Box->bbtOk;
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetName(), "bbtOk");
    EXPECT_EQ(ok->GetKind(), TBitBtnKind::bkOK);
    EXPECT_EQ(ok->GetModalResult(), mrOk);
    EXPECT_EQ(ok->GetCaption(), "&Ok");
    EXPECT_EQ(ok->GetBoundsRect(), Bounds(256, 112, 99, 26));
    EXPECT_EQ(ok->GetTabOrder(), 0);
    EXPECT_FALSE(ok->GetParentFont());
    EXPECT_TRUE(ok->GetFont()->Equals(*Box->GetFont()));
}

TEST_F(KPAboutTest, TheKeywordTypedWithCtrlChangesTheCaption) {
    const std::string plain = Box->GetCaption();
    struct TCase {
        std::string Keys; // upper case with Ctrl, lower case without
        bool Credit;
    };
    // Letters before the keyword do no harm, and letters after it leave the changed caption in
    // place. A letter without Ctrl is ignored, so "ZOrRP" counts as Z, O, R, P, while a wrong
    // letter with Ctrl, as in "ZOXRP", breaks the run.
    const std::vector<TCase> cases{
        {"ZORP", true},  {"ABZORP", true}, {"ZOR", false},   {"zorp", false}, {"ZORQ", false},
        {"ZOrRP", true}, {"ZOpRP", true},  {"ZOXRP", false}, {"ZORPA", true}, {"PROZ", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Keys);
        // A new box for each case, so neither typed letters nor a changed caption carry over.
        Box.reset(Create<TfrmKPAbout>(nullptr));
        Type(c.Keys);
        EXPECT_EQ(Box->GetCaption(), c.Credit ? KPAboutCredit : plain);
    }
    // If both captions were equal, the table above would prove nothing.
    EXPECT_NE(KPAboutCredit, plain);
}

TEST_F(KPAboutTest, KeysOtherThanLettersWithCtrlLeaveTheKeywordAlone) {
    Type("ZO");
    uint16_t digit = '1';
    Box->KeyDown(digit, {TShiftStateItem::ssCtrl});
    // VK_F1 is 112, which is also the character code of 'p', yet it must not count as a letter.
    uint16_t f1 = VK_F1;
    Box->KeyDown(f1, {TShiftStateItem::ssCtrl});
    Type("RP");
    EXPECT_EQ(Box->GetCaption(), KPAboutCredit);
}

TEST_F(KPAboutTest, TheFormsOwnKeyHandlerRunsFirst) {
    std::vector<uint16_t> seen;
    // The handler leaves Key unchanged, so the keyword must still be recognised with a handler
    // attached.
    Box->OnKeyDown = [&](TObject *, uint16_t &Key, TShiftState) { seen.push_back(Key); };
    Type("ZORP");
    EXPECT_EQ(seen, (std::vector<uint16_t>{'Z', 'O', 'R', 'P'}));
    EXPECT_EQ(Box->GetCaption(), KPAboutCredit);
}

TEST_F(KPAboutTest, EscAndTheOkButtonCloseTheShownBox) {
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "OK");
        // Queued before ShowModal, which does not return until the box closes; the action then
        // runs while the box is modal.
        const test::TLater user([&] {
            ASSERT_TRUE(Box->GetModal());
            if (esc) {
                uint16_t key = VK_ESCAPE;
                Box->KeyDown(key, {});
            } else {
                Box->bbtOk->Click();
            }
        });
        // Esc gives the same result as the button, mrOk.
        EXPECT_EQ(Box->ShowModal(), mrOk);
        EXPECT_FALSE(Box->GetVisible());
    }
}

TEST_F(KPAboutTest, TheCaptionInPortuguese) {
    LoadPortugueseStrings();
    // The box from SetUp was built with English strings, so a new one is created after the switch.
    Box.reset(Create<TfrmKPAbout>(nullptr));
    EXPECT_EQ(Box->GetCaption(), "Sobre o TavrelReport");
}

TEST_F(KPAboutTest, ShownItsControlsGetTheirWidgets) {
    Box->Show();
    EXPECT_TRUE(Box->imgLogo->HandleAllocated());
    EXPECT_TRUE(Box->lblTitle->HandleAllocated());
    EXPECT_TRUE(Box->bbtOk->HandleAllocated());
    Box->Hide();
}

} // namespace
} // namespace kp
