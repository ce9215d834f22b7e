/*
 * Pins the in-memory side of the user settings: the defaults of each section, the per-lead lines
 * and custom lead list, and the numbers behind the record duration modes. The conversion test
 * feeds preferences through a table and compares the lead system and channel list that come out,
 * then reads each resulting lead from an empty sample. Nothing here touches a file.
 */
#include "settings/recorddurationmode.h"
#include "settings/usersettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace {

using C = ECGChannelNames;

TEST(UserSettings, DefaultsOfEverySection)
{
    const UserSettings settings;
    const ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    EXPECT_TRUE(preferences.ecgPlotSettings().isEmpty());
    EXPECT_TRUE(preferences.customLeads().isEmpty());
    EXPECT_EQ(preferences.leadSystem(), ECGLeadSystems::Standard);
    EXPECT_TRUE(preferences.enableResp());
    EXPECT_FALSE(preferences.enableDemoMode());

    const ECGThermalPrinterSettings printer = settings.ecgThermalPrinterSettings();
    EXPECT_EQ(printer.speed(), 12.5);
    EXPECT_EQ(printer.sensitivity(), 10.0);
    EXPECT_EQ(printer.respCoeff(), 100.0);
    EXPECT_EQ(printer.plotDistance(), 15.0);

    EXPECT_EQ(settings.deviceFilterState(), DeviceFilterState());
    // The comparison above would hold for any default, since both sides are built the same way;
    // this line names the actual mode.
    EXPECT_EQ(settings.deviceFilterState().mainsFilterMode(), MainsFilterMode::MDisabled);
    EXPECT_EQ(settings.ecgRecordSettings().readAhead(), 1);
    EXPECT_EQ(settings.ecgRecordSettings().recordDurationMode(), RecordDurationMode::Duration3Sec);
    EXPECT_EQ(settings.uiSettings().language(), QStringLiteral("ru"));

    const PlotLineSettings line;
    EXPECT_EQ(line.color(), ColorSettings(0, 0, 0, 255));
    EXPECT_EQ(line.thickness(), 0.3);
}

TEST(ECGPreferenceSettings, PerLeadLinesAndCustomLeadList)
{
    ECGPreferenceSettings preferences;
    // With a lead, ecgPlotSettings() returns that lead's line or a default line if it has no
    // entry; without one it returns the whole collection.
    EXPECT_EQ(preferences.ecgPlotSettings(C::V1), PlotLineSettings());
    EXPECT_TRUE(preferences.ecgPlotSettings().isEmpty()) << "a lookup adds no entry";

    const PlotLineSettings a(ColorSettings(255, 0, 0, 255), 1.0);
    const PlotLineSettings b(ColorSettings(0, 0, 255, 128), 2.5);
    preferences.setECGPlotSettings(C::V1, a);
    // The second store for the same lead replaces the first, so the size stays 1.
    preferences.setECGPlotSettings(C::V1, b);
    EXPECT_EQ(preferences.ecgPlotSettings().size(), 1);
    EXPECT_EQ(preferences.ecgPlotSettings(C::V1), b);

    preferences.addCustomLead(C::II);
    preferences.addCustomLead(C::V1);
    preferences.addCustomLead(C::III);
    preferences.addCustomLead(C::V1);
    EXPECT_EQ(preferences.customLeads(), (QList<C>{C::II, C::V1, C::III, C::V1}));
    // The list keeps its order and allows repeats, but removal takes out every occurrence: II, V1,
    // III, V1 becomes II, III.
    preferences.removeCustomLead(C::V1);
    EXPECT_EQ(preferences.customLeads(), (QList<C>{C::II, C::III}));
}

// One row of the conversion table: the name, four inputs, and the lead system and channels
// expected from them.
struct ConversionCase {
    const char* name;
    ECGLeadSystems system;
    QList<C> customLeads;
    bool respFlag;
    bool respAllowed; // GetLeadSystemConversion() allows respiration
    ECGLeadSystems type;
    QList<C> channels;
};

// The order is part of the expectation, and the conversion test relies on aVR being at index 3.
QList<C> standardLeads()
{
    return {C::I, C::II, C::III, C::aVR, C::aVL, C::aVF, C::V1, C::V2, C::V3, C::V4, C::V5, C::V6};
}

// Takes the list by value, so the caller's list stays as it was; respiration is expected as the
// last channel.
QList<C> plusResp(QList<C> leads)
{
    leads.append(C::Resp);
    return leads;
}

TEST(ECGPreferenceSettings, LeadSystemConversionOfThePreferences)
{
    // Cabrera is expected in the standard order with just the entry at index 3 changed, aVR
    // becoming invAVR.
    QList<C> cabrera = standardLeads();
    cabrera[3] = C::invAVR;
    // Two rules meet in this table. For Custom, Resp comes from the lead list and the preference
    // flag has no say, so {I, II, Resp} keeps Resp with the flag off. For the built-in systems
    // Resp is appended when the flag is on and respiration is allowed; with either one missing it
    // is left out. Systems without a conversion of their own yield Standard, and the reported type
    // changes with them.
    const ConversionCase cases[] = {
        {"custom keeps Resp whatever the flag", ECGLeadSystems::Custom, {C::I, C::II, C::Resp}, false,
         true, ECGLeadSystems::Custom, {C::I, C::II, C::Resp}},
        {"custom drops Resp when not allowed", ECGLeadSystems::Custom, {C::I, C::Resp}, true, false,
         ECGLeadSystems::Custom, {C::I}},
        {"custom leads without raw channel are left out", ECGLeadSystems::Custom,
         {C::None, C::V2, C::S1, C::invAVR, C::Ant, C::Dor, C::Inf, C::S4, C::V2}, true, true,
         ECGLeadSystems::Custom, {C::V2, C::invAVR, C::V2}},
        {"Cabrera without the flag", ECGLeadSystems::Cabrera, {}, false, true, ECGLeadSystems::Cabrera,
         cabrera},
        {"Nab with the flag", ECGLeadSystems::Nab, {}, true, true, ECGLeadSystems::Nab,
         {C::Dor, C::Ant, C::Inf, C::Resp}},
        {"Standard with the flag but respiration not allowed", ECGLeadSystems::Standard, {}, true,
         false, ECGLeadSystems::Standard, standardLeads()},
        {"Frank falls back to Standard", ECGLeadSystems::Frank, {}, true, true,
         ECGLeadSystems::Standard, plusResp(standardLeads())},
        {"Slopak falls back to Standard", ECGLeadSystems::Slopak, {}, false, true,
         ECGLeadSystems::Standard, standardLeads()},
        {"Unknown falls back to Standard", ECGLeadSystems::Unknown, {}, true, true,
         ECGLeadSystems::Standard, plusResp(standardLeads())},
        {"a value outside the enumeration falls back to Standard", static_cast<ECGLeadSystems>(42), {},
         true, true, ECGLeadSystems::Standard, plusResp(standardLeads())},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ECGPreferenceSettings preferences({}, c.customLeads, c.system, c.respFlag, false);
        // The call without an argument stands for respiration being allowed; the other overload is
        // told that it is not.
        const LeadSystemConversion conversion = c.respAllowed
            ? preferences.GetLeadSystemConversion()
            : preferences.leadSystemConversion(false);
        EXPECT_EQ(conversion.leadSystemType(), c.type);
        EXPECT_EQ(conversion.channelTypes(), c.channels);
        // Every lead of the conversion can be read from a sample.
        for (const C lead : conversion.channelTypes())
            EXPECT_NO_THROW(conversion.GetChannelValue(lead, RecordedSample()));
    }
}

} // namespace

TEST(RecordDurationMode, StoredNumbers)
{
    // The record mode travels between the settings, the recorder and the
    // devices as these numbers; a changed value fails here.
    static_assert(std::is_same_v<std::underlying_type_t<RecordDurationMode>, std::int32_t>);
    // Each number is written out instead of being derived from the order, so adding a mode in the
    // middle of an enumeration with implicit values would fail here: one placed after Duration3Sec
    // would move Duration8Sec from 1 to 2.
    const std::pair<RecordDurationMode, int> pins[] = {
        {RecordDurationMode::Duration3Sec, 0},  {RecordDurationMode::Duration8Sec, 1},
        {RecordDurationMode::Duration10Sec, 2}, {RecordDurationMode::Duration16Sec, 3},
        {RecordDurationMode::Duration24Sec, 4}, {RecordDurationMode::Duration4RR, 5},
        {RecordDurationMode::DurationUnrestricted, 6},
    };
    for (const auto& [mode, number] : pins)
        EXPECT_EQ(static_cast<int>(mode), number);
}
