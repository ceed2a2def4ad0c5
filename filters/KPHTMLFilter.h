// The HTML save filter: every page becomes a white block of the document's page size, and every
// drawing object an absolutely positioned element inside it: texts as blocks with a font class,
// pixels, straight lines and rectangles as blocks with their colours and borders where the page
// paints them, pictures and shapes (ellipses, polygons, polylines, slanted lines) as picture files
// referenced by image elements. In the style dsCSS2 all pages go into one file; in dsOldStyle
// each page goes into a file of its own (rep.htm, rep1.htm, rep2.htm, ...) with a navigation bar.
// A browser prints each page on a sheet of its own, of the page's size.
//
// Pages are first collected in a temporary work file and split into the output files when the
// document ends, so that the style block of each file lists the font classes of the whole
// document. The files are written in iso-8859-1 with character references for everything beyond
// ASCII, so they read the same whatever a browser takes their encoding for. Every file the run
// writes itself (pages and pictures) is made under a temporary name and takes its own only once
// the whole document is complete: a run that fails leaves earlier files as they were.
//
// KPHTMLFilter.cpp holds the component and the document; KPHTMLFilterPage.cpp the page step.
#pragma once

#include "filters/KPFileOutput.h"
#include "filters/KPFilters.h"
#include "foundation/KPGraphicObjects.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

class TKPGraphicSurface;

enum class TKPHTMLDocumentStyle { dsCSS2, dsOldStyle };

// Saves a picture in place of the filter: FileName comes in as the name the filter chose and may
// be changed; Saved comes in True and tells whether the handler wrote the file.
using TKPHTMLSaveGraphicEvent =
    std::function<void(TObject *Sender, TGraphic *aGraphic, std::string &FileName, bool &Saved)>;

// The colour as six upper-case hexadecimal digits, red, green, blue (system colours resolved).
std::string ColorToHex(TColor Color);
// Text as HTML element content: "&", "<" and ">" and the characters 160 to 255 of iso-8859-1 as
// their named entities, every other character beyond ASCII as a numeric reference (U+FFFD for
// those HTML cannot reference: C1 controls, surrogates, noncharacters), control characters as
// blanks; the double quotation mark stays.
std::string EncodeISO(const std::string &Text);

// Registers the filter with its published properties.
void RegisterKPHTMLFilterClasses();

class TKPHTMLFilter : public TKPCustomSaveFilter {
public:
    explicit TKPHTMLFilter(TComponent *AOwner);
    ~TKPHTMLFilter() override;

    TKPHTMLDocumentStyle GetDocumentStyle() const { return FDocumentStyle; }
    void SetDocumentStyle(TKPHTMLDocumentStyle Value) { FDocumentStyle = Value; }

    // The font keys ("name|size|RRGGBB") of every document written so far, in order of class
    // number; null before the first document.
    const TStringList *GetFontList() const { return FFontList.get(); }
    void FontListNeeded();
    // The class number of Font, its key appended when absent (compared without regard to case).
    int AddFont(const TKPMetaFont &Font);
    // FileName for index 0, else FileName with Index before its extension.
    std::string FileNameByIndex(int Index) const;
    // The file that shows Graphic: one already written with the same picture, or a new one (by
    // OnSaveGraphic when set); false when no file shows it.
    bool DoSaveGraphic(TGraphic *Graphic, std::string &FileName);

    TKPHTMLSaveGraphicEvent OnSaveGraphic;

protected:
    void InternalBeginDoc() override;
    void InternalNewPage() override;
    void InternalDrawPage(TKPGraphicSurface *Page) override;
    void InternalEndDoc() override;
    // Nothing takes the target's name before the document is complete: nothing to drop.
    void DiscardOutput() override {}

private:
    // A picture already written in this document.
    struct TKPImageFile {
        std::string FileName;
        uint16_t CRC = 0;
        std::string Data;
    };
    class TPageWriter;

    void WriteWorkLine(const std::string &Line);
    void SplitWorkFile();
    // The style rules of the font list, one a line: the same for every file of a run.
    std::vector<std::string> FontStyles() const;
    void WritePageHeader(TKPBufferedOutput &F, const std::vector<std::string> &Styles);
    void WritePageTools(TKPBufferedOutput &F);
    void WritePageFooter(TKPBufferedOutput &F);
    std::string PageLink(int Index, const std::string &Text) const;
    // The name part of Path as a link from a page beside it.
    static std::string RelativeUrl(const std::string &Path);
    void CommitFiles(std::vector<std::unique_ptr<TKPReplacingFile>> &Pages);

    TKPHTMLDocumentStyle FDocumentStyle = TKPHTMLDocumentStyle::dsCSS2;
    std::unique_ptr<TStringList> FFontList;

    // Run state.
    TKPWorkFile FWork;
    int FGraphIndex = 0;
    int FFileCount = 0;
    int FFileIndex = 0;
    TPoint FPrintSize;
    std::vector<TKPImageFile> FImageFiles;
    // Pictures written by the filter itself, committed with the pages.
    std::vector<std::unique_ptr<TKPReplacingFile>> FPictureFiles;
    std::unique_ptr<TBitmap> FMeasureBitmap;
};

} // namespace kp
