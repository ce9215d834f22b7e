/*
 * Translates lead systems and standard leads between their numeric codes and texts through two
 * constant tables indexed by those codes. Code to text is checked against the table size and falls
 * back to a fixed text. Lead groups are written and read back through the same lead texts, so the
 * two directions have to stay in step.
 */
#include "reports/leadsystems.h"

#include <QStringList>

#include <array>

namespace {

// The name is only marked for translation here and translated by tr() when asked for. Its context
// has to remain "LeadSystems", the class whose tr() looks it up.
struct LeadSystemTexts
{
    const char* name;
    const char* key;
};

// Indexed by LeadSystems::LeadSystem.
const std::array<LeadSystemTexts, 6> leadSystemTexts{{
    {QT_TRANSLATE_NOOP("LeadSystems", "Стандартная"), "standart"},
    {QT_TRANSLATE_NOOP("LeadSystems", "по Нэбу"), "nab"},
    {QT_TRANSLATE_NOOP("LeadSystems", "по Франку"), "frank"},
    {QT_TRANSLATE_NOOP("LeadSystems", "по Слопаку"), "slopak"},
    {QT_TRANSLATE_NOOP("LeadSystems", "по Кабреру"), "kabrera"},
    {QT_TRANSLATE_NOOP("LeadSystems", "по выбору"), "user"},
}};

// Indexed by LeadSystems::StandartLeadsNames.
const std::array<const char*, 14> leadTexts{
    "I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "Rheo", "unnamed",
};

// Upper limit of the text search, which leaves out the "unnamed" entry.
constexpr int unnamedIndex = static_cast<int>(LeadSystems::StandartLeadsNames::Unnamed);

} // namespace

LeadSystems::LeadSystems(QObject* parent)
    : QObject(parent)
{
    for (int lead = static_cast<int>(StandartLeadsNames::I); lead <= static_cast<int>(StandartLeadsNames::V6); ++lead)
        group1.append(static_cast<StandartLeadsNames>(lead));
}

LeadSystems::~LeadSystems() = default;

QString LeadSystems::leadSystemName(LeadSystem system)
{
    const int index = static_cast<int>(system);
    if (index < 0 || index >= static_cast<int>(leadSystemTexts.size()))
        return tr("Не указана");
    return tr(leadSystemTexts[static_cast<std::size_t>(index)].name);
}

QString LeadSystems::leadSystemNameEng(LeadSystem system)
{
    const int index = static_cast<int>(system);
    if (index < 0 || index >= static_cast<int>(leadSystemTexts.size()))
        return QStringLiteral("unknown");
    return QString::fromLatin1(leadSystemTexts[static_cast<std::size_t>(index)].key);
}

QString LeadSystems::leadName(StandartLeadsNames lead)
{
    const int index = static_cast<int>(lead);
    if (index < 0 || index >= static_cast<int>(leadTexts.size()))
        return QStringLiteral("unset");
    return QString::fromLatin1(leadTexts[static_cast<std::size_t>(index)]);
}

// The fallback texts "unnamed" and "unset" both come back as Unnamed, so a lead code outside the
// table does not survive a trip through text.
LeadSystems::StandartLeadsNames LeadSystems::leadNameToENum(const QString& text)
{
    for (int index = 0; index < unnamedIndex; ++index) {
        if (text == QLatin1String(leadTexts[static_cast<std::size_t>(index)]))
            return static_cast<StandartLeadsNames>(index);
    }
    return StandartLeadsNames::Unnamed;
}

QString LeadSystems::standartLeadGroupToString(const LeadGroup& group)
{
    QStringList texts;
    for (const StandartLeadsNames lead : group)
        texts.append(leadName(lead));
    return texts.join(QLatin1Char(','));
}

LeadSystems::LeadGroup LeadSystems::standartLeadGroupFromString(const QString& text)
{
    LeadGroup group;
    // Splitting an empty text with KeepEmptyParts yields one empty piece, which would become a
    // group with a single Unnamed lead.
    if (text.isEmpty())
        return group;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::KeepEmptyParts))
        group.append(leadNameToENum(piece));
    return group;
}
