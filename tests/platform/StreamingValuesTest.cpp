// Form file values at their edges: a number beyond its property's range is refused naming the line,
// a negative zero keeps its sign through saving and reading, and quoted text mixing UTF-8 with
// stray cp1252 bytes keeps its UTF-8.
#include "platform/Streaming.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kp;

namespace {

// Scale is a float and Offset a double, though both are registered through Float. The narrower
// type limits what Scale accepts, so the same number can be valid for one and refused for the
// other.
class TFormGauge : public TComponent {
public:
    using TComponent::TComponent;
    float GetScale() const { return FScale; }
    void SetScale(float v) { FScale = v; }
    double GetOffset() const { return FOffset; }
    void SetOffset(double v) { FOffset = v; }
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &v) { FCaption = v; }

private:
    // Equal to the registered default 1.0, so a Scale of 1 is not written and a Scale of 0 is.
    float FScale = 1;
    double FOffset = 0;
    std::string FCaption;
};

class StreamingValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the class once per process, although SetUp runs before each test.
        static const bool registered = [] {
            RegisterClass<TFormGauge, TComponent>("TFormGauge")
                .Factory()
                .Float("Scale", &TFormGauge::GetScale, &TFormGauge::SetScale, 1.0)
                .Float("Offset", &TFormGauge::GetOffset, &TFormGauge::SetOffset)
                .String("Caption", &TFormGauge::GetCaption, &TFormGauge::SetCaption);
            return true;
        }();
        (void)registered;
    }
    TFormGauge *Read(const std::string &properties) {
        return dynamic_cast<TFormGauge *>(
            TextToComponent("object Gauge: TFormGauge\n" + properties + "end\n", &Owner));
    }
    TComponent Owner{nullptr};
};

} // namespace

TEST_F(StreamingValuesTest, SingleOutOfRangeIsAReadErrorNamingTheLine) {
    // The largest float is about 3.4028235e38, so 3.5e38 is just beyond it on either side of zero.
    // 1e300 is far beyond it but an ordinary double.
    for (const char *value : {"3.5e38", "-3.5E38", "1e300"}) {
        try {
            Read("  Caption = 'x'\n  Scale = " + std::string(value) + "\n");
            ADD_FAILURE() << value << ": no error";
        } catch (const EReadError &e) {
            // Checks the start and end of the message only, leaving the spelling of the number in
            // between open.
            EXPECT_TRUE(e.Message.starts_with("Line 3: Error reading Gauge.Scale: Value ")) << e.Message;
            EXPECT_TRUE(e.Message.ends_with(" out of range for property Scale")) << e.Message;
        }
        EXPECT_EQ(Owner.ComponentCount(), 0) << value;
    }
    // The largest Single loads and saves back.
    TFormGauge *gauge = Read("  Scale = 3.4028234e38\n  Offset = 1e300\n");
    ASSERT_NE(gauge, nullptr);
    // 3.4028234e38 lies a little below the largest float and rounds to it.
    EXPECT_EQ(gauge->GetScale(), std::numeric_limits<float>::max());
    EXPECT_EQ(gauge->GetOffset(), 1e300);
    EXPECT_NO_THROW(ComponentToText(gauge));
}

TEST_F(StreamingValuesTest, NegativeZeroKeepsItsSign) {
    auto *gauge = new TFormGauge(&Owner);
    gauge->SetName("Gauge");
    gauge->SetScale(-0.0f);
    // Negative zero equals the default 0 when compared with ==, so it is written only if the sign
    // is looked at as well.
    gauge->SetOffset(-0.0);
    const std::string text = ComponentToText(gauge);
    EXPECT_EQ(text, "object Gauge: TFormGauge\n  Scale = -0.0\n  Offset = -0.0\nend\n");
    Owner.DestroyComponents();
    TFormGauge *back = Read("  Scale = -0.0\n  Offset = -0.0\n");
    ASSERT_NE(back, nullptr);
    // The sign bit has to be tested directly, because -0.0 == 0.0 is true.
    EXPECT_TRUE(std::signbit(back->GetScale()));
    EXPECT_TRUE(std::signbit(back->GetOffset()));
    EXPECT_EQ(ComponentToText(back), text);
    // A positive zero is the default and stays out.
    back->SetOffset(0.0);
    back->SetScale(0.0f);
    // Scale appears although it is zero, since its default is 1. Only Offset is at its default
    // here.
    EXPECT_EQ(ComponentToText(back), "object Gauge: TFormGauge\n  Scale = 0\nend\n");
}

TEST_F(StreamingValuesTest, QuotedTextKeepsItsUtf8BesideStrayCp1252Bytes) {
    // Valid UTF-8 sequences are kept and only the bytes outside them are read as cp1252. In the
    // first case C3 BC stays ü while the lone 80 becomes the euro sign. The last case reaches é in
    // three ways: as UTF-8, as a character code and as a stray byte.
    const std::pair<const char *, const char *> cases[] = {
        {"'Z\xC3\xBCrich \x80'", "Zürich €"},
        {"'caf\xE9'", "café"},
        {"'caf\xC3\xA9 na\xEF' + 've'", "café naïve"},
        {"'\xC3\xA9'#233'\xE9'", "ééé"},
    };
    for (const auto &[quoted, expected] : cases) {
        TFormGauge *gauge = Read(std::string("  Caption = ") + quoted + "\n");
        ASSERT_NE(gauge, nullptr) << quoted;
        EXPECT_EQ(gauge->GetCaption(), expected) << quoted;
        Owner.DestroyComponents();
    }
}
