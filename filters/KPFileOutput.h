// The file a save filter writes. It is made beside its target under a temporary name and takes the
// target's name only when the filter commits it, complete: a run that fails leaves any earlier file
// of that name untouched and no partial one that looks like a result. A filter that writes several
// files closes each one when it is written and commits them all once the last is complete.
//
// The buffered output gathers the small pieces a filter writes (lines of markup, printer codes)
// and hands them to a stream in large ones.
#pragma once

#include "platform/Classes.h"

#include <memory>
#include <string>
#include <string_view>

namespace kp {

class TKPReplacingFile {
public:
    // Creates the temporary file; raises EFCreateError naming FileName when it cannot (a folder of
    // that name included).
    explicit TKPReplacingFile(const std::string &FileName);
    // Deletes the temporary file unless Commit renamed it.
    ~TKPReplacingFile();
    TKPReplacingFile(const TKPReplacingFile &) = delete;
    TKPReplacingFile &operator=(const TKPReplacingFile &) = delete;

    // The temporary file, open for writing and seeking; valid until Commit or Discard.
    TStream &GetStream() { return *FStream; }
    // Closes the file and gives it the target's name; raises EFCreateError (and discards) when the
    // rename fails.
    void Commit();
    // Closes the file, complete, keeping it under its temporary name until Commit or Discard.
    void Close();
    // Closes and deletes the temporary file.
    void Discard();
    // Empty once committed or discarded.
    const std::string &GetTempFileName() const { return FTempName; }

private:
    std::string FTarget;
    std::string FTempName;
    std::unique_ptr<TFileStream> FStream;
};

// Pieces of bytes written to a stream in large blocks. Flush writes what is gathered; the
// destructor drops it, so that a write that fails never raises from a clean-up.
class TKPBufferedOutput {
public:
    explicit TKPBufferedOutput(TStream &Stream) : FStream(Stream) {}
    TKPBufferedOutput(const TKPBufferedOutput &) = delete;
    TKPBufferedOutput &operator=(const TKPBufferedOutput &) = delete;

    void Write(std::string_view Bytes) {
        FBuffer.append(Bytes);
        if (FBuffer.size() >= FlushSize)
            Flush();
    }
    // Bytes, then carriage return and line feed.
    void WriteLn(std::string_view Bytes) {
        Write(Bytes);
        Write("\r\n");
    }
    void Flush();

private:
    static constexpr size_t FlushSize = 1 << 16;

    TStream &FStream;
    std::string FBuffer;
};

// The body a filter gathers while the pages come in: a registered temporary file (deleted at the
// latest when the library unloads) written through a buffered output.
class TKPWorkFile {
public:
    TKPWorkFile() = default;
    ~TKPWorkFile() { Close(); }
    TKPWorkFile(const TKPWorkFile &) = delete;
    TKPWorkFile &operator=(const TKPWorkFile &) = delete;

    // Deletes any earlier file, then creates an empty one.
    void Open();
    // Drops what is not yet written and deletes the file; nothing to do when none exists.
    void Close();
    // Writes what is gathered and closes the file, which stays to be read under GetFileName.
    void Finish();

    bool IsOpen() const { return FOutput != nullptr; }
    // Valid from Open until Finish or Close.
    TKPBufferedOutput &GetOutput() { return *FOutput; }
    const std::string &GetFileName() const { return FFileName; }

private:
    std::string FFileName;
    std::unique_ptr<TFileStream> FStream;
    std::unique_ptr<TKPBufferedOutput> FOutput;
};

} // namespace kp
