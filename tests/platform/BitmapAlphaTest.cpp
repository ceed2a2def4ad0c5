// A bitmap's transparency kept as alpha: made from the transparent colour, saved in the BMP
// stream, read back and honoured when drawn; bitmaps without alpha stream as before.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// A 4 x 2 bitmap: the left half red, the right half the transparent colour (green).
std::unique_ptr<TBitmap> TwoColourBitmap() {
    auto bitmap = std::make_unique<TBitmap>(4, 2);
    TCanvas &c = *bitmap->GetCanvas();
    c.GetBrush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 2, 2));
    c.GetBrush()->SetColor(clLime);
    c.FillRect(Rect(2, 0, 4, 2));
    return bitmap;
}

std::string Stream(const TBitmap &bitmap) {
    TStringStream stream;
    bitmap.SaveToStream(stream);
    return stream.DataString();
}

TEST(BitmapAlphaTest, TransparencyBecomesAlphaThatSurvivesTheStream) {
    const auto source = TwoColourBitmap();
    source->SetTransparentColor(clLime);
    source->SetTransparent(true);
    source->TransparencyToAlpha();
    EXPECT_TRUE(source->GetAlphaChannel());
    EXPECT_FALSE(source->GetTransparent());
    EXPECT_EQ(0xFFFF0000u, source->ScanLine(0)[0]); // opaque red
    EXPECT_EQ(0x0000FF00u, source->ScanLine(0)[3]); // clear, its colour kept

    TStringStream stream(Stream(*source));
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_TRUE(loaded.GetAlphaChannel());
    EXPECT_EQ(0xFFFF0000u, loaded.ScanLine(1)[1]);
    EXPECT_EQ(0x0000FF00u, loaded.ScanLine(1)[2]);

    TBitmap target(4, 2);
    target.GetCanvas()->GetBrush()->SetColor(clBlue);
    target.GetCanvas()->FillRect(Rect(0, 0, 4, 2));
    target.GetCanvas()->Draw(0, 0, &loaded);
    EXPECT_EQ(clRed, target.GetCanvas()->GetPixel(0, 0));
    EXPECT_EQ(clBlue, target.GetCanvas()->GetPixel(3, 1)); // the background shows through
}

TEST(BitmapAlphaTest, BitmapsWithoutAlphaStreamAsBefore) {
    const auto bitmap = TwoColourBitmap();
    bitmap->TransparencyToAlpha(); // not transparent: nothing changes
    EXPECT_FALSE(bitmap->GetAlphaChannel());
    const std::string bytes = Stream(*bitmap);
    ASSERT_EQ(size_t(14 + 40 + 4 * 2 * 4), bytes.size());
    EXPECT_EQ(40, static_cast<unsigned char>(bytes[14]));
    TStringStream stream(bytes);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_FALSE(loaded.GetAlphaChannel());
    EXPECT_EQ(clLime, loaded.GetCanvas()->GetPixel(3, 0));
}

} // namespace
} // namespace kp
