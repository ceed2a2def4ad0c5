// The report's side of its expression parser: linking the parser, evaluating an expression for a
// control (Parse), and the five hooks the parser calls back while it resolves names. The hooks
// read what the control being evaluated (ParseSender) can see: the fields of its own data source
// and of its parents' data sources, the components of the form by name, report controls'
// attributes and fonts.
#include "engine/KPCustomReport.h"

#include "engine/KPSkipper.h"
#include "engine/KPTotals.h"
#include "parser/KPParser.h"
#include "platform/DB.h"
#include "platform/ScopeGuard.h"
#include "platform/TypInfo.h"

#include <utility>

namespace kp {

namespace {

// A hook bound to a report: a type of its own, so that a parser can be asked whether its hooks
// are still the report's.
template <auto Method> struct TReportHook {
    TKPCustomReport *Report;
    template <typename... A> void operator()(A &&...Args) const {
        (Report->*Method)(std::forward<A>(Args)...);
    }
};

using TResourceHook = TReportHook<&TKPCustomReport::ParserResource>;
using TTokenHook = TReportHook<&TKPCustomReport::ParserTokener>;
using TAgregateHook = TReportHook<&TKPCustomReport::ParserFindAgregate>;
using TGetAttributeHook = TReportHook<&TKPCustomReport::ParserGetAttribute>;
using TSetAttributeHook = TReportHook<&TKPCustomReport::ParserSetAttribute>;

template <typename Hook, typename F> bool IsHookOf(const F &Function, const TKPCustomReport *Report) {
    const Hook *hook = Function.template target<Hook>();
    return hook && hook->Report == Report;
}

template <typename Hook, typename F> void ClearHookOf(F &Function, const TKPCustomReport *Report) {
    if (IsHookOf<Hook>(Function, Report))
        Function = nullptr;
}

// The five hooks of a parser replaced for one evaluation, put back afterwards.
struct THooksLent {
    THooksLent(TKPExpressionParser &Parser, TKPCustomReport *Report)
        : Resource(Parser.ResourceProc, TResourceHook{Report}), Token(Parser.TokenProc, TTokenHook{Report}),
          Agregate(Parser.FindAgregateProc, TAgregateHook{Report}),
          GetAttribute(Parser.GetAttributeProc, TGetAttributeHook{Report}),
          SetAttribute(Parser.SetAttributeProc, TSetAttributeHook{Report}) {}
    TValueGuard<TKPParserOnIdentifierEvent> Resource;
    TValueGuard<TKPParserOnTokenEvent> Token;
    TValueGuard<TKPParserOnFindAgregateEvent> Agregate;
    TValueGuard<TKPParserOnGetAttributeEvent> GetAttribute;
    TValueGuard<TKPParserOnSetAttributeEvent> SetAttribute;
};

// The data source a control reads its fields from: a skipper's, or the one a data-aware control
// publishes.
TDataSource *ControlDataSource(TControl *Control) {
    if (auto *skipper = FastCast<TKPCustomSkipper>(Control))
        return skipper->GetDataSource();
    const TPropInfo *prop = GetPropInfo(Control, "DataSource");
    if (!prop || !prop->GetObject)
        return nullptr;
    return FastCast<TDataSource>(prop->GetObject(Control));
}

} // namespace

// --- Linking -----------------------------------------------------------------------------------

bool TKPCustomReport::OwnsParserHooks() const {
    return FExpressionParser && IsHookOf<TResourceHook>(FExpressionParser->ResourceProc, this);
}

void TKPCustomReport::HookParser(TKPExpressionParser &Parser) {
    Parser.ResourceProc = TResourceHook{this};
    Parser.TokenProc = TTokenHook{this};
    Parser.FindAgregateProc = TAgregateHook{this};
    Parser.SetAttributeProc = TSetAttributeHook{this};
    Parser.GetAttributeProc = TGetAttributeHook{this};
}

void TKPCustomReport::UnhookParser(TKPExpressionParser &Parser) {
    // Hooks another report installed since stay that report's.
    ClearHookOf<TResourceHook>(Parser.ResourceProc, this);
    ClearHookOf<TTokenHook>(Parser.TokenProc, this);
    ClearHookOf<TAgregateHook>(Parser.FindAgregateProc, this);
    ClearHookOf<TGetAttributeHook>(Parser.GetAttributeProc, this);
    ClearHookOf<TSetAttributeHook>(Parser.SetAttributeProc, this);
}

void TKPCustomReport::SetExpressionParser(TKPExpressionParser *Value) {
    if (Value == FExpressionParser)
        return;
    if (FExpressionParser)
        UnhookParser(*FExpressionParser);
    SetReference(this, FExpressionParser, Value);
    if (Value)
        HookParser(*Value);
}

TVariant TKPCustomReport::Parse(TObject *Sender, const std::string &Expression) {
    if (!FExpressionParser)
        return TVariant::Null();
    // Kept and given back: an expression may evaluate another one for another control.
    TValueGuard<TObject *> sender(ParseSender, Sender);
    if (OwnsParserHooks())
        return FExpressionParser->Evaluate(Expression);
    // The parser serves another report too (a chain sharing one): this report answers now.
    const THooksLent lent(*FExpressionParser, this);
    return FExpressionParser->Evaluate(Expression);
}

// --- Hooks -------------------------------------------------------------------------------------

void TKPCustomReport::ParserResource(TObject *Sender, const std::string &Identifier, const TVariant &Params,
                                     TVariant &Result) {
    Result = TVariant();
    auto *total = FastCast<TKPCustomDBResult>(ParseSender);
    if (total) {
        Result = total->Resolve(Sender, Identifier, Params);
        if (!Result.IsEmpty())
            return;
    }
    for (auto *control = FastCast<TControl>(ParseSender); control; control = control->GetParent()) {
        TDataSource *source = ControlDataSource(control);
        TDataSet *set = source ? source->GetDataSet() : nullptr;
        if (!set || !set->GetActive())
            continue;
        if (const TField *field = set->FindField(Identifier)) {
            // A total counting empty values reads a null field as its kind's empty value.
            const bool empty = field->IsNull() && total && total->GetComputeNulls();
            Result = empty ? FieldEmptyValue(field) : field->GetValue();
            return;
        }
    }
}

void TKPCustomReport::ParserTokener(TObject * /*Sender*/, std::string & /*Token*/,
                                    TKPParserTokenKind & /*Kind*/) {}

void TKPCustomReport::ParserFindAgregate(TObject * /*Sender*/, TPersistent *Owner, const std::string &Name,
                                         TPersistent *&Agregate) {
    auto *owner = FastCast<TComponent>(Owner);
    if (!owner)
        return;
    for (TComponent *component : owner->Components()) {
        const auto *control = FastCast<TKPCustomControl>(component);
        if (SameText(component->GetName(), Name) || (control && SameText(control->GetFriendlyName(), Name))) {
            Agregate = component;
            return;
        }
    }
}

void TKPCustomReport::ParserGetAttribute(TObject * /*Sender*/, TPersistent *Owner, const std::string &Name,
                                         TVariant &Value) {
    TPersistent *owner = Owner;
    if (const auto *source = FastCast<TDataSource>(Owner); source && source->GetDataSet())
        owner = source->GetDataSet();
    if (const auto *set = FastCast<TDataSet>(owner)) {
        if (const TField *field = set->FindField(Name))
            Value = field->GetValue();
    } else if (auto *control = FastCast<TKPCustomControl>(owner)) {
        Value = control->GetAttribute(Name);
    } else if (const auto *font = FastCast<TFont>(owner)) {
        Value = TVariant(font->GetName() + " " + IntToStr(font->GetSize()));
    }
}

void TKPCustomReport::ParserSetAttribute(TObject * /*Sender*/, TPersistent *Owner, const std::string &Name,
                                         const TVariant &Value, bool &Handled) {
    if (auto *control = FastCast<TKPCustomControl>(Owner))
        Handled = control->SetAttribute(Name, Value);
}

} // namespace kp
