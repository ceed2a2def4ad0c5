// The independent reader: barcodes rendered by the control into PNG files and decoded by zbarimg,
// for every symbology zbar reads (2 of 5 Industrial and Matrix, MSI, PostNet and UPC-E of number
// system 1 it does not).
#include "controls/KPBarcode.h"
#include "platform/Forms.h"
#include "tests/controls/BarcodeTestSupport.h"

#include <gtest/gtest.h>

namespace kp::test {
namespace {

using T = TKPBarcodeType;

// One row of the table: what to encode and the exact line zbarimg has to print for it. Options
// comes last and has a default, so rows for symbologies that need no extra switch leave it out.
struct TZbarCase {
    const char *Name;
    T Type;
    bool CheckSum;
    const char *Text;
    const char *Decoded; // zbarimg's "SYMBOLOGY:data"
    const char *Options = "";
};

// The code rendered at Module pixels per module with quiet zones of 12 modules, saved as PNG.
std::string RenderPng(const TTempFolder &Folder, const TZbarCase &Case, int Module) {
    // The form owns the barcode, so deleting the form below frees both.
    TCustomForm *form = Create<TCustomForm>(nullptr);
    auto *barcode = Create<TKPBarcode>(form);
    barcode->SetBarcodeType(Case.Type);
    barcode->SetCheckSum(Case.CheckSum);
    barcode->SetModule(Module);
    barcode->SetCaption(Case.Text);
    barcode->SetColor(clWhite);
    barcode->SetAlignment(TKPTextAlignment::taCenter);
    // The width is the bars plus 24 modules, split evenly by the centred alignment into 12 on each
    // side. At module 2 that is 48 extra pixels, 24 a side, and the picture is 120 high.
    const int width = barcode->GetImageWidth(barcode->GetBarData()) + 24 * Module;
    auto image = barcode->CreateBitmap(Case.Text, width, 60 * Module);
    // These checks are EXPECT because an ASSERT can only be used in a function that returns void.
    // After a failure the path is still returned, and the decoding then fails as well.
    EXPECT_FALSE(barcode->IsInvalid()) << Case.Name;
    // The name does not contain the module, so a second rendering of the same case overwrites the
    // first. Each picture has to be decoded before the next one is made.
    const std::string file = Folder.File(std::string(Case.Name) + ".png");
    EXPECT_TRUE(image->SaveToPngFile(file));
    delete form;
    return file;
}

class ZbarDecodes : public ::testing::TestWithParam<TZbarCase> {};

TEST_P(ZbarDecodes, TheRenderedCode) {
    TTempFolder folder;
    // Two bar widths are tried, so that a rounding error that happens to fit one scale shows at
    // the other.
    for (const int module : {2, 3})
        EXPECT_EQ(GetParam().Decoded, Decode(RenderPng(folder, GetParam(), module), GetParam().Options))
            << "module " << module;
}

// Rows with CheckSum true leave the check digit out of Text and expect it in Decoded. Code 39
// "CODE39" sums to 12+24+13+14+3+9 = 75, and 75 mod 43 = 32 is W. UPC-E 123453 stands for 0 12300
// 00045, whose weighted sum 29 needs the digit 1. Interleaved and Code 128 C encode pairs, so an
// odd count gains a leading zero. The supplements carry their check in the parity pattern: 47 mod
// 4 = 3, and 90000 gives 3*9 = 27, so 7.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, ZbarDecodes,
    ::testing::Values(
        TZbarCase{"Interleaved", T::bcCode2OF5Interleaved, false, "12345678", "I2/5:12345678"},
        TZbarCase{"InterleavedOdd", T::bcCode2OF5Interleaved, false, "1234567", "I2/5:01234567"},
        TZbarCase{"Code39", T::bcCode39, false, "CODE 39-$/+%.", "CODE-39:CODE 39-$/+%."},
        TZbarCase{"Code39Check", T::bcCode39, true, "CODE39", "CODE-39:CODE39W"},
        TZbarCase{"Code39Extended", T::bcCode39Extended, false, "Ab1", "CODE-39:A+B1"},
        TZbarCase{"Code128A", T::bcCode128A, false, "HELLO, 128A_", "CODE-128:HELLO, 128A_"},
        TZbarCase{"Code128B", T::bcCode128B, false, "Hello, World~", "CODE-128:Hello, World~"},
        TZbarCase{"Code128C", T::bcCode128C, false, "12345", "CODE-128:012345"},
        TZbarCase{"Code93", T::bcCode93, false, "TEST93", "CODE-93:TEST93"},
        TZbarCase{"Code93Long", T::bcCode93, false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                  "CODE-93:ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        TZbarCase{"Code93Extended", T::bcCode93Extended, false, "Code 93!", "CODE-93:Code 93!"},
        TZbarCase{"CodaBar", T::bcCodaBar, false, "1234-5678", "Codabar:A1234-5678B"},
        TZbarCase{"EAN8", T::bcEAN8, false, "96385074", "EAN-8:96385074"},
        TZbarCase{"EAN8Check", T::bcEAN8, true, "9638507", "EAN-8:96385074"},
        TZbarCase{"EAN13", T::bcEAN13, false, "4006381333931", "EAN-13:4006381333931"},
        TZbarCase{"EAN13Check", T::bcEAN13, true, "590123412345", "EAN-13:5901234123457"},
        TZbarCase{"UPCA", T::bcUPC_A, false, "036000291452", "UPC-A:036000291452", "-Supca.enable"},
        TZbarCase{"UPCACheck", T::bcUPC_A, true, "03600029145", "UPC-A:036000291452", "-Supca.enable"},
        TZbarCase{"UPCE0", T::bcUPC_E0, false, "4252614", "UPC-E:04252614", "-Supce.enable"},
        TZbarCase{"UPCE0Check", T::bcUPC_E0, true, "425261", "UPC-E:04252614", "-Supce.enable"},
        // The check digit of each of the four ways a UPC-E code stands for a UPC-A number.
        TZbarCase{"UPCE0CheckLast3", T::bcUPC_E0, true, "123453", "UPC-E:01234531", "-Supce.enable"},
        TZbarCase{"UPCE0CheckLast4", T::bcUPC_E0, true, "123444", "UPC-E:01234446", "-Supce.enable"},
        TZbarCase{"UPCE0CheckLast6", T::bcUPC_E0, true, "123456", "UPC-E:01234565", "-Supce.enable"},
        TZbarCase{"Supp5", T::bcUPC_Supp5, false, "52495", "EAN-5:52495", "-Sean5.enable"},
        TZbarCase{"Supp5Parity7", T::bcUPC_Supp5, false, "90000", "EAN-5:90000", "-Sean5.enable"},
        TZbarCase{"Supp2Parity0", T::bcUPC_Supp2, false, "12", "EAN-2:12", "-Sean2.enable"},
        TZbarCase{"Supp2Parity1", T::bcUPC_Supp2, false, "13", "EAN-2:13", "-Sean2.enable"},
        TZbarCase{"Supp2Parity2", T::bcUPC_Supp2, false, "2", "EAN-2:02", "-Sean2.enable"},
        TZbarCase{"Supp2Parity3", T::bcUPC_Supp2, false, "47", "EAN-2:47", "-Sean2.enable"},
        TZbarCase{"EAN128C", T::bcEAN128C, false, "0112345678901231", "CODE-128:0112345678901231"},
        TZbarCase{"EAN128B", T::bcEAN128B, false, "10ABC", "CODE-128:10ABC"}),
    [](const ::testing::TestParamInfo<TZbarCase> &Info) { return std::string(Info.param.Name); });

// Goes through the control's own painting instead of CreateBitmap, so the turning of the bars is
// tested too. Both directions must decode to the same text.
TEST(BarcodeZbar, VerticalCodesDecode) {
    TTempFolder folder;
    const TZbarCase c{"Vertical", T::bcCode128B, false, "Turned", "CODE-128:Turned"};
    for (const auto orientation :
         {TKPBarcodeOrientation::boBottomToTop, TKPBarcodeOrientation::boTopToBottom}) {
        TCustomForm *form = Create<TCustomForm>(nullptr);
        auto *barcode = Create<TKPBarcode>(form);
        barcode->SetBarcodeType(c.Type);
        barcode->SetModule(2);
        barcode->SetCaption(c.Text);
        barcode->SetColor(clWhite);
        barcode->SetOrientation(orientation);
        // The height is read after the type, module, caption and orientation are set, and the bars
        // run along it. Moving this line up would measure a control that is not yet set up.
        barcode->SetBounds(0, 0, 120, barcode->GetHeight() + 60);
        // The design-time picture, with the control's margins around the code.
        TBitmap picture(barcode->GetWidth(), barcode->GetHeight());
        barcode->PaintTo(*picture.GetCanvas(), 0, 0);
        const std::string file = folder.File("vertical.png");
        ASSERT_TRUE(picture.SaveToPngFile(file));
        // The file name is shared by both orientations, so this decoding has to come before the
        // next turn of the loop overwrites it.
        EXPECT_EQ(c.Decoded, Decode(file, ""));
        delete form;
    }
}

} // namespace
} // namespace kp::test
