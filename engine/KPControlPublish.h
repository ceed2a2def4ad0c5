// Publishing the properties a report control's leaf class shows. The control base publishes
// nothing itself: each leaf lists its own properties in its own order with its own defaults, so
// this builder offers one step per shared property, to be chained in the leaf's order:
//
//     PublishControl(RegisterClass<TKPLabel, TKPCustomLabel>("TKPLabel").Factory())
//         .Align()
//         .Alignment()
//         .AutoSize(true)
//         ...
//         .BeforeText();
#pragma once

#include "engine/KPControl.h"
#include "engine/KPReportProps.h"
#include "platform/TypInfo.h"

#include <utility>

namespace kp {

template <typename T> class TKPControlPublisher {
public:
    explicit TKPControlPublisher(TClassBuilder<T> Builder) : FBuilder(std::move(Builder)) {}

    TKPControlPublisher &Align(TKPControlAlign Default = TKPControlAlign::faNone) {
        FBuilder.Enum("Align", &T::GetAlign, &T::SetAlign, Default);
        return *this;
    }
    TKPControlPublisher &Alignment() {
        FBuilder.Enum("Alignment", &T::GetAlignment, &T::SetAlignment, TKPTextAlignment::taLeftJustify);
        return *this;
    }
    TKPControlPublisher &Anchors() {
        FBuilder.Set("Anchors", &T::GetAnchors, &T::SetAnchors, TKPControlAnchors{});
        return *this;
    }
    TKPControlPublisher &AutoExpand(bool Default) {
        FBuilder.Bool("AutoExpand", &T::GetAutoExpand, &T::SetAutoExpand, Default);
        return *this;
    }
    TKPControlPublisher &AutoSize(bool Default) {
        FBuilder.Bool("AutoSize", &T::GetAutoSize, &T::SetAutoSize, Default);
        return *this;
    }
    TKPControlPublisher &AutoTrunc(bool Default) {
        FBuilder.Bool("AutoTrunc", &T::GetAutoTrunc, &T::SetAutoTrunc, Default);
        return *this;
    }
    // Stored only when it differs from the class's DefaultBehavior.
    TKPControlPublisher &Behavior() {
        FBuilder.Set("Behavior", &T::GetBehavior, &T::SetBehavior).Stored(&T::IsBehaviorStored);
        return *this;
    }
    TKPControlPublisher &Borders() {
        FBuilder.Object("Borders", &T::GetBorders, &T::SetBorders);
        return *this;
    }
    TKPControlPublisher &Caption() {
        FBuilder.String("Caption", &T::GetCaption, &T::SetCaption).Stored(&T::IsCaptionStored);
        return *this;
    }
    TKPControlPublisher &Color(TColor Default = clWindow) {
        FBuilder.Int("Color", &T::GetColor, &T::SetColor, Default)
            .TypeName("TColor")
            .Stored(&T::IsColorStored);
        return *this;
    }
    TKPControlPublisher &Constraints() {
        FBuilder.Object("Constraints", &T::GetConstraints, &T::SetConstraints);
        return *this;
    }
    TKPControlPublisher &Enabled() {
        FBuilder.Bool("Enabled", &T::GetEnabled, &T::SetEnabled, true);
        return *this;
    }
    TKPControlPublisher &Font() {
        FBuilder.Object("Font", &T::GetFont, &T::SetFont).Stored(&T::IsFontStored);
        return *this;
    }
    TKPControlPublisher &FriendlyName() {
        FBuilder.String("FriendlyName", &T::GetFriendlyName, &T::SetFriendlyName)
            .Stored(&T::IsFriendlyNameStored);
        return *this;
    }
    TKPControlPublisher &Holder() {
        FBuilder.Object("Holder", &T::GetHolder, &T::SetHolder);
        return *this;
    }
    TKPControlPublisher &HoldStyle() {
        FBuilder.Enum("HoldStyle", &T::GetHoldStyle, &T::SetHoldStyle, TKPHoldStyle::hsAsColumn);
        return *this;
    }
    TKPControlPublisher &Layout() {
        FBuilder.Enum("Layout", &T::GetLayout, &T::SetLayout, TKPTextLayout::tlTop);
        return *this;
    }
    TKPControlPublisher &ParentColor(bool Default = true) {
        FBuilder.Bool("ParentColor", &T::GetParentColor, &T::SetParentColor, Default);
        return *this;
    }
    TKPControlPublisher &ParentFont(bool Default = true) {
        FBuilder.Bool("ParentFont", &T::GetParentFont, &T::SetParentFont, Default);
        return *this;
    }
    TKPControlPublisher &RealBounds() {
        FBuilder.Object("RealBounds", &T::GetRealBounds, &T::SetRealBounds);
        return *this;
    }
    TKPControlPublisher &SecondHolder() {
        FBuilder.Object("SecondHolder", &T::GetSecondHolder, &T::SetSecondHolder);
        return *this;
    }
    TKPControlPublisher &SecondHoldStyle() {
        FBuilder.Enum("SecondHoldStyle", &T::GetSecondHoldStyle, &T::SetSecondHoldStyle,
                      TKPHoldStyle::hsAsColumn);
        return *this;
    }
    TKPControlPublisher &Transparent() {
        FBuilder.Bool("Transparent", &T::GetTransparent, &T::SetTransparent, true);
        return *this;
    }
    TKPControlPublisher &Visible() {
        FBuilder.Bool("Visible", &T::GetVisible, &T::SetVisible, true);
        return *this;
    }
    TKPControlPublisher &AfterPrint() {
        FBuilder.Event("AfterPrint", "TKPAfterPrintEvent", &T::AfterPrint);
        return *this;
    }
    // The print event of image, drawing and site controls.
    TKPControlPublisher &BeforePrint() {
        FBuilder.Event("BeforePrint", "TKPBeforePrintEvent", &T::BeforePrint);
        return *this;
    }
    // The text event, which text controls publish under the name BeforePrint.
    TKPControlPublisher &BeforeText() {
        FBuilder.Event("BeforePrint", "TKPBeforeTextEvent", &T::BeforeText);
        return *this;
    }
    TKPControlPublisher &OnMeasureHeight() {
        FBuilder.Event("OnMeasureHeight", "TNotifyEvent", &T::OnMeasureHeight);
        return *this;
    }

    // The run from Font to the events that the text controls and barcodes list with nothing of
    // their own in between.
    TKPControlPublisher &FontToEvents() {
        Font().FriendlyName().Holder().HoldStyle().Layout().ParentColor().ParentFont().RealBounds();
        SecondHolder().SecondHoldStyle().Transparent().Visible().AfterPrint().BeforeText();
        return OnMeasureHeight();
    }

    // The builder, for the leaf's own properties.
    TClassBuilder<T> &Builder() { return FBuilder; }

private:
    TClassBuilder<T> FBuilder;
};

template <typename T> TKPControlPublisher<T> PublishControl(TClassBuilder<T> Builder) {
    return TKPControlPublisher<T>(std::move(Builder));
}

// The published list of the text controls (labels, data texts, totals, system information), with
// the leaf's own properties put in by the callbacks: after Anchors (the angle), after Constraints
// (the data properties); Caption only where the leaf publishes it.
template <typename T, typename AfterAnchors, typename AfterConstraints>
void PublishLabel(TClassBuilder<T> Builder, AfterAnchors Anchored, AfterConstraints Constrained,
                  bool Caption) {
    auto p = PublishControl(std::move(Builder));
    p.Align().Alignment().Anchors();
    Anchored(p.Builder());
    p.AutoSize(true).Behavior().Borders();
    if (Caption)
        p.Caption();
    p.Color().Constraints();
    Constrained(p.Builder());
    p.FontToEvents();
}

// Where a data-bound control's text comes from: its field, formula and data source.
template <typename T> void PublishDataSource(TClassBuilder<T> &Builder) {
    Builder.String("DataField", &T::GetDataField, &T::SetDataField)
        .TypeName("TKPDataFieldProperty")
        .String("DataFormula", &T::GetDataFormula, &T::SetDataFormula)
        .Object("DataSource", &T::GetDataSource, &T::SetDataSource);
}

// The data properties of a data text and of the controls built on it.
template <typename T> void PublishDBTextData(TClassBuilder<T> &Builder) {
    PublishDataSource(Builder);
    Builder.String("DisplayMask", &T::GetDisplayMask, &T::SetDisplayMask)
        .String("Text", &T::GetText, &T::SetText);
}

// The own lines of a memo and of the controls built on it.
template <typename T> void PublishLines(TClassBuilder<T> &Builder) {
    Builder.Object("Lines", &T::GetLines, &T::SetLines);
}

// The published list of the multi-line texts (memos and the controls built on them), with the
// leaf's text source (PublishLines or PublishDataSource) put in after Layout.
template <typename T, typename Source> void PublishMultiLine(TClassBuilder<T> Builder, Source Sourced) {
    auto p = PublishControl(std::move(Builder));
    p.Align().Alignment().Anchors().AutoSize(true).Behavior().Borders().Color().Constraints().Font();
    p.FriendlyName().Holder().HoldStyle();
    p.Builder().Bool("IntegralHeight", &T::GetIntegralHeight, &T::SetIntegralHeight, false);
    p.Layout();
    Sourced(p.Builder());
    p.ParentColor().ParentFont().RealBounds().SecondHolder().SecondHoldStyle().Transparent().Visible();
    p.Builder().Bool("WordWrap", &T::GetWordWrap, &T::SetWordWrap, true);
    p.AfterPrint().BeforeText().OnMeasureHeight();
}

// For a leaf that adds nothing at that place.
template <typename T> void PublishNothing(TClassBuilder<T> &) {}

} // namespace kp
