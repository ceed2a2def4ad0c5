// The save filters' replacing file, buffered output and work file (see KPFileOutput.h).
#include "filters/KPFileOutput.h"

#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {

namespace {

// Output goes into an exclusively created temporary file that a rename later puts in the target's
// place, while a separate work file sits behind a byte buffer. A non-empty FTempName means a
// temporary file is still to be renamed or deleted, so both Commit and Discard end by clearing it.
// Gathered bytes reach a stream only through Flush, which Finish calls before it closes the work
// file.
[[noreturn]] void CreateError(const std::string &FileName, int Error) {
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(Error));
}

// A new empty file beside Target, created exclusively so that two runs never share one.
std::string CreateTempBeside(const std::string &Target) {
    static std::atomic<unsigned> counter{0};
    struct stat st {};
    if (::stat(Target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        CreateError(Target, EISDIR);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name extends the target's full path, so the later rename stays within one folder.
        // Process 4711 with the counter at 0 gets "out.htm.~4711-0.tmp" for "out.htm".
        const std::string name =
            Target + ".~" + IntToStr(::getpid()) + "-" + IntToStr(counter.fetch_add(1)) + ".tmp";
        int fd = -1;
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            CreateError(Target, errno);
    }
    CreateError(Target, EEXIST);
}

} // namespace

TKPReplacingFile::TKPReplacingFile(const std::string &FileName) : FTarget(FileName) {
    FTempName = CreateTempBeside(FileName);
    // A constructor that throws never gets its destructor run, so this guard removes the new file
    // if opening the stream fails.
    ScopeExit failed([this] { ::unlink(FTempName.c_str()); });
    FStream = std::make_unique<TFileStream>(FTempName, TFileMode::fmOpenWrite);
    failed.Dismiss();
}

TKPReplacingFile::~TKPReplacingFile() {
    Discard();
}

void TKPReplacingFile::Commit() {
    FStream.reset();
    if (std::rename(FTempName.c_str(), FTarget.c_str()) != 0) {
        // Kept before Discard, whose unlink may overwrite errno.
        const int error = errno;
        Discard();
        CreateError(FTarget, error);
    }
    FTempName.clear();
}

void TKPReplacingFile::Close() {
    FStream.reset();
}

void TKPReplacingFile::Discard() {
    FStream.reset();
    if (!FTempName.empty())
        ::unlink(FTempName.c_str());
    FTempName.clear();
}

void TKPBufferedOutput::Flush() {
    if (FBuffer.empty())
        return;
    FStream.WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
    FBuffer.clear();
}

void TKPWorkFile::Open() {
    Close();
    FFileName = GetTempFileName();
    RegisterTempFile(FFileName);
    FStream = std::make_unique<TFileStream>(FFileName, TFileMode::fmCreate);
    FOutput = std::make_unique<TKPBufferedOutput>(*FStream);
}

void TKPWorkFile::Finish() {
    FOutput->Flush();
    FOutput.reset();
    FStream.reset();
}

void TKPWorkFile::Close() {
    // The output holds a reference to the stream, so it goes first.
    FOutput.reset();
    FStream.reset();
    if (FFileName.empty())
        return;
    DeleteFile(FFileName);
    UnregisterTempFile(FFileName);
    FFileName.clear();
}

} // namespace kp
