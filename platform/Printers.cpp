// The platform printer over Qt's print support and CUPS. Qt lists the queues and gives each one's
// defaults, resolution, printable margins and set-up sheet; libcups gives the device URI. A job is
// drawn into a PDF file of its own (the page laid out as the queue would lay it out) and handed to
// the queue with libcups when it ends: that way an aborted job never reaches the queue, and a
// queue that refuses the job is reported instead of being taken for success.
#include "platform/Printers.h"

#include "platform/Graphics.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <cmath>

namespace kp {

namespace {

constexpr double DefaultPaperWidth = 210;
constexpr double DefaultPaperHeight = 297;

// Qt's CUPS engine keeps the options chosen in its sheets (pages per sheet and the like) as
// name/value pairs in this engine property.
constexpr auto CupsOptionsProperty = QPrintEngine::PPK_CustomBase;

QString ToQString(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QPageLayout::Orientation ToQOrientation(TPrinterOrientation o) {
    return o == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QPageSize PageSizeOf(double widthMM, double heightMM) {
    // Exact match only: a size near a standard one is printed on its own size, not snapped.
    return QPageSize(QSizeF(widthMM, heightMM), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// The media name the queue knows for a page size, or a custom size in millimetres.
QByteArray MediaName(const QPrinterInfo &info, const QPageSize &size) {
    const QSizeF points = size.size(QPageSize::Point);
    for (const QPageSize &supported : info.supportedPageSizes()) {
        const QSizeF s = supported.size(QPageSize::Point);
        if (std::fabs(s.width() - points.width()) < 0.5 && std::fabs(s.height() - points.height()) < 0.5)
            return supported.key().toUtf8();
    }
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return "Custom." + QByteArray::number(mm.width(), 'f', 2) + "x" +
           QByteArray::number(mm.height(), 'f', 2) + "mm";
}

int Pixels(double value) {
    return ClampToInt(std::nearbyint(value));
}

} // namespace

struct TPrinter::Impl {
    QPrinterInfo Info;
    // The selected queue's settings as Qt knows them: defaults, resolution, margins, sheet choices.
    std::unique_ptr<QPrinter> Device;
    double PaperWidth = DefaultPaperWidth;
    double PaperHeight = DefaultPaperHeight;

    // The open job.
    std::unique_ptr<QTemporaryFile> JobFile;
    std::unique_ptr<QPdfWriter> Writer;
    QPainter Painter;
    TCanvas Canvas;
    QByteArray JobQueue;
    std::vector<std::pair<QByteArray, QByteArray>> JobOptions;

    bool Selected() const { return Device != nullptr; }

    // The page as the next job lays it out: the paper and orientation chosen, inside the queue's
    // unprintable margins for that paper (none when the queue does not take that size).
    QPageLayout Layout(TPrinterOrientation orientation) {
        const QPageSize size = PageSizeOf(PaperWidth, PaperHeight);
        if (!Device || !Device->setPageSize(size))
            return QPageLayout(size, ToQOrientation(orientation), QMarginsF(), QPageLayout::Point);
        Device->setPageOrientation(ToQOrientation(orientation));
        const QPageLayout device = Device->pageLayout();
        return QPageLayout(size, ToQOrientation(orientation), device.minimumMargins(), device.units());
    }

    int Resolution() const { return Device ? Device->resolution() : 0; }

    void EndPainting() {
        Canvas.AttachPainter(nullptr);
        if (Painter.isActive())
            Painter.end();
        Writer.reset();
    }

    void DropJob() {
        EndPainting();
        JobFile.reset();
        JobOptions.clear();
    }
};

TPrinter::TPrinter() : FImpl(std::make_unique<Impl>()) {}

TPrinter::~TPrinter() {
    FImpl->DropJob();
}

void TPrinter::PrintersNeeded() {
    if (FPrintersRead)
        return;
    EnsureGuiApplication();
    FPrinters.clear();
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        FPrinters.push_back(name.toStdString());
    FPrintersRead = true;
}

const std::vector<std::string> &TPrinter::Printers() {
    PrintersNeeded();
    return FPrinters;
}

void TPrinter::Refresh() {
    const std::string selected = FPrinterIndex >= 0 ? FPrinters[FPrinterIndex] : std::string();
    FPrintersRead = false;
    PrintersNeeded();
    FPrinterIndex = -1;
    for (size_t i = 0; i < FPrinters.size() && !selected.empty(); ++i) {
        if (FPrinters[i] == selected)
            FPrinterIndex = static_cast<int>(i);
    }
    if (FPrinterIndex < 0 && !FPrinting)
        FImpl->Device.reset();
}

std::string TPrinter::DefaultPrinterName() {
    EnsureGuiApplication();
    return QPrinterInfo::defaultPrinterName().toStdString();
}

void TPrinter::SelectDefaultOnce() {
    if (FSelectionMade)
        return;
    FSelectionMade = true;
    SetPrinterIndex(-1);
}

int TPrinter::GetPrinterIndex() {
    SelectDefaultOnce();
    return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int index) {
    PrintersNeeded();
    FSelectionMade = true;
    if (FPrinting)
        throw EPrinter("Cannot change the printer while printing");
    if (index < -1 || index >= static_cast<int>(FPrinters.size()))
        throw EPrinter("Printer index out of range");
    if (index == -1) {
        const std::string name = DefaultPrinterName();
        for (size_t i = 0; i < FPrinters.size(); ++i) {
            if (FPrinters[i] == name)
                index = static_cast<int>(i);
        }
    }
    FPrinterIndex = index;
    ResetSettings();
}

std::string TPrinter::GetPrinterName() {
    const int index = GetPrinterIndex();
    return index >= 0 ? FPrinters[index] : std::string();
}

void TPrinter::ResetSettings() {
    if (FPrinting)
        throw EPrinter("Cannot change the printer settings while printing");
    Impl &d = *FImpl;
    d.Device.reset();
    FCopies = 1;
    FOrientation = TPrinterOrientation::poPortrait;
    d.PaperWidth = DefaultPaperWidth;
    d.PaperHeight = DefaultPaperHeight;
    if (FPrinterIndex < 0)
        return;
    EnsureGuiApplication();
    d.Info = QPrinterInfo::printerInfo(ToQString(FPrinters[FPrinterIndex]));
    if (d.Info.isNull())
        return;
    d.Device = std::make_unique<QPrinter>(d.Info, QPrinter::HighResolution);
    const QSizeF paper = d.Info.defaultPageSize().size(QPageSize::Millimeter);
    if (!paper.isEmpty()) {
        d.PaperWidth = paper.width();
        d.PaperHeight = paper.height();
    }
}

bool TPrinter::HasSettings() {
    if (GetPrinterIndex() < 0 || !FImpl->Selected())
        return false;
    return !QPrinterInfo::printerInfo(ToQString(FPrinters[FPrinterIndex])).isNull();
}

void TPrinter::SetCopies(int value) {
    FCopies = std::max(1, value);
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
    FOrientation = value;
}

void TPrinter::SetPaperSize(double widthMM, double heightMM) {
    if (std::isfinite(widthMM) && widthMM > 0)
        FImpl->PaperWidth = widthMM;
    if (std::isfinite(heightMM) && heightMM > 0)
        FImpl->PaperHeight = heightMM;
}

void TPrinter::GetPaperSize(double &widthMM, double &heightMM) const {
    widthMM = FImpl->PaperWidth;
    heightMM = FImpl->PaperHeight;
}

bool TPrinter::GetDeviceMetrics(TPrinterDeviceMetrics &metrics) {
    if (!HasSettings())
        return false;
    const int dpi = FImpl->Resolution();
    if (dpi <= 0)
        return false;
    const QPageLayout layout = FImpl->Layout(FOrientation);
    // Millimetres: Qt rounds page sizes in points to whole points.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const double scale = dpi / 25.4;
    metrics.DpiX = dpi;
    metrics.DpiY = dpi;
    metrics.PaperWidth = Pixels(full.width() * scale);
    metrics.PaperHeight = Pixels(full.height() * scale);
    metrics.PageLeft = Pixels(paint.left() * scale);
    metrics.PageTop = Pixels(paint.top() * scale);
    metrics.PageWidth = Pixels(paint.width() * scale);
    metrics.PageHeight = Pixels(paint.height() * scale);
    return true;
}

std::string TPrinter::GetPortName() {
    const std::string name = GetPrinterName();
    if (name.empty())
        return {};
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (dest == nullptr)
        return {};
    const char *uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    std::string result = uri != nullptr ? uri : "";
    cupsFreeDests(1, dest);
    return result;
}

void TPrinter::CheckPrinting(const char *operation) const {
    if (!FPrinting)
        throw EPrinter(std::string("Printer is not printing (") + operation + ")");
}

void TPrinter::BeginDoc() {
    if (FPrinting)
        throw EPrinter("Printing in progress");
    if (!HasSettings())
        throw EPrinter("No printer is selected");
    Impl &d = *FImpl;
    const int dpi = d.Resolution();
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/kp-print-XXXXXX.pdf");
    if (!file->open())
        throw EPrinter("Cannot create the print file: " + file->errorString().toStdString());
    const QPageLayout layout = d.Layout(FOrientation);
    auto writer = std::make_unique<QPdfWriter>(file.get());
    writer->setResolution(dpi);
    writer->setPageLayout(layout);
    writer->setTitle(ToQString(FTitle));
    writer->setCreator(QStringLiteral("KPLib"));
    if (!d.Painter.begin(writer.get()))
        throw EPrinter("Cannot start the print job");

    d.JobQueue = d.Info.printerName().toUtf8();
    d.JobOptions.clear();
    d.JobOptions.emplace_back("media", MediaName(d.Info, layout.pageSize()));
    if (FCopies > 1) {
        d.JobOptions.emplace_back("copies", QByteArray::number(FCopies));
        // Uncollated copies are left to the device, and many (PDF writers among them) make none.
        d.JobOptions.emplace_back("collate", "true");
    }
    const QStringList sheet = d.Device->printEngine()->property(CupsOptionsProperty).toStringList();
    for (qsizetype i = 0; i + 1 < sheet.size(); i += 2)
        d.JobOptions.emplace_back(sheet[i].toUtf8(), sheet[i + 1].toUtf8());

    d.JobFile = std::move(file);
    d.Writer = std::move(writer);
    d.Canvas.AttachPainter(&d.Painter);
    FPrinting = true;
    FPageNumber = 1;
}

void TPrinter::NewPage() {
    CheckPrinting("NewPage");
    if (!FImpl->Writer->newPage())
        throw EPrinter("Cannot start a new page");
    ++FPageNumber;
}

TCanvas *TPrinter::GetCanvas() {
    CheckPrinting("Canvas");
    return &FImpl->Canvas;
}

void TPrinter::EndDoc() {
    CheckPrinting("EndDoc");
    Impl &d = *FImpl;
    FPrinting = false;
    FPageNumber = 0;
    d.EndPainting();
    const QByteArray path = d.JobFile->fileName().toLocal8Bit();
    d.JobFile->close();

    int count = 0;
    cups_option_t *options = nullptr;
    for (const auto &[name, value] : d.JobOptions)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const QByteArray title = FTitle.empty() ? QByteArray("KPLib") : ToQString(FTitle).toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, d.JobQueue.constData(), path.constData(),
                                   title.constData(), count, options);
    cupsFreeOptions(count, options);
    const std::string queue = d.JobQueue.toStdString();
    d.DropJob();
    if (job <= 0)
        throw EPrinter("The print job was not accepted by \"" + queue + "\": " + cupsLastErrorString());
}

void TPrinter::Abort() {
    if (!FPrinting)
        return;
    FPrinting = false;
    FPageNumber = 0;
    FImpl->DropJob();
}

bool TPrinter::ExecuteSetup() {
    if (FPrinting || !HasSettings())
        return false;
    EnsureGuiApplication();
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    Impl &d = *FImpl;
    d.Device->setPageLayout(d.Layout(FOrientation));
    d.Device->setCopyCount(FCopies);
    QPageSetupDialog dialog(d.Device.get());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout chosen = d.Device->pageLayout();
    const QSizeF paper = chosen.pageSize().size(QPageSize::Millimeter);
    SetPaperSize(paper.width(), paper.height());
    FOrientation = chosen.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                  : TPrinterOrientation::poPortrait;
    return true;
}

TPrinter *Printer() {
    // Never freed: Qt's print support and the application object may be gone at exit.
    static TPrinter *printer = new TPrinter();
    return printer;
}

} // namespace kp
