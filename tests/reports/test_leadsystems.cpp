/*
 * Pins the conversions between the enums of LeadSystems and their texts, and the values a new
 * object starts with. A lead group is written as lead names joined by commas, so the group tests
 * build on the single-lead ones. Unknown input yields a placeholder, not an error.
 */
#include "reports/leadsystems.h"

#include <gtest/gtest.h>

using LS = LeadSystems::LeadSystem;
using Lead = LeadSystems::StandartLeadsNames;

TEST(LeadSystems, NamesOfLeadSystems)
{
    const struct
    {
        // 6 and -1 lie outside the known systems and share one answer. The key text also appears
        // in settings keys such as 1x12_standart_0_, so changing it would cut off stored values.
        int value;
        const char* name;
        const char* key;
    } cases[] = {
        {0, "Стандартная", "standart"}, {1, "по Нэбу", "nab"},       {2, "по Франку", "frank"},
        {3, "по Слопаку", "slopak"},    {4, "по Кабреру", "kabrera"}, {5, "по выбору", "user"},
        {6, "Не указана", "unknown"},   {-1, "Не указана", "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadSystems::leadSystemName(static_cast<LS>(c.value)), QString::fromUtf8(c.name)) << c.value;
        EXPECT_EQ(LeadSystems::leadSystemNameEng(static_cast<LS>(c.value)), c.key) << c.value;
    }
}

TEST(LeadSystems, LeadTextsBothWays)
{
    const QStringList texts{"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "Rheo"};
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(LeadSystems::leadName(static_cast<Lead>(i)), texts.at(i));
        EXPECT_EQ(LeadSystems::leadNameToENum(texts.at(i)), static_cast<Lead>(i));
    }
    EXPECT_EQ(LeadSystems::leadName(Lead::Unnamed), "unnamed");
    EXPECT_EQ(LeadSystems::leadName(static_cast<Lead>(14)), "unset");
    EXPECT_EQ(LeadSystems::leadName(static_cast<Lead>(-1)), "unset");
    // Matching is exact: a different case or a stray space gives Unnamed.
    for (const char* other : {"unset", "unnamed", "", "avr", " I", "I ", "v1"})
        EXPECT_EQ(LeadSystems::leadNameToENum(other), Lead::Unnamed) << other;
}

TEST(LeadSystems, LeadGroupsAsText)
{
    const struct
    {
        const char* text;
        QList<Lead> group;
    } cases[] = {
        {"I,II,III,aVR,aVL,aVF,V1,V2,V3,V4,V5,V6",
         {Lead::I, Lead::II, Lead::III, Lead::aVR, Lead::aVL, Lead::aVF, Lead::V1, Lead::V2, Lead::V3, Lead::V4,
          Lead::V5, Lead::V6}},
        {"I", {Lead::I}},
        {"", {}},
        {"V6,Rheo,unnamed", {Lead::V6, Lead::Rheo, Lead::Unnamed}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadSystems::standartLeadGroupToString(c.group), c.text);
        EXPECT_EQ(LeadSystems::standartLeadGroupFromString(c.text), c.group) << c.text;
    }
    // Empty parts are kept: one comma separates two of them, and each becomes Unnamed. Parts are
    // not trimmed, so II after a space is not recognised.
    EXPECT_EQ(LeadSystems::standartLeadGroupFromString(","), (QList<Lead>{Lead::Unnamed, Lead::Unnamed}));
    EXPECT_EQ(LeadSystems::standartLeadGroupFromString("I,,II"), (QList<Lead>{Lead::I, Lead::Unnamed, Lead::II}));
    EXPECT_EQ(LeadSystems::standartLeadGroupFromString("I, II"), (QList<Lead>{Lead::I, Lead::Unnamed}));
    // A value outside the table is written as "unset" and comes back as 13.
    const QString text = LeadSystems::standartLeadGroupToString({Lead::V1, static_cast<Lead>(20)});
    EXPECT_EQ(text, "V1,unset");
    EXPECT_EQ(LeadSystems::standartLeadGroupFromString(text), (QList<Lead>{Lead::V1, Lead::Unnamed}));
}

TEST(LeadSystems, InitialRecord)
{
    const LeadSystems systems;
    // A new object holds twelve leads in its first group, without Rheo, and lead system 0, whose
    // key is standart.
    EXPECT_EQ(LeadSystems::standartLeadGroupToString(systems.group1), "I,II,III,aVR,aVL,aVF,V1,V2,V3,V4,V5,V6");
    EXPECT_TRUE(systems.group2.isEmpty() && systems.group3.isEmpty() && systems.group4.isEmpty());
    EXPECT_EQ(systems.leadSystem, 0);
    EXPECT_EQ(systems.groups, 0);
    EXPECT_EQ(systems.selectedGroup, 0);
}
