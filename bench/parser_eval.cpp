// Expression parser benchmark: a formula compiled once and evaluated a million times while its
// named values change, as a report evaluates a data formula once per record.
//
// "and" binds tighter than every comparison in this language, so the formula as written reads
// ((a + b * 2) / (c - 1) > (10 and name)) = 'x' and every evaluation fails comparing a Boolean
// with 'x'; the run measures that path through OnException, and then the bracketed formula that
// says what was meant.
#include "parser/KPParser.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int Evaluations = 1000000;

void Run(const std::string &formula) {
    kp::TKPExpressionParser parser(nullptr);
    parser.SetExpression(formula);
    kp::TKPParserValue *a = parser.CreateValue("a", 0);
    kp::TKPParserValue *b = parser.CreateValue("b", 0);
    kp::TKPParserValue *c = parser.CreateValue("c", 0);
    kp::TKPParserValue *name = parser.CreateValue("name", "");
    int errors = 0;
    parser.OnException = [&errors](kp::TObject *, kp::Exception &, kp::TVariant &result) {
        ++errors;
        result = false;
    };
    const char *names[] = {"x", "y", "7", "x"};
    int trues = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Evaluations; ++i) {
        a->Value = i % 100;
        b->Value = (i / 7) % 50;
        c->Value = 2 + i % 9;
        name->Value = names[i % 4];
        const kp::TVariant v = parser.Evaluate();
        if (v.VarType() == kp::TVarType::varBoolean && v.AsBoolean())
            ++trues;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s\n  %d evaluations in %.3f s: %.0f evaluations per second (%d true, %d errors)\n",
                formula.c_str(), Evaluations, seconds, Evaluations / seconds, trues, errors);
}

} // namespace

int main() {
    Run("(a + b * 2) / (c - 1) > 10 and name = 'x'");
    Run("((a + b * 2) / (c - 1) > 10) and (name = 'x')");
    return 0;
}
