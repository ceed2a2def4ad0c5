// Fuzzes the text form reader: the input is read as a form file into an owner, with TComponent
// and a small test class registered (every kind of simple property and a TFont sub-object). A tree
// that loads is written back to text, which must load again and save again to the same text.
//
//     cmake --build build-fuzz --target fuzz_form_text   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/form_text
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/form_text build-fuzz/fuzz_form_text
//     build-fuzz/fuzz_form_text build-fuzz/corpus/form_text -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzSupport.h"

#include "platform/Graphics.h"
#include "platform/Streaming.h"
#include "platform/TypInfo.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace kp;

namespace {

enum class TFuzzShape { fsCircle, fsSquare, fsStar };
enum class TFuzzOption { foShadow, foOutline, foGlow };
using TFuzzOptions = TSet<TFuzzOption>;

class TFuzzItem : public TComponent {
public:
    explicit TFuzzItem(TComponent *AOwner) : TComponent(AOwner) {}

    int GetCount() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &v) { FCaption = v; }
    TFuzzShape GetShape() const { return FShape; }
    void SetShape(TFuzzShape v) { FShape = v; }
    TFuzzOptions GetOptions() const { return FOptions; }
    void SetOptions(TFuzzOptions v) { FOptions = v; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    TFont *GetFont() const { return FFont.get(); }
    TStringList *GetLines() const { return FLines.get(); }

private:
    int FCount = 0;
    std::string FCaption;
    TFuzzShape FShape = TFuzzShape::fsCircle;
    TFuzzOptions FOptions;
    double FRatio = 0;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

void RegisterFuzzClasses() {
    RegisterGraphicsClasses();
    RegisterEnum<TFuzzShape>("TFuzzShape", {"fsCircle", "fsSquare", "fsStar"});
    RegisterEnum<TFuzzOption>("TFuzzOption", {"foShadow", "foOutline", "foGlow"});
    RegisterClass<TFuzzItem, TComponent>("TFuzzItem")
        .Factory()
        .Int("Count", &TFuzzItem::GetCount, &TFuzzItem::SetCount, 0)
        .String("Caption", &TFuzzItem::GetCaption, &TFuzzItem::SetCaption)
        .Enum("Shape", &TFuzzItem::GetShape, &TFuzzItem::SetShape, TFuzzShape::fsCircle)
        .Set("Options", &TFuzzItem::GetOptions, &TFuzzItem::SetOptions, TFuzzOptions{})
        .Float("Ratio", &TFuzzItem::GetRatio, &TFuzzItem::SetRatio)
        .Object("Font", &TFuzzItem::GetFont)
        .Object("Lines", &TFuzzItem::GetLines);
}

std::vector<std::string> Seeds() {
    TComponent owner(nullptr);
    auto *root = new TFuzzItem(&owner);
    root->SetName("Report");
    root->SetCount(-7);
    root->SetCaption("It's Z\xC3\xBCrich\tnow\r\n");
    root->SetShape(TFuzzShape::fsStar);
    root->SetOptions({TFuzzOption::foShadow, TFuzzOption::foGlow});
    root->SetRatio(0.125);
    root->GetFont()->SetName("Courier New");
    root->GetFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
    root->GetFont()->SetColor(clRed);
    root->GetLines()->Add("first");
    root->GetLines()->Add("second");
    auto *child = new TFuzzItem(root);
    child->SetName("Child");
    child->SetTag(4);
    auto *plain = new TComponent(root);
    plain->SetName("Plain");
    return {ComponentToText(root), ComponentToText(child), "object A: TComponent\n  Tag = 1\nend\n"};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    RegisterFuzzClasses();
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TComponent owner(nullptr);
    if (TComponent *root = fuzz::ReadForm(Data, Size, owner))
        fuzz::CheckSavesAgain(root);
    return 0;
}
