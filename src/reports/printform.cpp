/*
 * Turns one ECG record into an A4 PDF report of chosen sections, writes it to disk and, for the
 * USB target, hands the file to a print program. setDocument copies samples, metadata and stored
 * analysis results into members; the buttons then change target, layout, speed and gain, and
 * updateForm works out what is available and how much paper it takes. A print run goes from
 * handleButtonPrint into createPDF and blocks until it ends. The estimate on the form and the
 * "page of pages" figures rest on the same measuring and counting methods, so drawing and counting
 * have to change together.
 */
#include "reports/printform.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "model/reasontext.h"
#include "model/ubppacket.h"
#include "reports/drawhelpers.h"
#include "reports/drawplots.h"
#include "reports/ecgbufferhelpers.h"
#include "reports/leadsystems.h"
#include "reports/packetbuffer.h"
#include "reports/printchannellist.h"
#include "reports/rrintervals.h"
#include "reports/texthelpers.h"
#include "settings/wholefilewriter.h"

#include "ui_printform.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSettings>

#include <cmath>
#include <exception>
#include <limits>

namespace {

// The three looks of a button: available, current choice and unavailable. A fixed style sheet does
// not change by itself when a button is disabled, so code that calls setEnabled(false) on one of
// these buttons has to set the last style as well.
const char* const NormalStyle = "color:#efefef; background-color:#7f7f7f; border-radius:5px; border:0px;";
const char* const SelectedStyle = "color:#efefef; background-color:#405070; border-radius:5px; border:0px;";
const char* const UnavailableStyle = "color:gray; background-color:#0f0f0f; border-radius:5px; border:0px;";

// The paper speeds and gains the dialog's buttons offer.
bool isOfferedSpeed(double speed)
{
    // Exact comparison works here because all five values, 12.5 included, have an exact binary
    // form. A NaN compares false and so counts as not offered. The list has to match the speed
    // table in updatePrintModes, or an accepted speed would leave no button highlighted.
    return speed == 5.0 || speed == 10.0 || speed == 12.5 || speed == 25.0 || speed == 50.0;
}
bool isOfferedGain(double gain)
{
    // Same rule as for the speeds: the list must match the gain table in updatePrintModes. Being
    // on it does not make a gain usable in every layout; updatePrintModes lowers it where needed.
    return gain == 2.5 || gain == 5.0 || gain == 10.0 || gain == 20.0 || gain == 40.0;
}

// An A4 portrait writer with 10 mm margins at 96 dpi, as every report page.
void setUpWriter(QPdfWriter& writer)
{
    // A4 is 210 x 297 mm, so the margins leave 190 x 277 mm to draw on. Those are the figures
    // measurePage gets from the device. pageGeometry and createPDF both set up their writer here,
    // which keeps the estimated and the drawn layout equal.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(96);
    writer.setTitle(QStringLiteral("ЭКГ"));
    writer.setCreator(QStringLiteral("Просмотрщик ЭКГ"));
}

// Builds the text shown for the USB target: printer name, selection option and resolution. An
// empty result means there is no default printer, and updateTargetSelection then shows its "not
// chosen" text.
QString defaultSystemPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        return QString();
    // The QPrinter is created just to ask for its option and resolution; nothing is printed
    // through it.
    QPrinter printer(info, QPrinter::ScreenResolution);
    return info.printerName() + QLatin1Char(' ') + printer.printerSelectionOption()
        + QString::number(printer.resolution()) + QStringLiteral("DPI");
}

// The form's size as drawn; it grows only where its rows need more.
constexpr int FormWidth = 480;
constexpr int FormMaxWidth = 527;
constexpr int FormHeight = 650;

// The captions' colours, as a style sheet of the form's own. Under the
// application's style sheet the form's widgets take the application's
// palette rather than the form's (dark text on the form's black), and a
// palette set on a widget is dropped whenever it is polished anew, as when
// the form goes into its caller's dialog. Labels read #efefef; a section box
// reads #efefef while it is chosen and available (its section active), grey
// otherwise.
const char* const CaptionStyle = "QLabel { color: #efefef; }"
                                 "QCheckBox { color: gray; }"
                                 "QCheckBox:checked:enabled { color: #efefef; }";

// A figure of the summary: "-" where there is no interval to compute it from.
QString intervalFigure(bool any, double value)
{
    // Six significant digits without trailing zeros: 812.5 stays "812.5" and 800 becomes "800".
    return any ? QString::number(value, 'g', 6) : QStringLiteral("-");
}

} // namespace

// Lays out the page from the painter's current font and device, so the font must be set and
// DrawHelpers::initPainter must have run before the call. Another font would move the top edge and
// the left edge of the plot, and with them the number of seconds per page.
printform::PageGeometry printform::measurePage(QPainter& painter, double speed, int rate)
{
    PageGeometry g;
    const QFontMetrics metrics = painter.fontMetrics();
    g.cw = metrics.averageCharWidth();
    g.h = metrics.height();
    g.top = g.h + 24;
    g.width = painter.device()->widthMM();
    g.height = painter.device()->heightMM();
    // Trims the width to a multiple of 5 and takes 1 off because the right edge of a QRect belongs
    // to it. A width of 190 gives 189, and 193 gives 189 too, so columns 0 to 189 make 190.
    g.right = g.width - (g.width % 5) - 1;
    g.bottom = g.height - 1;
    g.names = QRect(QPoint(4 * g.cw, g.top), QPoint(g.right, g.bottom));
    g.plot = QRect(QPoint(4 * g.cw + 10, g.top), QPoint(g.right, g.bottom));
    // The + 1 counts both edge columns. With cw 2 and right 189 the plot starts at 18 and is 172
    // wide; at 25 mm/s that is 6.88 s, cut to 6 s, or 3000 samples at 500 Hz and about 17.4
    // samples per mm.
    g.plotWidth = g.right - (4 * g.cw + 10) + 1;
    // Whole seconds that fit on the plot at the real speed: a trace never
    // runs past the grid, and the next page goes on where this one ends.
    if (std::isfinite(speed) && speed > 0 && g.plotWidth > 0)
        g.secondsPerPage = static_cast<int>(std::min(std::floor(g.plotWidth / speed), 1.0e6));
    const int samplesRate = rate > 0 ? rate : 500;
    g.samplesPerPage = g.secondsPerPage * samplesRate;
    g.samplesPerMm = g.plotWidth > 0 ? static_cast<double>(g.samplesPerPage) / g.plotWidth : 0.0;
    return g;
}

// Measures a page without producing one: a throwaway writer in memory gets the same setup, painter
// and font as createPDF, so the metrics come out the same. The updateForm path uses it for the
// page estimate before any PDF exists.
printform::PageGeometry printform::pageGeometry(double speed, int rate)
{
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter writer(&scratch);
    setUpWriter(writer);
    QPainter painter(&writer);
    DrawHelpers::initPainter(painter);
    painter.setFont(DrawHelpers::getPdfFont());
    const PageGeometry g = measurePage(painter, speed, rate);
    // Ended by hand while the writer and the scratch buffer still exist; g is already a plain copy
    // of the figures.
    painter.end();
    return g;
}

// Builds the form, wires the buttons and restores the saved choices. No record is loaded yet, so
// the print button stays disabled until setDocument has run.
printform::printform(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::print_form)
    , m_defaultPrinter(&defaultSystemPrinter)
{
    ui->setupUi(this);
    // Set only after setupUi, because change events can reach fitToCaptions while the layout is
    // still half built. setFont and setStyleSheet below cause such events too, and by then the
    // form may be measured.
    m_formBuilt = true;
    // Shows the printer's name as the system gives it: never markup.
    ui->label_selected_printer->setTextFormat(Qt::PlainText);
    // The form's font is not installed here; the report's own family is.
    setFont(QFont(DrawHelpers::getPdfFont().family(), 12));
    setStyleSheet(QLatin1String(CaptionStyle));
    m_documentLoaded = false;
    ui->pushButton_stop->hide();

    connect(ui->pushButton_Cancel, &QPushButton::released, this, &printform::handleButtonBack);
    connect(ui->pushButton_termo, &QPushButton::released, this, [this] { setTarget(1); });
    connect(ui->pushButton_pdf, &QPushButton::released, this, &printform::handleSelectPDF);
    connect(ui->pushButton_usb, &QPushButton::released, this, &printform::handleSelectUSB);
    // The boxes carry no value in the connection: updateListAnalizes reads their checked state on
    // every update. The signal is released, which setChecked does not emit, so loadSettings can
    // set the boxes without starting an update for each one.
    for (QCheckBox* box : {ui->checkBox_QR, ui->checkBox_header, ui->checkBox_plots, ui->checkBox_measures,
                           ui->checkBox_rhytmogram, ui->checkBox_histogram, ui->checkBox_scattergram,
                           ui->checkBox_tkc, ui->checkBox_report, ui->checkBox_autoanalize})
        connect(box, &QCheckBox::released, this, &printform::updateForm);
    connect(ui->pushButton_print, &QPushButton::released, this, &printform::handleButtonPrint);
    connect(ui->pushButton_stop, &QPushButton::released, this, &printform::handleButtonStop);
    // Ties a button to a number: on release the value goes into the given member and the form is
    // refreshed. The lambda keeps a raw pointer to a member of this form; passing this as the
    // context ends the connection together with the form, so the pointer cannot outlive it.
    const auto onRelease = [this](QPushButton* button, double* member, double value) {
        connect(button, &QPushButton::released, this, [this, member, value] {
            *member = value;
            updateForm();
        });
    };
    // The numbers are the m_drawMode values. The same 0, 1 and 2 are cast to DrawPlots::DrawMode
    // for drawing and stand for 1, 2 and 4 passes over the record when pages are counted.
    const std::pair<QPushButton*, int> modes[] = {
        {ui->pushButton_mode_1x12, 0}, {ui->pushButton_mode_2x6, 1}, {ui->pushButton_mode_4x3, 2}};
    for (const auto& mode : modes) {
        const int value = mode.second;
        connect(mode.first, &QPushButton::released, this, [this, value] {
            m_drawMode = value;
            updateForm();
        });
    }
    onRelease(ui->pushButton_speed_5, &m_paperSpeed, 5);
    onRelease(ui->pushButton_speed_10, &m_paperSpeed, 10);
    onRelease(ui->pushButton_speed_12, &m_paperSpeed, 12.5);
    onRelease(ui->pushButton_speed_25, &m_paperSpeed, 25);
    onRelease(ui->pushButton_speed_50, &m_paperSpeed, 50);
    onRelease(ui->pushButton_gain_2, &m_gainMode, 2.5);
    onRelease(ui->pushButton_gain_5, &m_gainMode, 5);
    onRelease(ui->pushButton_gain_10, &m_gainMode, 10);
    onRelease(ui->pushButton_gain_20, &m_gainMode, 20);
    onRelease(ui->pushButton_gain_40, &m_gainMode, 40);
    onRelease(ui->pushButton_resp_10, &m_respCoeff, 10);
    onRelease(ui->pushButton_resp_100, &m_respCoeff, 100);

    m_pdfFileName.clear();
    m_documentLoaded = false;
    // Needed before loadSettings, whose updateForm call already measures a page with this rate.
    m_samplingFrequency = 500;
    loadSettings();
    fitToCaptions();
}

// Makes a form without a parent, so the caller owns it and has to delete it. The record is loaded
// before the PDF target is chosen, and each of the three calls refreshes the form. Nothing is
// written until the print button's handler runs.
printform* printform::forPDFFile(const ECGDocument& record, const QString& pdfFileName)
{
    auto* form = new printform();
    form->setDocument(record);
    form->setPDFFileName(pdfFileName);
    form->handleSelectPDF();
    return form;
}

// Frees the generated ui holder and the sample buffer. The widgets themselves are children of the
// form and go with the QWidget base. m_buffer may be null here when no record was ever set.
printform::~printform()
{
    qDebug() << "printform destructor";
    delete ui;
    delete m_buffer;
}

// Replaces the lookup of the default printer's name. An empty function puts the system lookup
// back, so m_defaultPrinter stays callable. The refresh shows the new name at once if the USB
// target is chosen.
void printform::setDefaultPrinterSource(std::function<QString()> source)
{
    m_defaultPrinter = source ? std::move(source) : std::function<QString()>(&defaultSystemPrinter);
    updateForm();
}

// Keeps texts and size right when the language, font or style changes. On a language change the
// order matters: retranslateUi puts back the designer's texts, updateForm then writes the computed
// ones over them, and fitToCaptions measures last, when the final captions are in place.
void printform::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LanguageChange:
        ui->retranslateUi(this);
        // The texts the form sets itself (chosen printer, paper count).
        updateForm();
        // The outer window is renamed only if showEvent gave it its title and the form still sits
        // in it. A title set by the caller is left alone.
        if (m_titledWindow && m_titledWindow == window())
            m_titledWindow->setWindowTitle(windowTitle());
        fitToCaptions();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        fitToCaptions();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// Fits the form once more before it appears and lends its title to a surrounding window that has
// none. That window is remembered in m_titledWindow so a later language change can update the
// title.
void printform::showEvent(QShowEvent* event)
{
    fitToCaptions();
    QWidget* top = window();
    if (top != this && top->windowTitle().isEmpty()) {
        top->setWindowTitle(windowTitle());
        m_titledWindow = top;
    }
    QWidget::showEvent(event);
}

void printform::fitToCaptions()
{
    // Called from the form's own events, some of them while setupUi still
    // builds the form.
    if (!m_formBuilt || layout() == nullptr)
        return;
    // The layout's own minimum decides whether the captions fit. A needed width of 400 gives a
    // form between 480 and 527 wide, while 560 sets both limits to 560. The height has one value
    // for both limits, so it cannot be resized by hand.
    const QSize needed = layout()->totalMinimumSize();
    const int width = std::max(FormWidth, needed.width());
    const int height = std::max(FormHeight, needed.height());
    setMinimumSize(width, height);
    setMaximumSize(std::max(FormMaxWidth, width), height);
}

// Guard for the print path. Both conditions count: the flag says setDocument ran to its end, the
// pointer that a buffer is there. The operation name is used for the log alone.
bool printform::hasRecord(const char* operation) const
{
    if (m_documentLoaded && m_buffer != nullptr)
        return true;
    qDebug().nospace() << "printform::" << operation << " without a record: nothing to print";
    return false;
}

// Target numbers: 0 nothing chosen, 1 thermal printer, 2 USB, 3 PDF file. The choice is held in
// memory and reaches the settings when a print run starts.
void printform::setTarget(int target)
{
    m_selectedPrinter = target;
    updateForm();
}

// Takes over everything the report needs from the record, so later printing works from the members
// alone. The order matters: rate and buffer come first, the beat count needs the filled buffer,
// and updateForm runs last because the available sections depend on beat count, lead system and
// conclusion.
void printform::setDocument(const ECGDocument& record)
{
    // The pointer is cleared straight after the delete. If the allocation below throws, the
    // destructor then does not free the old buffer twice and hasRecord reports that there is
    // nothing to print.
    delete m_buffer;
    m_buffer = nullptr;
    const RecordedSampleArray& samples = record.constSampleArray();
    const int count = samples.numECGSamples();
    // An empty record still gets a buffer with room for one packet, so m_buffer is not null once
    // this line is done. Code further down tests the sample count, not the pointer alone, to tell
    // an empty record.
    m_buffer = new PacketBuffer(static_cast<unsigned long>(std::max(count, 1)));
    m_buffer->clean();
    m_hasResp = samples.leadSystem().hasResp();
    m_samplingFrequency = record.samplingFrequency();
    // A rate of zero or less would break the divisions by it further on, such as the length in
    // seconds. 500 is also the fallback in measurePage and countTotalPaperLength.
    if (m_samplingFrequency <= 0) {
        qDebug() << "printform::setDocument sampling frequency" << m_samplingFrequency << "taken as 500";
        m_samplingFrequency = 500;
    }

    {
        // The braces end the life of this sample vector as soon as the packets are built, before
        // the record is serialized below.
        const std::vector<RecordedSample> copy = samples.rawSamples();
        qint32 running = 0;
        qint32 base = 0;
        int validCount = 0;
        int copied = 0;
        for (const RecordedSample& sample : copy) {
            // Respiration is stored relative to the first valid value, and an invalid sample
            // repeats the last figure. The series 500, invalid, 530 becomes 0, 0, 30. Samples
            // before the first valid one get 0.
            if (sample.rheoSample.isValid()) {
                if (validCount == 0) {
                    base = sample.rheoSample.value();
                    running = 0;
                } else {
                    // Subtracted in 64 bits, since the difference of two 32-bit values can exceed
                    // 32 bits and signed overflow is undefined.
                    running = static_cast<qint32>(static_cast<qint64>(sample.rheoSample.value()) - base);
                }
                ++validCount;
            }
            UBPpacket frame;
            // Channel names count from 1 and the packet's channels from 0, so name 1 goes to
            // channels[0].
            for (int c = 0; c < UBPpacket::ChannelCount; ++c)
                frame.channels[c] = sample.ecgSample[static_cast<ECGChannelNames>(c + 1)];
            frame.resp = running;
            frame.pacemaker = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker);
            frame.qrs = sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat);
            m_buffer->addPacket(frame);
            ++copied;
        }
        qDebug() << copied << "samples copied to buffer";
    }
    m_leadConversion = record.leadSystem();
    m_metaData = ECGMetaData(record);

    // The analysis results travel in the record's own file format: the
    // record is written into a container in memory and the results read
    // back from it, only when the container holds an analysis.
    m_mirvanData.clear();
    // A failure to serialize or read back costs only the analysis results, not the record. The
    // data is cleared again in the handler because loadFromFile may have filled part of it, and
    // code below takes "not empty" to mean usable results.
    try {
        const QByteArray bytes = NelvoFileFormat::instance()->SerializeDocument(record);
        cardioFile file;
        if (file.loadFromBuffer(bytes) == 0 && m_mirvanData.isAutoAnalizeExists(&file))
            m_mirvanData.loadFromFile(&file);
    } catch (const std::exception& error) {
        qDebug() << "printform::setDocument analysis results not read:" << error.what();
        m_mirvanData.clear();
    }

    m_bufferStart = 0;
    // Both figures stay 0 for an empty record. Start and size are then equal, which is how
    // updateListAnalizes knows there is nothing to plot.
    m_bufferSize = count > 0 ? m_buffer->getBufferSize(static_cast<unsigned long>(m_bufferStart)) : 0;
    m_sampleCount = static_cast<unsigned long long>(count);
    m_qrsCount = count > 0 ? EcgBufferHelpers::countQRS(m_buffer, static_cast<unsigned long>(m_bufferStart),
                                                         static_cast<unsigned long>(m_bufferSize))
                           : 0;

    const DeviceData& device = m_metaData.getDeviceData();
    const PatientData& patient = m_metaData.getPatientData();
    QStringList lines;
    // The division is between integers, so the length is in whole seconds: 5250 samples at 500 Hz
    // show as 10. It relies on the rate having been made positive above.
    lines << tr("загружено ") + QString::number(m_sampleCount) + tr(" отсчетов, ")
            + QString::number(m_sampleCount / static_cast<unsigned long long>(m_samplingFrequency)) + tr(" сек, ")
            + QString::number(m_qrsCount) + tr(" RR.");
    lines << tr("Устройство:") + device.getDeviceModel() + QStringLiteral(" S/N:") + device.getDeviceSerial();
    m_leadSystem = static_cast<int>(device.getLeadSystem());
    lines << tr("Система отведений") + QStringLiteral(": ")
            + LeadSystems::leadSystemName(static_cast<LeadSystems::LeadSystem>(m_leadSystem));
    const QString name = patient.getFullName(0);
    if (!name.isEmpty())
        lines << tr("Пациент: ") + name;
    if (!patient.getIdent().isEmpty())
        lines << tr("ОМС: ") + patient.getIdent();
    const QString clinic = m_metaData.getDoctorData().getClinic();
    if (!clinic.isEmpty())
        lines << tr("ЛПУ: ") + clinic;
    m_conclusion = patient.getDoctorReport();
    if (!m_conclusion.isEmpty())
        lines << tr("Заключение: ") + m_conclusion;
    // The dialog starts with the speed and gain stored in the record. Values that no button offers
    // fall back to 25 and 10, so one button of each row can be shown as chosen.
    m_paperSpeed = device.getPaperSpeed();
    m_gainMode = device.getGainMode();
    if (!isOfferedSpeed(m_paperSpeed)) {
        qDebug() << "printform::setDocument paper speed" << m_paperSpeed << "taken as 25";
        m_paperSpeed = 25.0;
    }
    if (!isOfferedGain(m_gainMode)) {
        qDebug() << "printform::setDocument gain" << m_gainMode << "taken as 10";
        m_gainMode = 10.0;
    }
    if (device.isPeacemakerDetected())
        lines << tr("ОБНАРУЖЕН КАРДИОСТИМУЛЯТОР!");
    if (device.isWireBreakDetected())
        lines << tr("ОБНАРУЖЕН ОБРЫВ ЭЛЕКТРОДОВ!");
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    // insertText on the cursor puts the lines in as plain text, so characters such as < in a
    // patient's name show as they are.
    ui->file_info->textCursor().insertText(text);

    // Set just before the refresh, because updateForm keeps the print button disabled while it is
    // false.
    m_documentLoaded = true;
    updateForm();
}

void printform::setPDFFileName(const QString& name)
{
    m_pdfFileName = name;
    updateForm();
}

// Restores target, layout and section choices from the user's settings. Speed, gain and
// respiration scale are not stored; speed and gain come from the record.
void printform::loadSettings()
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_settingsName, QString());
        m_selectedPrinter = settings.value(QStringLiteral("SelectedPrinter"), 0).toInt();
        m_drawMode = settings.value(QStringLiteral("DrawMode"), 0).toInt();
        // A value no button stands for would leave the form without a choice.
        if (m_selectedPrinter < 0 || m_selectedPrinter > 3)
            m_selectedPrinter = 0;
        if (m_drawMode < 0 || m_drawMode > 2)
            m_drawMode = 0;
        const std::pair<const char*, std::pair<bool*, QCheckBox*>> keys[] = {
            {"Print_QR", {&m_printQR, ui->checkBox_QR}},
            {"Print_Header", {&m_printHeader, ui->checkBox_header}},
            {"Print_Plots", {&m_printPlots, ui->checkBox_plots}},
            {"Print_Measures", {&m_printMeasures, ui->checkBox_measures}},
            {"Print_Rhytmogram", {&m_printRhytmogram, ui->checkBox_rhytmogram}},
            {"Print_Histogram", {&m_printHistogram, ui->checkBox_histogram}},
            {"Print_Scattergram", {&m_printScattergram, ui->checkBox_scattergram}},
            {"Print_TKC", {&m_printTKC, ui->checkBox_tkc}},
            {"Print_Report", {&m_printReport, ui->checkBox_report}},
            {"Print_AutoAnalize", {&m_printAutoAnalize, ui->checkBox_autoanalize}},
        };
        // Defaults go by position and must keep the order of keys above. On a first start only the
        // plots and the measures are chosen.
        const bool defaults[] = {false, false, true, true, false, false, false, false, false, false};
        int i = 0;
        for (const auto& key : keys) {
            *key.second.first = settings.value(QLatin1String(key.first), defaults[i++]).toBool();
            // The box has to be set along with the member, since updateListAnalizes overwrites the
            // member with the box's state in the updateForm call below.
            key.second.second->setChecked(*key.second.first);
        }
    }
    updateForm();
}

// Stores the m_print flags, which say what the user ticked, and not the m_active ones, which also
// depend on the current record. A section that is ticked but unavailable for this record is thus
// still ticked next time. The keys must match those in loadSettings.
void printform::saveSettings()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_settingsName, QString());
    settings.setValue(QStringLiteral("SelectedPrinter"), m_selectedPrinter);
    settings.setValue(QStringLiteral("DrawMode"), m_drawMode);
    settings.setValue(QStringLiteral("Print_QR"), m_printQR);
    settings.setValue(QStringLiteral("Print_Header"), m_printHeader);
    settings.setValue(QStringLiteral("Print_Plots"), m_printPlots);
    settings.setValue(QStringLiteral("Print_Measures"), m_printMeasures);
    settings.setValue(QStringLiteral("Print_Rhytmogram"), m_printRhytmogram);
    settings.setValue(QStringLiteral("Print_Histogram"), m_printHistogram);
    settings.setValue(QStringLiteral("Print_Scattergram"), m_printScattergram);
    settings.setValue(QStringLiteral("Print_TKC"), m_printTKC);
    settings.setValue(QStringLiteral("Print_Report"), m_printReport);
    settings.setValue(QStringLiteral("Print_AutoAnalize"), m_printAutoAnalize);
    // Writes the values out now instead of leaving it to a later moment; the print run that
    // follows can take long.
    settings.sync();
}

// The one place that brings the form in line with its state; setters and button handlers end here.
// The three update calls come first: updatePrintModes may lower the gain, and updateListAnalizes
// sets the active flags that both the print button and the paper estimate depend on.
void printform::updateForm()
{
    updateTargetSelection();
    updatePrintModes();
    updateListAnalizes();
    ui->pushButton_print->setEnabled(true);
    ui->pushButton_print->setStyleSheet(NormalStyle);
    // The QR code counts by its ticked flag because no rule restricts it. The header box is left
    // out, so it does not enable printing by itself.
    const bool anySection = m_printQR || m_activePlots || m_activeMeasures || m_activeRhytmogram
        || m_activeHistogram || m_activeScattergram || m_activeTKC || m_activeReport || m_activeAutoAnalize;
    // The thermal printer is not connected: a run there would write nothing.
    if (m_selectedPrinter == 0 || m_selectedPrinter == 1 || !m_documentLoaded || !anySection) {
        ui->pushButton_print->setEnabled(false);
        ui->pushButton_print->setStyleSheet(UnavailableStyle);
    }
    updatePaperCount();
}

// Highlights the button of the chosen target and writes the line about the printer. All is enabled
// first, then the PDF case takes the header box away again; otherwise the box would stay disabled
// after switching from PDF to another target.
void printform::updateTargetSelection()
{
    ui->pushButton_termo->setEnabled(true);
    ui->pushButton_usb->setEnabled(true);
    ui->pushButton_pdf->setEnabled(true);
    ui->checkBox_header->setEnabled(true);
    // Asked again at each refresh, so a change of the system's default printer shows up without
    // reopening the form.
    const QString printer = m_defaultPrinter ? m_defaultPrinter() : QString();
    m_printerInfo = printer.isEmpty() ? tr("не выбран") : printer;
    switch (m_selectedPrinter) {
    case 0:
        ui->pushButton_termo->setStyleSheet(NormalStyle);
        ui->pushButton_usb->setStyleSheet(NormalStyle);
        ui->pushButton_pdf->setStyleSheet(NormalStyle);
        ui->label_selected_printer->setText(tr("Выбор принтера:"));
        break;
    case 1:
        ui->pushButton_termo->setStyleSheet(SelectedStyle);
        ui->pushButton_usb->setStyleSheet(NormalStyle);
        ui->pushButton_pdf->setStyleSheet(NormalStyle);
        ui->label_selected_printer->setText(tr("Выбран термопринтер"));
        break;
    case 2:
        ui->pushButton_termo->setStyleSheet(NormalStyle);
        ui->pushButton_usb->setStyleSheet(SelectedStyle);
        ui->pushButton_pdf->setStyleSheet(NormalStyle);
        ui->label_selected_printer->setText(tr("USB: ") + m_printerInfo);
        break;
    case 3:
        ui->pushButton_termo->setStyleSheet(NormalStyle);
        ui->pushButton_usb->setStyleSheet(NormalStyle);
        ui->pushButton_pdf->setStyleSheet(SelectedStyle);
        ui->checkBox_header->setEnabled(false);
        ui->label_selected_printer->setText(tr("Выбран PDF-файл"));
        break;
    default:
        break;
    }
}

// Shows layout, speed, gain and respiration scale on their buttons and limits the gain to what the
// layout allows: up to 10 in 1x12, up to 20 in 2x6 and up to 40 in 4x3. It changes m_gainMode as
// well as the display.
void printform::updatePrintModes()
{
    QPushButton* const modes[] = {ui->pushButton_mode_1x12, ui->pushButton_mode_2x6, ui->pushButton_mode_4x3};
    for (QPushButton* button : modes)
        button->setStyleSheet(NormalStyle);
    ui->pushButton_gain_20->setEnabled(true);
    ui->pushButton_gain_40->setEnabled(true);
    if (m_drawMode == 0) {
        ui->pushButton_mode_1x12->setStyleSheet(SelectedStyle);
        ui->pushButton_gain_20->setEnabled(false);
        ui->pushButton_gain_40->setEnabled(false);
    } else if (m_drawMode == 1) {
        ui->pushButton_mode_2x6->setStyleSheet(SelectedStyle);
        ui->pushButton_gain_40->setEnabled(false);
    } else if (m_drawMode == 2) {
        ui->pushButton_mode_4x3->setStyleSheet(SelectedStyle);
    }

    const std::pair<QPushButton*, int> speeds[] = {{ui->pushButton_speed_5, 50},
                                                   {ui->pushButton_speed_10, 100},
                                                   {ui->pushButton_speed_12, 125},
                                                   {ui->pushButton_speed_25, 250},
                                                   {ui->pushButton_speed_50, 500}};
    // Speeds are compared as whole tenths so that 12.5 can stand in an integer table as 125.
    const double speedTenths = std::trunc(m_paperSpeed * 10);
    for (const auto& speed : speeds)
        speed.first->setStyleSheet(speedTenths == speed.second ? SelectedStyle : NormalStyle);

    const std::pair<QPushButton*, int> gains[] = {{ui->pushButton_gain_2, 25},
                                                  {ui->pushButton_gain_5, 50},
                                                  {ui->pushButton_gain_10, 100},
                                                  {ui->pushButton_gain_20, 200},
                                                  {ui->pushButton_gain_40, 400}};
    // This reset must come before the unavailable style is set below, or it would wipe that style
    // out.
    for (const auto& gain : gains)
        gain.first->setStyleSheet(NormalStyle);
    bool gainDone = false;
    // Lowers the gain one step at a time. With 40 chosen, 2x6 turns it into 20 and stops there; in
    // 1x12 the 20 is not available either, so the next block takes it on to 10. The lowered value
    // stays when the layout is changed back to 4x3.
    if (!ui->pushButton_gain_40->isEnabled()) {
        ui->pushButton_gain_40->setStyleSheet(UnavailableStyle);
        if (m_gainMode == 40.0)
            m_gainMode = 20.0;
        if (ui->pushButton_gain_20->isEnabled() && m_gainMode == 20.0) {
            ui->pushButton_gain_20->setStyleSheet(SelectedStyle);
            gainDone = true;
        }
    }
    if (!gainDone && !ui->pushButton_gain_20->isEnabled()) {
        ui->pushButton_gain_20->setStyleSheet(UnavailableStyle);
        if (m_gainMode == 20.0) {
            m_gainMode = 10.0;
            ui->pushButton_gain_10->setStyleSheet(SelectedStyle);
            gainDone = true;
        }
    }
    // Reached when the gain did not land on 20 or 10 above. It is then a gain the layout allows,
    // so the highlight cannot cover an unavailable button.
    if (!gainDone) {
        const double gainTenths = std::trunc(m_gainMode * 10);
        for (const auto& gain : gains)
            if (gainTenths == gain.second)
                gain.first->setStyleSheet(SelectedStyle);
    }

    ui->pushButton_resp_10->setStyleSheet(m_respCoeff == 10.0 ? SelectedStyle : NormalStyle);
    ui->pushButton_resp_100->setStyleSheet(m_respCoeff == 100.0 ? SelectedStyle : NormalStyle);
}

// Reads the section boxes and derives two flags for each: m_print says the box is ticked, m_active
// that it is ticked and the record can supply the section. Drawing and page counting use the
// active flags, apart from the QR code, which any record can have.
void printform::updateListAnalizes()
{
    m_printQR = ui->checkBox_QR->isChecked();
    m_printHeader = ui->checkBox_header->isChecked();
    const auto rule = [](QCheckBox* box, bool allowed, bool& chosen, bool& active) {
        chosen = box->isChecked();
        box->setEnabled(allowed);
        active = allowed && chosen;
    };
    rule(ui->checkBox_plots, m_bufferStart != m_bufferSize, m_printPlots, m_activePlots);
    // Beat counts set the limits: measures need at least 4, and the rhythmogram, histogram,
    // scattergram and typical cycles at least 11. The automatic analysis needs lead system 0 and
    // no more than 989 beats.
    rule(ui->checkBox_measures, m_qrsCount >= 4, m_printMeasures, m_activeMeasures);
    rule(ui->checkBox_rhytmogram, m_qrsCount > 10, m_printRhytmogram, m_activeRhytmogram);
    rule(ui->checkBox_histogram, m_qrsCount > 10, m_printHistogram, m_activeHistogram);
    rule(ui->checkBox_scattergram, m_qrsCount > 10, m_printScattergram, m_activeScattergram);
    rule(ui->checkBox_tkc, m_qrsCount > 10, m_printTKC, m_activeTKC);
    rule(ui->checkBox_report, !m_conclusion.isEmpty(), m_printReport, m_activeReport);
    rule(ui->checkBox_autoanalize, m_leadSystem == 0 && m_qrsCount <= 989, m_printAutoAnalize,
         m_activeAutoAnalize);

    const DeviceData& device = m_metaData.getDeviceData();
    // A detected pacemaker or broken electrode switches off every section computed from the beats,
    // whatever the counts say. Plots, QR code and the doctor's report remain. It has to follow the
    // rules above, which would enable the boxes again; the ticks themselves are kept.
    if (device.isPeacemakerDetected() || device.isWireBreakDetected()) {
        const std::pair<bool*, QCheckBox*> off[] = {{&m_activeMeasures, ui->checkBox_measures},
                                                    {&m_activeAutoAnalize, ui->checkBox_autoanalize},
                                                    {&m_activeRhytmogram, ui->checkBox_rhytmogram},
                                                    {&m_activeHistogram, ui->checkBox_histogram},
                                                    {&m_activeScattergram, ui->checkBox_scattergram},
                                                    {&m_activeTKC, ui->checkBox_tkc}};
        for (const auto& section : off) {
            *section.first = false;
            section.second->setEnabled(false);
        }
    }
    // The boxes' colours follow their checked and enabled states through
    // the form's style sheet: light while active (QR: while chosen), grey
    // otherwise.
}

// Asks the channel list whether this pass has a row to print for the current layout and lead
// system. It tells countTotalPages which passes to skip.
bool printform::passHasRows(int pass) const
{
    return !PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(
                static_cast<DrawPlots::DrawMode>(m_drawMode), pass,
                static_cast<LeadSystems::LeadSystem>(m_metaData.getDeviceData().getLeadSystem()),
                m_leadConversion, true, m_hasResp)
                .isEmpty();
}

// Counts the pages createPDF will draw, so each branch here has its counterpart there. A new or
// split section has to be added in both places, or the total in the page headers is wrong.
int printform::countTotalPages(int samplesPerPage) const
{
    long long n = 0;
    if (m_activePlots && samplesPerPage > 0) {
        // Rounded up, so a started page counts whole: at 3000 samples per page, 30000 samples take
        // 10 pages and 30001 take 11. In 2x6 with rows in both passes that makes 20 and 22.
        const long long perPass = static_cast<long long>(
            std::ceil(static_cast<double>(m_sampleCount) / static_cast<double>(samplesPerPage)));
        const int passes = m_drawMode == 1 ? 2 : m_drawMode == 2 ? 4 : 1;
        // A pass without a printable row draws no page.
        for (int pass = 0; pass < passes; ++pass)
            if (passHasRows(pass))
                n += perPass;
    }
    // Histogram and scattergram share one page, so either or both add 1.
    if (m_activeHistogram || m_activeScattergram)
        ++n;
    if (m_activeRhytmogram)
        ++n;
    if (m_activeTKC)
        ++n;
    // The summary, with the pages its long tables run on to.
    if (m_printQR || m_activeMeasures || m_activeAutoAnalize || m_activeReport)
        n += summaryPageCount();
    // Summed in 64 bits and clipped, because a long record at a high speed could otherwise
    // overflow the int.
    return static_cast<int>(std::min<long long>(n, std::numeric_limits<int>::max()));
}

// Estimates the strip length in mm for the thermal target: the trace at the chosen speed plus a
// fixed length per section.
int printform::countTotalPaperLength() const
{
    long long length = 0;
    if (m_activePlots) {
        const int rate = m_samplingFrequency > 0 ? m_samplingFrequency : 500;
        // 15000 samples at 500 Hz and 25 mm/s give 750 mm, and 766 with the fixed addition. The
        // layouts with several passes print the record one pass after another, so 4x3 makes 3064.
        length = static_cast<long long>(std::floor(static_cast<double>(m_sampleCount) * m_paperSpeed / rate)) + 16;
        if (m_drawMode == 1)
            length *= 2;
        else if (m_drawMode == 2)
            length *= 4;
    }
    if (m_printQR)
        length += 90;
    if (m_printHeader)
        length += 90;
    if (m_activeMeasures)
        length += 35;
    if (m_printReport)
        length += 120;
    if (m_activeHistogram)
        length += 110;
    if (m_activeRhytmogram)
        length += 120;
    if (m_activeScattergram)
        length += 110;
    if (m_printTKC)
        length += 110;
    if (m_printAutoAnalize)
        length += 230;
    return static_cast<int>(std::min<long long>(length, std::numeric_limits<int>::max()));
}

// Shows the estimate in a unit that keeps the number short. Lengths are rounded up: 100 stays 100
// mm, 101 becomes 11 cm, 3064 becomes 307 cm and 10001 becomes 11 m. For the other targets the
// figure is pages, and a figure of 0 clears the label.
void printform::updatePaperCount()
{
    long long figure = 0;
    QString unit;
    if (m_selectedPrinter == 1) {
        const int length = countTotalPaperLength();
        if (length > 10000) {
            figure = (length + 999) / 1000;
            unit = tr("м");
        } else if (length <= 100) {
            figure = length;
            unit = tr("мм");
        } else {
            figure = (length + 9) / 10;
            unit = tr("см");
        }
    } else {
        qDebug() << "m_paperSpeed:" << m_paperSpeed;
        figure = countTotalPages(pageGeometry(m_paperSpeed, m_samplingFrequency).samplesPerPage);
        unit = tr("стр.");
    }
    if (figure > 0)
        ui->label_papercount->setText(QStringLiteral("~ ") + QString::number(figure) + QLatin1Char(' ') + unit);
    else
        ui->label_papercount->clear();
}

void printform::handleButtonBack()
{
    qDebug() << "printform::handleButtonBack";
    emit cancelled();
}

void printform::handleSelectUSB()
{
    m_selectedPrinter = 2;
    updateForm();
}

void printform::handleSelectPDF()
{
    setTarget(3);
}

// Puts the buttons back to their idle state, as handleButtonPrint does itself at the end of a run.
void printform::handleButtonStop()
{
    qDebug() << "handleButtonStop";
    ui->pushButton_print->show();
    ui->pushButton_stop->hide();
    ui->pushButton_Cancel->setEnabled(true);
    updateForm();
}

void printform::slotTimerUpdateStatus() { }

// Runs one whole print and returns when it is over. The settings are saved first, so the choices
// are kept even if printing fails. The result goes out as succeeded or failed; with no record or
// no printable target neither signal is sent.
void printform::handleButtonPrint()
{
    qDebug() << "handleButtonPrint";
    if (!hasRecord("handleButtonPrint"))
        return;
    saveSettings();
    ui->pushButton_print->hide();
    ui->pushButton_stop->show();
    ui->pushButton_Cancel->setEnabled(false);
    m_metaData.modeText = tr("ФАЙЛ");
    // The device data is copied, changed and put back, because createPDF takes the paper speed
    // from m_metaData. Without this the plots would use the speed stored in the record and not the
    // one chosen in the dialog.
    DeviceData device = m_metaData.getDeviceData();
    device.setPaperSpeed(m_paperSpeed);
    device.setGainMode(m_gainMode);
    device.setRespCoeff(m_respCoeff);
    m_metaData.setDeviceData(device);

    // Cleared for each run so that a message left in m_errorText belongs to this run.
    m_errorText.clear();
    bool written = false;
    bool attempted = true;
    if (m_selectedPrinter == 2)
        written = printOnUSB();
    else if (m_selectedPrinter == 3)
        written = printOnPDF();
    else
        attempted = false;

    // The buttons are restored before the signals go out, since a receiver may close or delete the
    // form. For the same reason nothing touches the members after an emit.
    ui->pushButton_print->show();
    ui->pushButton_stop->hide();
    ui->pushButton_Cancel->setEnabled(true);
    updateForm();
    if (!attempted) {
        // Nothing is produced for this target; the caller must not open a
        // file that this run did not write.
        qDebug() << "printform::handleButtonPrint nothing printed for target" << m_selectedPrinter;
        return;
    }
    if (written)
        emit succeeded();
    else
        emit failed();
}

bool printform::printOnPDF()
{
    return createPDF();
}

// Writes the PDF first and then passes its path to the print program, so a file name must be set
// for this target too. The PDF stays on disk whether or not printing works. Each failure past that
// point leaves its reason in m_errorText.
bool printform::printOnUSB()
{
    if (!createPDF())
        return false;
    const QFileInfo program(m_printProgram);
    // Checked ahead of the start so that a missing or non-executable program gives a clear
    // message. The start can still fail, which is why waitForStarted is tested as well.
    if (!program.exists() || !program.isFile() || !program.isExecutable()) {
        m_errorText = tr("Программа печати не найдена: ") + m_printProgram;
        qDebug() << "printform::printOnUSB" << m_errorText;
        return false;
    }
    // Every option and its value a separate argument; the absolute path
    // cannot be taken for an option.
    const QStringList arguments = {QStringLiteral("-o"), QStringLiteral("media=A4"), QStringLiteral("-o"),
                                   QStringLiteral("print-quality=5"), QFileInfo(m_pdfFileName).absoluteFilePath()};
    QProcess process;
    process.start(m_printProgram, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(m_printTimeoutMs)) {
        m_errorText = tr("Программа печати не найдена: ") + m_printProgram;
        qDebug() << "printform::printOnUSB not started:" << process.errorString();
        return false;
    }
    // Closes the program's standard input, so a program that reads it sees the end of input and
    // does not wait for data until the timeout.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(m_printTimeoutMs);
    // A program that overruns is killed, then given up to 5 s to end, so that the QProcess is not
    // destroyed while its child still runs. The output is read after that, so what was said before
    // the kill is still logged.
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    qDebug() << "STD out: " << out;
    qDebug() << "ERR out: " << err;
    if (!finished) {
        // The text names 30 s in words while the wait uses m_printTimeoutMs, so the two have to be
        // changed together.
        m_errorText = tr("Печать не завершена за 30 с");
        return false;
    }
    // The exit code has a meaning only after a normal exit, so a crash is tested first. What the
    // program wrote to its error output becomes the user's message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_errorText = tr("Ошибка печати: ") + err.trimmed();
        return false;
    }
    return true;
}

// Draws the whole report into memory and writes the file at the end, so a failure while drawing
// leaves an existing file of that name untouched. Section order is plots, summary, histogram with
// scattergram, rhythmogram, typical cycles.
bool printform::createPDF()
{
    if (!hasRecord("createPDF"))
        return false;
    QByteArray bytes;
    {
        // The inner block makes the painter, the writer and the buffer go away, in that order,
        // before bytes is written to disk.
        QBuffer target(&bytes);
        target.open(QIODevice::WriteOnly);
        QPdfWriter writer(&target);
        setUpWriter(writer);
        QPainter painter(&writer);
        DrawHelpers::initPainter(painter);
        painter.setFont(DrawHelpers::getPdfFont());
        const PageGeometry g = measurePage(painter, m_metaData.getDeviceData().getPaperSpeed(), m_samplingFrequency);
        qDebug() << "on page:"
                 << "seconds:" << g.secondsPerPage << "packets:" << g.samplesPerPage
                 << "packets in 1 mm:" << g.samplesPerMm;
        const int pageCount = countTotalPages(g.samplesPerPage);
        // The number of the page to be drawn next, starting at 1. The writer opens with its first
        // page ready, so newPage is called only when the number is above 1; calling it for page 1
        // would put a blank sheet in front.
        int page = 1;

        if (m_activePlots && m_buffer != nullptr) {
            const int passes = m_drawMode == 1 ? 2 : m_drawMode == 2 ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass)
                DrawHelpers::drawPlotAllPages(painter, writer, page, pageCount, g.samplesPerMm, g.samplesPerPage,
                                              g.secondsPerPage, g.names, g.plot, m_metaData, m_buffer,
                                              static_cast<unsigned long>(m_bufferStart),
                                              static_cast<unsigned long>(m_sampleCount),
                                              static_cast<DrawPlots::DrawMode>(m_drawMode), pass, m_hasResp,
                                              m_leadConversion, m_samplingFrequency);
        }

        // One set of intervals serves the summary and all the figures. It stays empty for a record
        // without samples, so the code below tests the interval count before it uses a mean.
        RRintervals intervals;
        if (m_buffer != nullptr && m_sampleCount > 0)
            intervals.loadFromBuffer(m_buffer, static_cast<unsigned long>(m_bufferStart),
                                     static_cast<unsigned long>(m_bufferSize), m_samplingFrequency);
        intervals.calculateBaseParameters();

        const auto startPage = [&](const ECGMetaData& meta) {
            if (page > 1)
                writer.newPage();
            DrawHelpers::drawPdfPageHeader(painter, meta, page, pageCount);
            ++page;
        };
        QFont small = DrawHelpers::getPdfFont();
        small.setPointSize(6);
        const int frames = m_buffer != nullptr && m_sampleCount > 0
            ? static_cast<int>(m_buffer->getBufferSize(static_cast<unsigned long>(m_bufferStart),
                                                       static_cast<unsigned long>(m_bufferSize)))
            : 0;

        if (m_printQR || m_activeMeasures || m_activeAutoAnalize || m_activeReport)
            drawSummaryPages(painter, writer, g, intervals, page, pageCount);
        if (m_activeHistogram || m_activeScattergram) {
            startPage(m_metaData);
            painter.setFont(small);
            const int h6 = painter.fontMetrics().height();
            // Splits the space under the header into two equal parts. With height 277 and top 30
            // each is 123 high: the histogram ends at 152, the second caption starts at 153 and
            // the scattergram ends at 270. Both are drawn even if one section alone is active.
            const int half = (g.height - g.top) / 2;
            DrawHelpers::drawTextCenter(painter, QRect(QPoint(4 * g.cw, g.top), QPoint(g.names.right(), g.top + h6)),
                                        tr("Гистограмма") + QStringLiteral(" (")
                                            + QString::number(intervals.getIntervalCount()) + QStringLiteral(" RR)"));
            DrawHelpers::drawHistogram(painter, QRect(QPoint(4 * g.cw, g.top + h6 + 5), QPoint(g.right, g.top + half - 1)),
                                       DrawHelpers::defaultPrinterPalette(), intervals);
            // The small font is set again so the second caption does not depend on what
            // drawHistogram did to the painter.
            painter.setFont(small);
            DrawHelpers::drawTextCenter(painter,
                                        QRect(QPoint(4 * g.cw, g.top + half), QPoint(g.names.right(), g.top + half + h6)),
                                        tr("Скаттерограмма"));
            DrawHelpers::drawScattergram(painter,
                                         QRect(QPoint(4 * g.cw, g.top + half + h6), QPoint(g.right, g.top + 2 * half - 6)),
                                         DrawHelpers::defaultPrinterPalette(), intervals);
        }
        if (m_activeRhytmogram) {
            startPage(m_metaData);
            painter.setFont(small);
            const int h6 = painter.fontMetrics().height();
            DrawHelpers::drawTextCenter(painter, QRect(QPoint(4 * g.cw, g.top), QPoint(g.names.right(), g.top + h6)),
                                        tr("Ритмограмма"));
            DrawHelpers::drawRhytmogram(painter, QRect(QPoint(4 * g.cw, g.top + h6), QPoint(g.right, g.bottom)),
                                        DrawHelpers::defaultPrinterPalette(), m_buffer,
                                        static_cast<unsigned long>(m_bufferStart), static_cast<unsigned long>(frames),
                                        intervals, m_samplingFrequency);
        }
        if (m_activeTKC) {
            const double mean = intervals.getIntervalCount() > 0 ? intervals.getAverage() : 0.0;
            // The speed in mm/s at which a mean cycle would be 25 mm long; the mean is in ms. The
            // next line takes the largest of 50, 25, 10 and 5 below it, which keeps the cycle
            // under 25 mm. A mean of 800 ms gives 32 and so 25 mm/s, or 20 mm per cycle. Without
            // intervals, or below 6, it is 25.
            const double v = mean > 0 ? std::ceil(25000.0 / mean) : 0.0;
            const double speed = v >= 51 ? 50 : v >= 26 ? 25 : v >= 11 ? 10 : v >= 6 ? 5 : 25;
            // A copy, so the gain of 40 and the speed picked above apply to this page and its
            // header, while m_metaData keeps the user's choices.
            ECGMetaData cycleMeta(m_metaData);
            DeviceData device = cycleMeta.getDeviceData();
            device.setGainMode(40);
            device.setPaperSpeed(speed);
            cycleMeta.setDeviceData(device);
            // The mean cycle in samples, rounded up: 800 ms at 500 Hz is 400. It is 0 when there
            // are no intervals.
            const int cycleLength = static_cast<int>(std::ceil(m_samplingFrequency * mean / 1000.0));
            startPage(cycleMeta);
            painter.setFont(small);
            const int h6 = painter.fontMetrics().height();
            DrawHelpers::drawTextCenter(painter, QRect(QPoint(4 * g.cw, g.top), QPoint(g.names.right(), g.top + h6)),
                                        tr("Типичные кардиоциклы"));
            DrawHelpers::drawCardioCyclesPage(painter, QRect(QPoint(4 * g.cw, g.top + h6), QPoint(g.right, g.bottom)),
                                              cycleMeta, cycleLength, m_buffer,
                                              static_cast<unsigned long>(m_bufferStart),
                                              static_cast<unsigned long>(frames), m_samplingFrequency);
        }
        // The painter must be ended before the bytes are complete. If that fails, the method
        // returns without touching the file.
        if (!painter.end()) {
            m_errorText = tr("Не удалось записать PDF-файл: ") + m_pdfFileName;
            return false;
        }
    }
    QString why;
    // The name is tested first, so the writer is not called with an empty path; why is then empty
    // as well.
    if (m_pdfFileName.isEmpty()
        || WholeFileWriter::write(m_pdfFileName, bytes, &why) != WholeFileWriter::Result::Written) {
        // The system's reason (a folder that may not be written, a full
        // disk) on a line of its own, as the other exports give it.
        m_errorText = withReason(tr("Не удалось записать PDF-файл: ") + m_pdfFileName, why, ReasonSpaces::Trimmed);
        qDebug() << "printform::createPDF" << m_pdfFileName << why;
        return false;
    }
    return true;
}

// Composes the summary as a list of lines, each with a y as if the page had no end;
// paginateSummary breaks it into pages. Counting and drawing both start from this list, so a line
// added here is counted without further work.
QList<printform::SummaryLine> printform::summaryLines(const PageGeometry& g, RRintervals& intervals) const
{
    QList<SummaryLine> lines;
    const int h = g.h;
    const QFont font = DrawHelpers::getPdfFont();
    // Keeps the text clear of the figures at the right that drawSummaryPages places. On a width of
    // 190 the axes start at 139 and the text ends at 135; with the QR code the axes move to 84 and
    // the text ends at 80.
    const int lineWidth = m_printQR ? g.width - 110 : g.width - 55;
    int y = g.top + h;
    const auto line = [&](const QString& text, bool elide = false) { lines.append({y, text, elide}); };
    line(tr("Основные параметры:"));
    // Without an interval the statistics hold no value worth printing.
    const bool any = intervals.getIntervalCount() > 0;
    const QString ms = QStringLiteral(" ") + tr("мс");
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("ЧСС:"), any ? QString::number(intervals.getAverageHeartRate()) + QStringLiteral(" ")
                                           + tr("уд./мин")
                                     : QStringLiteral("-")},
        {QStringLiteral("RRкол-во:"), QString::number(intervals.getIntervalCount())},
        {QStringLiteral("RRмин:"), any ? intervalFigure(any, intervals.getMin()) + ms : QStringLiteral("-")},
        {QStringLiteral("RRмакс:"), any ? intervalFigure(any, intervals.getMax()) + ms : QStringLiteral("-")},
        {QStringLiteral("RRмин/макс:"), intervalFigure(any, intervals.getMinToMax())},
        {QStringLiteral("RRср:"), any ? intervalFigure(any, intervals.getAverage()) + ms : QStringLiteral("-")},
    };
    for (const auto& row : rows) {
        y += h;
        line(TextHelpers::widthJustify(row.first, row.second, lineWidth, font));
    }
    if (intervals.getDeltaCount() > 0) {
        y += h;
        line(TextHelpers::widthJustify(QStringLiteral("ΔRRмин:"), QString::number(intervals.getMinCloseDelta()) + ms,
                                       lineWidth, font));
        y += h;
        line(TextHelpers::widthJustify(QStringLiteral("ΔRRмакс:"),
                                       QString::number(intervals.getMaxCloseDelta()) + ms, lineWidth, font));
    }
    if (!m_mirvanData.isEmpty()) {
        QString axesText = tr("Оси: ");
        const std::pair<const char*, double> angles[] = {{"P: ", m_mirvanData.getAngleP()},
                                                         {"QRS: ", m_mirvanData.getAngleQRS()},
                                                         {"T: ", m_mirvanData.getAngleT()}};
        for (const auto& angle : angles)
            if (angle.second != 0)
                axesText += QLatin1String(angle.first) + QString::number(angle.second, 'f', 1)
                    + QStringLiteral("°  ");
        y += h;
        line(axesText);
    }
    // The axes and the QR code are 50 high from the top. This moves the text below them even when
    // few figures were printed, because the rows that follow may use the full width.
    y = std::max(y, g.top + 50);
    y += h;
    if (m_activeAutoAnalize && !m_mirvanData.isEmpty()) {
        for (const QString& row : m_mirvanData.getAllDataTable()) {
            y += h;
            line(row);
        }
        y += h;
        for (const QString& row : m_mirvanData.getDiagnozeTable()) {
            if (row.isEmpty())
                continue;
            y += h;
            // Marked for shortening: the diagnosis rows are cut with an ellipsis at the page width
            // when drawn, and other rows are drawn in full.
            line(row, true);
        }
    }
    if (m_activeReport && !m_conclusion.isEmpty()) {
        y += h;
        y += h;
        line(tr("ЗАКЛЮЧЕНИЕ ВРАЧА:"));
        // The limit is the page width in average characters, 95 for a width of 190 and cw 2. The
        // max guards against dividing by a zero character width.
        for (const QString& row : TextHelpers::splitTextForWidth(m_conclusion, g.width / std::max(1, g.cw))) {
            y += h;
            line(row);
        }
    }
    return lines;
}

// Gives each line a page index from 0 and its y on that page, in the order of the input, so
// callers can match the two lists by index.
QList<QPair<int, int>> printform::paginateSummary(const PageGeometry& g, const QList<SummaryLine>& lines)
{
    // A line that would pass the bottom opens the next page, where the rest
    // goes on one line below the page header.
    QList<QPair<int, int>> placed;
    int page = 0;
    int shift = 0;
    for (const SummaryLine& line : lines) {
        if (line.y - shift > g.bottom) {
            ++page;
            // The shift carries on to the lines after the break. With top 30, h 5 and bottom 276,
            // a line at 280 gets shift 245 and lands at 35 on page 1; the next, at 285, lands at
            // 40.
            shift = line.y - (g.top + g.h);
        }
        placed.append({page, line.y - shift});
    }
    return placed;
}

// Finds out how many pages the summary takes by composing and paginating it without drawing. It
// loads the intervals itself, since the estimate on the form is needed when no print run is under
// way. The steps must match those of createPDF and drawSummaryPages.
int printform::summaryPageCount() const
{
    RRintervals intervals;
    if (m_buffer != nullptr && m_sampleCount > 0)
        intervals.loadFromBuffer(m_buffer, static_cast<unsigned long>(m_bufferStart),
                                 static_cast<unsigned long>(m_bufferSize), m_samplingFrequency);
    intervals.calculateBaseParameters();
    const PageGeometry g = pageGeometry(m_paperSpeed, m_samplingFrequency);
    const QList<QPair<int, int>> placed = paginateSummary(g, summaryLines(g, intervals));
    // Page indices only grow along the list, so the last one plus 1 is the number of pages.
    return placed.isEmpty() ? 1 : placed.last().first + 1;
}

// Draws the summary over as many pages as it needs. page comes in as the next number to use and
// goes out moved on by the pages drawn, so the sections after it continue the numbering.
void printform::drawSummaryPages(QPainter& painter, QPagedPaintDevice& device, const PageGeometry& g,
                                 RRintervals& intervals, int& page, int pageCount)
{
    if (page > 1)
        device.newPage();
    DrawHelpers::drawPdfPageHeader(painter, m_metaData, page, pageCount);
    ++page;
    painter.save();
    painter.setFont(DrawHelpers::getPdfFont());
    // Axes and QR code are squares of 50 at the top right. The axes take the corner unless the QR
    // code is there; then they move 55 to the left, which leaves a gap of 5.
    int axesX = g.width - 51;
    if (m_printQR) {
        DrawHelpers::drawQrCode(painter, g.width - 51, g.top, 50, m_metaData);
        axesX = g.width - 106;
    }
    const QRect axes(QPoint(axesX, g.top), QPoint(axesX + 49, g.top + 49));
    // With stored analysis results the axes are drawn from their angles. Without them they are
    // derived from the samples in the buffer.
    if (m_mirvanData.isEmpty()) {
        DrawHelpers::drawLiveAxes(painter, axes, DrawHelpers::defaultPrinterPalette(), m_buffer,
                                  static_cast<unsigned long>(m_bufferSize), false);
    } else {
        const double t = m_mirvanData.getAngleT();
        const double qrs = m_mirvanData.getAngleQRS();
        const double p = m_mirvanData.getAngleP();
        DrawHelpers::drawAngleAxes(painter, axes, DrawHelpers::defaultPrinterPalette(), p, qrs, t);
    }
    const QList<SummaryLine> lines = summaryLines(g, intervals);
    const QList<QPair<int, int>> placed = paginateSummary(g, lines);
    int current = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (placed.at(i).first != current) {
            current = placed.at(i).first;
            // Restored before the header, so that the header is drawn in the painter state the
            // summary started with; then saved again for the text. Each save keeps its one
            // restore, the last being the one after the loop.
            painter.restore();
            device.newPage();
            DrawHelpers::drawPdfPageHeader(painter, m_metaData, page, pageCount);
            ++page;
            painter.save();
            painter.setFont(DrawHelpers::getPdfFont());
        }
        const QString text = lines.at(i).elide
            ? painter.fontMetrics().elidedText(lines.at(i).text, Qt::ElideRight, g.width)
            : lines.at(i).text;
        painter.drawText(0, placed.at(i).second, text);
    }
    painter.restore();
}
