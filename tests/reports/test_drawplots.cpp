/*
 * Checks how DrawPlots turns mode, lead system and channel numbers into labels, and recorded
 * frames into the values to be plotted or printed. Expected results are written out as tables, so
 * a change in the numbering shows up as a failure at one row. The value tests share one frame
 * whose leads all differ, which means a wrong slot yields a visibly wrong number. Rows of a lead
 * list then add inversion, counting from the end and division by 1000 on top of the plain channel
 * lookup. Numbers outside a table are cast to the enums on purpose, to pin the fallback results.
 */
#include "reports/drawplots.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <climits>

using Channel = UBPChannels::UBPChannelNames;
using Mode = DrawPlots::DrawMode;
using System = LeadSystems::LeadSystem;

TEST(DrawPlots, ModeNames)
{
    const struct
    {
        int mode;
        const char* name;
    } cases[] = {{0, "1x12"}, {1, "2x6"}, {2, "4x3"}, {3, "1x1"}, {4, "???"}, {7, "???"}, {-1, "???"}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawPlots::getModeName(static_cast<Mode>(c.mode)), c.name) << c.mode;
}

// Every cell of the lead-name table, written out per lead system: the label
// of the drawing channels 0 to 19.
TEST(DrawPlots, LeadChannelNamesOfEverySystem)
{
    using NameFunction = QString (*)(Channel);
    const struct
    {
        System system;
        NameFunction function;
        // One word per channel, split at spaces: the word's position is the channel number, so "-"
        // must stand wherever a channel has no label.
        const char* names;
    } systems[] = {
        {System::Standart, mapLeadChannelNameForStandart,
         "- I II III aVF aVR aVL V1 V2 V3 V4 V5 V6 - - - - QRS BPM Resp"},
        {System::Nab, mapLeadChannelNameForNab, "- D A J - - - - - - - - - - - - - QRS BPM Resp"},
        {System::Frank, mapLeadChannelNameForFrank, "- X Y Z - - - - - - - - - - - - - QRS BPM Resp"},
        {System::Slopak, mapLeadChannelNameForSlopak,
         "- I II III aVF aVR aVL V1 V2 V3 V4 V5 V6 S1 S2 S3 S4 QRS BPM -"},
        {System::Kabrera, mapLeadChannelNameForKabrera,
         "- I II III aVF -aVR aVL V1 V2 V3 V4 V5 V6 - - - - QRS BPM Resp"},
        {System::User, mapLeadChannelNameForUser,
         "- I II III aVF aVR aVL V1 V2 V3 V4 V5 V6 - - - - QRS BPM Resp"},
    };
    for (const auto& s : systems) {
        const QStringList expected = QString::fromLatin1(s.names).split(QLatin1Char(' '));
        // A missing or extra word would shift the labels after it, and a short list would make
        // at() read out of range; the assertion stops the test first.
        ASSERT_EQ(expected.size(), 20);
        for (int channel = 0; channel < 20; ++channel) {
            const auto ch = static_cast<Channel>(channel);
            // The label is checked by both routes, through the system argument here and through
            // the system's own function below.
            EXPECT_EQ(DrawPlots::getLeadChannelName(ch, s.system), expected.at(channel))
                << "system " << static_cast<int>(s.system) << " channel " << channel;
            EXPECT_EQ(s.function(ch), expected.at(channel));
        }
        for (const int outside : {-1, 20, 1000}) {
            EXPECT_EQ(DrawPlots::getLeadChannelName(static_cast<Channel>(outside), s.system), "-");
            EXPECT_EQ(s.function(static_cast<Channel>(outside)), "-");
        }
    }
    EXPECT_EQ(DrawPlots::getLeadChannelName(Channel::UBP_I, static_cast<System>(9)), "???");
    EXPECT_EQ(DrawPlots::getLeadChannelName(Channel::UBP_I, static_cast<System>(-1)), "???");
    EXPECT_EQ(DrawPlots::getLeadChannelName(Channel::UBP_AVR, System::Kabrera), "-aVR");
}

namespace {

// Lead k of the stored order (I, II, III, aVR, aVL, aVF, V1-V6) holds
// (k + 1) * 100.
UBPpacket numberedFrame()
{
    UBPpacket frame;
    for (int k = 0; k < UBPpacket::ChannelCount; ++k)
        frame.channels[k] = static_cast<qint16>((k + 1) * 100);
    // Neither -77 nor 72 is a multiple of 100, so these fields can't be mistaken for a lead.
    frame.resp = -77;
    frame.qrs = true;
    frame.heartRate = 72;
    return frame;
}

DrawPlots::leadListItem row(Channel channel, int inverted = 0)
{
    DrawPlots::leadListItem item;
    item.channel = static_cast<qint32>(channel);
    item.inverted = inverted;
    return item;
}

} // namespace

TEST(DrawPlots, ValueOfEveryChannel)
{
    const UBPpacket frame = numberedFrame();
    // The drawing channels number aVF, aVR, aVL while the frame stores aVR,
    // aVL, aVF; S1 to S4 read the slots of I, II, III and aVF.
    const struct
    {
        // Channel 4 (aVF) expects 600 from slot 5, and channel 5 (aVR) 400 from slot 3. A QRS mark
        // reads as 1000, and the heart rate of 72 as 360, five times its value.
        int channel;
        double value;
    } cases[] = {
        {0, 0},      {1, 100},   {2, 200},  {3, 300},  {4, 600},   {5, 400},  {6, 500},
        {7, 700},    {8, 800},   {9, 900},  {10, 1000}, {11, 1100}, {12, 1200}, {13, 100},
        {14, 200},   {15, 300},  {16, 600}, {17, 1000}, {18, 360},  {19, -77}, {20, 0},
        {-1, 0},     {INT_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawPlots::getValueForChannel(frame, static_cast<Channel>(c.channel)), c.value) << c.channel;

    UBPpacket quiet = frame;
    quiet.qrs = false;
    EXPECT_EQ(DrawPlots::getValueForChannel(quiet, Channel::UBP_QRS), 0.0);
}

TEST(DrawPlots, ValueOfListRow)
{
    UBPpacket frame = numberedFrame();
    // Replaces 400 with a value no other lead holds, so -250 proves both the slot and the sign.
    frame.channels[3] = 250; // aVR
    const QList<DrawPlots::leadListItem> list{row(Channel::UBP_AVR, 1), row(Channel::UBP_I),
                                              row(Channel::UBP_II, 2)};

    EXPECT_EQ(DrawPlots::getValueForChannel(frame, 0, list), -250.0);
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, 1, list), 100.0);
    // Only exactly 1 inverts.
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, 2, list), 200.0);
    // Index 3 is one past the last row; like a negative index or an empty list, it yields 0.
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, 3, list), 0.0);
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, -1, list), 0.0);
    EXPECT_EQ(DrawPlots::getValueForChannel(frame, 0, {}), 0.0);
}

TEST(DrawPlots, PrintValueCountsFromTheEnd)
{
    UBPpacket frame = numberedFrame();
    frame.channels[0] = 1234; // I
    frame.channels[3] = 250;  // aVR
    const QList<DrawPlots::leadListItem> list{row(Channel::UBP_AVR, 1), row(Channel::UBP_I)};

    // Position 1 is the last row, lead I, and position 2 the one before it, the inverted aVR.
    const double last = DrawPlots::getPrintValueForChannel(frame, 1, list);
    EXPECT_NEAR(last, 1.234, 1e-6);
    // Divided in single precision.
    EXPECT_EQ(last, static_cast<double>(1234.0f / 1000.0f));
    // -0.25 is exact in either precision, so this line checks position and sign; only 1.234 above
    // tells the precisions apart.
    EXPECT_EQ(DrawPlots::getPrintValueForChannel(frame, 2, list), static_cast<double>(-250.0f / 1000.0f));
    // With two rows, 0 lies past the end and 3 before the start. The extreme ints must give 0 too,
    // although 2 - INT_MIN doesn't fit an int.
    for (const int index : {0, 3, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(DrawPlots::getPrintValueForChannel(frame, index, list), 0.0) << index;
}
