// The file a save filter writes. It is made beside its target under a temporary name and takes the
// target's name only when the filter commits it, complete: a run that fails leaves any earlier file
// of that name untouched and no partial one that looks like a result.
#pragma once

#include "platform/Classes.h"

#include <memory>
#include <string>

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
    // Closes and deletes the temporary file.
    void Discard();
    // Empty once committed or discarded.
    const std::string &GetTempFileName() const { return FTempName; }

private:
    std::string FTarget;
    std::string FTempName;
    std::unique_ptr<TFileStream> FStream;
};

} // namespace kp
