/*
 * Holds a patient's printed values and moves them between three forms: the records of a container,
 * a file on disk and one line of text. The path overloads wrap the container ones, saving through
 * MetaDataFile::merge and loading through MetaDataFile::load. Because a save goes into a container
 * that may already hold older records, a value that is not set has to delete its record and not
 * merely skip it. The conclusion comes from the study, the other values from the patient record.
 */
#include "reports/patientdata.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/ecgstudy.h"
#include "model/patientrecord.h"
#include "reports/metadatafile.h"

#include <QDebug>
#include <QStringList>

namespace {

using Code = NelvoFileFormat::RecordCode;

const QString fileDateFormat = QStringLiteral("ddMMyyyy");
const QString textDateFormat = QStringLiteral("dd-MM-yyyy");
const QChar separator = QLatin1Char('|');

// An empty text removes the record, since otherwise the text of an earlier save would survive the
// merge and be read back as current.
void writeText(cardioFile& file, quint16 code, const QString& text)
{
    if (text.isEmpty())
        file.deleteRecord(code);
    else
        file.addNewRecord(code, text);
}

// Zero and negative numbers count as not set, so they are never stored as a height or weight.
void writePositive(cardioFile& file, quint16 code, int value)
{
    if (value > 0)
        file.addNewIntRecord(code, value);
    else
        file.deleteRecord(code);
}

} // namespace

PatientData::PatientData(QObject* parent)
    : QObject(parent)
{ }

PatientData::PatientData(const PatientRecord& record, const ECGStudy& study, QObject* parent)
    : QObject(parent)
    , m_givenName(record.givenName())
    , m_familyName(record.familyName())
    , m_middleName(record.middleName())
    , m_ident(record.ident())
    , m_sex(record.sex())
    , m_birthDate(record.birthDate())
    , m_height(record.height())
    , m_weight(record.weight())
    , m_medicament(record.medication())
    , m_doctorReport(study.conclusion())
{ }

PatientData::PatientData(const PatientData& other)
    : QObject(nullptr)
{
    *this = other;
}

// Only the values are copied, as a QObject itself cannot be assigned; a new member must be added
// here too, or the copy constructor, which relies on this operator, loses it.
PatientData& PatientData::operator=(const PatientData& other)
{
    if (this == &other)
        return *this;
    m_givenName = other.m_givenName;
    m_familyName = other.m_familyName;
    m_middleName = other.m_middleName;
    m_ident = other.m_ident;
    m_sex = other.m_sex;
    m_birthDate = other.m_birthDate;
    m_height = other.m_height;
    m_weight = other.m_weight;
    m_medicament = other.m_medicament;
    m_doctorReport = other.m_doctorReport;
    return *this;
}

PatientData::~PatientData() = default;

void PatientData::initValues(const QString& given, const QString& family, const QString& middle, int sex,
                             const QDate* birthDate, const QString& ident, const QString& medicament)
{
    m_givenName = given;
    m_familyName = family;
    m_middleName = middle;
    m_sex = sex;
    // The date is copied, so the caller keeps its own object; a null pointer gives no date.
    m_birthDate = birthDate ? std::optional<QDate>(*birthDate) : std::nullopt;
    m_ident = ident;
    m_medicament = medicament;
    m_height = 0;
    m_weight = 0;
}

QString PatientData::getFullName(int maxLength) const
{
    const QString full = m_familyName + QLatin1Char(' ') + m_givenName + QLatin1Char(' ') + m_middleName;
    // The limit only chooses the form and does not cut the result. Names of 10, 5 and 8 letters
    // make a full form of 25 characters: limit 25 or 0 keeps it, limit 20 gives the short form of
    // 16.
    if (maxLength > 0 && maxLength < full.size())
        return (m_familyName + QLatin1Char(' ') + m_givenName.left(1) + QStringLiteral(". ") + m_middleName.left(1)
                + QLatin1Char('.'))
            .trimmed();
    return full.trimmed();
}

void PatientData::saveToFile(cardioFile* file) const
{
    if (!file)
        return;
    qDebug() << "PatientData::saveToFile" << m_familyName << m_givenName << m_middleName;
    writeText(*file, Code::PatientFamilyName, m_familyName);
    writeText(*file, Code::PatientGivenName, m_givenName);
    writeText(*file, Code::PatientMiddleName, m_middleName);
    writeText(*file, Code::PatientIdent, m_ident);
    // The date record is tried only for a present and valid date; when there is none or the
    // container refuses it, an older date is removed.
    if (!(m_birthDate && m_birthDate->isValid()
          && file->addNewDateRecord(Code::PatientBirthDate, m_birthDate->toString(fileDateFormat))))
        file->deleteRecord(Code::PatientBirthDate);
    writePositive(*file, Code::PatientHeight, m_height);
    writePositive(*file, Code::PatientWeight, m_weight);
    // Sex is written even when it is 0, because 0 is a real value here. Only the low byte is kept,
    // so -1 is stored as 255, which still differs from 0.
    file->addNew1ByteRecord(Code::PatientSex, static_cast<uint8_t>(m_sex & 0xFF));
    writeText(*file, Code::PatientMedication, m_medicament);
    writeText(*file, Code::StudyConclusion, m_doctorReport);
}

void PatientData::loadFromFile(cardioFile* file)
{
    if (!file)
        return;
    m_familyName = file->getRecordQString(Code::PatientFamilyName);
    m_givenName = file->getRecordQString(Code::PatientGivenName);
    m_middleName = file->getRecordQString(Code::PatientMiddleName);
    m_ident = file->getRecordQString(Code::PatientIdent);
    file->get1ByteRecord(Code::PatientSex, m_sex);
    const QString birthDate = file->getRecordDateTimeString(Code::PatientBirthDate);
    // Without a date record the present date stays; the path overload clears it beforehand.
    if (!birthDate.isEmpty())
        m_birthDate = QDate::fromString(birthDate, fileDateFormat);
    file->get4ByteRecord(Code::PatientHeight, m_height);
    file->get4ByteRecord(Code::PatientWeight, m_weight);
    m_medicament = file->getRecordQString(Code::PatientMedication);
    m_doctorReport = file->getRecordQString(Code::StudyConclusion);
}

bool PatientData::saveToFile(const QString& path) const
{
    return MetaDataFile::merge(path, [this](cardioFile& file) { saveToFile(&file); }, "PatientData::saveToFile");
}

// Resetting first keeps values of an earlier patient from showing through when the load fails. The
// assignment leaves the parent of this object alone.
int PatientData::loadFromFile(const QString& path)
{
    *this = PatientData();
    cardioFile file;
    const int result = MetaDataFile::load(path, file);
    if (result == 0)
        loadFromFile(&file);
    return result;
}

QString PatientData::encodePatientData() const
{
    // A missing date and an invalid one both become an empty field, so the other fields keep their
    // positions.
    const QString birthDate = m_birthDate ? m_birthDate->toString(textDateFormat) : QString();
    const QStringList fields{m_givenName,
                             m_familyName,
                             m_middleName,
                             m_ident,
                             QString::number(m_sex),
                             birthDate,
                             QString::number(m_height),
                             QString::number(m_weight),
                             m_medicament,
                             m_doctorReport};
    return fields.join(separator);
}

void PatientData::decodePatientData(const QString& text)
{
    // Empty parts must be kept, because a field is known only by its position; the order here has
    // to match encodePatientData.
    const QStringList fields = text.split(separator, Qt::KeepEmptyParts);
    if (fields.size() != TextFieldCount) {
        qDebug() << "decodePatientData error" << fields.size();
        return;
    }
    m_givenName = fields.at(0);
    m_familyName = fields.at(1);
    m_middleName = fields.at(2);
    m_ident = fields.at(3);
    m_sex = fields.at(4).toInt();
    // An empty or malformed field leaves an invalid date, not an absent one, which saveToFile
    // treats as no date. Numbers that cannot be parsed become 0.
    m_birthDate = QDate::fromString(fields.at(5), textDateFormat);
    m_height = fields.at(6).toInt();
    m_weight = fields.at(7).toInt();
    m_medicament = fields.at(8);
    m_doctorReport = fields.at(9);
}

QString PatientData::decodePatientFio(const QString& text)
{
    const QStringList fields = text.split(separator, Qt::KeepEmptyParts);
    if (fields.size() < TextFieldCount - 1) {
        qDebug() << "decode FIO error" << fields.size();
        return QString();
    }
    // The text form starts with the given name, so the fields are swapped: "G|F|M" and the rest
    // gives "F G M".
    return fields.at(1) + QLatin1Char(' ') + fields.at(0) + QLatin1Char(' ') + fields.at(2);
}
