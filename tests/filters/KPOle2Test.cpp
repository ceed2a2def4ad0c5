// The compound file around the XLS filter's workbook: the layout of header, stream sectors,
// allocation table, its continued list and the directory, checked byte by byte on the examples
// and read back by python3-olefile (every defect counted) over a range of stream sizes.
#include "filters/KPOle2.h"
#include "foundation/KPUtils.h"
#include "tests/filters/XLSTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace kp {
namespace {

using namespace kp::test;

// Builds the value from the last byte down, so the lowest byte comes first in the file: 88 13 00
// 00 reads as 0x1388, or 5000. The signed result lets the format's special sector numbers show as
// -1, -2 and -3. Reading past the end throws through at().
int32_t I32At(const std::string &Bytes, size_t Offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(Bytes.at(Offset + i));
    return static_cast<int32_t>(value);
}

// The same size and seed give the same bytes on each call, so a test can write the content and
// build it again for the comparison.
std::string Content(size_t Size, unsigned Seed) {
    std::mt19937 random(Seed);
    std::string bytes(Size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Writes a compound file of one stream "Workbook" holding Bytes into Path.
void WriteFile(const std::string &Path, const std::string &Bytes) {
    TFileStream file(Path, TFileMode::fmCreate);
    WriteCompoundFile(file, "Workbook", [&Bytes](TStream &Stream) { Stream.WriteBytes(Bytes); });
}

TEST(Ole2Layout, TheExamplesPlaceTableAndDirectoryAsTheFormatNeeds) {
    // A table sector holds 128 entries of four bytes, and the table also has entries for itself,
    // its continued list and the directory. 126 sectors + 1 + 1 = 128 just fit one table sector,
    // while 127 + 1 + 1 = 129 need a second. At the header's limit 13842 + 109 + 1 = 13952 = 109 *
    // 128; one more stream sector adds both a table sector and a list sector, which moves the
    // directory to 13843 + 110 + 1 = 13954.
    const struct {
        int64_t Size;
        int64_t Sectors, Fat, Difat, Directory;
    } cases[] = {
        {5000, 10, 1, 0, 11},
        {512 * 127, 127, 2, 0, 129},
        {512 * 128, 128, 2, 0, 130},
        {512 * 126, 126, 1, 0, 127},
        // The largest stream whose table the header's 109 places list, and one sector more.
        {int64_t(109 * 128 - 110) * 512, 13842, 109, 0, 13951},
        {int64_t(109 * 128 - 109) * 512, 13843, 110, 1, 13954},
    };
    for (const auto &c : cases) {
        const ole2::TLayout layout = ole2::LayoutFor(c.Size);
        EXPECT_EQ(layout.StreamSectors, c.Sectors) << c.Size;
        EXPECT_EQ(layout.FatSectors, c.Fat) << c.Size;
        EXPECT_EQ(layout.DifatSectors, c.Difat) << c.Size;
        EXPECT_EQ(layout.DirectorySector, c.Directory) << c.Size;
    }
}

TEST(Ole2File, AStreamOf5000BytesFillsThirteenSectors) {
    TTempFolder folder;
    const std::string path = folder.File("5000.ole");
    WriteFile(path, Content(5000, 1));
    const std::string bytes = ReadFileBytes(path);
    // Header, ten stream sectors, one table sector and one directory sector. A wrong size ends the
    // test here, before the fixed offsets below are read.
    ASSERT_EQ(bytes.size(), 13u * 512);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(I32At(bytes, 0x2C), 1);  // FAT sectors
    EXPECT_EQ(I32At(bytes, 0x30), 11); // directory
    // The mini-stream cutoff: readers look for shorter streams in the mini stream, which this file
    // doesn't have.
    EXPECT_EQ(I32At(bytes, 0x38), 4096);
    EXPECT_EQ(I32At(bytes, 0x3C), -2); // no mini FAT
    EXPECT_EQ(I32At(bytes, 0x40), 0);
    EXPECT_EQ(I32At(bytes, 0x44), -2); // no further FAT list
    EXPECT_EQ(I32At(bytes, 0x48), 0);
    // The header's list of table sectors starts here. Sector numbers leave out the header, so
    // sector n begins at byte 512 + 512 * n.
    EXPECT_EQ(I32At(bytes, 0x4C), 10);
    for (int i = 1; i < 109; ++i)
        EXPECT_EQ(I32At(bytes, 0x4C + 4 * i), -1) << i;
    EXPECT_EQ(bytes.substr(512, 5000), Content(5000, 1));
    const size_t fat = 512 + 10 * 512;
    // Each entry names the sector that follows its own, so 0 leads to 1 and so on up to 9, where
    // -2 ends the chain. Sector 10 is the table itself, marked -3, and the directory in 11 is a
    // chain of one. The remaining entries are free, -1.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(I32At(bytes, fat + 4 * i), i + 1);
    EXPECT_EQ(I32At(bytes, fat + 4 * 9), -2);
    EXPECT_EQ(I32At(bytes, fat + 4 * 10), -3);
    EXPECT_EQ(I32At(bytes, fat + 4 * 11), -2);
    for (int i = 12; i < 128; ++i)
        EXPECT_EQ(I32At(bytes, fat + 4 * i), -1) << i;
    const size_t directory = 512 + 11 * 512;
    // Names are stored as UTF-16 with a terminator: ten characters and the zero make 22 bytes. The
    // explicit length keeps the literal from ending at its first zero byte.
    EXPECT_EQ(bytes.substr(directory, 22), std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0", 22));
    // The root's child is entry 1, the stream; its own start sector is -2 because there is no mini
    // stream.
    EXPECT_EQ(I32At(bytes, directory + 0x4C), 1);
    EXPECT_EQ(I32At(bytes, directory + 0x74), -2);
    EXPECT_EQ(bytes.substr(directory + 128, 18), std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
    EXPECT_EQ(I32At(bytes, directory + 128 + 0x74), 0);
    EXPECT_EQ(I32At(bytes, directory + 128 + 0x78), 5000);
    // Directory entries take 128 bytes, so two of the four stay unused. They are zero except for
    // the three links at 0x44, which must be -1, as 0 would point to the root entry.
    EXPECT_EQ(bytes.substr(directory + 256, 256), std::string(256, '\0')
                                                      .replace(0x44, 12, std::string(12, '\xFF'))
                                                      .replace(0x80 + 0x44, 12, std::string(12, '\xFF')));
}

// 128 + 2 + 1 = 131 entries exceed one table sector. The table takes sectors 128 and 129, the
// directory 130, and with the header the file has 132 sectors.
TEST(Ole2File, AStreamOf128SectorsNeedsTwoTableSectors) {
    TTempFolder folder;
    const std::string path = folder.File("128.ole");
    WriteFile(path, Content(512 * 128, 2));
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(I32At(bytes, 0x2C), 2);
    EXPECT_EQ(I32At(bytes, 0x30), 130);
    EXPECT_EQ(I32At(bytes, 0x4C), 128);
    EXPECT_EQ(I32At(bytes, 0x50), 129);
    EXPECT_EQ(I32At(bytes, 0x54), -1);
    EXPECT_EQ(bytes.size(), 512u * 132);
}

// Every size reads back whole, the short ones padded to the mini-stream cutoff that readers look
// for them under; the largest ones continue the table's list beyond the header.
TEST(Ole2File, StreamsOfEverySizeReadBackWhole) {
    TTempFolder folder;
    // One byte above this limit already takes another sector, and with it the first sector of the
    // continued list.
    const int64_t headerLimit = int64_t(109 * 128 - 110) * 512;
    for (const int64_t size :
         {int64_t(0), int64_t(1), int64_t(100), int64_t(4095), int64_t(4096), int64_t(4097), int64_t(5000),
          int64_t(512 * 127), int64_t(512 * 128), headerLimit, headerLimit + 1, int64_t(9'000'000)}) {
        SCOPED_TRACE(size);
        const std::string content = Content(static_cast<size_t>(size), static_cast<unsigned>(size));
        const std::string path = folder.File("stream.ole");
        WriteFile(path, content);
        const TReading ole = ReadOle(path, folder.File("stream.bin"));
        EXPECT_TRUE(ole.Has("streams [\"Workbook\"]")) << ole.Output;
        // The directory records the padded size: a stream of 100 bytes reads back as 4096, its
        // tail filled with zeros.
        const int64_t recorded = std::max<int64_t>(size, 4096);
        EXPECT_TRUE(ole.Has("size \"Workbook\" " + IntToStr(recorded) + " " + IntToStr(recorded)))
            << ole.Output;
        std::string expected = content;
        expected.resize(static_cast<size_t>(recorded), '\0');
        EXPECT_TRUE(ReadFileBytes(folder.File("stream.bin")) == expected);
        const ole2::TLayout layout = ole2::LayoutFor(recorded);
        // The directory is the last sector, so its number plus one counts the sectors after the
        // header. For 4096 bytes it is sector 9, and the file has 512 * 11 bytes.
        EXPECT_EQ(int64_t(ReadFileBytes(path).size()), 512 * (1 + layout.DirectorySector + 1));
    }
}

TEST(Ole2File, TheTemporaryFileGoesAlsoWhenTheContentFails) {
    TTempFolder folder;
    TTempFolder temp;
    // TempDir is shared by the whole program and has to be put back before the test ends.
    // EXPECT_THROW lets the test go on after a failure, so the line that restores it is still
    // reached.
    const std::string oldTempDir = TempDir;
    TempDir = temp.File("");
    TMemoryStream out;
    EXPECT_THROW(WriteCompoundFile(out, "Workbook",
                                   [](TStream &Stream) {
                                       Stream.WriteBytes("partial");
                                       throw EWriteError("disk full");
                                   }),
                 EWriteError);
    TempDir = oldTempDir;
    EXPECT_TRUE(temp.Entries().empty());
}

TEST(Ole2File, AStreamNameThatADirectoryEntryCannotHoldIsRefused) {
    TMemoryStream out;
    const auto nothing = [](TStream &) {};
    EXPECT_THROW(WriteCompoundFile(out, "", nothing), EWriteError);
    // An entry has room for 32 UTF-16 units including the terminator, so 31 characters are the
    // longest name and 32 are one too many.
    EXPECT_THROW(WriteCompoundFile(out, std::string(32, 'n'), nothing), EWriteError);
}

TEST(Ole2File, TheFileStartsAtTheStreamsPosition) {
    TMemoryStream out;
    out.WriteBytes("prefix");
    WriteCompoundFile(out, "Workbook", [](TStream &Stream) { Stream.WriteBytes("abc"); });
    const std::string &bytes = out.Data();
    EXPECT_EQ(bytes.substr(0, 6), "prefix");
    EXPECT_EQ(bytes.substr(6, 4), "\xD0\xCF\x11\xE0");
    EXPECT_EQ(bytes.substr(6 + 512, 3), "abc");
    // The three bytes are padded to 4096, which makes eight sectors; with header, table and
    // directory that is 11 * 512 bytes after the prefix. Offsets inside the compound file count
    // from where it starts, not from the start of the stream.
    EXPECT_EQ(bytes.size(), 6u + 512 * (1 + 8 + 1 + 1));
}

} // namespace
} // namespace kp
