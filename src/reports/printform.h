#pragma once

// The print and PDF export dialog: a widget that its callers put into a
// modal dialog. It takes a record (setDocument), lets the user choose the
// target, the print mode, paper speed, gain and the report's sections, keeps
// the choices in its options file, and on the print button writes the report
// as a PDF file and, for the system printer, hands that file to the print
// program.
//
// A caller:
//   auto* form = new printform();
//   form->setContentsMargins(0, 0, 0, 0);
//   ... put it into a QDialog through a QVBoxLayout with margin 0 ...
//   form->setDocument(record);
//   form->setPDFFileName(path);
//   connect(form, &printform::succeeded, &dialog, &QDialog::accept);
//   connect(form, &printform::cancelled, &dialog, &QDialog::reject);
//   connect(form, &printform::failed, &dialog, &QDialog::reject); // then show form->errorText()
//
// `succeeded` is emitted only after the PDF file was written (and, for the
// system printer, the print program ended with exit code 0); otherwise
// errorText() holds the reason and `failed` is emitted.

#include "model/leadsystemconversion.h"
#include "reportdata/mirvandata.h"
#include "reports/ecgmetadata.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class ECGDocument;
class PacketBuffer;
class QPagedPaintDevice;
class QPainter;
namespace Ui { class print_form; }

class printform : public QWidget
{
    Q_OBJECT
public:
    // The layout of a lead page, in millimetres of the printable area, for
    // one paper speed and sampling rate. The PDF, the page total in its
    // headers and the dialog's estimate all come from this one computation.
    struct PageGeometry
    {
        int cw = 0;      // the PDF font's average character width
        int h = 0;       // the PDF font's height
        int top = 0;     // top of everything below the page header
        int width = 0;   // printable width W
        int height = 0;  // printable height H
        int right = 0;   // right edge of the grid: a whole number of 5 mm squares
        int bottom = 0;
        QRect names;     // lead names and pulses
        QRect plot;      // traces
        int plotWidth = 0;
        int secondsPerPage = 0;  // whole seconds that fit on the plot at the speed
        int samplesPerPage = 0;  // secondsPerPage * rate
        double samplesPerMm = 0; // samplesPerPage / plotWidth
    };
    // The geometry on a painter already set up for a report page (initPainter
    // and the PDF font).
    static PageGeometry measurePage(QPainter& painter, double speed, int rate);
    // The same on a scratch A4 page set up as the report's.
    static PageGeometry pageGeometry(double speed, int rate);

    explicit printform(QWidget* parent = nullptr);
    ~printform() override;

    // A form over the record that writes the PDF file `pdfFileName`, opened
    // with the PDF file as its target whatever target the options file
    // holds: a road that asked the user for a PDF file sends nothing to a
    // printer. The caller owns the form.
    static printform* forPDFFile(const ECGDocument& record, const QString& pdfFileName);

    void setDocument(const ECGDocument& record);
    void setPDFFileName(const QString& name);

    void loadSettings();
    void saveSettings();

    int countTotalPages(int samplesPerPage) const;
    int countTotalPaperLength() const;

    // Why the last print run failed; empty after a successful run. Callers
    // that hold the form as a plain widget reach it through the meta-object.
    Q_INVOKABLE QString errorText() const { return m_errorText; }

    // Seams: the print program and how long it may run, and where the name
    // of the system's default printer comes from (empty: none).
    void setPrintProgram(const QString& program) { m_printProgram = program; }
    QString printProgram() const { return m_printProgram; }
    void setPrintTimeout(int milliseconds) { m_printTimeoutMs = milliseconds; }
    void setDefaultPrinterSource(std::function<QString()> source);

    // Read-only views for the callers and the tests.
    const ECGMetaData& metaData() const { return m_metaData; }
    const MirvanData& mirvanData() const { return m_mirvanData; }
    PacketBuffer* buffer() const { return m_buffer; }
    int samplingFrequency() const { return m_samplingFrequency; }
    double paperSpeed() const { return m_paperSpeed; }
    double gainMode() const { return m_gainMode; }
    double respCoeff() const { return m_respCoeff; }
    int selectedPrinter() const { return m_selectedPrinter; }
    int drawMode() const { return m_drawMode; }
    int qrsCount() const { return m_qrsCount; }
    QString printerInfo() const { return m_printerInfo; }

signals:
    void cancelled();
    void succeeded();
    void failed();

public slots:
    void slotTimerUpdateStatus();
    void handleButtonBack();
    void updateForm();
    void updateTargetSelection();
    void updatePrintModes();
    void updateListAnalizes();
    void updatePaperCount();
    void handleButtonPrint();
    void handleButtonStop();
    bool createPDF();
    bool printOnPDF();
    bool printOnUSB();
    void handleSelectUSB();
    // The PDF file as the target, as the PDF button chooses it; the PDF
    // export opens the dialog with it chosen.
    void handleSelectPDF();

protected:
    void changeEvent(QEvent* event) override;
    // Gives an untitled window that holds the form the form's title.
    void showEvent(QShowEvent* event) override;

private:
    // One text line of the summary, at its offset from the top of an endless
    // page; a line past the page's bottom goes on a page of its own.
    struct SummaryLine
    {
        int y = 0;
        QString text;
        bool elide = false;
    };
    QList<SummaryLine> summaryLines(const PageGeometry& geometry, class RRintervals& intervals) const;
    // Where each line of the summary stands: the page (0 first) and offset.
    static QList<QPair<int, int>> paginateSummary(const PageGeometry& geometry, const QList<SummaryLine>& lines);
    int summaryPageCount() const;
    void drawSummaryPages(QPainter& painter, QPagedPaintDevice& device, const PageGeometry& geometry,
                          RRintervals& intervals, int& page, int pageCount);
    bool passHasRows(int pass) const;
    void setTarget(int target);
    // The form keeps its 480 x 650 unless its rows need more at its font.
    void fitToCaptions();
    // Without a record there is nothing to print; logs the refusal.
    bool hasRecord(const char* operation) const;

    QString m_settingsName = QStringLiteral("printform.ini");
    QPointer<QWidget> m_titledWindow;
    bool m_formBuilt = false;
    Ui::print_form* ui = nullptr;
    bool m_documentLoaded = false;
    ECGMetaData m_metaData;
    PacketBuffer* m_buffer = nullptr;
    unsigned long long m_bufferStart = 0;
    unsigned long long m_bufferSize = 0;
    unsigned long long m_sampleCount = 0;
    int m_qrsCount = 0;
    int m_leadSystem = 0;
    MirvanData m_mirvanData;
    QString m_conclusion;
    int m_selectedPrinter = 0;
    QString m_printerInfo;

    bool m_printQR = false;
    bool m_printHeader = false;
    bool m_printPlots = true;
    bool m_activePlots = true;
    bool m_printMeasures = true;
    bool m_activeMeasures = true;
    bool m_printRhytmogram = false;
    bool m_activeRhytmogram = false;
    bool m_printHistogram = false;
    bool m_activeHistogram = false;
    bool m_printScattergram = false;
    bool m_activeScattergram = false;
    bool m_printTKC = false;
    bool m_activeTKC = false;
    bool m_printReport = false;
    bool m_activeReport = false;
    bool m_printAutoAnalize = false;
    bool m_activeAutoAnalize = false;

    bool m_hasResp = false;
    LeadSystemConversion m_leadConversion;
    int m_drawMode = 0;
    double m_paperSpeed = 25.0;
    double m_gainMode = 10.0;
    double m_respCoeff = 10.0;
    QString m_pdfFileName;
    int m_samplingFrequency = 500;

    QString m_errorText;
    QString m_printProgram = QStringLiteral("/usr/bin/lpr");
    int m_printTimeoutMs = 30000;
    std::function<QString()> m_defaultPrinter;
};
