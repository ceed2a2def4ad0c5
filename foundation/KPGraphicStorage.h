// The page store: the pages of one report run in order, with the report-wide settings (report
// macros) that the pages' texts and every consumer read. A run may produce far more pages than fit
// in memory, so the store keeps a cache of five live pages and writes every page as a page stream
// into a temporary file, from which it reads a page back on request. The store is shared: the
// report, the viewers and the running filters link themselves to it, and a store without an owner
// frees itself when the last of them lets go. Saving and loading the whole run as a page file is
// KPPageFile's work.
//
// Threads: one lock guards the records, the temporary file, the cache and the links, so every
// call is safe from any thread. A lent page is on loan to whoever asked for it: the store's own
// GetPages lends to the store's user (the user-interface thread, as a rule), and a TKPPageReader
// lends to its thread (a background print or save run). A page on loan is never freed by another
// lender's call: the cache grows past its size for a while instead.
#pragma once

#include "foundation/KPGraphicSurface.h"
#include "platform/Classes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kp {

struct TKPPageFile;

class TKPPageReader;

class TKPGraphicStorage : public TComponent, public TKPPaperMacros {
public:
    // At most this many pages live in memory.
    static constexpr int CacheSize = 5;

    explicit TKPGraphicStorage(TComponent *AOwner = nullptr);
    ~TKPGraphicStorage() override;

    // Components that use the store; an ownerless store frees itself when the last one unlinks.
    void Link(TComponent *Component);
    void Unlink(TComponent *Component);
    int GetLinkCount() const;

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
    int GetPageCount() const;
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
    std::string GetTempFileName() const;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend struct TKPPageFile;
    friend class TKPPageReader;

    // One page's record in the temporary file: where its length field is and the page stream's size.
    struct TRecord {
        int64_t Offset = 0;
        int32_t Length = 0;
    };

    // Appends a record holding PageStream and returns where it starts.
    TRecord AppendRecord(const std::string &PageStream);
    // The same for a page stream that follows 4 bytes kept free for the length field.
    TRecord WriteRecord(std::string &Bytes);
    // The page stream of record Index; raises when the temporary file does not hold it.
    std::string ReadRecord(int Index);
    // Record Index as the file holds it, the length field and then the page stream, read into
    // the front of Buffer.
    std::string_view ReadFramedRecord(int Index, std::string &Buffer);
    // Loans: Lender is a reader or the store itself (its own GetPages). Lending ends the lender's
    // previous loan.
    TKPGraphicSurface *LendPage(const void *Lender, int Index);
    void EndLoan(const void *Lender);
    bool IsLent(const TKPGraphicSurface *Page) const;
    void AddReader(TKPPageReader *Reader);
    void RemoveReader(TKPPageReader *Reader);
    int OrientedPageSize(bool Horizontal);
    void FreeCache();
    void CheckPagesUnlocked() const;

    std::vector<TKPGraphicSurface *> FCache;
    std::vector<TRecord> FRecords;
    std::unique_ptr<TFileStream> FTempStream;
    std::string FTempFileName;
    // Where pages are read back (under FLock).
    std::string FReadBuffer;
    int FFileVersion = 3;
    std::vector<TComponent *> FLinks;
    std::atomic<int> FPageLocks{0};
    std::vector<std::pair<const void *, TKPGraphicSurface *>> FLoans;
    // Pages on loan that the store let go of (Clear): freed when their loan ends.
    std::vector<TKPGraphicSurface *> FOrphans;
    std::vector<TKPPageReader *> FReaders;
    // Recursive: public steps call each other, and a page leaving the cache calls back.
    mutable std::recursive_mutex FLock;
};

// Reads a store's pages for one thread: the page it lends stays on loan to it until its next
// GetPages or its end, whatever other threads ask of the store meanwhile (Clear included: the page
// then lives on outside the store). The pages are the store's own, so while one thread reads a
// page no other may change it. A reader whose store is gone gives no pages.
class TKPPageReader {
public:
    explicit TKPPageReader(TKPGraphicStorage &Storage);
    TKPPageReader(const TKPPageReader &) = delete;
    TKPPageReader &operator=(const TKPPageReader &) = delete;
    ~TKPPageReader();

    TKPGraphicStorage *Storage() const { return FStorage; }
    int GetPageCount() const;
    // Null for an index out of range; a page that cannot be read back raises.
    TKPGraphicSurface *GetPages(int Index);

private:
    friend class TKPGraphicStorage;
    TKPGraphicStorage *FStorage;
};

// Registers the page store as a component class (a host may place one on a form); idempotent.
void RegisterKPGraphicStorageClasses();

} // namespace kp
