/*
 * Keeps one set of ECG analysis results: fills it from a text dump or a record container, prints
 * it as tables or XML and stores it as container records. The field tables at the top tie the
 * lists to their tags and record types; clearing, copying, parsing, printing and storing walk
 * these tables, so a field added there takes part in each. The filling methods clear the set
 * first, so one that gives up leaves it empty. Leads count from 0 in the lists and from 1 in the
 * record codes. A sampling frequency of 0 marks an empty set, for which saving only removes
 * records.
 */
#include "reportdata/mirvandata.h"

#include "analysis/axisangle.h"
#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "reportdata/resulttablecells.h"

#include <QDebug>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

namespace {

using Source = ECGParameterSource;
using LocalType = ECGComplexLocalParameterTypes;
using IntLists = QVector<int>[MirvanData::LeadCount];
using DoubleLists = QVector<double>[MirvanData::LeadCount];

// ---------------------------------------------------------------------------
// The fields, each once, with its tag and its place in the record model.
// ---------------------------------------------------------------------------

struct MarkField
{
    // The element name in the dump and in printXML(). Case matters: "r" and "R", or "s" and "S",
    // are different fields.
    const char* tag;
    // Points to a member that is itself an array with one list per lead, so an access needs both
    // steps: (this->*field.lists)[lead].
    IntLists MirvanData::*lists;
    // Together with the source and the lead's 1-based index this gives the record code, see
    // leadCodes().
    ECGLocalMarks type;
};

// In declaration order, which is the order of the mark types.
const MarkField kMarkFields[] = {
    {"P0", &MirvanData::P0, ECGLocalMarks::P0},       {"P", &MirvanData::P, ECGLocalMarks::P},
    {"P1", &MirvanData::P1, ECGLocalMarks::P1},       {"Ph", &MirvanData::Ph, ECGLocalMarks::Ph},
    {"P2", &MirvanData::P2, ECGLocalMarks::P2},       {"N", &MirvanData::N, ECGLocalMarks::N},
    {"Q", &MirvanData::Q, ECGLocalMarks::Q},          {"R0", &MirvanData::R0, ECGLocalMarks::R0},
    {"r", &MirvanData::r, ECGLocalMarks::r},          {"rh", &MirvanData::rh, ECGLocalMarks::rh},
    {"R", &MirvanData::R, ECGLocalMarks::R},          {"R1", &MirvanData::R1, ECGLocalMarks::R1},
    {"Rh", &MirvanData::Rh, ECGLocalMarks::Rh},       {"Rhh", &MirvanData::Rhh, ECGLocalMarks::Rhh},
    {"Rhhh", &MirvanData::Rhhh, ECGLocalMarks::Rhhh}, {"R2", &MirvanData::R2, ECGLocalMarks::R2},
    {"S0", &MirvanData::S0, ECGLocalMarks::S0},       {"s", &MirvanData::s, ECGLocalMarks::s},
    {"sh", &MirvanData::sh, ECGLocalMarks::sh},       {"S", &MirvanData::S, ECGLocalMarks::S},
    {"S1", &MirvanData::S1, ECGLocalMarks::S1},       {"S2", &MirvanData::S2, ECGLocalMarks::S2},
    {"Sh", &MirvanData::Sh, ECGLocalMarks::Sh},       {"Shh", &MirvanData::Shh, ECGLocalMarks::Shh},
    {"J", &MirvanData::J, ECGLocalMarks::J},          {"T0", &MirvanData::T0, ECGLocalMarks::T0},
    {"T", &MirvanData::T, ECGLocalMarks::T},          {"T1", &MirvanData::T1, ECGLocalMarks::T1},
    {"Th", &MirvanData::Th, ECGLocalMarks::Th},       {"T2", &MirvanData::T2, ECGLocalMarks::T2},
};

// The counterpart of MarkField for measured values. Here the type does a second job:
// NelvoFileFormat::isDurationType() decides from it whether a list is stored in the duration or in
// the amplitude encoding.
struct ParameterField
{
    const char* tag;
    DoubleLists MirvanData::*lists;
    LocalType type;
};

// In declaration order: the amplitudes, then the durations.
const ParameterField kParameterFields[] = {
    {"aIzol", &MirvanData::aIzol, LocalType::aIzol}, {"aP", &MirvanData::aP, LocalType::aP},
    {"aP1", &MirvanData::aP1, LocalType::aP1},       {"aP2", &MirvanData::aP2, LocalType::aP2},
    {"aN", &MirvanData::aN, LocalType::aN},          {"aQ", &MirvanData::aQ, LocalType::aQ},
    {"ar", &MirvanData::ar, LocalType::ar},          {"arh", &MirvanData::arh, LocalType::arh},
    {"aR", &MirvanData::aR, LocalType::aR},          {"aR1", &MirvanData::aR1, LocalType::aR1},
    {"aR2", &MirvanData::aR2, LocalType::aR2},       {"as", &MirvanData::as, LocalType::as},
    {"ash", &MirvanData::ash, LocalType::ash},       {"aS", &MirvanData::aS, LocalType::aS},
    {"aS1", &MirvanData::aS1, LocalType::aS1},       {"aS2", &MirvanData::aS2, LocalType::aS2},
    {"aJ", &MirvanData::aJ, LocalType::aJ},          {"aST1", &MirvanData::aST1, LocalType::aST1},
    {"aST2", &MirvanData::aST2, LocalType::aST2},    {"aST3", &MirvanData::aST3, LocalType::aST3},
    {"aT", &MirvanData::aT, LocalType::aT},          {"aT1", &MirvanData::aT1, LocalType::aT1},
    {"aT2", &MirvanData::aT2, LocalType::aT2},       {"aTp", &MirvanData::aTp, LocalType::aTp},
    {"aTm", &MirvanData::aTm, LocalType::aTm},       {"RR", &MirvanData::RR, LocalType::RR},
    {"QT", &MirvanData::QT, LocalType::QT},          {"QTc", &MirvanData::QTc, LocalType::QTc},
    {"dP", &MirvanData::dP, LocalType::dP},          {"dP1", &MirvanData::dP1, LocalType::dP1},
    {"dP2", &MirvanData::dP2, LocalType::dP2},       {"dQ", &MirvanData::dQ, LocalType::dQ},
    {"PQint", &MirvanData::PQint, LocalType::PQint}, {"PQseg", &MirvanData::PQseg, LocalType::PQseg},
    {"QRS", &MirvanData::QRS, LocalType::QRS},       {"ST", &MirvanData::ST, LocalType::ST},
    {"dT", &MirvanData::dT, LocalType::dT},          {"dT1", &MirvanData::dT1, LocalType::dT1},
    {"dT2", &MirvanData::dT2, LocalType::dT2},       {"dr", &MirvanData::dr, LocalType::dr},
    {"drh", &MirvanData::drh, LocalType::drh},       {"dR", &MirvanData::dR, LocalType::dR},
    {"dR1", &MirvanData::dR1, LocalType::dR1},       {"dR2", &MirvanData::dR2, LocalType::dR2},
    {"ds", &MirvanData::ds, LocalType::ds},          {"dsh", &MirvanData::dsh, LocalType::dsh},
    {"dS", &MirvanData::dS, LocalType::dS},          {"dS1", &MirvanData::dS1, LocalType::dS1},
    {"dS2", &MirvanData::dS2, LocalType::dS2},       {"RPEAK", &MirvanData::RPEAK, LocalType::RPEAK},
    {"INTDEF", &MirvanData::INTDEF, LocalType::INTDEF},
};

// The record codes of the global fields come from the main record format's
// table; the index names the entry of its lists.
const struct
{
    // The entries must keep the order of the format's duration codes, because writeRecords() and
    // loadFromFile() pair the two by index. printXML() also pairs them by index with
    // kGlobalCountFields, so both tables need the same order and length.
    const char* tag;
    QVector<double> MirvanData::*list;
} kGlobalDurationFields[] = {
    {"GdP", &MirvanData::GdP},
    {"GdPQ", &MirvanData::GdPQ},
    {"GdQRS", &MirvanData::GdQRS},
    {"GdQT", &MirvanData::GdQT},
};
// The order follows the format's statistics codes: entry i is stored under codes.statistics[i].
// Swapping two entries would exchange their values in containers that are already written.
const struct
{
    const char* tag;
    int MirvanData::*count;
} kGlobalCountFields[] = {
    {"KolG_P", &MirvanData::KolG_P},
    {"KolG_PQ", &MirvanData::KolG_PQ},
    {"KolG_QRS", &MirvanData::KolG_QRS},
    {"KolG_QT", &MirvanData::KolG_QT},
};
// Paired by index with the format's global mark codes, as the two tables above are with theirs.
const struct
{
    const char* tag;
    QVector<int> MirvanData::*list;
} kGlobalMarkFields[] = {
    {"inP", &MirvanData::inP},
    {"ieP", &MirvanData::ieP},
    {"inQRS", &MirvanData::inQRS},
    {"ieQRS", &MirvanData::ieQRS},
    {"ieT", &MirvanData::ieT},
};

// Rows of the printed tables: label and field.
struct TableRow
{
    // Printed as it stands and not used for parsing, so it may differ from the field's tag: arh
    // prints as ar', aJ as J and aTp as T+.
    const char* label;
    DoubleLists MirvanData::*lists;
};

// The order here is the order in print, for getAllDataTable() as well as getAmplitudeTable(). The
// fields aIzol and aN are parsed and stored but have no row.
const TableRow kAmplitudeRows[] = {
    {"aP", &MirvanData::aP},     {"aP1", &MirvanData::aP1},   {"aP2", &MirvanData::aP2},   {"aQ", &MirvanData::aQ},
    {"ar", &MirvanData::ar},     {"ar'", &MirvanData::arh},   {"aR", &MirvanData::aR},     {"aR1", &MirvanData::aR1},
    {"aR2", &MirvanData::aR2},   {"as", &MirvanData::as},     {"as'", &MirvanData::ash},   {"aS", &MirvanData::aS},
    {"aS1", &MirvanData::aS1},   {"aS2", &MirvanData::aS2},   {"J", &MirvanData::aJ},      {"ST1", &MirvanData::aST1},
    {"ST2", &MirvanData::aST2},  {"ST3", &MirvanData::aST3},  {"aT", &MirvanData::aT},     {"aT1", &MirvanData::aT1},
    {"aT2", &MirvanData::aT2},   {"T+", &MirvanData::aTp},    {"T-", &MirvanData::aTm},
};

// Holds every duration field of kParameterFields, in an order of its own that is used for print
// alone; changing it does not touch the stored records.
const TableRow kIntervalRows[] = {
    {"RR", &MirvanData::RR},       {"dP", &MirvanData::dP},       {"dP1", &MirvanData::dP1},
    {"dP2", &MirvanData::dP2},     {"dQ", &MirvanData::dQ},       {"dr", &MirvanData::dr},
    {"dr'", &MirvanData::drh},     {"dR", &MirvanData::dR},       {"dR1", &MirvanData::dR1},
    {"dR2", &MirvanData::dR2},     {"ds", &MirvanData::ds},       {"ds'", &MirvanData::dsh},
    {"dS", &MirvanData::dS},       {"dS1", &MirvanData::dS1},     {"dS2", &MirvanData::dS2},
    {"QRS", &MirvanData::QRS},     {"PQint", &MirvanData::PQint}, {"PQseg", &MirvanData::PQseg},
    {"ST", &MirvanData::ST},       {"dT", &MirvanData::dT},       {"dT1", &MirvanData::dT1},
    {"dT2", &MirvanData::dT2},     {"QT", &MirvanData::QT},       {"QTc", &MirvanData::QTc},
    {"RPEAK", &MirvanData::RPEAK}, {"INTDEF", &MirvanData::INTDEF},
};

// The position in this table is the lead index of all per-lead lists. The constants below and the
// printed columns rely on it, so the order must not change alone.
const char* const kLeadNames[MirvanData::LeadCount] = {
    "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6",
};

constexpr int kLeadI = 0;
constexpr int kLeadII = 1;
constexpr int kLeadAVF = 5;

QString tag(const char* name)
{
    return QString::fromLatin1(name);
}

// Blanks around the number are accepted; anything else that is not a whole decimal int gives 0. So
// "12" gives 12, while "12.5", an empty text and a number beyond the int range all give 0.
int toInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// QString reads numbers in the C locale, so the decimal sign is a point whatever the user's
// settings: "1.5" gives 1.5 and "1,5" gives 0.
double toDouble(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Searches for the bare opening tag, so one with attributes does not match, while an element
// without content counts as present.
bool hasElement(const QString& text, const QString& name)
{
    return text.contains(QLatin1Char('<') + name + QLatin1Char('>'));
}

// The element's text, or that of the second name when the first is absent.
QString elementOr(const QString& text, const char* name, const char* otherName)
{
    return MirvanData::parseXmlValue(text, hasElement(text, tag(name)) ? tag(name) : tag(otherName));
}

QString dashes(int count)
{
    // The count is negative when a title is wider than its table, see titleLine() and
    // transposedTable(); that gives no dashes.
    return QString(qMax(count, 0), QLatin1Char('-'));
}

QString blanks(int count)
{
    return QString(qMax(count, 0), QLatin1Char(' '));
}

// ---------------------------------------------------------------------------
// Container records in the main record format's encodings.
// ---------------------------------------------------------------------------

void writeMarks(cardioFile& file, quint16 code, const QVector<int>& marks)
{
    // An empty list leaves the container untouched, so an older record under this code would stay.
    // saveToFile() therefore runs clearInFile() before it writes.
    if (!marks.isEmpty())
        file.addNewVectorRecord(code, marks);
}

// The flag picks the encoding and is not stored with the record. readValues() must be called with
// the same flag for the same code, or the numbers come back in the wrong scale.
void writeValues(cardioFile& file, quint16 code, const QVector<double>& values, bool duration)
{
    // As in writeMarks(), no values means no record.
    if (values.isEmpty())
        return;
    QVector<int> stored;
    stored.reserve(values.size());
    for (const double value : values)
        stored.append(duration ? NelvoFileFormat::encodeDuration(value) : NelvoFileFormat::encodeAmplitude(value));
    file.addNewVectorRecord(code, stored);
}

QVector<int> readMarks(const cardioFile& file, quint16 code)
{
    return file.getIntQVectorRecord(code);
}

QVector<double> readValues(const cardioFile& file, quint16 code, bool duration)
{
    const std::vector<int32_t> stored = file.getIntArrayRecord(code);
    QVector<double> values;
    values.reserve(static_cast<int>(stored.size()));
    for (const int32_t value : stored)
        values.append(duration ? NelvoFileFormat::decodeDuration(value) : NelvoFileFormat::decodeAmplitude(value));
    return values;
}

// The container call reports success with 0. A record that cannot be read gives 0 as well, so
// callers can't tell a missing count from a stored 0.
int readCount(const cardioFile& file, quint16 code)
{
    int value = 0;
    if (file.get4ByteRecord(code, value) != 0)
        return 0;
    return value;
}

// Every per-lead record code of one source and lead index. aST4 has no list
// in the set, so its records are never written or removed.
QVector<quint16> leadCodes(Source source, int leadIndex)
{
    // The index passed in starts at 1, as the format's code functions are called throughout this
    // code; the matching list is at leadIndex - 1. Since the codes come from the same tables that
    // writeRecords() walks, a field added to a table is also removed by clearInFile().
    QVector<quint16> codes;
    for (const MarkField& field : kMarkFields)
        codes.append(NelvoFileFormat::localMarkCode(source, leadIndex, field.type));
    codes.append(NelvoFileFormat::localKolRCode(source, leadIndex));
    for (const ParameterField& field : kParameterFields)
        codes.append(NelvoFileFormat::localParameterCode(source, leadIndex, field.type));
    return codes;
}

QVector<quint16> globalCodes(Source source)
{
    // Has to list each global code that writeRecords() writes for a source. A code added there but
    // not here would survive clearInFile() and remain beside newer results.
    const NelvoFileFormat::GlobalCodes& codes = NelvoFileFormat::globalCodes(source);
    QVector<quint16> all;
    all.append(QVector<quint16>(codes.durations.begin(), codes.durations.end()));
    all.append(QVector<quint16>(codes.statistics.begin(), codes.statistics.end()));
    all.append(QVector<quint16>(codes.marks.begin(), codes.marks.end()));
    all << codes.qrsCount << codes.rr << codes.qtc << codes.qtcFormula;
    return all;
}

// The order P, QRS, T must match the angles array in saveToFile(), which pairs the two by index.
const quint16 kAxisCodes[] = {
    NelvoFileFormat::AxisP,
    NelvoFileFormat::AxisQRS,
    NelvoFileFormat::AxisT,
};

} // namespace

// ---------------------------------------------------------------------------
// Construction, reset, copy
// ---------------------------------------------------------------------------

MirvanData::MirvanData(QObject* parent)
    : QObject(parent)
{
    // Gives the plain numbers a defined value and makes isEmpty() true before anything is loaded.
    clear();
    fillKnownDiagnozes();
}

// A QObject can't be copied, so the copy is a new object without a parent: its creator has to see
// to its lifetime. Only the results are taken over, not the parent, connections or object name.
MirvanData::MirvanData(const MirvanData& other)
    : QObject(nullptr)
{
    copyResults(other);
    fillKnownDiagnozes();
}

MirvanData& MirvanData::operator=(const MirvanData& other)
{
    // Parent and connections of this object stay as they are. The diagnosis texts need no copy,
    // since each constructor fills the same table.
    if (this != &other)
        copyResults(other);
    return *this;
}

MirvanData::~MirvanData() = default;

void MirvanData::copyResults(const MirvanData& other)
{
    // Skips a list that already shares its data with the other set. Otherwise the assignment
    // shares the data too, so elements are copied only when one side later writes to its list.
    const auto assign = [](auto& own, const auto& others) {
        if (!own.isSharedWith(others))
            own = others;
    };
    gain = other.gain;
    freq = other.freq;
    leads = other.leads;
    for (const auto& field : kGlobalDurationFields)
        assign(this->*field.list, other.*field.list);
    // GRR and GdQTc are in none of the field tables, and neither are the plain numbers. Such
    // members have to be named one by one here, in clear(), in the parser, in printXML() and in
    // the record methods; a new one is easily forgotten in one of them.
    assign(GRR, other.GRR);
    assign(GdQTc, other.GdQTc);
    for (const auto& field : kGlobalMarkFields)
        assign(this->*field.list, other.*field.list);
    flag_QTc = other.flag_QTc;
    for (const auto& field : kGlobalCountFields)
        this->*field.count = other.*field.count;
    KolQRS = other.KolQRS;
    diag_count = other.diag_count;
    assign(diag, other.diag);
    for (int lead = 0; lead < LeadCount; ++lead) {
        KolR[lead] = other.KolR[lead];
        for (const MarkField& field : kMarkFields)
            assign((this->*field.lists)[lead], (other.*field.lists)[lead]);
        for (const ParameterField& field : kParameterFields)
            assign((this->*field.lists)[lead], (other.*field.lists)[lead]);
    }
}

void MirvanData::clear()
{
    gain = 0.0;
    freq = 0.0;
    // An empty set has the full lead count, not 0; the dump and the container readers set the same
    // value.
    leads = LeadCount;
    for (const auto& field : kGlobalDurationFields)
        (this->*field.list).clear();
    GRR.clear();
    GdQTc.clear();
    for (const auto& field : kGlobalMarkFields)
        (this->*field.list).clear();
    flag_QTc = 0;
    for (const auto& field : kGlobalCountFields)
        this->*field.count = 0;
    KolQRS = 0;
    diag_count = 0;
    diag.clear();
    for (int lead = 0; lead < LeadCount; ++lead) {
        KolR[lead] = 0;
        for (const MarkField& field : kMarkFields)
            (this->*field.lists)[lead].clear();
        for (const ParameterField& field : kParameterFields)
            (this->*field.lists)[lead].clear();
    }
}

bool MirvanData::isEmpty() const
{
    // The frequency alone decides. A set with filled lists but no frequency counts as empty, so it
    // prints no amplitude or interval tables and is not saved. The exact comparison works because
    // clear() and failed conversions set precisely 0.
    return freq == 0.0;
}

void MirvanData::fillKnownDiagnozes()
{
    knownDiagnozes.clear();
    // Built once and shared by all sets. The codes have gaps (9, 10, 13 and 25 are absent), for
    // which getDiagnozeText() has its own wording. Each text starts with its code, so the two must
    // be changed together.
    static const struct
    {
        int code;
        const char* text;
    } texts[] = {
        {1, "01 Синусовый ритм"},
        {2, "02 Тахикардия"},
        {3, "03 Брадикардия"},
        {4, "04 Фибрилляция предсердий (трепетание предсердий)"},
        {5, "05 Предсердный ритм"},
        {6, "06 АВ-ритм, эпизод АВ-ритма"},
        {7, "07 Наджелудочковая тахикардия (НТ), эпизод НТ или ритма"},
        {8, "08 ЖТ (желудочковая тахикардия), эпизод ЖИ или ритма"},
        {11, "11 Наджелудочковая экстрасистолия"},
        {12, "12 Желудочковая экстрасистолия, парасистолия"},
        {14, "14 АВ-блокада 1 ст"},
        {15, "15 Синдром укорочения PQ"},
        {16, "16 АВ-блокада 2 ст"},
        {17, "17 Пауза за счет СА-блокады или остановки синусового узла"},
        {18, "18 Блокированная наджелудочковая экстрасистолия"},
        {19, "19 Пауза более 2 сек на фоне ФП или ТП (фибрилляции или трепетания предсердий)"},
        {20, "20 АВ-блокада 3 ст"},
        {21, "21 ВПВ (Вольф-Паркенсон-Уайт), в том числе переходящая"},
        {22, "22 Полная БПН (блокада правой ножки) в т.ч. переходящая"},
        {23, "23 Полная БЛН (блокада левой ножки) в т.ч. переходящая"},
        {24, "24 Полная БПВЛН (блокада передней ветви левой ножки)"},
        {26, "26 Удлинение QT"},
        {27, "27 Укорочение QT"},
        {28, "28 ОКС с подъемом или депрессией ST"},
        {29, "29 ИМ (инфаркт миокарда) с Q и без Q, любой стадии"},
        {30, "30 ГЛЖ (гипертрофия левого желудочка)"},
    };
    // The texts are decoded as UTF-8, so this source file has to stay in that encoding.
    for (const auto& entry : texts)
        knownDiagnozes.insert(entry.code, QString::fromUtf8(entry.text));
}

// ---------------------------------------------------------------------------
// Axis angles
// ---------------------------------------------------------------------------

double MirvanData::getAngleAVF(double a, double b)
{
    return mirvan::axis_angle(a, b);
}

double MirvanData::getAverageInterval(const QVector<double>& values)
{
    // Avoids dividing by zero. Each value counts, zeros included: 800, 0 and 1000 give 600. This
    // differs from presentMean(), which the axis methods use.
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    return sum / values.size();
}

double MirvanData::averageInterval(const QVector<double>& values)
{
    return getAverageInterval(values);
}

// The axes take the means of the present values, as the tables do and as the
// analysis library computes its own axes: a cycle where a wave was not found
// holds 0, which would pull the mean toward 0.
double MirvanData::getAngleP() const
{
    using resulttable::presentMean;
    return getAngleAVF(presentMean(aP[kLeadI]), presentMean(aP[kLeadAVF]));
}

double MirvanData::getAngleT() const
{
    using resulttable::presentMean;
    return getAngleAVF(presentMean(aT[kLeadI]), presentMean(aT[kLeadAVF]));
}

double MirvanData::netQRS(int lead) const
{
    // R less the depths of S and Q; the analysis stores aS and aQ signed
    // (negative below the onset level), so they are added.
    using resulttable::presentMean;
    // With mean values of 900 for R, -300 for S and -100 for Q the net amplitude is 500.
    return presentMean(aR[lead]) + presentMean(aS[lead]) + presentMean(aQ[lead]);
}

double MirvanData::getAngleQRS() const
{
    return getAngleAVF(netQRS(kLeadI), netQRS(kLeadAVF));
}

QString MirvanData::getAngleText() const
{
    const double netI = netQRS(kLeadI);
    const double netAVF = netQRS(kLeadAVF);
    if (netI >= 0 && netAVF >= 0)
        return tr("нормальная ЭОС");
    if (netI < 0 && netAVF < 0)
        return tr("резкое отклонение ЭОС");
    if (netI < 0 && netAVF >= 0)
        return tr("отклонение вправо");
    if (netI >= 0 && netAVF < 0) {
        const double netII = netQRS(kLeadII);
        if (netII >= 0)
            return tr("нормально-левая ЭОС");
        if (netII < 0)
            return tr("отклонение влево");
    }
    // Reached only when a net amplitude is NaN, for which all comparisons are false; for real
    // numbers the cases above cover each pair of signs.
    return QString();
}

// ---------------------------------------------------------------------------
// Printed tables
// ---------------------------------------------------------------------------

namespace {

// The header of the lead columns: 7 blanks, then each lead name at 7.
QString leadHeader()
{
    QString header = blanks(7);
    for (const char* name : kLeadNames)
        header += resulttable::printSpan(QString::fromLatin1(name), 7);
    return header;
}

// The title between dashes, two dashes longer than the width.
QString titleLine(const QString& title, int width)
{
    // The division drops a half when the difference is odd, and the next step makes up for it.
    // Width 91 and a title of 28 give 31 dashes on each side, 90 characters in all, so one more
    // dash is added; with the closing two the line has 93. A title wider than the table gets no
    // side dashes and is not cut.
    const int side = (width - title.size()) / 2;
    QString line = dashes(side) + title + dashes(side);
    if (line.size() < width)
        line += QLatin1Char('-');
    return line + QStringLiteral("--");
}

} // namespace

QStringList MirvanData::getAllDataTable() const
{
    using resulttable::printSpan;
    using resulttable::vectorSpan;
    if (isEmpty())
        return {};
    const QString header = leadHeader();
    const int width = header.size();
    // Four groups of a 7-character label and a value, with three gaps of 7 between them, have 49
    // fixed characters; the values share the rest. A header of 7 + 12 * 7 = 91 characters leaves
    // (91 - 49) / 4 = 10 for each value.
    const int valueWidth = (width - 49) / 4;
    const QString gap = blanks(7);
    // Stands in for the fourth group, which has no value to show in either summary line.
    const QString blankGroup = blanks(7 + valueWidth + 7);

    QStringList lines;
    lines << titleLine(tr("  Результаты авторазметки  "), width);
    lines << printSpan(QStringLiteral("QRS: "), 7) + vectorSpan(GdQRS, valueWidth) + gap
            + printSpan(QStringLiteral("QT: "), 7) + vectorSpan(GdQT, valueWidth) + gap
            + printSpan(QStringLiteral("RR: "), 7) + vectorSpan(GRR, valueWidth) + gap + blankGroup;
    lines << printSpan(QStringLiteral("P-Q: "), 7) + vectorSpan(GdPQ, valueWidth) + gap
            + printSpan(QStringLiteral("QTc: "), 7) + vectorSpan(GdQTc, valueWidth) + gap
            + printSpan(QStringLiteral("P: "), 7) + vectorSpan(GdP, valueWidth) + gap + blankGroup;
    lines << QString();
    lines << titleLine(tr("  Амплитуды на основе автоанализа [мкВ]  "), width);
    // The rule is two characters wider than the header, to match the length titleLine() gives its
    // line.
    lines << header << dashes(width + 2);
    for (const TableRow& row : kAmplitudeRows)
        resulttable::addValueToColumn(tag(row.label), this->*row.lists, 7, lines);
    lines << QString();
    lines << titleLine(tr("  Интервалы на основе автоанализа [мс]  "), width);
    lines << header << dashes(width + 2);
    for (const TableRow& row : kIntervalRows)
        resulttable::addValueToColumn(tag(row.label), this->*row.lists, 7, lines);
    return lines;
}

QString MirvanData::getDiagnozeText(int code) const
{
    const auto found = knownDiagnozes.constFind(code);
    // An unknown code still gets a line with its number, so that no diagnosis disappears from the
    // printout.
    if (found != knownDiagnozes.constEnd())
        return found.value();
    return tr("код диагноза: ") + QString::number(code);
}

QStringList MirvanData::getDiagnozeTable() const
{
    // The count decides, not the list: a dump gives the two in separate elements, and they are not
    // compared. The loop below then prints the whole list, whatever the count says.
    if (diag_count <= 0)
        return {};
    QStringList lines;
    lines << QString() << tr("ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:") << QString();
    for (const int code : diag)
        lines << getDiagnozeText(code) << QString();
    return lines;
}

QStringList MirvanData::getGlobalTable() const
{
    using resulttable::printSpan;
    using resulttable::vectorSpan;
    // Has no check for an empty set, unlike the other tables: the labels are then printed all the
    // same. Each entry is preceded by an empty line.
    QStringList lines;
    const auto valueLine = [](const char* label, const QVector<double>& values) {
        return printSpan(tag(label), 6) + vectorSpan(values, 6);
    };
    lines << QString() << valueLine("QRS: ", GdQRS);
    lines << QString() << valueLine("P-Q: ", GdPQ);
    lines << QString() << valueLine("QT: ", GdQT);
    lines << QString() << valueLine("QTc: ", GdQTc);
    lines << QString() << valueLine("P: ", GdP);
    lines << QString() << valueLine("RR: ", GRR);
    // The angles are computed from the amplitude lists at each call. They are no fields of the
    // set, so they follow the lists without any update step.
    lines << QString() << QString() << tr("Оси [град]:");
    lines << QString() << printSpan(QStringLiteral("P: "), 6) + printSpan(getAngleP(), 6);
    lines << QString() << printSpan(QStringLiteral("QRS: "), 6) + printSpan(getAngleQRS(), 6);
    lines << QString() << printSpan(QStringLiteral("T: "), 6) + printSpan(getAngleT(), 6);
    return lines;
}

namespace {

// Turns the table of getAllDataTable() round: a line for each lead and a column for each field.
// The row table is taken by reference to an array, so its length comes from the type and cannot be
// passed wrongly.
template <std::size_t Count>
QStringList transposedTable(const MirvanData& set, const TableRow (&rows)[Count], const QString& title)
{
    if (set.isEmpty())
        return {};
    QString header = blanks(8);
    QStringList leadLines;
    for (const char* name : kLeadNames)
        leadLines << resulttable::printSpan(QString::fromLatin1(name) + QStringLiteral(": "), 8);
    // The header and the lead lines are handed over together because a column needs both its title
    // and its cells. The total width is known only after this loop, so the title line is made
    // afterwards.
    for (const TableRow& row : rows)
        resulttable::addValueToTable(tag(row.label), set.*row.lists, header, leadLines);

    // Leaves out the 8 characters of the lead names, since title and rule start above the first
    // value column. A width of 100 and a title of 20 characters give 40 dashes on each side.
    const int width = header.size() - 8;
    const int side = (width - title.size()) / 2;
    QStringList lines;
    lines << QString() << blanks(8) + dashes(side) + title + dashes(side) << header << blanks(8) + dashes(width);
    for (const QString& line : leadLines)
        lines << QString() << line;
    return lines;
}

} // namespace

QStringList MirvanData::getAmplitudeTable() const
{
    return transposedTable(*this, kAmplitudeRows, tr("  Амплитуды [мкВ]  "));
}

QStringList MirvanData::getIntervalsTable() const
{
    return transposedTable(*this, kIntervalRows, tr("  Интервалы [мс]  "));
}

// ---------------------------------------------------------------------------
// Text dump
// ---------------------------------------------------------------------------

void MirvanData::parseTextOutput(QString fileName)
{
    qDebug() << "MirvanData::parseTextOutput source file:" << fileName;
    // Comes before all checks, so each early return below leaves an empty set and not the results
    // of an earlier file.
    clear();
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "parseTextOutput open error" << fileName << file.errorString();
        return;
    }
    // Bounded: a huge file is refused before reading, an endless special
    // file after MaxDumpBytes.
    if (file.size() > MaxDumpBytes) {
        qDebug() << "parseTextOutput file too large" << fileName << "more than" << MaxDumpBytes << "bytes";
        return;
    }
    QByteArray bytes;
    constexpr qint64 chunk = 1 << 20;
    // Reads pieces of 1 MiB and stops as soon as the limit is passed, so at most one piece more
    // than the limit is held in memory. An empty piece means the end of the file or a read error.
    while (bytes.size() <= MaxDumpBytes) {
        const QByteArray part = file.read(chunk);
        if (part.isEmpty())
            break;
        bytes += part;
    }
    file.close();
    // Needed in addition to the size check above: a pipe or a device does not report its real
    // size, and a file can grow while it is read.
    if (bytes.size() > MaxDumpBytes) {
        qDebug() << "parseTextOutput file too large" << fileName << "more than" << MaxDumpBytes << "bytes";
        return;
    }
    // The bytes are taken to be in the system's encoding. The markers, tags and numbers that the
    // parser looks for are plain ASCII.
    const QString text = QTextCodec::codecForLocale()->toUnicode(bytes);
    if (text.isEmpty()) {
        qDebug() << "parseTextOutput no data readed" << fileName;
        return;
    }
    parseXmlOutput(text);
}

// Takes the first opening and the first closing text after it, with no regard to nesting: "a[b]c"
// with "[" and "]" gives "b". When either is missing the result is null, and callers that test
// isEmpty() treat this like empty content.
QString MirvanData::parseStringBetween(const QString& text, const QString& opening, const QString& closing)
{
    const int start = text.indexOf(opening);
    if (start < 0)
        return QString();
    // The search for the end starts behind the opening text, so the two may be equal and a closing
    // text further up is ignored.
    const int from = start + opening.size();
    const int end = text.indexOf(closing, from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

QString MirvanData::parseXmlValue(const QString& text, const QString& tag)
{
    // The '>' belongs to the search text: without it a search for "R" would stop at "R1" or "Rh".
    // Tags with attributes are not found, which is why the channels are cut out separately.
    return parseStringBetween(text, QLatin1Char('<') + tag + QLatin1Char('>'),
                              QStringLiteral("</") + tag + QLatin1Char('>'));
}

namespace {

bool isNameStart(QChar c)
{
    // Plain ASCII letters and the underscore suffice for the tags of the dump. Digits, '?' and '!'
    // start no tag here, so a '<' in front of them is passed over.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}

// How a tag that starts at `at` (a '<') changes the nesting: +1 for an
// opening tag, -1 for a closing one, 0 for anything else ("<?xml>", "<x/>",
// a '<' that starts no tag). `next` is where the scan goes on.
int nestingStep(const QString& content, int at, int& next)
{
    const int size = content.size();
    int i = at + 1;
    const bool closing = i < size && content.at(i) == QLatin1Char('/');
    if (closing)
        ++i;
    // Goes on one character after the '<', so that a real tag following closely is not skipped.
    if (i >= size || !isNameStart(content.at(i))) {
        next = at + 1;
        return 0;
    }
    while (i < size && content.at(i) != QLatin1Char('>') && content.at(i) != QLatin1Char('<'))
        ++i;
    // Another '<' before any '>' means the first one opened no complete tag. The scan resumes at
    // the new '<', which may start a real tag; at the end of the text the caller's next search
    // finds nothing and stops.
    if (i >= size || content.at(i) == QLatin1Char('<')) {
        next = i;
        return 0;
    }
    next = i + 1;
    if (closing)
        return -1;
    // Looks at the character before the '>': a slash there marks an element without content, which
    // leaves the depth as it is.
    return content.at(i - 1) == QLatin1Char('/') ? 0 : 1;
}

// The "<value>" elements of the tag's list, in order, up to the first empty
// one. A value inside an element nested in the list belongs to that element
// (its innermost list), not to this one, so that every value is read into
// one list only; the scan is one pass over the list's text.
template <typename T, typename Convert>
QVector<T> parseValueElements(const QString& text, const QString& tag, Convert convert)
{
    static const QString opening = QStringLiteral("<value>");
    static const QString closing = QStringLiteral("</value>");
    QVector<T> values;
    const QString content = MirvanData::parseXmlValue(text, tag);
    // Counts the elements that are open around the current place inside the list. In a list
    // holding value 1, then an element x around value 2, then value 3, the depth is 0, 1 and 0 at
    // the values, so the result is 1 and 3.
    int depth = 0;
    int at = content.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        int next = at + 1;
        // Compared through a reference to the text, so no string is built for each '<' of a long
        // list.
        if (content.midRef(at, opening.size()) == opening) {
            const int from = at + opening.size();
            const int end = content.indexOf(closing, from);
            // A value without an end stops the list; those read so far are kept.
            if (end < 0)
                break;
            if (depth == 0) {
                const QString element = content.mid(from, end - from).trimmed();
                if (element.isEmpty())
                    break;
                // Text that is not a number becomes 0 through the converter but keeps its place,
                // so the values after it don't move to another index.
                values.append(convert(element));
            }
            // Jumps over the whole element, also when a nested one is skipped, so that the tags of
            // the value itself do not change the depth.
            next = end + closing.size();
        } else {
            // A closing tag without its opening one would make the depth negative and hide all
            // later values of the list; it is held at 0 instead.
            depth = std::max(depth + nestingStep(content, at, next), 0);
        }
        at = content.indexOf(QLatin1Char('<'), next);
    }
    return values;
}

// Finds the key again and again and takes the first text between opening and closing from each
// place on. With key "RR", opening "=" and closing ";" the text "RR=800; RR=810;" gives 800 and
// 810.
template <typename T, typename Convert>
QVector<T> parseKeyedValues(const QString& text, const QString& key, const QString& opening, const QString& closing,
                            Convert convert)
{
    QVector<T> values;
    // An empty key is found at each position and has no length to move on by, so the loop below
    // would not end.
    if (key.isEmpty())
        return values;
    int position = text.indexOf(key);
    while (position >= 0) {
        const QString piece = MirvanData::parseStringBetween(text.mid(position), opening, closing);
        // A missing or empty piece ends the search, and later keys are not looked at.
        if (piece.isEmpty())
            break;
        values.append(convert(piece));
        position = text.indexOf(key, position + key.size());
    }
    return values;
}

} // namespace

QVector<double> MirvanData::parseXmlDoubleVector(const QString& text, const QString& tag)
{
    return parseValueElements<double>(text, tag, toDouble);
}

QVector<int> MirvanData::parseXmlIntVector(const QString& text, const QString& tag)
{
    return parseValueElements<int>(text, tag, toInt);
}

QVector<double> MirvanData::parseDoubleVector(const QString& text, const QString& key, const QString& opening,
                                              const QString& closing)
{
    return parseKeyedValues<double>(text, key, opening, closing, toDouble);
}

QVector<int> MirvanData::parseIntVector(const QString& text, const QString& key, const QString& opening,
                                        const QString& closing)
{
    return parseKeyedValues<int>(text, key, opening, closing, toInt);
}

void MirvanData::parseXmlOutput(const QString& text)
{
    qDebug() << "MirvanData::parseXmlOutput";
    // Repeated here because this method is also an entry of its own, not just the last step of
    // parseTextOutput().
    clear();
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    // Only the text between the two marker lines is parsed; other output of the analysis program
    // before or after them is ignored. Without both markers the set stays empty.
    const QString block =
        parseStringBetween(plain, QStringLiteral("---DUMP DATAIZMER---"), QStringLiteral("---DUMP END---"));
    if (block.isEmpty()) {
        qDebug() << "parseXmlOutput no data block found";
        return;
    }

    // The analysis library names gain and frequency "amplification" and
    // "frequency", and the number of diagnoses "diagnoses_found".
    const QString parameters = parseXmlValue(block, QStringLiteral("ecg_params"));
    gain = toDouble(elementOr(parameters, "gain", "amplification"));
    freq = toDouble(elementOr(parameters, "freq", "frequency"));
    // Fixed, not read from the dump: the lists have a place for each lead whether or not its
    // channel is present.
    leads = LeadCount;

    const QString global = parseXmlValue(block, QStringLiteral("global"));
    flag_QTc = toInt(parseXmlValue(global, QStringLiteral("flag_QTc")));
    // The counts are taken as the dump states them and are not checked against the lengths of the
    // lists.
    for (const auto& field : kGlobalCountFields)
        this->*field.count = toInt(parseXmlValue(global, tag(field.tag)));
    KolQRS = toInt(parseXmlValue(global, QStringLiteral("KolQRS")));
    for (const auto& field : kGlobalDurationFields)
        this->*field.list = parseXmlDoubleVector(global, tag(field.tag));
    GRR = parseXmlDoubleVector(global, QStringLiteral("GRR"));
    GdQTc = parseXmlDoubleVector(global, QStringLiteral("GdQTc"));
    for (const auto& field : kGlobalMarkFields)
        this->*field.list = parseXmlIntVector(global, tag(field.tag));

    static const QString channelOpening = QStringLiteral("<channel num=");
    for (int lead = 0; lead < LeadCount; ++lead) {
        // The '>' directly after the number keeps channel 1 from matching the tags of channels 10
        // and 11.
        QString channel = parseStringBetween(block, channelOpening + QString::number(lead) + QLatin1Char('>'),
                                             QStringLiteral("</channel>"));
        // A channel ends where another one opens: the lists of a channel
        // nested in this one are that channel's, and every channel is
        // searched through its own text only.
        const int nested = channel.indexOf(channelOpening);
        if (nested >= 0)
            channel.truncate(nested);
        // A missing channel is no error for the rest: its lists stay empty from clear() and the
        // loop goes on with the next lead.
        if (channel.isEmpty()) {
            qDebug() << "parseTextOutput channel data not found" << lead;
            continue;
        }
        KolR[lead] = toInt(parseXmlValue(channel, QStringLiteral("KolR")));
        for (const ParameterField& field : kParameterFields)
            (this->*field.lists)[lead] = parseXmlDoubleVector(channel, tag(field.tag));
        for (const MarkField& field : kMarkFields)
            (this->*field.lists)[lead] = parseXmlIntVector(channel, tag(field.tag));
    }

    // Diagnoses are searched for in the whole block, not in the global section. Count and list
    // come from separate elements.
    diag_count = toInt(elementOr(block, "diag_count", "diagnoses_found"));
    diag = parseXmlIntVector(block, QStringLiteral("diag"));
}

QString MirvanData::valueToXml(double value, const QString& tag)
{
    // Writes six decimals with a point in any locale: 500 with the tag "freq" gives 500.000000
    // between the tags. Digits beyond the sixth decimal are lost. Tags are inserted as given,
    // without escaping.
    return QLatin1Char('<') + tag + QLatin1Char('>') + QString::number(value, 'f', 6) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

QString MirvanData::valueToXml(int value, const QString& tag)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + QString::number(value) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

QString MirvanData::vectorToXml(const QVector<double>& values, const QString& tag)
{
    // Puts the list on one line and ends it with a line break, so callers add none. An empty list
    // gives the tag pair with nothing in between, which the list parser reads as an empty list
    // again.
    QString text = QLatin1Char('<') + tag + QLatin1Char('>');
    for (const double value : values)
        text += valueToXml(value, QStringLiteral("value"));
    return text + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

QString MirvanData::vectorToXml(const QVector<int>& values, const QString& tag)
{
    QString text = QLatin1Char('<') + tag + QLatin1Char('>');
    for (const int value : values)
        text += valueToXml(value, QStringLiteral("value"));
    return text + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

QString MirvanData::printXML() const
{
    // A layout of its own, not the one parseXmlOutput() reads: there are no dump markers, the
    // first section has another name and the channel tags carry a quoted number.
    const QString indent = QStringLiteral("  ");
    const QChar lineEnd = QLatin1Char('\n');
    QString text = QStringLiteral("<?xml>\n<parameters>\n");
    text += indent + valueToXml(gain, QStringLiteral("gain")) + lineEnd;
    text += indent + valueToXml(freq, QStringLiteral("freq")) + lineEnd;
    text += indent + valueToXml(leads, QStringLiteral("leads")) + lineEnd;
    text += QStringLiteral("</parameters>\n<global>\n");
    text += indent + valueToXml(flag_QTc, QStringLiteral("flag_QTc")) + lineEnd;
    // One index runs through two tables, so that each count is followed by its own duration list:
    // KolG_P by GdP, KolG_PQ by GdPQ and so on.
    for (std::size_t i = 0; i < std::size(kGlobalCountFields); ++i) {
        text += indent + valueToXml(this->*kGlobalCountFields[i].count, tag(kGlobalCountFields[i].tag)) + lineEnd;
        text += indent + vectorToXml(this->*kGlobalDurationFields[i].list, tag(kGlobalDurationFields[i].tag));
    }
    // Derived from the list while printing; the set has no field for it.
    text += indent + valueToXml(GRR.size(), QStringLiteral("kol_rr")) + lineEnd;
    text += indent + vectorToXml(GRR, QStringLiteral("GRR"));
    text += indent + vectorToXml(GdQTc, QStringLiteral("GdQTc"));
    text += indent + valueToXml(KolQRS, QStringLiteral("KolQRS")) + lineEnd;
    text += lineEnd;
    for (const auto& field : kGlobalMarkFields)
        text += indent + vectorToXml(this->*field.list, tag(field.tag));
    text += QStringLiteral("</global>\n");
    for (int lead = 0; lead < LeadCount; ++lead) {
        text += QStringLiteral("<channel number=\"") + QString::number(lead) + QStringLiteral("\">\n");
        for (const ParameterField& field : kParameterFields)
            text += indent + vectorToXml((this->*field.lists)[lead], tag(field.tag));
        text += indent + valueToXml(KolR[lead], QStringLiteral("KolR")) + lineEnd;
        for (const MarkField& field : kMarkFields)
            text += indent + vectorToXml((this->*field.lists)[lead], tag(field.tag));
        text += QStringLiteral("</channel>\n");
    }
    text += valueToXml(diag_count, QStringLiteral("diag_count")) + lineEnd;
    text += QStringLiteral("<diag_code>");
    // The codes follow each other without a separator, each with two decimals: 1 and 22 give
    // "1.0022.00". A reader has to split the text after every second decimal.
    for (const int code : diag)
        text += QString::number(static_cast<double>(code), 'f', 2);
    text += QStringLiteral("</diag_code>\n</xml>\n");
    return text;
}

// ---------------------------------------------------------------------------
// Storage in a record container
// ---------------------------------------------------------------------------

std::array<bool, MirvanData::LeadCount> MirvanData::manualLeads(const cardioFile& file)
{
    // Starts with all leads off. If the lead system can't be read it is returned like this, so
    // that no per-lead manual record is written or removed on a guess.
    std::array<bool, LeadCount> leadsOn{};
    LeadSystemConversion conversion;
    try {
        conversion = NelvoFileFormat::instance()->ReadLeadSystemConversion(file);
    } catch (const std::exception& error) {
        qDebug() << "MirvanData: the lead system of the container is unreadable, no manual lead records:"
                 << error.what();
        return leadsOn;
    }
    for (int k = 1; k <= LeadCount; ++k) {
        // The lead behind a manual index depends on the container's lead system. Where index k
        // does not name the same lead for both sources, the automatic values would end up under
        // another lead's manual code, so that lead is left out.
        leadsOn[static_cast<std::size_t>(k - 1)] = NelvoFileFormat::leadOfIndex(Source::USER, k, conversion)
            == NelvoFileFormat::leadOfIndex(Source::AUTO, k, conversion);
    }
    return leadsOn;
}

void MirvanData::writeRecords(cardioFile& file, bool automatic, const std::array<bool, LeadCount>& leadsOn) const
{
    // The same values go under either source's codes. The lead selection applies to the per-lead
    // records; the global ones are written in any case.
    const Source source = automatic ? Source::AUTO : Source::USER;
    const NelvoFileFormat::GlobalCodes& codes = NelvoFileFormat::globalCodes(source);

    // The format's code lists set the number of steps, so each field table needs at least as many
    // entries as its code list.
    for (std::size_t i = 0; i < codes.durations.size(); ++i)
        writeValues(file, codes.durations[i], this->*kGlobalDurationFields[i].list, true);
    // Counts are written even when they are 0, while empty lists leave no record.
    // isAutoAnalizeExists() therefore tests the value of the QRS count and not just its presence.
    for (std::size_t i = 0; i < codes.statistics.size(); ++i)
        file.addNewIntRecord(codes.statistics[i], this->*kGlobalCountFields[i].count);
    for (std::size_t i = 0; i < codes.marks.size(); ++i)
        writeMarks(file, codes.marks[i], this->*kGlobalMarkFields[i].list);
    file.addNewIntRecord(codes.qrsCount, KolQRS);
    file.addNewIntRecord(codes.qtcFormula, flag_QTc);
    writeValues(file, codes.qtc, GdQTc, true);
    writeValues(file, codes.rr, GRR, true);

    for (const MarkField& field : kMarkFields) {
        for (int k = 1; k <= LeadCount; ++k) {
            if (leadsOn[static_cast<std::size_t>(k - 1)])
                writeMarks(file, NelvoFileFormat::localMarkCode(source, k, field.type), (this->*field.lists)[k - 1]);
        }
    }
    for (int k = 1; k <= LeadCount; ++k) {
        if (leadsOn[static_cast<std::size_t>(k - 1)])
            file.addNewIntRecord(NelvoFileFormat::localKolRCode(source, k), KolR[k - 1]);
    }
    // Durations before amplitudes, as the blocks hold them.
    for (const bool durations : {true, false}) {
        for (const ParameterField& field : kParameterFields) {
            // The outer loop passes over the table twice, and each pass takes the types of its own
            // kind. The flag of the pass then also selects the encoding in writeValues().
            if (NelvoFileFormat::isDurationType(field.type) != durations)
                continue;
            for (int k = 1; k <= LeadCount; ++k) {
                if (leadsOn[static_cast<std::size_t>(k - 1)])
                    writeValues(file, NelvoFileFormat::localParameterCode(source, k, field.type),
                                (this->*field.lists)[k - 1], durations);
            }
        }
    }
}

void MirvanData::saveToFile(cardioFile* file) const
{
    if (file == nullptr) {
        qDebug() << "MirvanData::saveToFile without a container";
        return;
    }
    // Done before the check for an empty set, so saving an empty set removes a stored analysis. It
    // takes away the global manual records too, which means that manual changes are replaced by
    // the values saved below.
    clearInFile(file);
    if (isEmpty())
        return;

    const double angles[] = {getAngleP(), getAngleQRS(), getAngleT()};
    for (std::size_t i = 0; i < std::size(angles); ++i) {
        // An axis that is 0 or not finite gets no record. A negative angle is converted through
        // int, because converting a negative double straight to an unsigned type is undefined: -30
        // is stored as 65506, which reads as -30 in a signed 16-bit number.
        const double rounded = resulttable::roundHalfUp(angles[i]);
        // Two bytes, as the record format writes its axes.
        if (std::isfinite(rounded) && rounded != 0.0)
            file->addNew2ByteRecord(kAxisCodes[i], static_cast<uint16_t>(static_cast<int>(rounded)));
    }
    if (diag_count > 0) {
        QList<unsigned short> codes;
        for (const int code : diag)
            codes.append(static_cast<unsigned short>(code));
        NelvoFileFormat::instance()->AddInterpretationCodes(*file, codes);
    }

    // Automatic records need no look at the lead system, so all leads are written. Only the manual
    // copy that follows is limited by manualLeads().
    std::array<bool, LeadCount> allLeads{};
    allLeads.fill(true);
    writeRecords(*file, true, allLeads);
    saveAsManual(file);
}

void MirvanData::saveAsManual(cardioFile* file) const
{
    qDebug() << "MirvanData::saveAsManual";
    if (file == nullptr)
        return;
    // Deletes nothing itself. A field whose list is empty leaves an existing manual record in
    // place, unless clearInFile() ran first as it does in saveToFile().
    writeRecords(*file, false, manualLeads(*file));
}

void MirvanData::clearInFile(cardioFile* file) const
{
    if (file == nullptr)
        return;
    QVector<quint16> codes;
    // The same selection as in saveAsManual(), so a save removes the per-lead manual records it is
    // about to write. Manual records of the other leads stay, since their index stands for a
    // different lead.
    const std::array<bool, LeadCount> userLeads = manualLeads(*file);
    for (int k = 1; k <= LeadCount; ++k) {
        codes += leadCodes(Source::AUTO, k);
        if (userLeads[static_cast<std::size_t>(k - 1)])
            codes += leadCodes(Source::USER, k);
    }
    codes += globalCodes(Source::AUTO);
    codes += globalCodes(Source::USER);
    // Interpretation codes and axes exist once in a container, not for each source, so they are
    // added separately.
    codes.append(NelvoFileFormat::InterpretationCodes);
    for (const quint16 code : kAxisCodes)
        codes.append(code);
    for (const quint16 code : codes)
        file->deleteRecord(code);
}

void MirvanData::loadFromFile(cardioFile* file)
{
    clear();
    if (file == nullptr) {
        qDebug() << "MirvanData::loadFromFile without a container";
        return;
    }
    // Comes from the record's own sampling frequency, not from the analysis. A container that was
    // never analysed can thus give a set that is not empty; isAutoAnalizeExists() answers that
    // question.
    freq = readCount(*file, NelvoFileFormat::SamplingFrequency);
    for (const unsigned short code : NelvoFileFormat::instance()->ReadInterpretationCodes(*file))
        diag.append(code);
    // Taken from the list, so after loading from a container the two agree.
    diag_count = diag.size();

    // Only the automatic records are read; manual changes in the container do not reach this set.
    // The stored axes are not read either, as the angles are computed from the amplitude lists.
    const NelvoFileFormat::GlobalCodes& codes = NelvoFileFormat::globalCodes(Source::AUTO);
    for (std::size_t i = 0; i < codes.durations.size(); ++i)
        this->*kGlobalDurationFields[i].list = readValues(*file, codes.durations[i], true);
    for (std::size_t i = 0; i < codes.statistics.size(); ++i)
        this->*kGlobalCountFields[i].count = readCount(*file, codes.statistics[i]);
    for (std::size_t i = 0; i < codes.marks.size(); ++i)
        this->*kGlobalMarkFields[i].list = readMarks(*file, codes.marks[i]);
    KolQRS = readCount(*file, codes.qrsCount);
    flag_QTc = readCount(*file, codes.qtcFormula);
    GdQTc = readValues(*file, codes.qtc, true);
    GRR = readValues(*file, codes.rr, true);

    for (int k = 1; k <= LeadCount; ++k) {
        for (const MarkField& field : kMarkFields)
            (this->*field.lists)[k - 1] = readMarks(*file, NelvoFileFormat::localMarkCode(Source::AUTO, k, field.type));
        // Index k belongs to the record code and k - 1 to the array, as in writeRecords().
        KolR[k - 1] = readCount(*file, NelvoFileFormat::localKolRCode(Source::AUTO, k));
        for (const ParameterField& field : kParameterFields)
            (this->*field.lists)[k - 1] = readValues(
                *file, NelvoFileFormat::localParameterCode(Source::AUTO, k, field.type),
                NelvoFileFormat::isDurationType(field.type));
    }
    // A fixed value: writeRecords() stores no gain, so one that was read from a dump does not come
    // back from a container.
    gain = 1000.0;
    leads = LeadCount;
}

bool MirvanData::isAutoAnalizeExists(cardioFile* file) const
{
    if (file == nullptr)
        return false;
    // Expects the count record to be readable and above 0. An analysis that found no QRS complex
    // was saved with a count of 0 and is reported as absent.
    int count = 0;
    return file->get4ByteRecord(NelvoFileFormat::globalCodes(Source::AUTO).qrsCount, count) == 0 && count > 0;
}

void MirvanData::loadFromFile(QString)
{
    clear();
}

void MirvanData::createFromFile(QString)
{
    clear();
}

QVector<short> MirvanData::convertToMks(const QVector<double>& values)
{
    QVector<short> result;
    result.reserve(values.size());
    for (const double value : values) {
        // Written as a negated range so that NaN, for which both comparisons are false, is caught
        // too. Converting such values to a 32-bit integer would be undefined; a 0 keeps the later
        // values at their index.
        if (!(value >= -2147483648.0 && value < 2147483648.0)) {
            result.append(0); // NaN and values beyond 32 bits
            continue;
        }
        // Cuts the fraction off toward zero and keeps the low 16 bits, so large values wrap and
        // are not limited: -1.7 gives -1, 40000 gives -25536 and 70000 gives 4464.
        const auto whole = static_cast<qint32>(value);
        result.append(static_cast<short>(static_cast<quint16>(static_cast<quint32>(whole) & 0xFFFFu)));
    }
    return result;
}

void MirvanData::saveAiListToFile(cardioFile* file, unsigned short code, const QVector<double>& values)
{
    // With no values the container is left alone, and an existing record under this code remains.
    if (file == nullptr || values.isEmpty())
        return;
    file->addNewVectorRecord(code, convertToMks(values));
}

void MirvanData::loadAiListFromFile(cardioFile* file, unsigned short code, QVector<double>& values)
{
    // Cleared first, so the caller gets an empty list and no old values when there is no
    // container. What comes back are whole numbers: 12.7 was stored as 12.
    values.clear();
    if (file == nullptr)
        return;
    for (const int16_t value : file->getShortArrayRecord(code))
        values.append(static_cast<double>(value));
}
