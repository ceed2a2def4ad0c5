// The 23 barcode symbologies: each encoder turns a text into a bar pattern, a string of pattern
// characters that the barcode controls (KPBarcode.h) measure and paint. A pattern character is one
// gap or bar of one of four module widths: "0"-"3" gaps, "5"-"8" full bars and "A"-"D" half bars,
// of the widths bw100, bw100Ratio, bw150Ratio and bw200Ratio. The encoders know nothing of pixels;
// they set the invalid flag whenever the text could not be encoded as given (a character replaced,
// skipped or rejected, a wrong length), and the control then draws as its InvalidCode says.
#pragma once

#include <string>
#include <string_view>

namespace kp {

// The order of the values is their form-file order.
enum class TKPBarcodeType {
    bcCode2OF5Interleaved,
    bcCode2OF5Industry,
    bcCode2OF5Matrix,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcMSI,
    bcPostNet,
    bcCodaBar,
    bcEAN8,
    bcEAN13,
    bcUPC_A,
    bcUPC_E0,
    bcUPC_E1,
    bcUPC_Supp2,
    bcUPC_Supp5,
    bcEAN128A,
    bcEAN128B,
    bcEAN128C
};

enum class TKPBarcodeCheckSumMethod { cmNone, cmModule10 };

// A row of the symbology table.
struct TKPBarcodeTypeInfo {
    const char *Name; // the display name, drawn above the bars by boType
    bool DigitsOnly;  // texts are trimmed and every non-digit becomes "0" before encoding
};

const TKPBarcodeTypeInfo &BarcodeTypeInfo(TKPBarcodeType Type);

// The text's check digit appended: weights 3, 1, 3, ... from the rightmost digit. False (and the
// text unchanged) when the text holds anything but digits.
bool Module10CheckDigit(std::string &Digits);

// The encoders of one symbology setting. Encode prepares a text and calls the encoder of
// BarcodeType; the encoders themselves take the prepared text.
class TKPBarcodeEncoder {
public:
    TKPBarcodeType BarcodeType = TKPBarcodeType::bcCode2OF5Interleaved;
    bool CheckSum = false;
    TKPBarcodeCheckSumMethod CheckSumMethod = TKPBarcodeCheckSumMethod::cmModule10;
    // Set by the last encoding when the text could not be encoded as given.
    bool Invalid = false;

    // Clears Invalid; a digits-only symbology's text is trimmed and each character that is not a
    // digit becomes "0" (and marks the code invalid); then the symbology's encoder runs.
    std::string Encode(std::string_view Text);
    // The text Encode hands to the encoder.
    std::string PrepareText(std::string_view Text);
    const char *GetTypeText() const { return BarcodeTypeInfo(BarcodeType).Name; }
    // The modulo-10 digit appended when CheckSum is set with cmModule10; a text holding a
    // non-digit gets none and marks the code invalid.
    std::string DoCheckSumming(const std::string &Text);

    std::string GetAs2OF5Interleaved(const std::string &Text);
    std::string GetAs2OF5Industry(const std::string &Text);
    std::string GetAs2OF5Matrix(const std::string &Text);
    std::string GetAs39(const std::string &Text);
    std::string GetAs39Extended(const std::string &Text);
    std::string GetAs128(const std::string &Text); // the three Code 128 and the three EAN-128 types
    std::string GetAs93(const std::string &Text);
    std::string GetAs93Extended(const std::string &Text);
    std::string GetAsMSI(const std::string &Text);
    std::string GetAsPostNet(const std::string &Text);
    std::string GetAsCodaBar(const std::string &Text);
    std::string GetAsEAN8(const std::string &Text);
    std::string GetAsEAN13(const std::string &Text);
    std::string GetAsUPC_A(const std::string &Text);
    std::string GetAsUPC_E0(const std::string &Text);
    std::string GetAsUPC_E1(const std::string &Text);
    std::string GetAsUPC_Supp5(const std::string &Text);
    std::string GetAsUPC_Supp2(const std::string &Text);

private:
    std::string GetAsUPC_E(const std::string &Text, bool NumberSystemOne);
    // The digit's value; any other character counts as 0 and marks the code invalid.
    int DigitValue(char C);
    // The first Length digits of Text padded to Length, each non-digit as "0"; more digits than
    // Length mark the code invalid (they would be dropped unseen).
    std::string FixedDigits(const std::string &Text, size_t Length);
};

} // namespace kp
