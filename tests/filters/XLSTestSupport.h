// Helpers of the XLS filter tests: pages of texts placed where a test wants them, runs of the
// filter, what the independent readers (python3-xlrd, python3-olefile) find in a file, what
// LibreOffice Calc shows and prints of it, and a walk over the BIFF8 records of a workbook stream.
#pragma once

#include "filters/KPXLSFilter.h"
#include "tests/filters/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kp::test {

// A foreground run over every page of Store, without a progress window.
inline void RunXls(TKPXLSFilter &Filter, TKPGraphicStorage &Store, const std::string &FileName) {
    Filter.SetShowProgress(false);
    Filter.SetFileName(FileName);
    FilterPages(&Store, &Filter, 1, -1, false);
}

// What a reader printed, one fact a line (see xls_read.py).
struct TReading {
    int ExitCode = -1;
    std::vector<std::string> Lines;
    std::string Output;

    bool Has(const std::string &Line) const {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    }
    // The lines that begin with Prefix.
    std::vector<std::string> Starting(const std::string &Prefix) const {
        std::vector<std::string> found;
        for (const std::string &line : Lines)
            if (line.rfind(Prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
};

inline TReading ReadWith(const std::string &Mode, const std::string &Path, const std::string &Out = {}) {
    const TToolResult result = RunTool("/usr/bin/python3 " KP_TEST_DATA_DIR "/../filters/xls_read.py " +
                                       Mode + " " + Quoted(Path) + (Out.empty() ? "" : " " + Quoted(Out)));
    TReading reading;
    reading.ExitCode = result.ExitCode;
    reading.Output = result.Output;
    std::istringstream lines(result.Output);
    std::string line;
    while (std::getline(lines, line))
        reading.Lines.push_back(line);
    return reading;
}

// The workbook as xlrd reads it; a file it refuses fails the test.
inline TReading ReadBook(const std::string &Path) {
    TReading reading = ReadWith("book", Path);
    EXPECT_EQ(reading.ExitCode, 0) << reading.Output;
    return reading;
}

// The compound file as olefile reads it, every defect counted; a file it refuses fails the test.
// With Out, the stream's bytes are written there.
inline TReading ReadOle(const std::string &Path, const std::string &Out = {}) {
    TReading reading = ReadWith("ole", Path, Out);
    EXPECT_EQ(reading.ExitCode, 0) << reading.Output;
    return reading;
}

// One BIFF8 record of a stream: where it starts, its id and its body.
struct TRecord {
    size_t Offset = 0;
    uint16_t Id = 0;
    std::string Body;

    unsigned U8(size_t At) const { return static_cast<unsigned char>(Body.at(At)); }
    unsigned U16(size_t At) const { return U8(At) | U8(At + 1) << 8; }
    uint32_t U32(size_t At) const { return U16(At) | uint32_t(U16(At + 2)) << 16; }
};

inline std::vector<TRecord> Records(const std::string &Stream) {
    std::vector<TRecord> records;
    size_t at = 0;
    while (at + 4 <= Stream.size()) {
        TRecord record;
        record.Offset = at;
        record.Id = static_cast<uint16_t>(static_cast<unsigned char>(Stream[at]) |
                                          static_cast<unsigned char>(Stream[at + 1]) << 8);
        const size_t length =
            static_cast<unsigned char>(Stream[at + 2]) | static_cast<unsigned char>(Stream[at + 3]) << 8;
        record.Body = Stream.substr(at + 4, length);
        records.push_back(std::move(record));
        at += 4 + length;
    }
    return records;
}

inline std::vector<TRecord> RecordsOf(const std::vector<TRecord> &Records, uint16_t Id) {
    std::vector<TRecord> found;
    std::copy_if(Records.begin(), Records.end(), std::back_inserter(found),
                 [Id](const TRecord &Record) { return Record.Id == Id; });
    return found;
}

// The record stream the filter writes for its current workbook.
inline std::string BookStream(TKPXLSFilter &Filter) {
    TMemoryStream stream;
    Filter.WriteBookToStream(stream);
    return stream.Data();
}

// A text as a test reads it back: JSON-quoted as the reader prints it (no escapes needed).
inline std::string Json(const std::string &Text) {
    return "\"" + Text + "\"";
}

// LibreOffice Calc, run headless with a profile of its own (runs go on beside other tests' runs).
inline bool HaveCalc() {
    return std::filesystem::exists("/usr/bin/soffice") &&
           std::filesystem::exists("/usr/lib/libreoffice/program/scalc");
}

// Converts Path into Folder with Calc's filter Convert; Locale, when given, is the system locale
// Calc runs under (its numbers show in that locale's notation).
inline TToolResult CalcConvert(const std::string &Path, const std::string &Convert, const TTempFolder &Folder,
                               const std::string &Locale = "C.UTF-8") {
    const TTempFolder profile;
    return RunTool("env LC_ALL=" + Locale + " /usr/bin/soffice -env:UserInstallation=file://" +
                   profile.File("") + " --headless --norestore --convert-to " + Quoted(Convert) +
                   " --outdir " + Quoted(Folder.File("")) + " " + Quoted(Path));
}

// One sheet as Calc shows it: its rows of cells, each as displayed.
using TShownSheet = std::vector<std::vector<std::string>>;

inline TShownSheet ParseCsv(const std::string &Text) {
    TShownSheet rows(1);
    std::string cell;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char ch = Text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < Text.size() && Text[i + 1] == '"')
                cell += Text[++i];
            else if (ch == '"')
                quoted = false;
            else
                cell += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            rows.back().push_back(std::move(cell));
            cell.clear();
        } else if (ch == '\n') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
        } else if (ch != '\r') {
            cell += ch;
        }
        any = true;
    }
    if (!cell.empty() || (any && !rows.back().empty()))
        rows.back().push_back(std::move(cell));
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

// Every sheet of the workbook as Calc shows it (values as displayed, in the locale's notation),
// in sheet order; empty when Calc failed.
inline std::vector<TShownSheet> CalcSheets(const std::string &Path, int SheetCount,
                                           const std::string &Locale = "C.UTF-8") {
    const TTempFolder out;
    // Comma-separated, UTF-8, quoted texts, values as shown, every sheet into a file of its own.
    const TToolResult result = CalcConvert(
        Path, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1", out, Locale);
    std::vector<TShownSheet> sheets;
    const std::string stem = std::filesystem::path(Path).stem().string();
    for (int i = 1; i <= SheetCount; ++i) {
        const std::string file = out.File(stem + "-Page" + std::to_string(i) + ".csv");
        if (!std::filesystem::exists(file)) {
            ADD_FAILURE() << "Calc wrote no " << file << ": " << result.Output;
            return {};
        }
        sheets.push_back(ParseCsv(ReadFileBytes(file)));
    }
    return sheets;
}

// A word of a printed page as pdftotext finds it, in points from the page's top left.
struct TPrintedWord {
    int Page = 0;
    double Left = 0;
    double Top = 0;
    std::string Text;
};

// The pages Calc prints of the workbook (every sheet, each as its page setup says) and the words on
// them; no pages when Calc or pdftotext failed.
struct TPrinted {
    int Pages = 0;
    // Each page's width and height in points.
    std::vector<std::pair<double, double>> Sizes;
    std::vector<TPrintedWord> Words;

    const TPrintedWord *Find(const std::string &Text) const {
        const auto at =
            std::find_if(Words.begin(), Words.end(), [&](const auto &W) { return W.Text == Text; });
        return at != Words.end() ? &*at : nullptr;
    }
};

inline double XmlNumber(const std::string &Line, const std::string &Name) {
    const size_t at = Line.find(Name + "=\"");
    double value = 0;
    if (at != std::string::npos)
        std::from_chars(Line.data() + at + Name.size() + 2, Line.data() + Line.size(), value);
    return value;
}

inline TPrinted CalcPrint(const std::string &Path) {
    const TTempFolder out;
    const TToolResult result = CalcConvert(Path, "pdf", out);
    const std::string pdf = out.File(std::filesystem::path(Path).stem().string() + ".pdf");
    TPrinted printed;
    if (!std::filesystem::exists(pdf)) {
        ADD_FAILURE() << "Calc printed nothing: " << result.Output;
        return printed;
    }
    std::istringstream lines(RunTool("pdftotext -bbox " + Quoted(pdf) + " -").Output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++printed.Pages;
            printed.Sizes.emplace_back(XmlNumber(line, "width"), XmlNumber(line, "height"));
        }
        const size_t word = line.find("<word ");
        if (word == std::string::npos)
            continue;
        const size_t from = line.find('>', word) + 1;
        printed.Words.push_back({printed.Pages, XmlNumber(line, "xMin"), XmlNumber(line, "yMin"),
                                 line.substr(from, line.find("</word>") - from)});
    }
    return printed;
}

} // namespace kp::test
