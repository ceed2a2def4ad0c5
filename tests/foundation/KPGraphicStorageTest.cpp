// Tests of the page store: the five-page cache over the temporary file, lent pages, links and the
// store that frees itself, report macros, and pages that cannot be read back.
#include "KPPageTestUtil.h"

#include "foundation/KPGraphicStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <thread>

namespace kp {
namespace {

// A page that says which it is: its width and its one text.
TKPGraphicSurface *NumberedPage(int i) {
    auto *page = new TKPGraphicSurface;
    page->Width = 1000 + i;
    page->Height = 500;
    page->TextOut(10, 10, "Page " + IntToStr(i));
    return page;
}

std::string TextOf(TKPGraphicSurface *page) {
    const auto *text = dynamic_cast<TKPTextObject *>(page->GetObjects(0));
    return text ? text->Text : std::string();
}

void Fill(TKPGraphicStorage &store, int count) {
    for (int i = 0; i < count; ++i)
        store.Add(NumberedPage(i));
}

int64_t TempFileSize(const TKPGraphicStorage &store) {
    return static_cast<int64_t>(std::filesystem::file_size(store.GetTempFileName()));
}

class TTrackedStorage : public TKPGraphicStorage {
public:
    TTrackedStorage(TComponent *AOwner, bool &Freed) : TKPGraphicStorage(AOwner), FFreed(Freed) {}
    ~TTrackedStorage() override { FFreed = true; }

private:
    bool &FFreed;
};

TEST(KPGraphicStorageTest, SixthPagePushesTheFirstOutOfTheCache) {
    TKPGraphicStorage store;
    Fill(store, 6);
    EXPECT_EQ(store.GetPageCount(), 6);
    EXPECT_EQ(store.GetFromCache(0), nullptr);
    ASSERT_NE(store.GetFromCache(1), nullptr);
    TKPGraphicSurface *first = store.GetPages(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextOf(first), "Page 0");
    EXPECT_EQ(first->IndexInStorage, 0);
    EXPECT_EQ(first->GetStorage(), &store);
    EXPECT_FALSE(first->Changed);
    EXPECT_EQ(store.GetFromCache(1), nullptr);
    EXPECT_EQ(store.GetFromCache(0), first);
    // A hit does not move a page: page 2 is the oldest now and goes next.
    EXPECT_EQ(store.GetPages(2), store.GetFromCache(2));
    store.GetPages(1);
    EXPECT_EQ(store.GetFromCache(2), nullptr);
}

TEST(KPGraphicStorageTest, HundredsOfPagesReadBackInAndOutOfOrder) {
    TKPGraphicStorage store;
    const int count = 300;
    Fill(store, count);
    for (int i = 0; i < count; ++i) {
        TKPGraphicSurface *page = store.GetPages(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Width, 1000 + i);
        EXPECT_EQ(TextOf(page), "Page " + IntToStr(i));
    }
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    for (const int i : order) {
        TKPGraphicSurface *page = store.GetPages(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(page), "Page " + IntToStr(i));
    }
}

TEST(KPGraphicStorageTest, OutOfRangeIndexesGiveNone) {
    TKPGraphicStorage store;
    EXPECT_EQ(store.GetPages(0), nullptr);
    Fill(store, 2);
    EXPECT_EQ(store.GetPages(-1), nullptr);
    EXPECT_EQ(store.GetPages(2), nullptr);
}

TEST(KPGraphicStorageTest, ChangedLentPageIsWrittenAgainWhenItLeavesTheCache) {
    TKPGraphicStorage store;
    Fill(store, 6);
    TKPGraphicSurface *page = store.GetPages(0);
    page->TextOut(0, 100, "Added later");
    EXPECT_TRUE(page->Changed);
    const int64_t size = TempFileSize(store);
    for (int i = 1; i <= 5; ++i)
        store.GetPages(i);
    EXPECT_EQ(store.GetFromCache(0), nullptr);
    EXPECT_GT(TempFileSize(store), size);
    page = store.GetPages(0);
    ASSERT_EQ(page->GetObjectCount(), 2);
    EXPECT_EQ(store.GetPageCount(), 6);
}

TEST(KPGraphicStorageTest, UnchangedPageLeavingTheCacheIsNotWritten) {
    TKPGraphicStorage store;
    Fill(store, 6);
    store.GetPages(0);
    const int64_t size = TempFileSize(store);
    for (int i = 1; i <= 5; ++i)
        store.GetPages(i);
    EXPECT_EQ(TempFileSize(store), size);
}

TEST(KPGraphicStorageTest, NewPagesAreCountedOnlyWhenDrawnOn) {
    TKPGraphicStorage store;
    TKPGraphicSurface *blank = store.New(210, 297);
    EXPECT_EQ(blank->Width, 794);
    EXPECT_EQ(blank->Height, 1123);
    EXPECT_TRUE(blank->IsOpen);
    EXPECT_EQ(blank->GetPaperWidth(), 210);
    EXPECT_EQ(blank->GetOrientation(), 1);
    TKPGraphicSurface *drawn = store.New(-1, -1);
    EXPECT_EQ(drawn->Width, -1);
    EXPECT_EQ(drawn->GetPaperHeight(), -1);
    drawn->Rectangle(0, 0, 5, 5);
    EXPECT_EQ(store.GetPageCount(), 0);
    // Pushing both out of the cache writes only the drawn one.
    Fill(store, 5);
    EXPECT_EQ(store.GetPageCount(), 6);
    EXPECT_EQ(store.GetPages(5)->GetObjects(0)->GetKind(), TKPGraphicKind::gkRectangle);
}

TEST(KPGraphicStorageTest, FlushCacheWritesChangedPagesBeforeSaving) {
    TKPGraphicStorage store;
    Fill(store, 2);
    TKPGraphicSurface *page = store.GetPages(1);
    page->TextOut(0, 50, "Edited");
    const std::string saved = test::SaveToBytes(store);
    TKPGraphicStorage loaded;
    TStringStream input(saved);
    loaded.LoadFromStream(input);
    EXPECT_EQ(loaded.GetPages(1)->GetObjectCount(), 2);
}

TEST(KPGraphicStorageTest, FreeingALentPageTakesItOutOfTheCache) {
    TKPGraphicStorage store;
    Fill(store, 3);
    TKPGraphicSurface *page = store.GetPages(1);
    delete page;
    EXPECT_EQ(store.GetFromCache(1), nullptr);
    ASSERT_NE(store.GetPages(1), nullptr);
    EXPECT_EQ(TextOf(store.GetPages(1)), "Page 1");
}

TEST(KPGraphicStorageTest, ClearKeepsVersionAndLinksAndStartsAgainAtZero) {
    // The viewer outlives the store: an ownerless store frees itself when its last link goes.
    TComponent viewer(nullptr);
    TKPGraphicStorage store;
    store.Link(&viewer);
    store.SetFileVersion(2);
    store.SetTitle("Run");
    Fill(store, 7);
    const std::string tempName = store.GetTempFileName();
    store.Clear();
    EXPECT_EQ(store.GetPageCount(), 0);
    EXPECT_EQ(store.Macros.Count(), 0);
    EXPECT_EQ(store.GetFileVersion(), 2);
    EXPECT_EQ(store.GetLinkCount(), 1);
    EXPECT_EQ(TempFileSize(store), 0);
    store.Add(NumberedPage(40));
    EXPECT_EQ(store.GetTempFileName(), tempName);
    EXPECT_EQ(store.GetPages(0)->IndexInStorage, 0);
    EXPECT_EQ(TextOf(store.GetPages(0)), "Page 40");
}

TEST(KPGraphicStorageTest, DestructionDeletesTheTemporaryFile) {
    std::string name;
    {
        TKPGraphicStorage store;
        EXPECT_TRUE(store.GetTempFileName().empty());
        Fill(store, 1);
        name = store.GetTempFileName();
        EXPECT_TRUE(FileExists(name));
    }
    EXPECT_FALSE(FileExists(name));
}

TEST(KPGraphicStorageTest, LinksAndTheStoreThatFreesItself) {
    bool freed = false;
    auto *store = new TTrackedStorage(nullptr, freed);
    TComponent a(nullptr);
    TComponent b(nullptr);
    store->Link(&a);
    store->Link(&a);
    store->Link(&b);
    EXPECT_EQ(store->GetLinkCount(), 2);
    store->Unlink(&a);
    EXPECT_FALSE(freed);
    store->Unlink(&a); // not linked any more: ignored
    EXPECT_FALSE(freed);
    store->Unlink(&b);
    EXPECT_TRUE(freed);
}

TEST(KPGraphicStorageTest, DestroyingTheLastLinkedComponentFreesAnOwnerlessStore) {
    bool freed = false;
    auto *store = new TTrackedStorage(nullptr, freed);
    auto *viewer = new TComponent(nullptr);
    store->Link(viewer);
    delete viewer;
    EXPECT_TRUE(freed);
}

TEST(KPGraphicStorageTest, OwnedStoreNeverFreesItself) {
    bool freed = false;
    TComponent owner(nullptr);
    auto *store = new TTrackedStorage(&owner, freed);
    store->Link(&owner);
    EXPECT_EQ(store->GetLinkCount(), 0);
    {
        TComponent viewer(nullptr);
        store->Link(&viewer);
    }
    EXPECT_FALSE(freed);
    EXPECT_EQ(store->GetLinkCount(), 0);
    delete store;
    EXPECT_TRUE(freed);
}

TEST(KPGraphicStorageTest, FreeingAStoreReleasesItsLinks) {
    auto *viewer = new TComponent(nullptr);
    {
        TKPGraphicStorage store;
        store.Link(viewer);
    }
    // The viewer must not notify a store that is gone.
    delete viewer;
    SUCCEED();
}

// A viewer that keeps the store it shows and lets go when told the store goes.
class TViewer : public TComponent {
public:
    TViewer() : TComponent(nullptr) {}
    TKPGraphicStorage *Store = nullptr;
    int PagesSeenAtTheEnd = -1;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != TOperation::opRemove || AComponent != Store)
            return;
        PagesSeenAtTheEnd = Store->GetPageCount(); // the store is still whole here
        Store = nullptr;
    }
};

TEST(KPGraphicStorageTest, FreeingAnOwnedStoreTellsItsLinksWhileWhole) {
    TViewer viewer;
    auto *owner = new TComponent(nullptr);
    auto *store = new TKPGraphicStorage(owner);
    Fill(*store, 2);
    viewer.Store = store;
    store->Link(&viewer);
    delete owner;
    EXPECT_EQ(viewer.Store, nullptr);
    EXPECT_EQ(viewer.PagesSeenAtTheEnd, 2);
}

// A worker reads the whole store through a reader of its own while the main thread pages through
// the same store back and forth: every page each of them gets is the right one, and a page lent to
// the worker stays whole however the main thread's cache turns over.
TEST(KPGraphicStorageTest, TwoThreadsReadOneStore) {
    constexpr int Pages = 40;
    TKPGraphicStorage store;
    Fill(store, Pages);
    std::atomic<bool> workerDone{false};
    int workerMismatches = 0;
    std::thread worker([&] {
        TKPPageReader reader(store);
        for (int pass = 0; pass < 3; ++pass)
            for (int i = 0; i < reader.GetPageCount(); ++i) {
                TKPGraphicSurface *page = reader.GetPages(i);
                std::this_thread::yield(); // let the main thread turn its cache over meanwhile
                if (!page || TextOf(page) != "Page " + IntToStr(i) || page->Width != 1000 + i)
                    ++workerMismatches;
            }
        workerDone = true;
    });
    int mainMismatches = 0;
    std::mt19937 random(7);
    do {
        for (int n = 0; n < Pages; ++n) {
            const int i = static_cast<int>(random() % Pages);
            TKPGraphicSurface *page = store.GetPages(i);
            if (!page || TextOf(page) != "Page " + IntToStr(i))
                ++mainMismatches;
        }
    } while (!workerDone);
    worker.join();
    EXPECT_EQ(workerMismatches, 0);
    EXPECT_EQ(mainMismatches, 0);
}

// Loans: neither the store's own paging nor a reader's frees a page on loan to the other; a page
// on loan outlives a Clear until its loan ends; a reader of a freed store gives nothing.
TEST(KPGraphicStorageTest, APageOnLoanIsFreedByNoOtherLender) {
    auto store = std::make_unique<TKPGraphicStorage>();
    Fill(*store, 8);
    TKPPageReader reader(*store);
    TKPGraphicSurface *read = reader.GetPages(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reader.GetPages(0), read);
    TKPGraphicSurface *shown = store->GetPages(1);
    for (int i = 2; i < 8; ++i)
        reader.GetPages(i); // the reader's paging keeps the page the store lent
    EXPECT_EQ(TextOf(shown), "Page 1");
    read = reader.GetPages(0);
    for (int i = 7; i >= 2; --i)
        store->GetPages(i); // and the store's paging keeps the reader's page
    EXPECT_EQ(TextOf(read), "Page 0");
    EXPECT_EQ(reader.GetPages(-1), nullptr);
    EXPECT_EQ(reader.GetPages(8), nullptr);

    read = reader.GetPages(3);
    store->Clear();
    EXPECT_EQ(TextOf(read), "Page 3"); // out of the store, until the reader moves on
    EXPECT_EQ(reader.GetPages(3), nullptr);
    Fill(*store, 1);
    read = reader.GetPages(0);
    ASSERT_NE(read, nullptr);
    store.reset();
    EXPECT_EQ(reader.GetPageCount(), 0);
    EXPECT_EQ(reader.GetPages(0), nullptr);
}

TEST(KPGraphicStorageTest, MacroDefaultsWithoutAnyMacro) {
    TKPGraphicStorage store;
    EXPECT_EQ(store.GetWidth(), 0);
    EXPECT_EQ(store.GetHeight(), 0);
    EXPECT_EQ(store.GetOrientation(), 1);
    EXPECT_EQ(store.GetOrientedWidth(), 0);
    EXPECT_EQ(store.GetTitle(), "");
    EXPECT_EQ(store.GetFirstPageNumber(), 0);
    EXPECT_EQ(store.GetLastPageNumber(), 0);
}

TEST(KPGraphicStorageTest, PaperMacrosAndSizes) {
    TKPGraphicStorage store;
    store.SetPaperWidth(210);
    EXPECT_EQ(store.GetMacro("PaperWidth"), "210.0000");
    EXPECT_EQ(store.GetWidth(), 794);
    store.SetPaperWidth(-5);
    EXPECT_EQ(store.GetMacro("PaperWidth"), "-1.0000");
    EXPECT_EQ(store.GetWidth(), 100);
    store.SetWidth(640);
    EXPECT_EQ(store.GetWidth(), 640);

    store.SetOrientation(2);
    store.SetPaperWidth(210);
    store.SetPaperHeight(297);
    EXPECT_EQ(store.GetOrientedPaperWidth(), 297);
    EXPECT_EQ(store.GetOrientedWidth(), 1123);
    EXPECT_EQ(store.GetOrientedHeight(), 794);
}

TEST(KPGraphicStorageTest, SettingAnEmptyMacroRemovesIt) {
    TKPGraphicStorage store;
    store.SetTitle("Sales");
    store.SetFirstPageNumber(1);
    store.SetMacro("title", "Sales 2");
    EXPECT_EQ(store.Macros.Count(), 2);
    EXPECT_EQ(store.GetTitle(), "Sales 2");
    store.SetTitle("");
    EXPECT_EQ(store.Macros.Count(), 1);
    store.SetMacro("LastPageNumber", "many");
    EXPECT_EQ(store.GetLastPageNumber(), 0);
}

TEST(KPGraphicStorageTest, OrientedSizeFallsBackToThePageSizeForUnknownPaper) {
    TKPGraphicStorage store;
    store.SetPaperWidth(-1);
    store.SetPaperHeight(-1);
    Fill(store, 6);
    // The printer's default paper: page 0 (out of the cache now) tells its size.
    EXPECT_EQ(store.GetFromCache(0), nullptr);
    EXPECT_EQ(store.GetOrientedWidth(), 1000);
    EXPECT_EQ(store.GetOrientedHeight(), 500);
    // Asking did not disturb the cache.
    EXPECT_EQ(store.GetFromCache(0), nullptr);
    ASSERT_NE(store.GetFromCache(1), nullptr);

    // No paper macros at all, as a version-1 file gives.
    store.Macros.Clear();
    EXPECT_EQ(store.GetOrientedWidth(), 1000);
}

TEST(KPGraphicStorageTest, PageThatCannotBeReadBackRaises) {
    TKPGraphicStorage store;
    Fill(store, 6);
    {
        // Damage page 0's record in the temporary file behind the store's back.
        std::fstream file(store.GetTempFileName(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4);
        file.write("XXXXXXXX", 8);
    }
    EXPECT_THROW(store.GetPages(0), Exception);
    EXPECT_EQ(store.GetPageCount(), 6);
    // A page that could not be read is not cached.
    EXPECT_EQ(store.GetFromCache(0), nullptr);
    EXPECT_NE(store.GetPages(1), nullptr);
    // Saving must not end as success with a page lost.
    TStringStream out;
    EXPECT_THROW(store.SaveToStream(out), Exception);
}

TEST(KPGraphicStorageTest, TemporaryFileMayPassFourGigabytes) {
    TKPGraphicStorage store;
    Fill(store, 1);
    // A sparse hole past 4 GiB costs no disk space but moves every later record beyond the reach
    // of 32-bit offsets.
    const auto hole = std::uintmax_t(4) * 1024 * 1024 * 1024 + 12345;
    std::filesystem::resize_file(store.GetTempFileName(), hole);
    Fill(store, 8);
    EXPECT_GT(TempFileSize(store), static_cast<int64_t>(hole));
    for (int i = 1; i <= 8; ++i) {
        TKPGraphicSurface *page = store.GetPages(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TextOf(page), "Page " + IntToStr(i - 1));
    }
    // The page file holds only the records, so it loads back with small offsets.
    TKPGraphicStorage loaded;
    TStringStream input(test::SaveToBytes(store));
    loaded.LoadFromStream(input);
    ASSERT_EQ(loaded.GetPageCount(), 9);
    EXPECT_EQ(TextOf(loaded.GetPages(8)), "Page 7");
}

} // namespace
} // namespace kp
