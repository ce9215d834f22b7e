/*
 * Collects the differences found by document checks, each a code with a message, in the order they
 * are added. Single errors and whole results are appended alike, with no sorting and no removal of
 * duplicates. A comparison such as ComplexParameterValues::compareValues() asks valuesDiffer()
 * first and writes both numbers with valueText() only when they differ. The name tables are
 * separate from the list and map enumeration values to texts.
 */
#include "model/documentcheckresult.h"

#include <cmath>

DocumentCheckError::DocumentCheckError(std::int32_t code, const QString& message)
    : m_code(code), m_message(message)
{
}

bool DocumentCheckError::operator==(const DocumentCheckError& other) const
{
    // The message counts as well as the code, so two errors of the same kind about different
    // values are not equal.
    return m_code == other.m_code && m_message == other.m_message;
}

void DocumentCheckResult::add(const DocumentCheckError& error)
{
    m_errors.append(error);
}

void DocumentCheckResult::add(std::int32_t code, const QString& message)
{
    m_errors.append(DocumentCheckError(code, message));
}

void DocumentCheckResult::add(const DocumentCheckResult& result)
{
    // Copy first: the result may be this one.
    const QList<DocumentCheckError> errors = result.m_errors;
    m_errors.append(errors);
}

void DocumentCheckResult::add(const QList<DocumentCheckError>& errors)
{
    // The same precaution as above, for a reference to the list being appended to. QList shares
    // its data until one side is written, so taking the copy is cheap.
    const QList<DocumentCheckError> copy = errors;
    m_errors.append(copy);
}

const QMap<ECGParameterSource, QString>& DocumentCheckResult::availableSources()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes the initialisation of a local static thread-safe. The other tables work the
    // same way.
    static const QMap<ECGParameterSource, QString> names{
        {ECGParameterSource::AUTO, QStringLiteral("AUTO")},
        {ECGParameterSource::USER, QStringLiteral("USER")},
    };
    return names;
}

const QMap<ECGGlobalMarks, QString>& DocumentCheckResult::availableGlobalMarks()
{
    // QMap iterates by key, so a loop over the table follows the enumeration's values and not the
    // order written here.
    static const QMap<ECGGlobalMarks, QString> names{
        {ECGGlobalMarks::nP, QStringLiteral("nP")},
        {ECGGlobalMarks::eP, QStringLiteral("eP")},
        {ECGGlobalMarks::nQRS, QStringLiteral("nQRS")},
        {ECGGlobalMarks::eQRS, QStringLiteral("eQRS")},
        {ECGGlobalMarks::eT, QStringLiteral("eT")},
    };
    return names;
}

const QMap<ECGChannelNames, QString>& DocumentCheckResult::availableLeads()
{
    // A lead missing from this table reads as an empty string through value(), so a new one needs
    // its line here.
    static const QMap<ECGChannelNames, QString> names{
        {ECGChannelNames::I, QStringLiteral("I")},
        {ECGChannelNames::II, QStringLiteral("II")},
        {ECGChannelNames::III, QStringLiteral("III")},
        {ECGChannelNames::aVR, QStringLiteral("aVR")},
        {ECGChannelNames::aVL, QStringLiteral("aVL")},
        {ECGChannelNames::aVF, QStringLiteral("aVF")},
        {ECGChannelNames::V1, QStringLiteral("V1")},
        {ECGChannelNames::V2, QStringLiteral("V2")},
        {ECGChannelNames::V3, QStringLiteral("V3")},
        {ECGChannelNames::V4, QStringLiteral("V4")},
        {ECGChannelNames::V5, QStringLiteral("V5")},
        {ECGChannelNames::V6, QStringLiteral("V6")},
        {ECGChannelNames::invAVR, QStringLiteral("invAVR")},
        {ECGChannelNames::S1, QStringLiteral("S1")},
        {ECGChannelNames::S2, QStringLiteral("S2")},
        {ECGChannelNames::S3, QStringLiteral("S3")},
        {ECGChannelNames::S4, QStringLiteral("S4")},
        {ECGChannelNames::Ant, QStringLiteral("Ant")},
        {ECGChannelNames::Dor, QStringLiteral("Dor")},
        {ECGChannelNames::Inf, QStringLiteral("Inf")},
        {ECGChannelNames::Resp, QStringLiteral("Resp")},
    };
    return names;
}

const QMap<ECGLocalMarks, QString>& DocumentCheckResult::availableLocalMarks()
{
    // Some names differ only by case, such as "r" and "R" or "s" and "S", so a search by text must
    // be case-sensitive.
    static const QMap<ECGLocalMarks, QString> names{
        {ECGLocalMarks::P0, QStringLiteral("P0")},
        {ECGLocalMarks::P, QStringLiteral("P")},
        {ECGLocalMarks::P1, QStringLiteral("P1")},
        {ECGLocalMarks::Ph, QStringLiteral("Ph")},
        {ECGLocalMarks::P2, QStringLiteral("P2")},
        {ECGLocalMarks::N, QStringLiteral("N")},
        {ECGLocalMarks::Q, QStringLiteral("Q")},
        {ECGLocalMarks::R0, QStringLiteral("R0")},
        {ECGLocalMarks::r, QStringLiteral("r")},
        {ECGLocalMarks::rh, QStringLiteral("rh")},
        {ECGLocalMarks::R, QStringLiteral("R")},
        {ECGLocalMarks::R1, QStringLiteral("R1")},
        {ECGLocalMarks::Rh, QStringLiteral("Rh")},
        {ECGLocalMarks::Rhh, QStringLiteral("Rhh")},
        {ECGLocalMarks::Rhhh, QStringLiteral("Rhhh")},
        {ECGLocalMarks::R2, QStringLiteral("R2")},
        {ECGLocalMarks::S0, QStringLiteral("S0")},
        {ECGLocalMarks::s, QStringLiteral("s")},
        {ECGLocalMarks::sh, QStringLiteral("sh")},
        {ECGLocalMarks::S, QStringLiteral("S")},
        {ECGLocalMarks::S1, QStringLiteral("S1")},
        {ECGLocalMarks::S2, QStringLiteral("S2")},
        {ECGLocalMarks::Sh, QStringLiteral("Sh")},
        {ECGLocalMarks::Shh, QStringLiteral("Shh")},
        {ECGLocalMarks::J, QStringLiteral("J")},
        {ECGLocalMarks::T0, QStringLiteral("T0")},
        {ECGLocalMarks::T, QStringLiteral("T")},
        {ECGLocalMarks::T1, QStringLiteral("T1")},
        {ECGLocalMarks::Th, QStringLiteral("Th")},
        {ECGLocalMarks::T2, QStringLiteral("T2")},
    };
    return names;
}

QString DocumentCheckResult::valueText(double value)
{
    // Six significant digits are for reading only. Values compared with a very small tolerance can
    // differ and still print alike: 1.0000001 and 1.0000002 both give "1".
    return QString::number(value, 'g', 6);
}

bool DocumentCheckResult::valuesDiffer(double own, double other, double tolerance)
{
    const bool ownNan = std::isnan(own);
    const bool otherNan = std::isnan(other);
    // NaN compares unequal even to itself, so it is settled first: two NaN values count as the
    // same, and one NaN against a number counts as a difference whatever the tolerance.
    if (ownNan || otherNan)
        return ownNan != otherNan;
    if (own == other)
        return false; // equal infinities included
    // A difference equal to the tolerance still passes: with 0.5, the values 1.0 and 1.5 agree
    // while 1.0 and 1.75 differ. An infinity against a finite number is infinitely far off and
    // exceeds any finite tolerance.
    return std::fabs(own - other) > tolerance;
}
