// Byte streams: memory, string and file streams read, write, seek and resize alike; short reads
// raise; file modes create, truncate, open read-only and read-write with the framework's messages;
// CopyFrom; positions past 4 GiB on a sparse file; string lists through streams and files.
#include "platform/Classes.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using namespace kp;

// Joins without a separator because gtest's TempDir() already ends in one. The names are fixed, so
// a rerun meets the files an earlier run left behind.
std::string TempPath(const std::string &name) {
    return testing::TempDir() + "kp_streams_" + name;
}

// Reads through a stream of its own, starting at position 0. Callers close the stream that wrote
// the file first, which is why the tests below put their streams in inner blocks.
std::string FileContents(const std::string &path) {
    TFileStream f(path, TFileMode::fmOpenRead);
    return f.ReadBytes(f.GetSize());
}

void WriteFile(const std::string &path, const std::string &bytes) {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBytes(bytes);
}

// Every kind of stream must behave the same way through the TStream interface.
struct StreamKind {
    // Becomes the last part of the gtest test name, so it must be unique and made of letters,
    // digits or underscores.
    const char *Name;
    // A factory rather than a ready stream: gtest copies parameters, which a unique_ptr would
    // forbid, and each test needs an empty stream of its own.
    std::function<std::unique_ptr<TStream>()> Make;
};

class StreamBehaviour : public testing::TestWithParam<StreamKind> {};

TEST_P(StreamBehaviour, WriteSeekReadAndResize) {
    const std::unique_ptr<TStream> s = GetParam().Make();
    s->WriteBytes("hello world");
    EXPECT_EQ(s->GetPosition(), 11);
    EXPECT_EQ(s->GetSize(), 11);
    // 11 bytes less 5 is position 6, the "w". Reading five bytes then ends at 11, so going back 11
    // from there lands on 0.
    EXPECT_EQ(s->Seek(-5, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(s->ReadBytes(5), "world");
    EXPECT_EQ(s->Seek(-11, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(s->ReadBytes(5), "hello");
    s->SetPosition(6);
    // Six bytes written at 6 replace the five of "world" and add one, so the size grows from 11 to
    // 12.
    s->WriteBytes("there!");
    EXPECT_EQ(s->GetSize(), 12);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadBytes(12), "hello there!");

    // Writing past the end fills the gap with zeros.
    s->SetPosition(14);
    // The end is at 12, so bytes 12 and 13 become the gap and the value takes 14 and 15, giving
    // size 16.
    s->WriteValue<uint16_t>(0x4241);
    EXPECT_EQ(s->GetSize(), 16);
    s->SetPosition(12);
    // The explicit length is needed because the literal starts with a NUL and would otherwise make
    // an empty string. "AB" shows the low byte 0x41 stored first.
    EXPECT_EQ(s->ReadBytes(4), std::string("\0\0AB", 4));
    s->SetPosition(14);
    EXPECT_EQ(s->ReadValue<uint16_t>(), 0x4241);

    // Shrinking moves a position beyond the new end back to it; size 0 empties the stream.
    s->SetSize(5);
    EXPECT_EQ(s->GetSize(), 5);
    // The position was 16 after the last read, so it has to be pulled back to 5.
    EXPECT_EQ(s->GetPosition(), 5);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadBytes(5), "hello");
    s->SetSize(0);
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->GetPosition(), 0);
    char c = 0;
    // Plain Read reports the end by returning 0; only the ReadBuffer family raises.
    EXPECT_EQ(s->Read(&c, 1), 0);
}

TEST_P(StreamBehaviour, ShortReadsRaise) {
    const std::unique_ptr<TStream> s = GetParam().Make();
    s->WriteBytes("abc");
    s->SetPosition(1);
    char buf[8] = {};
    // Two bytes are left after position 1, so a request for 8 returns 2.
    EXPECT_EQ(s->Read(buf, 8), 2);
    s->SetPosition(1);
    try {
        s->ReadBuffer(buf, 3);
        // Reached only if nothing was thrown. The try block replaces EXPECT_THROW here because the
        // message is checked too.
        ADD_FAILURE();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message, "Stream read error");
    }
    s->SetPosition(0);
    // Four bytes are needed and three are there. The position is set again before each attempt so
    // that the result doesn't depend on where a failed read leaves it.
    EXPECT_THROW(s->ReadValue<uint32_t>(), EReadError);
    s->SetPosition(0);
    EXPECT_THROW(s->ReadBytes(4), EReadError);
    // A damaged length field asks for far more than is there: an error, not an allocation.
    EXPECT_THROW(s->ReadBytes(int64_t(1) << 60), EReadError);
    EXPECT_THROW(s->ReadBytes(-1), EReadError);
    EXPECT_THROW(s->ReadBuffer(buf, -1), EReadError);
    s->ReadBuffer(buf, 0); // nothing asked, nothing raised
}

TEST_P(StreamBehaviour, SeekBeforeTheStartRaises) {
    const std::unique_ptr<TStream> s = GetParam().Make();
    s->WriteBytes("abc");
    EXPECT_THROW(s->Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    // Size 3 less 4 gives -1, one before the start. A refused seek must leave the position at 3,
    // as the next check shows.
    EXPECT_THROW(s->Seek(-4, TSeekOrigin::soEnd), EStreamError);
    EXPECT_EQ(s->GetPosition(), 3);
    EXPECT_THROW(s->SetSize(-1), EStreamError);
}

TEST_P(StreamBehaviour, CopyFromTakesACountOrTheWholeSource) {
    const std::unique_ptr<TStream> dest = GetParam().Make();
    TMemoryStream source;
    std::string big(200000, '\0');
    // Neighbouring bytes differ, so a copy that dropped or shifted a few bytes would not compare
    // equal.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    source.WriteBytes(big);
    // Count 0: the whole source, from its start wherever its position was.
    EXPECT_EQ(dest->CopyFrom(source, 0), int64_t(big.size()));
    dest->SetPosition(0);
    EXPECT_EQ(dest->ReadBytes(dest->GetSize()), big);

    dest->SetSize(0);
    source.SetPosition(10);
    // A positive count, unlike 0, starts at the source's current position: bytes 10 to 14 are
    // copied and the source stops at 15.
    EXPECT_EQ(dest->CopyFrom(source, 5), 5);
    EXPECT_EQ(source.GetPosition(), 15);
    dest->SetPosition(0);
    EXPECT_EQ(dest->ReadBytes(5), big.substr(10, 5));
    // More than is left is a read error.
    source.SetPosition(big.size() - 2);
    // Only two bytes are left for a count of three.
    EXPECT_THROW(dest->CopyFrom(source, 3), EReadError);
}

// The file cases share one path, and fmCreate empties it for each test, so they rely on running
// one after another. The tests also read back what they wrote, so fmCreate has to allow reading.
std::unique_ptr<TStream> MakeFileStream() {
    return std::make_unique<TFileStream>(TempPath("behaviour.bin"), TFileMode::fmCreate);
}

// Runs each StreamBehaviour test once per kind; a new TStream class joins the shared checks by
// adding an entry here. The last lambda supplies the readable test names.
INSTANTIATE_TEST_SUITE_P(
    AllStreams, StreamBehaviour,
    testing::Values(StreamKind{"Memory", [] { return std::make_unique<TMemoryStream>(); }},
                    StreamKind{"String", [] { return std::make_unique<TStringStream>(); }},
                    StreamKind{"File", MakeFileStream}),
    [](const testing::TestParamInfo<StreamKind> &info) { return info.param.Name; });

TEST(StreamsTest, MemoryStreamExposesItsBytes) {
    TMemoryStream m;
    m.WriteBytes("abc");
    EXPECT_EQ(m.Data(), "abc");
    EXPECT_EQ(std::memcmp(m.Memory(), "abc", 3), 0);
    // Memory() points into the stream's own buffer, so a change made through it shows up in the
    // next read.
    m.Memory()[0] = 'x';
    m.SetPosition(0);
    EXPECT_EQ(m.ReadBytes(3), "xbc");
    m.Clear();
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetPosition(), 0);

    TStringStream text("seed");
    EXPECT_EQ(text.ReadBytes(2), "se");
    // A seeded stream starts at position 0, so after reading two bytes the write replaces "ed"
    // instead of appending.
    text.WriteBytes("ND");
    EXPECT_EQ(text.DataString(), "seND");
}

TEST(StreamsTest, MemoryStreamLoadsAndSavesFilesAndStreams) {
    const std::string path = TempPath("memory.bin");
    TMemoryStream m;
    m.WriteBytes(std::string("a\0b", 3));
    m.SaveToFile(path);
    EXPECT_EQ(FileContents(path), std::string("a\0b", 3));
    TMemoryStream back;
    // Longer than the three bytes loaded next, so a load that only overwrote the front would leave
    // a visible tail.
    back.WriteBytes("old contents");
    back.LoadFromFile(path);
    EXPECT_EQ(back.Data(), std::string("a\0b", 3));
    EXPECT_EQ(back.GetPosition(), 0);
    TStringStream source("whole");
    source.SetPosition(3);
    back.LoadFromStream(source); // from the start, whatever the position
    EXPECT_EQ(back.Data(), "whole");
    TStringStream out;
    back.SaveToStream(out);
    EXPECT_EQ(out.DataString(), "whole");
}

TEST(StreamsTest, FileModes) {
    const std::string path = TempPath("modes.txt");
    WriteFile(path, "first version, long");
    WriteFile(path, "short"); // fmCreate truncates
    EXPECT_EQ(FileContents(path), "short");
    // The struct keyword is required, since the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits. Clearing 0022 on both sides lets 0664, from a
    // umask of 002, pass as well as 0644.
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0644u & ~0022u); // 0644 less the umask's usual bits

    {
        TFileStream rw(path, TFileMode::fmOpenReadWrite); // keeps the contents
        EXPECT_EQ(rw.GetSize(), 5);
        EXPECT_EQ(rw.ReadBytes(2), "sh");
        // Reading and writing share one position, so after "sh" the write lands on bytes 2 and 3.
        rw.WriteBytes("OR");
    }
    EXPECT_EQ(FileContents(path), "shORt");
    {
        TFileStream w(path, TFileMode::fmOpenWrite);
        // Only the first byte changes, which shows that fmOpenWrite keeps the contents where
        // fmCreate would truncate.
        w.WriteBytes("S");
        char c = 0;
        EXPECT_THROW(w.ReadBuffer(&c, 1), EReadError); // write-only
    }
    EXPECT_EQ(FileContents(path), "ShORt");
    {
        TFileStream r(path, TFileMode::fmOpenRead);
        EXPECT_EQ(r.FileName(), path);
        EXPECT_GE(r.Handle(), 0);
        EXPECT_THROW(r.WriteBytes("x"), EWriteError); // read-only
    }
    EXPECT_EQ(FileContents(path), "ShORt");
}

TEST(StreamsTest, FileErrorsNameTheFileAndTheReason) {
    // The folder itself is absent, so even fmCreate fails, and with the same ENOENT.
    const std::string missing = TempPath("no_such_dir/file.txt");
    const std::string reason = std::strerror(ENOENT);
    for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenWrite, TFileMode::fmOpenReadWrite}) {
        try {
            TFileStream f(missing, mode);
            ADD_FAILURE();
        } catch (const EFOpenError &e) {
            EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\". " + reason);
        }
    }
    try {
        TFileStream f(missing, TFileMode::fmCreate);
        ADD_FAILURE();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message, "Cannot create file \"" + missing + "\". " + reason);
    }
    // A folder opens read-only on Linux; as a stream it is refused.
    try {
        TFileStream f(testing::TempDir(), TFileMode::fmOpenRead);
        ADD_FAILURE();
    } catch (const EFOpenError &e) {
        // Opening the folder succeeds at system level, so the stream class has to detect it and
        // supply the EISDIR reason itself.
        EXPECT_TRUE(Contains(e.Message, std::strerror(EISDIR)));
    }
}

TEST(StreamsTest, FilePositionsAreSixtyFourBit) {
    const std::string path = TempPath("sparse.bin");
    // 5 * 2^30 + 3 is 5368709123; cut to 32 bits it would become 1073741827. The cast comes before
    // the shift because 5 << 30 overflows a 32-bit int.
    const int64_t far = (int64_t(5) << 30) + 3; // past 4 GiB
    {
        TFileStream f(path, TFileMode::fmCreate);
        EXPECT_EQ(f.Seek(far, TSeekOrigin::soBeginning), far);
        try {
            f.WriteBytes("end");
        } catch (const EWriteError &) {
            // GTEST_SKIP returns from the test, so the checks below don't run.
            GTEST_SKIP() << "the file system holds no sparse file this large";
        }
        EXPECT_EQ(f.GetSize(), far + 3);
        f.SetPosition(far);
        EXPECT_EQ(f.ReadBytes(3), "end");
        // Also keeps a file of more than 5 GiB in apparent size from staying in the temporary
        // folder.
        f.SetSize(0);
        EXPECT_EQ(f.GetSize(), 0);
    }
    EXPECT_EQ(FileContents(path), "");
}

TEST(StreamsTest, StringsThroughStreamsAndFiles) {
    TStringList list;
    list.SetText("one\ntwo\n\xC3\xA9");
    TStringStream out;
    list.SaveToStream(out);
    // Lines split at a bare \n are saved with \r\n, and the last one gets a line break although
    // the input had none.
    EXPECT_EQ(out.DataString(), "one\r\ntwo\r\n\xC3\xA9\r\n");

    const std::string path = TempPath("lines.txt");
    list.SaveToFile(path);
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.Equals(list));

    // A byte order mark is dropped; text that is not UTF-8 is read as cp1252.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBFhead\nline", "head\r\nline\r\n"},
        {"caf\xE9\r\n\x80", "caf\xC3\xA9\r\n\xE2\x82\xAC\r\n"},
    };
    // In the second case E9 followed by \r is not valid UTF-8, so the whole text is taken as
    // cp1252: E9 becomes C3 A9 and 80 becomes the euro sign, E2 82 AC. The same list is reused, so
    // each load must replace the previous lines.
    for (const auto &[bytes, text] : cases) {
        TStringStream in(bytes);
        back.LoadFromStream(in);
        EXPECT_EQ(back.GetText(), text);
    }
    // Loading reads from the current position on.
    TStringStream in("skip\nkeep");
    // "skip\n" is five bytes, so loading starts at "keep". TMemoryStream::LoadFromStream differs:
    // it takes the source from its start.
    in.SetPosition(5);
    back.LoadFromStream(in);
    EXPECT_EQ(back.GetText(), "keep\r\n");
    EXPECT_THROW(back.LoadFromFile(TempPath("missing.txt")), EFOpenError);
}

} // namespace
