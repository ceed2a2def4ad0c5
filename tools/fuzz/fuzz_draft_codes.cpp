// Fuzzes the dot-matrix filter's code files: the input is the command table of a custom printer
// family (lines of name=value in the code language), and the filter prints a page with every kind
// of object into a file under a private temporary folder. A run either writes the file or raises
// the library's error.
//
//     cmake --build build-fuzz --target fuzz_draft_codes   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/draft_codes
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/draft_codes build-fuzz/fuzz_draft_codes
//     build-fuzz/fuzz_draft_codes build-fuzz/corpus/draft_codes -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzPages.h"
#include "FuzzSupport.h"

#include "filters/KPDraftFilter.h"
#include "foundation/KPGraphicStorage.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace kp;

namespace {

std::string OutputFolder;
std::string OutputFile;
TKPGraphicStorage *Store = nullptr;

void RemoveOutputFolder() {
    unlink(OutputFile.c_str());
    rmdir(OutputFolder.c_str());
}

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    for (const TKPPrinterFamily family : {TKPPrinterFamily::fmEpsonLike, TKPPrinterFamily::fmESCP2}) {
        TStringList codes;
        TKPDraftFilter::GetProgrammingCodes(family, codes);
        seeds.push_back(codes.GetText());
    }
    seeds.push_back("Reset=27,'@'\nMicroOn=27,'A',#\nRAW=27,'*',#l,#h\nCR=13\nLF=10,10\nFF=12\n");
    return seeds;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    fuzz::WriteSeedsIfAsked(Seeds);
    char folder[] = "/tmp/kp-fuzz-draft-XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        exit(1);
    }
    OutputFolder = folder;
    OutputFile = OutputFolder + "/out.prn";
    atexit(RemoveOutputFolder);
    // Owned, so that the end of a run (which lets go of the store) does not free it.
    Store = new TKPGraphicStorage(new TComponent(nullptr));
    Store->SetPaperWidth(210);
    Store->SetPaperHeight(297);
    Store->Add(fuzz::SeedPage("Draft"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    TKPDraftFilter filter(nullptr);
    filter.SetShowProgress(false);
    filter.SetPrinterFamily(TKPPrinterFamily::fmCustom);
    filter.GetCommands()->SetText(fuzz::Bytes(Data, Size));
    filter.SetDeviceKind(TKPDeviceKind::dkFileName);
    filter.SetDevicePath(OutputFile);
    filter.SetEjectMethod(TKPDraftEjectMethod::ejForceWithCode);
    filter.SetFillArtMethod(TKPFillArtMethod::fmGraphicCharset);
    try {
        FilterPages(Store, &filter, 1, -1, false);
    } catch (const Exception &) {
    }
    unlink(OutputFile.c_str());
    return 0;
}
