// Fuzzes the single page stream: one page is loaded from the input and, when it loads, painted
// onto a small bitmap and saved again, and the saved stream must load.
//
//     cmake --build build-fuzz --target fuzz_page_surface   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/page_surface
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/page_surface build-fuzz/fuzz_page_surface
//     build-fuzz/fuzz_page_surface build-fuzz/corpus/page_surface -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzPages.h"
#include "FuzzSupport.h"

#include <cstdlib>
#include <memory>

using namespace kp;

namespace {

std::string Saved(const TKPGraphicSurface &Page) {
    TStringStream stream;
    Page.SaveToStream(stream);
    return stream.DataString();
}

std::vector<std::string> Seeds() {
    const std::unique_ptr<TKPGraphicSurface> page(fuzz::SeedPage("Seed"));
    TKPGraphicSurface empty;
    return {Saved(*page), Saved(empty)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TKPGraphicSurface page;
    if (!fuzz::LoadFrom(Data, Size, page))
        return 0;
    fuzz::PaintTolerantly(page, 24);
    TKPGraphicSurface again;
    TStringStream output(Saved(page));
    again.LoadFromStream(output);
    if (again.GetObjectCount() != page.GetObjectCount())
        abort();
    return 0;
}
