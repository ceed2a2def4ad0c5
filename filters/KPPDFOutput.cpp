// The PDF filter's byte sink (see KPPDFOutput.h).
#include "filters/KPPDFOutput.h"

#include "platform/SysUtils.h"

namespace kp {

TKPPDFOutput::TKPPDFOutput(const std::string &FileName) : FFile(FileName) {
    // Write appends before it checks the size, so the spare 4096 bytes let a small last piece pass
    // FlushSize without reallocating.
    FBuffer.reserve(FlushSize + 4096);
}

TKPPDFOutput::~TKPPDFOutput() {
    Discard();
}

void TKPPDFOutput::CheckOffset(int64_t Offset) {
    // 9,999,999,999 still passes; 10,000,000,000 needs an eleventh digit and throws.
    if (Offset > MaxOffset)
        throw EWriteError("PDF file too large: offset " + IntToStr(Offset) +
                          " does not fit its cross-reference table");
}

void TKPPDFOutput::Flush() {
    if (FBuffer.empty())
        return;
    FFile.GetStream().WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

void TKPPDFOutput::Commit() {
    // A tail shorter than FlushSize is still only in memory and must go out before the file
    // closes.
    Flush();
    FFile.Commit();
}

void TKPPDFOutput::Discard() {
    FBuffer.clear();
    FFile.Discard();
}

} // namespace kp
