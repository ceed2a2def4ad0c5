// The page store: page records in a temporary file, a first-in first-out cache of five live
// pages, the links of the components that share the store, and the report macros. Offsets into the
// temporary file are 64-bit, so one run may pass 2 GiB of pages; a page that cannot be read back
// raises, so that no print or save ends as success with pages lost.
#include "foundation/KPGraphicStorage.h"

#include "foundation/KPPageFile.h"
#include "foundation/KPStreamIO.h"
#include "foundation/KPUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <climits>

namespace kp {

namespace {

// At 96 pixels to the inch and 25.4 mm to the inch, a paper 210 mm wide gives 793.7, rounded to
// 794 pixels.
int MillimetresToPixels(double Millimetres) {
    return Round(Millimetres * 96 / 25.4);
}

} // namespace

// The true handed to the macro base makes an empty value remove its line from the store's macros;
// pages pass false and keep such lines.
TKPGraphicStorage::TKPGraphicStorage(TComponent *AOwner) : TComponent(AOwner), TKPPaperMacros(true) {}

TKPGraphicStorage::~TKPGraphicStorage() {
    // The links hear of the store's end while it is whole; their Unlink calls do nothing then.
    BeforeDestruction();
    FLinks.clear();
    // Readers left give no pages; every page goes, those on loan too.
    for (TKPPageReader *reader : FReaders)
        reader->FStorage = nullptr;
    // The readers themselves belong to their users. With their store pointer null, their
    // destructors no longer call back into this object.
    FReaders.clear();
    // The loans go before FreeCache, which would otherwise put lent pages among the orphans
    // instead of freeing them.
    FLoans.clear();
    FreeCache();
    std::vector<TKPGraphicSurface *> orphans;
    // Each page's destructor calls RemoveFromCache, which erases from FOrphans; looping over a
    // swapped copy keeps that from disturbing the iteration.
    orphans.swap(FOrphans);
    for (TKPGraphicSurface *page : orphans)
        delete page;
    FRecords.clear();
    if (FTempStream) {
        // The stream is closed before the file is deleted, because Windows does not delete a file
        // that is still held open this way.
        FTempStream.reset();
        UnregisterTempFile(FTempFileName);
        DeleteFile(FTempFileName);
    }
}

// ---------------------------------------------------------------------------------------------
// Links

void TKPGraphicStorage::Link(TComponent *Component) {
    const std::lock_guard guard(FLock);
    // The owner is not listed as a link: it already decides how long the store lives.
    if (!Component || Component == Owner())
        return;
    // A component counts once however often it links, so a single Unlink lets it go.
    if (std::find(FLinks.begin(), FLinks.end(), Component) != FLinks.end())
        return;
    FLinks.push_back(Component);
    // Asks the component to announce its own destruction. That arrives in Notification and unlinks
    // it, so FLinks keeps no pointer to a dead component.
    Component->FreeNotification(this);
}

// Takes the component off the list and, when it was the last link of an ownerless store, destroys
// the store. The caller must not touch the store afterwards unless it knows that an owner or
// another link remains.
void TKPGraphicStorage::Unlink(TComponent *Component) {
    if (IsDestroying())
        return;
    {
        const std::lock_guard guard(FLock);
        const auto it = std::find(FLinks.begin(), FLinks.end(), Component);
        // Unlinking a component that was never linked changes nothing, so it cannot free an
        // ownerless store that has no links yet.
        if (it == FLinks.end())
            return;
        FLinks.erase(it);
        if (Owner() || !FLinks.empty())
            return;
    }
    // Outside the lock, which goes with the store.
    delete this;
}

int TKPGraphicStorage::GetLinkCount() const {
    const std::lock_guard guard(FLock);
    return static_cast<int>(FLinks.size());
}

// A linked component that is destroyed without calling Unlink is let go here, which may also free
// the store.
void TKPGraphicStorage::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove)
        Unlink(AComponent);
}

// A count and not a flag, because runs may overlap: with two runs active, the pages stay locked
// until both have called UnlockPages.
void TKPGraphicStorage::LockPages() {
    ++FPageLocks;
}

void TKPGraphicStorage::UnlockPages() {
    // The count stops at 0, so an extra unlock cannot cancel a later lock.
    if (FPageLocks > 0)
        --FPageLocks;
}

// Callers ask this before they touch anything, so a refused change leaves pages, records and
// macros as they were.
void TKPGraphicStorage::CheckPagesUnlocked() const {
    if (GetPagesLocked())
        throw Exception("Cannot change the pages of \"" + GetName() + "\" while they are printed or saved");
}

// ---------------------------------------------------------------------------------------------
// Pages

void TKPGraphicStorage::Add(TKPGraphicSurface *Page) {
    const std::lock_guard guard(FLock);
    CheckPagesUnlocked();
    // Ends the loan of the store's own GetPages, so the page it lent becomes a candidate for
    // eviction below.
    EndLoan(this);
    Page->SetStorage(this);
    // Writing comes before caching: it gives the page its index and clears Changed, so a later
    // eviction need not write it again.
    Update(Page);
    AddToCache(Page);
}

TKPGraphicSurface *TKPGraphicStorage::GetPages(int Index) {
    return LendPage(this, Index);
}

// Each lender holds at most one page, so its old loan ends before the new one is looked up. The
// lock is held until the loan is recorded; otherwise another thread could evict the page between
// finding it and lending it.
TKPGraphicSurface *TKPGraphicStorage::LendPage(const void *Lender, int Index) {
    const std::lock_guard guard(FLock);
    EndLoan(Lender);
    TKPGraphicSurface *page = GetFromCache(Index);
    if (!page)
        page = LoadPageFromDisk(Index);
    if (page)
        FLoans.emplace_back(Lender, page);
    return page;
}

// Ends the loan of one lender, if it has one. A cached page simply becomes evictable again; a page
// already dropped by Clear is freed once no other lender holds it.
void TKPGraphicStorage::EndLoan(const void *Lender) {
    const std::lock_guard guard(FLock);
    const auto loan =
        std::find_if(FLoans.begin(), FLoans.end(), [&](const auto &l) { return l.first == Lender; });
    if (loan == FLoans.end())
        return;
    TKPGraphicSurface *page = loan->second;
    // The loan is removed before IsLent is asked, or the page would still count as lent because of
    // this very loan.
    FLoans.erase(loan);
    if (!IsLent(page) && std::find(FOrphans.begin(), FOrphans.end(), page) != FOrphans.end())
        delete page; // leaves the orphans through RemoveFromCache
}

bool TKPGraphicStorage::IsLent(const TKPGraphicSurface *Page) const {
    const std::lock_guard guard(FLock);
    return std::any_of(FLoans.begin(), FLoans.end(), [&](const auto &l) { return l.second == Page; });
}

void TKPGraphicStorage::AddReader(TKPPageReader *Reader) {
    const std::lock_guard guard(FLock);
    FReaders.push_back(Reader);
}

void TKPGraphicStorage::RemoveReader(TKPPageReader *Reader) {
    const std::lock_guard guard(FLock);
    // The loan is ended first, so that an orphaned page read by this reader is freed now and not
    // only with the store.
    EndLoan(Reader);
    std::erase(FReaders, Reader);
}

int TKPGraphicStorage::GetPageCount() const {
    const std::lock_guard guard(FLock);
    return static_cast<int>(FRecords.size());
}

// The sizes are millimetres: 210 by 297 gives 794 by 1123 pixels, and a negative size is kept as
// -1. The page has no record yet, so GetPageCount does not change; the page gets one when it is
// evicted or flushed after a drawing call has set Changed.
TKPGraphicSurface *TKPGraphicStorage::New(int PaperWidth, int PaperHeight) {
    const std::lock_guard guard(FLock);
    CheckPagesUnlocked();
    EndLoan(this);
    auto page = std::make_unique<TKPGraphicSurface>();
    page->Width = PaperWidth < 0 ? -1 : MillimetresToPixels(PaperWidth);
    page->Height = PaperHeight < 0 ? -1 : MillimetresToPixels(PaperHeight);
    page->SetOrientation(1);
    page->SetPaperWidth(PaperWidth);
    page->SetPaperHeight(PaperHeight);
    // Opened only once the size is set, because Open takes the initial clipping rectangle from
    // Width and Height.
    page->Open();
    page->SetStorage(this);
    AddToCache(page.get());
    // Until this point the unique_ptr frees the page if eviction in AddToCache raises; from here
    // on the cache owns it and the caller only borrows it.
    return page.release();
}

void TKPGraphicStorage::Clear() {
    const std::lock_guard guard(FLock);
    CheckPagesUnlocked();
    EndLoan(this);
    // Changed pages are dropped without being written, since their records go as well.
    FreeCache();
    FRecords.clear();
    Macros.Clear();
    if (FTempStream)
        FTempStream->SetSize(0);
}

void TKPGraphicStorage::FreeCache() {
    // A page's destructor takes itself out of the cache; the list is already empty then. A page
    // on loan lives on, out of the store, until its loan ends.
    std::vector<TKPGraphicSurface *> pages;
    // Swapping also means that the pages pushed to FOrphans below are no longer in the cache.
    pages.swap(FCache);
    for (TKPGraphicSurface *page : pages) {
        if (IsLent(page)) {
            // Without this, the old index could match a record added later, and an Update of the
            // orphan would overwrite that record.
            page->IndexInStorage = -1;
            FOrphans.push_back(page);
            continue;
        }
        delete page;
    }
}

void TKPGraphicStorage::TempStreamNeeded() {
    const std::lock_guard guard(FLock);
    if (FTempStream)
        return;
    // The kp:: is needed: inside the class the plain name means the member function, which returns
    // the name already in use.
    const std::string name = kp::GetTempFileName();
    RegisterTempFile(name);
    try {
        FTempStream = std::make_unique<TFileStream>(name, TFileMode::fmOpenReadWrite);
    } catch (...) {
        UnregisterTempFile(name);
        DeleteFile(name);
        throw;
    }
    // Set only after the file is open, so a failed attempt leaves the name empty and the next
    // write tries again.
    FTempFileName = name;
}

// Puts four placeholder bytes in front of the page stream, the layout WriteRecord expects.
TKPGraphicStorage::TRecord TKPGraphicStorage::AppendRecord(const std::string &PageStream) {
    std::string bytes(4, '\0');
    bytes.reserve(PageStream.size() + 4);
    bytes += PageStream;
    return WriteRecord(bytes);
}

// Bytes must start with four spare bytes, which are overwritten with the length of the rest.
// Records are only appended: a rewritten page leaves its old bytes in the file, unused, until
// Clear empties it.
TKPGraphicStorage::TRecord TKPGraphicStorage::WriteRecord(std::string &Bytes) {
    const std::lock_guard guard(FLock);
    if (Bytes.size() - 4 > static_cast<size_t>(INT32_MAX))
        throw EWriteError("Stream write error");
    TempStreamNeeded();
    TRecord record;
    // With a first page stream of 100 bytes at offset 0, the record takes 104 bytes, so the next
    // one starts at 104.
    record.Offset = FTempStream->Seek(0, TSeekOrigin::soEnd);
    record.Length = static_cast<int32_t>(Bytes.size() - 4);
    // One write per record: the length field and the page stream together.
    EncodeInt32(Bytes.data(), record.Length);
    FTempStream->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return record;
}

std::string TKPGraphicStorage::ReadRecord(int Index) {
    std::string bytes;
    return std::string(ReadFramedRecord(Index, bytes).substr(4));
}

std::string_view TKPGraphicStorage::ReadFramedRecord(int Index, std::string &Buffer) {
    const std::lock_guard guard(FLock);
    const TRecord &record = FRecords.at(static_cast<size_t>(Index));
    if (!FTempStream || record.Length < 0 || record.Offset < 0 ||
        record.Offset + 4 + record.Length > FTempStream->GetSize())
        RaiseFileCorrupted();
    // The buffer only grows: a smaller record reads into its front without clearing the rest.
    const auto size = static_cast<size_t>(record.Length) + 4;
    if (Buffer.size() < size)
        Buffer.resize(size);
    const std::string_view bytes(Buffer.data(), size);
    FTempStream->SetPosition(record.Offset);
    if (FTempStream->Read(Buffer.data(), static_cast<int64_t>(size)) != static_cast<int64_t>(size) ||
        DecodeInt32(bytes.data()) != record.Length)
        RaiseFileCorrupted();
    // Cheap enough for every copy: a save that copies records verbatim must not pass on a record
    // that is plainly no page.
    if (bytes.substr(4, SPageStreamHeader.size()) != SPageStreamHeader)
        RaiseFileCorrupted();
    return bytes;
}

void TKPGraphicStorage::Update(TKPGraphicSurface *Page) {
    const std::lock_guard guard(FLock);
    // The record is built whole behind its length field and written at once.
    std::string bytes(4, '\0');
    Page->SaveToBytes(bytes);
    // Nothing in the list or the page changes until the write has succeeded; if it raises, the old
    // record stays in force and Changed stays set.
    const TRecord record = WriteRecord(bytes);
    // A page without a valid index becomes the last page: with three records it gets index 3. A
    // page with index 1 has its entry replaced and keeps its place in the report.
    if (Page->IndexInStorage < 0 || Page->IndexInStorage >= GetPageCount()) {
        FRecords.push_back(record);
        Page->IndexInStorage = GetPageCount() - 1;
    } else {
        FRecords[static_cast<size_t>(Page->IndexInStorage)] = record;
    }
    Page->Changed = false;
}

void TKPGraphicStorage::RetrievePage(TKPGraphicSurface *Page) {
    const std::lock_guard guard(FLock);
    if (Page->IndexInStorage < 0 || Page->IndexInStorage >= GetPageCount())
        throw EListError("List index out of bounds (" + IntToStr(Page->IndexInStorage) + ")");
    // The page reads its bytes behind the length field in place, from the buffer that the pages
    // read before it used.
    Page->LoadFromBytes(ReadFramedRecord(Page->IndexInStorage, FReadBuffer).substr(4));
}

void TKPGraphicStorage::AddToCache(TKPGraphicSurface *Page) {
    const std::lock_guard guard(FLock);
    // A loop and not a single step, because the cache may have outgrown its limit: with seven
    // pages and no loans left, three are evicted before the new one makes five.
    while (static_cast<int>(FCache.size()) >= CacheSize) {
        // The oldest page not on loan; with every page on loan the cache grows for a while.
        const auto oldest = std::find_if(FCache.begin(), FCache.end(),
                                         [&](const TKPGraphicSurface *p) { return !IsLent(p); });
        if (oldest == FCache.end())
            break;
        TKPGraphicSurface *page = *oldest;
        // The cached copy is the only one with the latest drawing, so it is written before it is
        // freed. If writing raises, the page stays cached and the new one is not added.
        if (page->Changed)
            Update(page);
        FCache.erase(oldest);
        delete page;
    }
    FCache.push_back(Page);
}

TKPGraphicSurface *TKPGraphicStorage::GetFromCache(int Index) const {
    const std::lock_guard guard(FLock);
    // Pages without a record carry a negative index; matching on it would return an arbitrary
    // unwritten page.
    if (Index < 0)
        return nullptr;
    for (TKPGraphicSurface *page : FCache)
        if (page->IndexInStorage == Index)
            return page;
    return nullptr;
}

// Strikes the page from every list that could still point to it. Dropping its loans matters when a
// lent page is destroyed by someone else: the lender's next EndLoan then finds nothing instead of
// a dead pointer.
void TKPGraphicStorage::RemoveFromCache(TKPGraphicSurface *Page) {
    const std::lock_guard guard(FLock);
    std::erase(FCache, Page);
    std::erase(FOrphans, Page);
    std::erase_if(FLoans, [&](const auto &loan) { return loan.second == Page; });
}

// Changed pages that have no record yet get one here, in cache order, so they then count in
// GetPageCount.
void TKPGraphicStorage::FlushCache() {
    const std::lock_guard guard(FLock);
    for (TKPGraphicSurface *page : FCache)
        if (page->Changed)
            Update(page);
}

TKPGraphicSurface *TKPGraphicStorage::LoadPageFromDisk(int Index) {
    const std::lock_guard guard(FLock);
    if (Index < 0 || Index >= GetPageCount())
        return nullptr;
    // Until the read succeeds the page belongs to this function alone, so a corrupted record
    // leaves the cache unchanged. The cache is not searched here: callers ask GetFromCache first,
    // or one index would have two live copies.
    auto page = std::make_unique<TKPGraphicSurface>();
    page->SetStorage(this);
    page->IndexInStorage = Index;
    RetrievePage(page.get());
    AddToCache(page.get());
    return page.release();
}

std::string TKPGraphicStorage::GetTempFileName() const {
    const std::lock_guard guard(FLock);
    return FTempFileName;
}

// ---------------------------------------------------------------------------------------------
// Page file

void TKPGraphicStorage::SaveToFile(const std::string &FileName) {
    try {
        TFileStream stream(FileName, TFileMode::fmCreate);
        SaveToStream(stream);
    } catch (const EFCreateError &) {
        throw;
    } catch (...) {
        // A half-written page file is worse than none.
        DeleteFile(FileName);
        throw;
    }
}

void TKPGraphicStorage::LoadFromFile(const std::string &FileName) {
    TFileStream stream(FileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TKPGraphicStorage::SaveToStream(TStream &Stream) {
    // Held for the whole save, so calls that need the lock from other threads wait until the run
    // is written.
    const std::lock_guard guard(FLock);
    TKPPageFile::Save(*this, Stream);
}

void TKPGraphicStorage::LoadFromStream(TStream &Stream) {
    const std::lock_guard guard(FLock);
    CheckPagesUnlocked();
    // Clear leaves the version alone but loading may set it, so a failed load has to restore it by
    // hand.
    const int previousVersion = FFileVersion;
    Clear();
    try {
        TKPPageFile::Load(*this, Stream);
    } catch (...) {
        Clear();
        FFileVersion = previousVersion;
        throw;
    }
}

void TKPGraphicStorage::SetFileVersion(int Value) {
    const std::lock_guard guard(FLock);
    if (Value < 1 || Value > 3)
        throw Exception("Invalid file version!");
    FFileVersion = Value;
}

// ---------------------------------------------------------------------------------------------
// Report macros

int TKPGraphicStorage::GetFirstPageNumber() const {
    return StrToIntDef(GetMacro("FirstPageNumber"), 0);
}
void TKPGraphicStorage::SetFirstPageNumber(int Value) {
    SetMacro("FirstPageNumber", IntToStr(Value));
}
int TKPGraphicStorage::GetLastPageNumber() const {
    return StrToIntDef(GetMacro("LastPageNumber"), 0);
}
void TKPGraphicStorage::SetLastPageNumber(int Value) {
    SetMacro("LastPageNumber", IntToStr(Value));
}

std::string TKPGraphicStorage::GetTitle() const {
    return GetMacro("Title");
}
void TKPGraphicStorage::SetTitle(const std::string &Value) {
    SetMacro("Title", Value);
}

int TKPGraphicStorage::GetWidth() const {
    const double paper = GetPaperWidth();
    // The paper size wins over the Width macro, which counts only when the paper width is
    // negative, the printer's default. Without a readable number there, 100 is used.
    return paper >= 0 ? MillimetresToPixels(paper) : StrToIntDef(GetMacro("Width"), 100);
}
void TKPGraphicStorage::SetWidth(int Value) {
    SetMacro("Width", IntToStr(Value));
}

int TKPGraphicStorage::GetHeight() const {
    const double paper = GetPaperHeight();
    return paper >= 0 ? MillimetresToPixels(paper) : StrToIntDef(GetMacro("Height"), 100);
}
void TKPGraphicStorage::SetHeight(int Value) {
    SetMacro("Height", IntToStr(Value));
}

int TKPGraphicStorage::OrientedPageSize(bool Horizontal) {
    const std::lock_guard guard(FLock);
    const double paper = Horizontal ? GetOrientedPaperWidth() : GetOrientedPaperHeight();
    if (paper > 0)
        return MillimetresToPixels(paper);
    // The printer's default paper (-1) or none at all (a version-1 file): the pages know their
    // size. Read it without going through the cache, so no lent page is freed by a getter.
    if (GetPageCount() == 0)
        return 0;
    int width = 0;
    int height = 0;
    // The cached page is preferred to its record because it may hold a size not written yet.
    if (const TKPGraphicSurface *cached = GetFromCache(0)) {
        width = cached->Width;
        height = cached->Height;
    } else {
        // This page is not attached to the store; it only borrows index 0 for RetrievePage and
        // takes no cache place when it is read or destroyed.
        TKPGraphicSurface page;
        page.IndexInStorage = 0;
        RetrievePage(&page);
        width = page.Width;
        height = page.Height;
    }
    // A page that itself has size -1 yields 0 here.
    return std::max(Horizontal ? width : height, 0);
}

int TKPGraphicStorage::GetOrientedWidth() {
    return OrientedPageSize(true);
}
int TKPGraphicStorage::GetOrientedHeight() {
    return OrientedPageSize(false);
}

// ---------------------------------------------------------------------------------------------
// Readers

TKPPageReader::TKPPageReader(TKPGraphicStorage &Storage) : FStorage(&Storage) {
    // Registering lets the store's destructor set FStorage to null, after which this reader
    // reports no pages.
    Storage.AddReader(this);
}

TKPPageReader::~TKPPageReader() {
    if (FStorage)
        FStorage->RemoveReader(this);
}

int TKPPageReader::GetPageCount() const {
    return FStorage ? FStorage->GetPageCount() : 0;
}

TKPGraphicSurface *TKPPageReader::GetPages(int Index) {
    // The reader's own address is the loan key, so its loan is independent of those of other
    // readers and of the store's GetPages.
    return FStorage ? FStorage->LendPage(this, Index) : nullptr;
}

void RegisterKPGraphicStorageClasses() {
    // The static initialiser runs once even when several threads call at the same time, so the
    // class is registered a single time.
    static const bool done = [] {
        RegisterClass<TKPGraphicStorage, TComponent>("TKPGraphicStorage").Factory();
        return true;
    }();
    (void)done;
}

} // namespace kp
