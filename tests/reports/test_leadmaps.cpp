/*
 * Checks which drawing channel and which colour a row position gets for a drawing mode and a lead
 * system. Channel look-ups take two paths: the form with a lead system reads a stored key and
 * falls back to a default table, while the static form without one derives the channel from the
 * conversion alone. Colours are stored at a plain position but read at the one mapChPos returns.
 * Tests that need file text write it first, then open QuonSettings, then build QuonLeadSettings on
 * a pointer to it.
 */
#include "model/leadsystemconversion.h"
#include "reports/leadsmap_standart.h"
#include "reports/leadsmap_user.h"
#include "reports/quonleadsettings.h"
#include "reports/quonsettings.h"
#include "support/logcapture.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

using Channel = UBPChannels::UBPChannelNames;
using Mode = DrawPlots::DrawMode;
using System = LeadSystems::LeadSystem;

namespace {

using Positions = std::array<int, 13>;

// The index is the row position and the value is the number of the channel: position 0 holds 19,
// respiration, and position 12 holds 1, lead I. Positions 7 to 9 hold 4, 6, 5, so the numbers do
// not simply count down.
const Positions standard1x12{19, 12, 11, 10, 9, 8, 7, 4, 6, 5, 3, 2, 1};
const Positions standard2x6{4, 6, 5, 3, 2, 1, 19, 12, 11, 10, 9, 8, 7};
// Rows fall into groups of three, but the last group has four, positions 9 to 12, because
// respiration (19) stands in front of V6, V5 and V4.
const Positions standard4x3{3, 2, 1, 4, 6, 5, 9, 8, 7, 19, 12, 11, 10};
// Value initialisation fills all thirteen entries with 0, the number of UBP_NONE.
const Positions none{};

// Gives each test its own temporary directory and settings path. The fixture outlives the locals
// of a test body, so the directory is still there while a local QuonSettings is being destroyed.
class LeadMapsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Names the file without creating it, so a test that does not call writeFile starts with no
    // settings file at all.
    QString path() const { return dir.filePath("quonix.ini"); }

    // Returns void because a failing ASSERT macro returns from the function it stands in. The
    // local QFile closes on return, so the text has reached the file before the caller opens its
    // settings.
    void writeFile(const QByteArray& text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    QTemporaryDir dir;
    // Keeps the channel look-ups' debug lines out of the output.
    LogCapture log;
};

} // namespace

TEST_F(LeadMapsTest, DefaultChannelsFromAnEmptyFile)
{
    const struct
    {
        System system;
        // Kept as an int so that rows can hold values such as 7 and -1, which are cast to the enum
        // only in the loop.
        int mode;
        Positions channels;
    } cases[] = {
        {System::Standart, 0, standard1x12},
        {System::Standart, 1, standard2x6},
        {System::Standart, 2, standard4x3},
        {System::Standart, 3, none},
        {System::Frank, 0, {19, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 1}},
        {System::Frank, 1, {19, 0, 0, 0, 1, 2, 3, 0, 0, 0, 3, 2, 1}},
        {System::Frank, 2, {3, 2, 1, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0}},
        {System::Nab, 0, {19, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 1}},
        {System::Nab, 1, {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1}},
        {System::Nab, 2, {3, 2, 1, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0}},
        {System::Slopak, 0, {0, 0, 0, 0, 0, 16, 0, 15, 0, 14, 0, 13, 0}},
        {System::Slopak, 1, none},
        {System::Slopak, 2, none},
        {System::Kabrera, 0, {19, 12, 11, 10, 9, 8, 7, 3, 4, 2, 5, 1, 6}},
        {System::Kabrera, 1, none},
        {System::Kabrera, 2, none},
        {System::Kabrera, 3, none},
        // The user-defined system with the default conversion (I to V6,
        // then respiration): 2x6 follows the 1x12 order.
        {System::User, 0, standard1x12},
        {System::User, 1, standard1x12},
        {System::User, 2, standard4x3},
        {System::User, 3, none},
        // Any other lead system takes the standard tables.
        {static_cast<System>(9), 0, standard1x12},
        {static_cast<System>(-1), 2, standard4x3},
        {System::Standart, 7, none},
        {System::Standart, -1, none},
    };
    // No file has been written, so each look-up below ends in a default. The conversion matters in
    // the User rows: in mode 1, position 0 gives 19 there, while Standart gives 4.
    QuonSettings file(path());
    const QuonLeadSettings settings(&file);
    const LeadSystemConversion conversion;
    for (const auto& c : cases) {
        const auto mode = static_cast<Mode>(c.mode);
        for (unsigned position = 0; position < 13; ++position) {
            EXPECT_EQ(static_cast<int>(settings.getChannelForMode(mode, position, c.system, conversion)),
                      c.channels[position])
                << "system " << static_cast<int>(c.system) << " mode " << c.mode << " position " << position;
        }
        // 13 is the first position past the table and UINT_MAX the largest possible one; both must
        // give no channel rather than an entry from outside a table.
        for (const unsigned beyond : {13u, 100u, UINT_MAX})
            EXPECT_EQ(QuonLeadSettings::getDefaultChannel(mode, beyond, c.system, conversion), Channel::UBP_NONE);
    }
    EXPECT_FALSE(QFile::exists(path())) << "reading writes nothing";
}

TEST(LeadMaps, UserSystemFollowsTheConversion)
{
    // Only I, II and III: the top three rows of 1x12.
    const LeadSystemConversion limb(QList<ECGChannelNames>{ECGChannelNames::I, ECGChannelNames::II,
                                                           ECGChannelNames::III});
    // Position p takes entry 12 - p of the conversion: 12 gives entry 0, lead I, and 10 gives
    // entry 2, lead III. Position 9 would need entry 3 of a list of three, so it has no channel.
    const std::vector<std::pair<unsigned, Channel>> expected{
        {12, Channel::UBP_I}, {11, Channel::UBP_II}, {10, Channel::UBP_III}, {9, Channel::UBP_NONE},
        {0, Channel::UBP_NONE}};
    for (const auto& [position, channel] : expected) {
        EXPECT_EQ(mapChannelsForUser(0, position, limb), channel) << position;
        EXPECT_EQ(QuonLeadSettings::getDefaultChannel(Mode::Mode1x12, position, System::User, limb), channel);
    }
    // The Cabrera conversion's entry 3 is the inverted aVR, which has no
    // drawing channel; the conversion's form of the look-up takes its raw
    // channel, aVR.
    const LeadSystemConversion cabrera(ECGLeadSystems::Cabrera, true);
    // Mode 0 turns position 9 into entry 12 - 9 = 3. Mode 2 reaches the same entry from position
    // 5, since its positions 3 to 5 count down through entries 5, 4, 3. Position 8 is entry 4,
    // which is not inverted.
    EXPECT_EQ(mapChannelsForUser(0, 9, cabrera), Channel::UBP_NONE);
    EXPECT_EQ(mapChannelsForUser(0, 8, cabrera), Channel::UBP_AVL);
    EXPECT_EQ(mapChannelsForUser(2, 5, cabrera), Channel::UBP_NONE);
    LogCapture log;
    // Same position and conversion as the first check, but another result. The returned channel
    // carries no sign of the inversion.
    EXPECT_EQ(QuonLeadSettings::getChannelForMode(Mode::Mode1x12, 9, cabrera), Channel::UBP_AVR);
}

// Pins the mapping from lead to channel value by value. A lead can lack a channel even when one of
// the same name exists: S2 gives UBP_NONE, although UBP_S2 can be stored in the settings.
TEST(LeadMaps, DrawingChannelOfALeadSystemChannel)
{
    const struct
    {
        ECGChannelNames lead;
        Channel channel;
    } cases[] = {
        {ECGChannelNames::None, Channel::UBP_NONE}, {ECGChannelNames::I, Channel::UBP_I},
        {ECGChannelNames::II, Channel::UBP_II},     {ECGChannelNames::III, Channel::UBP_III},
        {ECGChannelNames::aVR, Channel::UBP_AVR},   {ECGChannelNames::aVL, Channel::UBP_AVL},
        {ECGChannelNames::aVF, Channel::UBP_AVF},   {ECGChannelNames::V1, Channel::UBP_V1},
        {ECGChannelNames::V2, Channel::UBP_V2},     {ECGChannelNames::V3, Channel::UBP_V3},
        {ECGChannelNames::V4, Channel::UBP_V4},     {ECGChannelNames::V5, Channel::UBP_V5},
        {ECGChannelNames::V6, Channel::UBP_V6},     {ECGChannelNames::invAVR, Channel::UBP_NONE},
        {ECGChannelNames::S1, Channel::UBP_NONE},   {ECGChannelNames::S2, Channel::UBP_NONE},
        {ECGChannelNames::S3, Channel::UBP_NONE},   {ECGChannelNames::S4, Channel::UBP_NONE},
        {ECGChannelNames::Ant, Channel::UBP_NONE},  {ECGChannelNames::Dor, Channel::UBP_NONE},
        {ECGChannelNames::Inf, Channel::UBP_NONE},  {ECGChannelNames::Resp, Channel::UBP_RESP},
        {static_cast<ECGChannelNames>(22), Channel::UBP_NONE},
        {static_cast<ECGChannelNames>(-1), Channel::UBP_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getUBPChannel(c.lead), c.channel) << static_cast<int>(c.lead);

    const QList<ECGChannelNames> list{ECGChannelNames::V2, ECGChannelNames::Resp};
    EXPECT_EQ(getLSChannelByIndex(0, list), Channel::UBP_V2);
    EXPECT_EQ(getLSChannelByIndex(1, list), Channel::UBP_RESP);
    // 2 equals the size of the list, so it is the first index past its end. Negative ones must be
    // caught as well, because the position arithmetic can produce them.
    for (const int outside : {2, -1, INT_MIN})
        EXPECT_EQ(getLSChannelByIndex(outside, list), Channel::UBP_NONE) << outside;
}

// The rows of a mode taken from the conversion itself: position p shows the
// entry of this list.
TEST(LeadMaps, ConversionEntryOfEachPosition)
{
    const struct
    {
        int mode;
        // Within a group the entries count down. In mode 2, position 4 lies in the second group
        // and takes entry 8 - 4 = 4; the last group has one entry more, so positions 9 to 12 take
        // 21 - p, from 12 down to 9. Modes 3 and 9 are treated as one column.
        Positions entries;
    } cases[] = {
        {0, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {1, {5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7, 6}},
        {2, {2, 1, 0, 5, 4, 3, 8, 7, 6, 12, 11, 10, 9}},
        {3, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {9, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    // Thirteen entries whose drawing channels tell them apart.
    const QList<ECGChannelNames> leads{ECGChannelNames::I,  ECGChannelNames::II, ECGChannelNames::III,
                                       ECGChannelNames::aVR, ECGChannelNames::aVL, ECGChannelNames::aVF,
                                       ECGChannelNames::V1, ECGChannelNames::V2, ECGChannelNames::V3,
                                       ECGChannelNames::V4, ECGChannelNames::V5, ECGChannelNames::V6,
                                       ECGChannelNames::Resp};
    const LeadSystemConversion conversion(leads);
    LogCapture log;
    for (const auto& c : cases) {
        for (unsigned position = 0; position < 13; ++position) {
            // The expected value passes through getUBPChannel, which has its own test, so a
            // failure here alone points at the index and not at the mapping of leads.
            EXPECT_EQ(QuonLeadSettings::getChannelForMode(static_cast<Mode>(c.mode), position, conversion),
                      getUBPChannel(leads.at(c.entries[position])))
                << "mode " << c.mode << " position " << position;
        }
        // Far beyond the rows the index is negative: no channel.
        EXPECT_EQ(QuonLeadSettings::getChannelForMode(static_cast<Mode>(c.mode), UINT_MAX, conversion),
                  Channel::UBP_NONE);
    }
    // One column: position 13 is index -1.
    EXPECT_EQ(QuonLeadSettings::getChannelForMode(Mode::Mode1x12, 13, conversion), Channel::UBP_NONE);
    // Traced for 2x6: position 7 is in group 7 / 6 = 1 at place 7 % 6 = 1, and its entry is 18 - 7
    // = 11, as in the table above.
    EXPECT_TRUE(log.contains("getChannelForMode: ch= 7  group= 1 groupSize= 6  idInGroup= 1  i= 11"))
        << log.lines().join('\n').left(400).toStdString();

    // The default conversion reproduces the standard tables; without
    // respiration its slot has no channel.
    const LeadSystemConversion standard;
    // Dropping respiration shifts no other row. Just the slot that held 19 becomes 0: position 0
    // in 1x12, 6 in 2x6 and 9 in 4x3.
    const LeadSystemConversion noResp(ECGLeadSystems::Standard, false);
    const std::pair<int, const Positions*> tables[] = {{0, &standard1x12}, {1, &standard2x6}, {2, &standard4x3}};
    for (const auto& [mode, table] : tables) {
        for (unsigned position = 0; position < 13; ++position) {
            const int expected = (*table)[position];
            EXPECT_EQ(static_cast<int>(QuonLeadSettings::getChannelForMode(static_cast<Mode>(mode), position, standard)),
                      expected);
            EXPECT_EQ(static_cast<int>(QuonLeadSettings::getChannelForMode(static_cast<Mode>(mode), position, noResp)),
                      expected == 19 ? 0 : expected);
        }
    }
    // Only I, II and III: position 12 is lead I, 0 to 9 nothing.
    const LeadSystemConversion limb(QList<ECGChannelNames>{ECGChannelNames::I, ECGChannelNames::II,
                                                           ECGChannelNames::III});
    EXPECT_EQ(QuonLeadSettings::getChannelForMode(Mode::Mode1x12, 12, limb), Channel::UBP_I);
    for (unsigned position = 0; position <= 9; ++position)
        EXPECT_EQ(QuonLeadSettings::getChannelForMode(Mode::Mode1x12, position, limb), Channel::UBP_NONE);
}

// A key joins the mode name, the system name and the position, and ends in channel or color,
// within the group LeadConfig. Unlike colours, channels are written and read at the same position.
TEST_F(LeadMapsTest, StoredChannelsAndKeyNames)
{
    EXPECT_EQ(QuonLeadSettings::getParameterName(Mode::Mode1x12, 0, System::Standart), "1x12_standart_0_");
    EXPECT_EQ(QuonLeadSettings::getParameterName(Mode::Mode4x3, 11, System::Kabrera), "4x3_kabrera_11_");
    // Values outside the enums still yield a key, built from placeholder names.
    EXPECT_EQ(QuonLeadSettings::getParameterName(static_cast<Mode>(9), 3, static_cast<System>(7)), "???_unknown_3_");

    // A stored value overrides the default: position 3 would be 10, V4, but is read as 7, V1. A
    // key whose text is no number gives no channel, and the default 9 of position 4 does not come
    // back.
    writeFile("[LeadConfig]\n1x12_standart_3_channel=7\n1x12_standart_4_channel=abc\n");
    QuonSettings file(path());
    QuonLeadSettings settings(&file);
    const LeadSystemConversion conversion;
    EXPECT_EQ(settings.getChannelForMode(Mode::Mode1x12, 3, System::Standart, conversion), Channel::UBP_V1);
    EXPECT_EQ(settings.getChannelForMode(Mode::Mode1x12, 4, System::Standart, conversion), Channel::UBP_NONE);
    // The conversion's form does not read the file.
    EXPECT_EQ(QuonLeadSettings::getChannelForMode(Mode::Mode1x12, 3, conversion), Channel::UBP_V4);

    settings.setChannelForMode(Mode::Mode2x6, 12, System::Frank, Channel::UBP_S2);
    EXPECT_EQ(settings.getChannelForMode(Mode::Mode2x6, 12, System::Frank, conversion), Channel::UBP_S2);
    // Other modes and systems keep their own keys.
    EXPECT_EQ(settings.getChannelForMode(Mode::Mode2x6, 12, System::Nab, conversion), Channel::UBP_I);
    // sync() writes pending values out now, so the plain QSettings below can check group, key and
    // number without the classes that wrote them.
    file.values()->sync();
    QSettings plain(path(), QSettings::IniFormat);
    // The channel is stored as its bare number, 14 for UBP_S2, so renumbering the enum would
    // change what existing files mean.
    EXPECT_EQ(plain.value("LeadConfig/2x6_frank_12_channel").toInt(), 14);
}

TEST(LeadMaps, ColourPositions)
{
    const struct
    {
        int mode;
        // In mode 1 the first six positions move up by 6 and the later ones down by 6, so 12 lands
        // on 6, just as position 0 does. In mode 2 the four groups of three swap in mirror order:
        // position 4, in group 1, becomes 7, in group 2, while 12 and 13 stay.
        std::vector<unsigned> shown; // for positions 0, 1, ...
    } cases[] = {
        {1, {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}},
        {2, {9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 12, 13}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const auto& c : cases) {
        for (unsigned position = 0; position < c.shown.size(); ++position)
            EXPECT_EQ(mapChPos(static_cast<Mode>(c.mode), position), c.shown[position])
                << "mode " << c.mode << " position " << position;
    }
    // UINT_MAX lies beyond the twelve swapped positions and must come back unchanged, without
    // wrapping round.
    EXPECT_EQ(mapChPos(Mode::Mode4x3, UINT_MAX), UINT_MAX);

    // Positions 0 to 11 have a colour each; 12, 13 and UINT_MAX share one fallback.
    const char* const defaults[] = {"#993333", "#cccc00", "#ff9999", "#333399", "#ffccff", "#29aa74", "#ffffcc",
                                    "#ff6600", "#ad13aa", "#00ff00", "#00ffff", "#3366cc", "#fdb157", "#fdb157"};
    for (unsigned position = 0; position < 14; ++position) {
        const QColor colour = QuonLeadSettings::getDefaultChannelColor(position);
        // name() gives only the red, green and blue parts, so alpha needs a check of its own.
        EXPECT_EQ(colour.name(), defaults[position]) << position;
        EXPECT_EQ(colour.alpha(), 255);
    }
    EXPECT_EQ(QuonLeadSettings::getDefaultChannelColor(UINT_MAX).name(), "#fdb157");
}

// setChannelColor stores at the position it is given, but getChannelColor first passes its
// position through mapChPos. To change the colour shown at p, a caller therefore has to store it
// at mapChPos(p).
TEST_F(LeadMapsTest, ColoursAreReadAtTheRemappedPosition)
{
    QuonSettings file(path());
    QuonLeadSettings settings(&file);
    EXPECT_EQ(settings.getChannelColor(Mode::Mode1x12, 0, System::Standart).name(), "#993333");
    // 4x3 position 0 reads the key of position 9 and its default.
    EXPECT_EQ(settings.getChannelColor(Mode::Mode4x3, 0, System::Standart).name(), "#00ff00");
    EXPECT_EQ(settings.getChannelColor(Mode::Mode1x12, 13, System::Standart).name(), "#fdb157");

    const struct
    {
        Mode mode;
        // Equals mapChPos of readAt. In 2x6 both 0 and 12 read the colour stored at 6.
        unsigned storedAt;
        unsigned readAt;
    } cases[] = {
        {Mode::Mode4x3, 9, 0},
        {Mode::Mode4x3, 2, 11},
        {Mode::Mode2x6, 6, 0},
        {Mode::Mode2x6, 6, 12},
        {Mode::Mode2x6, 1, 7},
        {Mode::Mode1x12, 5, 5},
    };
    for (const auto& c : cases) {
        // Blue depends on the stored position, so reading a wrong key is noticed. Position 9 gives
        // 90, which is 5a in hex and ends the colour looked up in the file below.
        const QColor colour(17, 34, static_cast<int>(c.storedAt) * 10);
        settings.setChannelColor(c.mode, c.storedAt, System::Kabrera, colour);
        EXPECT_EQ(settings.getChannelColor(c.mode, c.readAt, System::Kabrera), colour)
            << DrawPlots::getModeName(c.mode).toStdString() << " " << c.storedAt;
        // Another lead system keeps its default.
        EXPECT_EQ(settings.getChannelColor(c.mode, c.readAt, System::Standart),
                  QuonLeadSettings::getDefaultChannelColor(mapChPos(c.mode, c.readAt)));
    }
    file.values()->sync();
    QSettings plain(path(), QSettings::IniFormat);
    // The key carries 9, the position as passed to the setter, not a remapped one.
    EXPECT_EQ(plain.value("LeadConfig/4x3_kabrera_9_color").toString(), "#11225a");
}

// The default applies when the key is missing. A key that is present but cannot be parsed gives an
// invalid colour, which a caller can tell by isValid().
TEST_F(LeadMapsTest, UnreadableColourIsInvalid)
{
    writeFile("[LeadConfig]\n4x3_kabrera_11_color=notacolour\n1x12_kabrera_1_color=\n");
    QuonSettings file(path());
    const QuonLeadSettings settings(&file);
    // Position 2 of 4x3 is read at 11, the key written above.
    EXPECT_FALSE(settings.getChannelColor(Mode::Mode4x3, 2, System::Kabrera).isValid());
    EXPECT_FALSE(settings.getChannelColor(Mode::Mode1x12, 1, System::Kabrera).isValid());
    // Position 3 is read at 6, which has no key, so the default colour is returned.
    EXPECT_TRUE(settings.getChannelColor(Mode::Mode4x3, 3, System::Kabrera).isValid());
}
