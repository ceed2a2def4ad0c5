// The byte sink of the PDF filter. A document is written through a buffer into a replacing file
// (KPFileOutput), so a run that fails leaves any earlier file untouched and no partial one. It
// counts the bytes written, in 64 bits, because the cross-reference table records every object's
// offset.
#pragma once

#include "filters/KPFileOutput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kp {

class TKPPDFOutput {
public:
    // The largest offset the ten digits of a cross-reference entry hold.
    static constexpr int64_t MaxOffset = 9'999'999'999;

    // Creates the temporary file; raises EFCreateError naming FileName when it cannot.
    explicit TKPPDFOutput(const std::string &FileName);
    // Deletes the temporary file unless Commit renamed it.
    ~TKPPDFOutput();
    TKPPDFOutput(const TKPPDFOutput &) = delete;
    TKPPDFOutput &operator=(const TKPPDFOutput &) = delete;

    void Write(std::string_view Bytes) {
        FBuffer.append(Bytes);
        FPosition += static_cast<int64_t>(Bytes.size());
        if (FBuffer.size() >= FlushSize)
            Flush();
    }
    // Bytes written so far.
    int64_t GetPosition() const { return FPosition; }
    // Raises EWriteError for an offset past MaxOffset: the file must not grow beyond what its
    // cross-reference table can point at.
    static void CheckOffset(int64_t Offset);

    // Writes what is buffered, closes the file and gives it the target's name.
    void Commit();
    // Closes and deletes the temporary file.
    void Discard();
    const std::string &GetTempFileName() const { return FFile.GetTempFileName(); }

private:
    static constexpr size_t FlushSize = 1 << 18;

    void Flush();

    TKPReplacingFile FFile;
    std::string FBuffer;
    int64_t FPosition = 0;
};

} // namespace kp
