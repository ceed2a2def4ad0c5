// Fuzzes the page file loader of the page store: a store is loaded from the input; when it loads,
// every page is read back and painted and the store is saved again, and the saved file must load.
//
//     CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKP_FUZZ=ON -DKP_BUILD_TESTS=OFF \
//         -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build-fuzz --target fuzz_page_store
//     mkdir -p build-fuzz/corpus/page_store
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/page_store build-fuzz/fuzz_page_store
//     build-fuzz/fuzz_page_store build-fuzz/corpus/page_store -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzPages.h"
#include "FuzzSupport.h"

#include "foundation/KPGraphicStorage.h"

#include <cstdlib>

using namespace kp;

namespace {

std::string Saved(TKPGraphicStorage &Store) {
    TStringStream stream;
    Store.SaveToStream(stream);
    return stream.DataString();
}

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    for (int version = 1; version <= 3; ++version) {
        TKPGraphicStorage store;
        store.SetTitle("Seed");
        store.SetFirstPageNumber(1);
        store.SetLastPageNumber(2);
        store.Add(fuzz::SeedPage("One"));
        store.Add(fuzz::SeedPage("Two"));
        store.SetFileVersion(version);
        seeds.push_back(Saved(store));
    }
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TKPGraphicStorage store;
    if (!fuzz::LoadFrom(Data, Size, store))
        return 0;
    for (int i = 0; i < store.GetPageCount(); ++i)
        if (TKPGraphicSurface *page = store.GetPages(i))
            fuzz::PaintTolerantly(*page, 16);
    const std::string saved = Saved(store);
    // What the store wrote it must read.
    TKPGraphicStorage again;
    TStringStream output(saved);
    again.LoadFromStream(output);
    if (again.GetPageCount() != store.GetPageCount())
        abort();
    return 0;
}
