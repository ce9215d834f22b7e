/*
 * Builds the header texts of printed reports from the recording's date, mode line and device,
 * doctor and patient data, and moves these data to and from a record file. The values come from an
 * ECGDocument, the setters or loadFromFile, and the two head-text methods only read them. An
 * acquired time that is not valid is replaced by the current time when a header is built, so such
 * a header can differ from call to call. Saving and loading hand one container to the device,
 * patient and doctor parts in turn.
 */
#include "reports/ecgmetadata.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "reports/leadsystems.h"
#include "reports/metadatafile.h"
#include "reports/printhelpers.h"
#include "reports/texthelpers.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>

// acquired stays invalid here, so headers show the current time until a valid time is set.
ECGMetaData::ECGMetaData(QObject* parent)
    : QObject(parent)
{ }

// modeText stays empty, so the full header gives the mode as "КОПИЯ" unless the caller sets
// another text.
ECGMetaData::ECGMetaData(const ECGDocument& document, QObject* parent)
    : QObject(parent)
    , acquired(document.study().acquired())
    , m_deviceData(document.deviceRecord(), document.constSampleArray())
    , m_doctorData(document.doctorRecord())
    , m_patientData(document.patientRecord(), document.study())
{ }

// QObject cannot be copied, so the base is built anew and the members are listed by hand. A member
// added to the class has to be added here and in operator= too, or copies lose it without a
// compile error.
ECGMetaData::ECGMetaData(const ECGMetaData& other)
    : QObject(nullptr)
    , acquired(other.acquired)
    , modeText(other.modeText)
    , m_deviceData(other.m_deviceData)
    , m_doctorData(other.m_doctorData)
    , m_patientData(other.m_patientData)
{ }

ECGMetaData& ECGMetaData::operator=(const ECGMetaData& other)
{
    acquired = other.acquired;
    modeText = other.modeText;
    m_deviceData = other.m_deviceData;
    m_doctorData = other.m_doctorData;
    m_patientData = other.m_patientData;
    return *this;
}

ECGMetaData::~ECGMetaData() = default;

// Filling fresh objects and then assigning them drops the device and doctor values set before; the
// patient part, acquired and modeText stay as they are.
void ECGMetaData::fillValues()
{
    DeviceData device;
    device.fillValues();
    m_deviceData = device;
    DoctorData doctor;
    doctor.fillValues();
    m_doctorData = doctor;
}

QStringList ECGMetaData::getPrintHeadText() const
{
    // The runs of spaces after the labels bring most values to one column.
    const QString on = tr("включен");
    const QString off = tr("выключен");
    QStringList lines;

    const QDateTime when = acquired.isValid() ? acquired : QDateTime::currentDateTime();
    lines.append(when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));

    const QString mode = modeText.isEmpty() ? tr("КОПИЯ") : modeText;
    // A text that contains ".gecg" is labelled as a file instead of a mode; the test is
    // case-sensitive.
    if (mode.contains(QLatin1String(".gecg")))
        lines.append(tr("Файл") + QStringLiteral(":               ") + mode);
    else
        lines.append(tr("Режим") + QStringLiteral(":              ") + mode);

    lines.append(tr("Скорость") + QStringLiteral(":           ")
                 + QString::number(m_deviceData.getPaperSpeed(), 'g', 6) + QLatin1Char(' ') + tr("мм/с"));
    lines.append(tr("Чувствительность") + QStringLiteral(":   ")
                 + QString::number(m_deviceData.getGainMode(), 'g', 6) + QLatin1Char(' ') + tr("мм/мВ"));
    // A code outside the LeadSystem enumeration needs no check before the cast, because
    // leadSystemName answers it with its text for an unspecified system.
    lines.append(tr("Набор отведений:") + QStringLiteral("    ")
                 + LeadSystems::leadSystemName(static_cast<LeadSystems::LeadSystem>(m_deviceData.getLeadSystem())));
    lines.append(tr("Фильтр: 50/60 Гц:") + QStringLiteral("   ") + (m_deviceData.filter50HzStatus() ? on : off));
    const int antiTremor = m_deviceData.filterATFreq();
    lines.append(tr("Фильтр АТ") + QStringLiteral(":          ")
                 + (antiTremor > 0 ? on + QStringLiteral(", ") + QString::number(antiTremor) + tr("Гц") : off));
    lines.append(tr("Фильтр АД") + QStringLiteral(":          ") + (m_deviceData.filterADStatus() ? on : off));

    const QString clinic = m_doctorData.getClinic();
    lines.append(tr("ЛПУ") + QLatin1Char(':') + (clinic.isEmpty() ? QString() : QStringLiteral("    ") + clinic));
    lines.append(tr("Врач") + QLatin1Char(':'));
    const QString doctor = m_doctorData.getFullName();
    lines.append(doctor.isEmpty() ? QString() : QLatin1Char(' ') + doctor);
    lines.append(QString());

    lines.append(tr("ФИО Пациента") + QLatin1Char(':'));
    // A missing name takes two blank lines, while a name of up to 79 characters takes one.
    if (m_patientData.getFullName(60).isEmpty()) {
        lines.append(QString());
        lines.append(QString());
    } else {
        const QString name = QLatin1Char(' ') + m_patientData.getFullName(0);
        // The leading space counts: a name of 80 characters makes 81 and is split, one of 79 stays
        // whole.
        if (name.length() > 80)
            lines.append(TextHelpers::splitTextForWidth(name, 80));
        else
            lines.append(name);
    }
    const std::optional<QDate> birth = m_patientData.getBirthDate();
    // A date in 1900 or earlier counts as unknown and leaves the label without a value.
    const bool birthKnown = birth && birth->isValid() && birth->year() > 1900;
    lines.append(tr("Дата рождения") + QStringLiteral(":      ")
                 + (birthKnown ? birth->toString(QStringLiteral("dd.MM.yyyy")) : QString()));
    lines.append(tr("Пол") + QStringLiteral(":  ") + (m_patientData.getSex() == 0 ? tr("мужской") : tr("женский")));
    lines.append(tr("Номер полиса") + QLatin1Char(':'));
    const QString ident = m_patientData.getIdent();
    lines.append(ident.isEmpty() ? QString() : QStringLiteral("    ") + ident);
    lines.append(QString());

    lines.append(tr("Заключение") + QLatin1Char(':'));
    const QString report = m_patientData.getDoctorReport();
    if (!report.isEmpty()) {
        lines.append(TextHelpers::splitTextForWidth(report, 75));
    } else {
        // Ruled space for a handwritten conclusion, as much as the page has.
        const int pairs = (30 - lines.size()) / 2;
        // With a one-line name 20 lines exist here, so (30 - 20) / 2 gives 5 pairs of a blank and
        // a ruled line; without a name there are 21 lines and 4 pairs. From 29 lines on the result
        // is 0 or negative and the loop does not run.
        for (int i = 0; i < pairs; ++i) {
            lines.append(QString());
            lines.append(QString(35, QLatin1Char('_')));
        }
    }

    lines.append(QString());
    while (lines.size() < 27)
        lines.append(QString());
    lines.append(m_deviceData.getDeviceModel() + QStringLiteral(", S/N ") + m_deviceData.getDeviceSerial());
    return lines;
}

QStringList ECGMetaData::getCompactHeadText() const
{
    // Widths in pixels of the printer font on a printer image.
    constexpr int lineWidth = 802;
    constexpr int nameWidth = 380;
    const QFont font = PrintHelpers::getPrinterFont();
    // Measuring against an image makes the widths follow an image's resolution instead of the
    // screen's. One pixel is enough, as nothing is drawn on it.
    static const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics metrics(font, &probe);
    const auto advance = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };

    QStringList lines;
    const QDateTime when = acquired.isValid() ? acquired : QDateTime::currentDateTime();
    lines.append(TextHelpers::widthJustify(when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
        m_deviceData.getDeviceModel() + QStringLiteral(", ") + m_deviceData.getDeviceSerial(), lineWidth, font));

    QString name = m_patientData.getFullName(0);
    // Birth date and policy number are attached to the name, so without a name neither is printed.
    if (!name.isEmpty()) {
        if (advance(name) > nameWidth) {
            // The splitter is given characters, not pixels: an average width of 8 pixels gives 380
            // / 8 = 47. The inner max prevents a division by zero, the outer one a width of 0
            // characters.
            const int characters = std::max(1, nameWidth / std::max(1, metrics.averageCharWidth()));
            QStringList pieces = TextHelpers::splitTextForWidth(name, characters);
            // The last piece stays in name so that the birth date and policy number can follow it;
            // the earlier pieces become lines of their own. An empty result leaves the name whole.
            if (!pieces.isEmpty()) {
                name = pieces.takeLast();
                lines.append(pieces);
            }
        }
        const std::optional<QDate> birth = m_patientData.getBirthDate();
        if (birth && birth->isValid() && birth->year() > 1900) {
            const QString withDate = name + QStringLiteral(", ") + birth->toString(QStringLiteral("dd.MM.yyyy"));
            // A date that would make the text wider than 379 pixels is left out, not moved to
            // another line.
            if (advance(withDate) <= nameWidth - 1)
                name = withDate;
        }
        const QString ident = m_patientData.getIdent();
        if (!ident.isEmpty()) {
            const QString withIdent = name + QStringLiteral(", ") + tr("ОМС") + QLatin1Char(':') + ident;
            // With the policy number the line may use the full print width, up to 801 pixels;
            // beyond that the number moves to its own line.
            if (advance(withIdent) > lineWidth - 1) {
                lines.append(name);
                lines.append(tr("ОМС") + QStringLiteral(": ") + ident);
            } else {
                lines.append(withIdent);
            }
        } else {
            lines.append(name);
        }
    }

    // The frequency shown comes from the filter mode and the on/off word from filter50HzStatus.
    // Any mode other than M60Hz is shown as 50 Hz, even when the filter is off.
    const bool mains60 = m_deviceData.filterState().mainsFilterMode() == MainsFilterMode::M60Hz;
    const QString on = tr("вкл");
    const QString off = tr("выкл");
    const int antiTremor = m_deviceData.filterATFreq();
    lines.append(QString::number(m_deviceData.getPaperSpeed(), 'g', 6) + QLatin1Char(' ') + tr("мм/с")
                 + QStringLiteral(", ") + QString::number(m_deviceData.getGainMode(), 'g', 6) + QLatin1Char(' ')
                 + tr("мм/мВ") + QStringLiteral(", ") + (mains60 ? tr("Фильтр 60Гц") : tr("Фильтр 50Гц"))
                 + QLatin1Char(' ') + (m_deviceData.filter50HzStatus() ? on : off) + QLatin1Char(',') + tr("АТ")
                 + QLatin1Char(' ') + (antiTremor > 0 ? QString::number(antiTremor) + tr("Гц") : off)
                 + QLatin1Char(',') + tr("АД") + QLatin1Char(' ') + (m_deviceData.filterADStatus() ? on : off));
    return lines;
}

bool ECGMetaData::saveToFile(const QString& path) const
{
    return MetaDataFile::merge(
        path,
        [this](cardioFile& file) {
            m_deviceData.saveToFile(&file);
            m_patientData.saveToFile(&file);
            m_doctorData.saveToFile(&file);
        },
        "ECGMetaData::saveToFile");
}

int ECGMetaData::loadFromFile(const QString& path)
{
    cardioFile file;
    const int result = MetaDataFile::load(path, file);
    if (result != 0)
        qDebug() << "error opening" << path << result;
    m_deviceData.loadFromFile(&file);
    m_patientData.loadFromFile(&file);
    m_doctorData.loadFromFile(&file);
    const QString stamp = file.getRecordDateTimeString(NelvoFileFormat::StudyAcquired);
    // A stamp such as 05032021143000 reads as 5 March 2021, 14:30:00. One that does not fit the
    // pattern gives an invalid time, which the headers replace with the current one; the 1980
    // default is valid and is printed as it stands.
    acquired = stamp.isEmpty() ? QDateTime(QDate(1980, 1, 1), QTime(0, 0))
                               : QDateTime::fromString(stamp, QStringLiteral("ddMMyyyyhhmmss"));
    return result;
}
