// Test support for printing for real: the private CUPS server that tools/test.sh starts (a PDF
// queue whose jobs arrive as files through the cups-pdf backend), read back with poppler's
// pdfinfo and pdftotext. Tests that print skip when no server runs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kp::test {

struct CommandResult {
    int Status = -1;
    std::string Output;
};

inline CommandResult RunCommand(const std::string &command) {
    CommandResult result;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Output.append(buffer, n);
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Env(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

inline bool HavePdfQueue() {
    return !Env("KP_TEST_PDF_QUEUE").empty() && !Env("KP_TEST_PDF_OUT").empty();
}

// A title no other test program's job carries: the backend names its files after the title.
inline std::string UniqueTitle(const std::string &name) {
    return "kptest_" + std::to_string(getpid()) + "_" + name;
}

struct PdfPageSize {
    int Width = 0; // points
    int Height = 0;
};

struct PdfInfo {
    int Pages = 0;
    int Width = 0; // points, first page
    int Height = 0;
    std::vector<PdfPageSize> Sizes; // every page
};

inline std::optional<PdfInfo> ReadPdfInfo(const std::filesystem::path &file) {
    const CommandResult r = RunCommand("pdfinfo -f 1 -l 100000 '" + file.string() + "'");
    if (r.Status != 0)
        return std::nullopt;
    PdfInfo info;
    std::istringstream lines(r.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Pages:", 0) == 0)
            info.Pages = std::stoi(line.substr(6));
        int page = 0;
        double w = 0, h = 0;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &page, &w, &h) == 3)
            info.Sizes.push_back({static_cast<int>(w + 0.5), static_cast<int>(h + 0.5)});
    }
    if (!info.Sizes.empty()) {
        info.Width = info.Sizes.front().Width;
        info.Height = info.Sizes.front().Height;
    }
    return info;
}

// The text pdftotext finds on one page (1-based).
inline std::string PdfPageText(const std::filesystem::path &file, int page) {
    const std::string n = std::to_string(page);
    return RunCommand("pdftotext -f " + n + " -l " + n + " '" + file.string() + "' -").Output;
}

// The job numbers that cups-pdf appends with its job label ("..._job_12.pdf"), for ordering.
inline int JobNumberOf(const std::filesystem::path &file) {
    const std::string stem = file.stem().string();
    const size_t at = stem.rfind("job_");
    return at == std::string::npos ? 0 : std::atoi(stem.c_str() + at + 4);
}

// The finished PDFs whose name holds title, in job order, once there are at least count of them
// (pdfinfo reads each one whole); fewer when the time runs out.
inline std::vector<std::filesystem::path>
WaitForPdfs(const std::string &title, size_t count, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    namespace fs = std::filesystem;
    const fs::path folder = Env("KP_TEST_PDF_OUT");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<fs::path> found;
    while (true) {
        found.clear();
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find(title) != std::string::npos && entry.path().extension() == ".pdf" &&
                ReadPdfInfo(entry.path()))
                found.push_back(entry.path());
        }
        if (found.size() >= count || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::sort(found.begin(), found.end(),
              [](const fs::path &a, const fs::path &b) { return JobNumberOf(a) < JobNumberOf(b); });
    return found;
}

inline std::optional<std::filesystem::path> WaitForPdf(const std::string &title) {
    const std::vector<std::filesystem::path> found = WaitForPdfs(title, 1);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

inline void RemoveFiles(const std::vector<std::filesystem::path> &files) {
    for (const std::filesystem::path &file : files) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

// Bounds of the dark pixels of one page, rendered in grey at dpi dots per inch (pixels of that
// rendering).
struct InkBounds {
    int PageWidth = 0, PageHeight = 0;
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
};

inline std::optional<InkBounds> ReadInk(const std::filesystem::path &pdf, int dpi = 20, int page = 1) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("kp-ink-" + std::to_string(getpid()));
    const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    const CommandResult r = RunCommand("pdftoppm -r " + std::to_string(dpi) + " -gray" + range +
                                       " -singlefile '" + pdf.string() + "' '" + base.string() + "'");
    const std::filesystem::path pgm = base.string() + ".pgm";
    std::ifstream in(pgm, std::ios::binary);
    if (r.Status != 0 || !in)
        return std::nullopt;
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char *>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    std::filesystem::remove(pgm);
    if (magic != "P5" || !in)
        return std::nullopt;
    InkBounds ink{width, height, width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y) * width + x] < 128) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x);
                ink.Bottom = std::max(ink.Bottom, y);
            }
        }
    }
    return ink;
}

// A PDF queue of this test program on the private server whose files carry the job number, so
// several jobs of one title arrive as several files; set up as the server's own queue otherwise.
// With an imageable area ("left bottom right top" in points), A4 sheets of the queue have those
// unprintable margins. Removed again when the object goes.
class TTestPdfQueue {
public:
    explicit TTestPdfQueue(const std::string &a4ImageableArea = "")
        : FName("KPTestJobs" + std::to_string(getpid()) + "_" + std::to_string(++Count())) {
        std::string ppd;
        for (const char *candidate :
             {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"}) {
            if (access(candidate, R_OK) == 0) {
                ppd = candidate;
                break;
            }
        }
        if (ppd.empty()) {
            FError = "no cups-pdf PPD";
            return;
        }
        if (!a4ImageableArea.empty()) {
            FPpdCopy = (std::filesystem::temp_directory_path() / (FName + ".ppd")).string();
            const CommandResult copied =
                RunCommand("sed 's|^\\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: \"" + a4ImageableArea +
                           "\"|' " + ppd + " > " + FPpdCopy);
            if (copied.Status != 0) {
                FError = copied.Output;
                return;
            }
            ppd = FPpdCopy;
        }
        const CommandResult r = RunCommand("lpadmin -p " + FName + " -E -v cups-pdf:/ -P " + ppd +
                                           " -o Label=2 -o pdftops-renderer-default=pdftocairo");
        FAdded = r.Status == 0;
        FError = r.Output;
    }
    ~TTestPdfQueue() {
        if (FAdded)
            RunCommand("lpadmin -x " + FName);
        if (!FPpdCopy.empty())
            std::filesystem::remove(FPpdCopy);
    }
    TTestPdfQueue(const TTestPdfQueue &) = delete;
    TTestPdfQueue &operator=(const TTestPdfQueue &) = delete;
    bool Added() const { return FAdded; }
    const std::string &Name() const { return FName; }
    const std::string &Error() const { return FError; }

private:
    static int &Count() {
        static int count = 0;
        return count;
    }
    std::string FName;
    std::string FPpdCopy;
    bool FAdded = false;
    std::string FError;
};

} // namespace kp::test
