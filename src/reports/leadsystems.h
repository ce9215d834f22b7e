#pragma once

// The print side's own numbering of lead systems (also the lead-system code
// of record 22 of a record file) with display names and key words, the
// twelve standard leads plus respiration with their texts, and lead groups
// (ordered lists of standard leads) as comma-joined texts.
//
// An object of the class is also a small record used by the twelve-channel
// drawing settings: a lead system with four lead groups, a group count and a
// selected group.

#include <QList>
#include <QObject>
#include <QString>

class LeadSystems : public QObject
{
    Q_OBJECT
public:
    enum class LeadSystem : qint32 {
        Standart = 0,
        Nab = 1,
        Frank = 2,
        Slopak = 3,
        Kabrera = 4,
        User = 5,
    };

    enum class StandartLeadsNames : qint32 {
        I = 0,
        II = 1,
        III = 2,
        aVR = 3,
        aVL = 4,
        aVF = 5,
        V1 = 6,
        V2 = 7,
        V3 = 8,
        V4 = 9,
        V5 = 10,
        V6 = 11,
        Rheo = 12,
        Unnamed = 13,
    };

    using LeadGroup = QList<StandartLeadsNames>;

    explicit LeadSystems(QObject* parent = nullptr);
    ~LeadSystems() override;

    // Display name (translated); "Не указана" for a value outside the table.
    static QString leadSystemName(LeadSystem system);
    // Key word, never translated; "unknown" outside the table.
    static QString leadSystemNameEng(LeadSystem system);
    // "I" .. "V6", "Rheo", "unnamed"; "unset" outside 0..13.
    static QString leadName(StandartLeadsNames lead);
    // The lead whose text equals the argument exactly (case-sensitive, no
    // trimming) among I..V6 and Rheo; Unnamed for anything else.
    static StandartLeadsNames leadNameToENum(const QString& text);
    // The leads' texts joined by ",".
    static QString standartLeadGroupToString(const LeadGroup& group);
    // Split at every "," (empty pieces kept, no trimming); the empty text
    // gives an empty group.
    static LeadGroup standartLeadGroupFromString(const QString& text);

    LeadGroup group1;
    LeadGroup group2;
    LeadGroup group3;
    LeadGroup group4;
    int leadSystem = 0;
    int groups = 0;
    int selectedGroup = 0;
};
