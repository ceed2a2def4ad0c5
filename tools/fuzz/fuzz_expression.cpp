// Fuzzes the expression parser: the input text is compiled and evaluated (user functions f, g and
// a self-calling rec are defined, and the parser's owner has a component for property paths), then
// used as the head of a new user function, which is called through the same text.
//
//     cmake --build build-fuzz --target fuzz_expression   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/expression
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/expression build-fuzz/fuzz_expression
//     build-fuzz/fuzz_expression build-fuzz/corpus/expression -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10 -dict=...   (a dictionary is optional)
#include "FuzzSupport.h"

#include "parser/KPParser.h"

using namespace kp;

namespace {

std::vector<std::string> Seeds() {
    return {
        "(Price * Qty) > 100 and Customer.Name = 'x'",
        "f(3) + g(1, 2.5) - -4 mod 3 div 2",
        "rec(1)",
        "'It''s' + \"q\" + Item.Name + IntToStr(Item.Tag)",
        "x := 5; x * x",
        "if(1 < 2, 'yes', 'no')",
        "h(a, b)",
        "not (1 <> 2) or (3 >= 4) xor True",
        "[1, 2, 3]",
        "Item.Tag := 7",
    };
}

void Define(TKPExpressionParser &Parser) {
    Parser.CreateFunction("f(x)", "x * 2");
    Parser.CreateFunction("g(a, b)", "f(a) + b");
    Parser.CreateFunction("rec(n)", "rec(n + 1)");
    Parser.CreateValue("Price", 12.5);
    Parser.CreateValue("Qty", 3);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    const std::string text = fuzz::Bytes(Data, Size);
    TComponent owner(nullptr);
    auto *item = new TComponent(&owner);
    item->SetName("Item");
    item->SetTag(3);
    auto *parser = new TKPExpressionParser(&owner);
    try {
        Define(*parser);
        parser->Evaluate(text);
    } catch (const Exception &) {
    }
    try {
        parser->CreateFunction(text, text);
        parser->Evaluate(text);
    } catch (const Exception &) {
    }
    return 0;
}
