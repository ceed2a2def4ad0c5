// Helpers of the filter tests: pages that say which they are, stores of them, and a filter that
// records the steps a run gives it as text ("B D1 N D2 E"), with hooks to fail or wait in a step.
#pragma once

#include "filters/KPFilters.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kp::test {

constexpr double A4Width = 210;
constexpr double A4Height = 297;

// An empty page of the given paper (millimetres, orientation code 1 or 2) laid out as the report
// engine lays it out: pixel size of the oriented sheet, paper macros.
inline TKPGraphicSurface *EmptyPaperPage(double Width = A4Width, double Height = A4Height,
                                         int Orientation = 1) {
    auto *page = new TKPGraphicSurface;
    const bool landscape = Orientation == 2;
    page->Width = Round((landscape ? Height : Width) * 96 / 25.4);
    page->Height = Round((landscape ? Width : Height) * 96 / 25.4);
    page->SetOrientation(static_cast<TKPMetaOrientation>(Orientation));
    page->SetPaperWidth(Width);
    page->SetPaperHeight(Height);
    return page;
}

// The same with one text.
inline TKPGraphicSurface *PaperPage(const std::string &Text, double Width = A4Width, double Height = A4Height,
                                    int Orientation = 1) {
    TKPGraphicSurface *page = EmptyPaperPage(Width, Height, Orientation);
    page->GetFont()->SetName("Arial");
    page->GetFont()->SetSize(28);
    page->TextOut(96, 96, Text);
    return page;
}

// The text of a page's first text object.
inline std::string PageText(const TKPGraphicSurface *Page) {
    for (int i = 0; i < Page->GetObjectCount(); ++i)
        if (const auto *text = dynamic_cast<const TKPTextObject *>(Page->GetObjects(i)))
            return text->Text;
    return {};
}

// Pages "1" to "Count" on A4 portrait.
inline void FillStore(TKPGraphicStorage &Store, int Count) {
    for (int i = 1; i <= Count; ++i)
        Store.Add(PaperPage(IntToStr(i)));
}

// What a run did, kept outside the filter so it can be read after the filter is gone.
struct TRunLog {
    std::mutex Lock;
    std::string Steps;
    void Add(const std::string &Step) {
        std::lock_guard guard(Lock);
        Steps += Steps.empty() ? Step : " " + Step;
    }
    std::string Get() {
        std::lock_guard guard(Lock);
        return Steps;
    }
};

// Base of the recording filters: B begin, N new page, D<text> draw, E end (E! after a failure).
template <typename Base> class TRecording : public Base {
public:
    explicit TRecording(TComponent *AOwner, std::shared_ptr<TRunLog> ALog = std::make_shared<TRunLog>())
        : Base(AOwner), Log(std::move(ALog)) {}
    ~TRecording() override { this->BeforeDestruction(); }

    std::shared_ptr<TRunLog> Log;
    std::function<void()> OnBegin;
    std::function<void()> OnNewPage;
    std::function<void(int Number)> OnDraw;
    std::function<void()> OnEnd;

protected:
    void InternalBeginDoc() override {
        Log->Add("B");
        if (OnBegin)
            OnBegin();
    }
    void InternalNewPage() override {
        Log->Add("N");
        if (OnNewPage)
            OnNewPage();
    }
    void InternalDrawPage(TKPGraphicSurface *Page) override {
        const std::string text = PageText(Page);
        Log->Add("D" + text);
        if (OnDraw)
            OnDraw(StrToIntDef(text, 0));
    }
    void InternalEndDoc() override {
        Log->Add(this->GetRunFailed() ? "E!" : "E");
        if (OnEnd)
            OnEnd();
    }
};

using TRecordingFilter = TRecording<TKPCustomPrintFilter>;

} // namespace kp::test
