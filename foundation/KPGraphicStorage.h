// The page store: the pages of one report run in order, with the report-wide settings (report
// macros) that the pages' texts and every consumer read. A run may produce far more pages than fit
// in memory, so the store keeps a cache of five live pages and writes every page as a page stream
// into a temporary file, from which it reads a page back on request. The store is shared: the
// report, the viewers and the running filters link themselves to it, and a store without an owner
// frees itself when the last of them lets go. Saving and loading the whole run as a page file is
// KPPageFile's work.
#pragma once

#include "foundation/KPGraphicSurface.h"
#include "platform/Classes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kp {

struct TKPPageFile;

class TKPGraphicStorage : public TComponent, public TKPPaperMacros {
public:
    // At most this many pages live in memory.
    static constexpr int CacheSize = 5;

    explicit TKPGraphicStorage(TComponent *AOwner = nullptr);
    ~TKPGraphicStorage() override;

    // Components that use the store; an ownerless store frees itself when the last one unlinks.
    void Link(TComponent *Component);
    void Unlink(TComponent *Component);
    int GetLinkCount() const { return static_cast<int>(FLinks.size()); }

    // A print or save run holds the pages for its length (runs may overlap): while one does, the
    // operations that change which pages the store holds (Add, New, Clear, loading) raise, so
    // no run prints or saves pages that a new preparation replaces under it.
    void LockPages();
    void UnlockPages();
    bool GetPagesLocked() const { return FPageLocks > 0; }

    // Takes ownership of a finished page, writes it and caches it.
    void Add(TKPGraphicSurface *Page);
    // The page at Index, lent: the store may free it during any later GetPages, Add, New or Clear.
    // Null for an index out of range; a page that cannot be read back raises.
    TKPGraphicSurface *GetPages(int Index);
    int GetPageCount() const { return static_cast<int>(FRecords.size()); }
    // A new open page in the cache; it is written (and counted) only once something is drawn on it.
    TKPGraphicSurface *New(int PaperWidth, int PaperHeight);
    // Empties the temporary file, the pages and the report macros; FileVersion and links stay.
    void Clear();
    void Update(TKPGraphicSurface *Page);
    void RetrievePage(TKPGraphicSurface *Page);
    void AddToCache(TKPGraphicSurface *Page);
    TKPGraphicSurface *GetFromCache(int Index) const;
    void FlushCache();
    TKPGraphicSurface *LoadPageFromDisk(int Index);
    void TempStreamNeeded();
    // Called by a page leaving this store: takes it out of the cache without freeing it.
    void RemoveFromCache(TKPGraphicSurface *Page);

    // The page file (KPPageFile).
    void SaveToFile(const std::string &FileName);
    void LoadFromFile(const std::string &FileName);
    void SaveToStream(TStream &Stream);
    // Replaces the content; a file that fails to load leaves the store empty.
    void LoadFromStream(TStream &Stream);
    int GetFileVersion() const { return FFileVersion; }
    // Raises "Invalid file version!" outside 1 to 3.
    void SetFileVersion(int Value);

    // Report macros (an empty value removes the line); orientation and paper size are
    // TKPPaperMacros'.
    int GetFirstPageNumber() const;
    void SetFirstPageNumber(int Value);
    int GetLastPageNumber() const;
    void SetLastPageNumber(int Value);
    std::string GetTitle() const;
    void SetTitle(const std::string &Value);
    int GetWidth() const;
    void SetWidth(int Value);
    int GetHeight() const;
    void SetHeight(int Value);
    // Pixels of the oriented paper; a paper that is the printer's default or unknown (a version-1
    // file) falls back to the first page's size, so a viewer never divides by 0 or -1.
    int GetOrientedWidth();
    int GetOrientedHeight();

    // The temporary file (empty until the first page is written).
    const std::string &GetTempFileName() const { return FTempFileName; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend struct TKPPageFile;

    // One page's record in the temporary file: where its length field is and the page stream's size.
    struct TRecord {
        int64_t Offset = 0;
        int32_t Length = 0;
    };

    // Appends a record holding PageStream and returns where it starts.
    TRecord AppendRecord(const std::string &PageStream);
    // The page stream of record Index; raises when the temporary file does not hold it.
    std::string ReadRecord(int Index);
    int OrientedPageSize(bool Horizontal);
    void FreeCache();
    void CheckPagesUnlocked() const;

    std::vector<TKPGraphicSurface *> FCache;
    std::vector<TRecord> FRecords;
    std::unique_ptr<TFileStream> FTempStream;
    std::string FTempFileName;
    int FFileVersion = 3;
    std::vector<TComponent *> FLinks;
    std::atomic<int> FPageLocks{0};
};

} // namespace kp
