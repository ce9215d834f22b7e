/*
 * Checks which ECG rows PrintChannelList chooses for a printed page, and in what order. A test
 * calls the fixture's page() with a draw mode, page number, lead system and conversion, then
 * compares the returned rows by name and, where it matters, by number, channel, inversion and
 * colour. The settings come from an ini file in a temporary directory; open() rewrites it and
 * rebuilds the settings objects, while rhythmChannel can be set directly in memory. Rows run from
 * respiration and V6 to lead I, so in modes that split the leads page 0 takes the end of the list.
 */
#include "model/leadsystemconversion.h"
#include "reports/printchannellist.h"
#include "reports/quonecgsettings.h"
#include "reports/quonleadsettings.h"
#include "reports/quonprintsettings.h"
#include "reports/quonsettings.h"
#include "support/logcapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using Channel = UBPChannels::UBPChannelNames;
using Mode = DrawPlots::DrawMode;
using System = LeadSystems::LeadSystem;
using LeadList = PrintChannelList::LeadList;

namespace {

// Keeps the order of the rows, so comparing the names checks the sequence as well as the content.
QStringList namesOf(const LeadList& rows)
{
    QStringList names;
    for (const DrawPlots::leadListItem& row : rows)
        names.append(row.name);
    return names;
}

// Returns the first match or null. The pointer refers into rows, so the list must outlive it and
// stay unchanged; a temporary list will not do.
const DrawPlots::leadListItem* rowOf(const LeadList& rows, Channel channel)
{
    for (const DrawPlots::leadListItem& row : rows) {
        if (row.channel == static_cast<qint32>(channel))
            return &row;
    }
    return nullptr;
}

// Settings over a file of the test's own; the rhythm channel of the print
// settings is given.
class PrintChannelListTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can use the
    // settings pointers without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        open();
    }

    // Empty contents leave the file untouched; from SetUp that means no file at all, and the
    // settings start from their defaults.
    void open(const QByteArray& contents = QByteArray())
    {
        // lead and print were built on the raw pointer of file, so they go before it and are made
        // again after it.
        print.reset();
        lead.reset();
        file.reset();
        if (!contents.isEmpty()) {
            // The QFile is closed at the end of this block, so the bytes are written out before
            // QuonSettings opens the same path.
            QFile out(dir.filePath("quonix.ini"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(contents);
        }
        file = std::make_unique<QuonSettings>(dir.filePath("quonix.ini"));
        lead = std::make_unique<QuonLeadSettings>(file.get());
        print = std::make_unique<QuonPrintSettings>(file.get());
    }

    // Passes the current lead and print objects, so a change to print->rhythmChannel takes effect
    // with the next call.
    LeadList page(Mode mode, int page, System system, const LeadSystemConversion& conversion, bool noRhythm,
                  bool withResp)
    {
        return PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(
            mode, page, system, conversion, noRhythm, withResp, lead.get(), print.get());
    }

    // Members are destroyed in reverse order: print and lead go before file, and the directory is
    // removed after everything that uses it.
    QTemporaryDir dir;
    LogCapture log;
    std::unique_ptr<QuonSettings> file;
    std::unique_ptr<QuonLeadSettings> lead;
    std::unique_ptr<QuonPrintSettings> print;
};

} // namespace

TEST_F(PrintChannelListTest, TwelveLeadsOfTheStandardSystem)
{
    const LeadList rows = page(Mode::Mode1x12, 0, System::Standart,
                               LeadSystemConversion(ECGLeadSystems::Standard, false), true, false);
    EXPECT_EQ(namesOf(rows),
              QStringList({"V6", "V5", "V4", "V3", "V2", "V1", "aVF", "aVL", "aVR", "III", "II", "I"}));
    // Channel numbers do not follow the row order for the augmented leads: aVF is 4, aVL is 6 and
    // aVR is 5.
    const int channels[] = {12, 11, 10, 9, 8, 7, 4, 6, 5, 3, 2, 1};
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.at(i).channel, channels[i]) << i;
        // Position 0 (respiration) has no channel in this conversion.
        EXPECT_EQ(rows.at(i).number, i + 1);
        EXPECT_EQ(rows.at(i).inverted, 0);
        EXPECT_EQ(rows.at(i).baseline, 0);
        EXPECT_EQ(rows.at(i).labelY, 0);
        // No settings file was written for this test, so this is the default colour.
        EXPECT_EQ(rows.at(i).color.name(), "#993333");
    }

    // With respiration in the conversion the range 0 to 12 leaves lead I
    // out, unless the page asks for respiration.
    const LeadList withResp = page(Mode::Mode1x12, 0, System::Standart, LeadSystemConversion(), true, false);
    EXPECT_EQ(namesOf(withResp),
              QStringList({"Resp", "V6", "V5", "V4", "V3", "V2", "V1", "aVF", "aVL", "aVR", "III", "II"}));
    EXPECT_EQ(namesOf(page(Mode::Mode1x12, 0, System::Standart, LeadSystemConversion(), true, true)),
              QStringList({"Resp", "V6", "V5", "V4", "V3", "V2", "V1", "aVF", "aVL", "aVR", "III", "II", "I"}));
}

TEST_F(PrintChannelListTest, PagesOfEveryMode)
{
    const struct
    {
        int mode;
        int page;
        bool withResp;
        QStringList names;
    } cases[] = {
        {2, 0, false, {"III", "II", "I"}},
        {2, 1, false, {"aVF", "aVL", "aVR"}},
        {2, 2, false, {"V3", "V2", "V1"}},
        {2, 3, false, {"Resp", "V6", "V5"}},
        {2, 3, true, {"Resp", "V6", "V5", "V4"}},
        {2, 2, true, {"V3", "V2", "V1"}},
        // Pages past the cycle still take what the range reaches.
        {2, 4, false, {"V4"}},
        {1, 0, false, {"aVF", "aVL", "aVR", "III", "II", "I"}},
        {1, 0, true, {"aVF", "aVL", "aVR", "III", "II", "I"}},
        {1, 1, false, {"Resp", "V6", "V5", "V4", "V3", "V2"}},
        {1, 1, true, {"Resp", "V6", "V5", "V4", "V3", "V2", "V1"}},
        {1, 2, true, {"V1"}},
        {1, 3, true, {}},
        {3, 0, false, {"Resp"}},
        {3, 5, true, {"Resp"}},
        // Laid out like 1x12.
        {7, 0, true, {"Resp", "V6", "V5", "V4", "V3", "V2", "V1", "aVF", "aVL", "aVR", "III", "II"}},
        {1, -1, false, {}},
        {2, INT_MIN, true, {}},
        {2, INT_MAX, true, {}},
    };
    // Page numbers at the limits of int must come back as empty lists; multiplying them by the
    // rows of a page in plain int would overflow.
    for (const auto& c : cases) {
        EXPECT_EQ(namesOf(page(static_cast<Mode>(c.mode), c.page, System::Standart, LeadSystemConversion(), true,
                               c.withResp)),
                  c.names)
            << "mode " << c.mode << " page " << c.page << " withResp " << c.withResp;
    }
}

TEST_F(PrintChannelListTest, RangeCountsPrintableRows)
{
    // Slopak names respiration "-": the row is dropped, and the second page
    // of 2x6 starts one row later.
    EXPECT_EQ(namesOf(page(Mode::Mode2x6, 0, System::Slopak, LeadSystemConversion(), true, false)),
              QStringList({"aVF", "aVL", "aVR", "III", "II", "I"}));
    // Without a respiration row the chest leads fill this page with six rows, where the standard
    // system gets seven from the same arguments.
    EXPECT_EQ(namesOf(page(Mode::Mode2x6, 1, System::Slopak, LeadSystemConversion(), true, true)),
              QStringList({"V6", "V5", "V4", "V3", "V2", "V1"}));
    const LeadList slopak = page(Mode::Mode1x12, 0, System::Slopak, LeadSystemConversion(), true, true);
    EXPECT_EQ(slopak.size(), 12);
    EXPECT_EQ(rowOf(slopak, Channel::UBP_RESP), nullptr);

    // Nehb shows only its three leads and respiration.
    const LeadList nab = page(Mode::Mode1x12, 0, System::Nab, LeadSystemConversion(), true, true);
    EXPECT_EQ(namesOf(nab), QStringList({"Resp", "J", "A", "D"}));
    // The number is the position in the full table, not the index in the result: J is the second
    // row here but keeps 10.
    EXPECT_EQ(nab.at(1).number, 10);
}

TEST_F(PrintChannelListTest, FilterDropsUnprintableRows)
{
    // The baseline depends on the number, 45 for row 5, so a value copied from another row would
    // be noticed.
    auto item = [](quint8 number, Channel channel, const char* name, int inverted = 0) {
        DrawPlots::leadListItem row;
        row.number = number;
        row.channel = static_cast<qint32>(channel);
        row.name = name;
        row.inverted = inverted;
        row.baseline = 40 + number;
        row.labelY = 7;
        row.color = QColor(1, 2, 3);
        return row;
    };
    // The UBP_NONE row has a good name and the V1 row a good channel, so either one alone is
    // enough to drop a row. Only the bare name "-" counts as unprintable: "-aVR" stays.
    const LeadList items{item(0, Channel::UBP_NONE, "I"),     item(1, Channel::UBP_BPM, "BPM"),
                         item(2, Channel::UBP_V1, "-"),       item(3, Channel::UBP_QRS, "QRS"),
                         item(4, Channel::UBP_AVR, "-aVR"),   item(5, Channel::UBP_II, "II", 1),
                         item(6, Channel::UBP_AVR, "aVR", 1)};
    const LeadList standard = PrintChannelList::filterPrintingChannels(items, System::Standart);
    ASSERT_EQ(namesOf(standard), QStringList({"QRS", "-aVR", "II", "aVR"}));
    // Outside the Cabrera system the flag passes through as given, and the minus in the name does
    // not set it.
    EXPECT_EQ(standard.at(1).inverted, 0);
    EXPECT_EQ(standard.at(2).inverted, 1);
    EXPECT_EQ(standard.at(3).inverted, 1);
    EXPECT_EQ(standard.at(2).number, 5);
    EXPECT_EQ(standard.at(2).baseline, 45);
    EXPECT_EQ(standard.at(2).labelY, 7);
    EXPECT_EQ(standard.at(2).color, QColor(1, 2, 3));

    // In the Cabrera system the raw aVR row is drawn inverted.
    const LeadList cabrera = PrintChannelList::filterPrintingChannels(items, System::Kabrera);
    // The flag is set, not toggled: the first aVR row goes from 0 to 1, and the one that came in
    // with 1 stays at 1.
    EXPECT_EQ(cabrera.at(1).inverted, 1);
    EXPECT_EQ(cabrera.at(3).inverted, 1);
    EXPECT_EQ(cabrera.at(0).inverted, 0);
}

// The sample frames hold raw aVR, so a Cabrera record prints its aVR row
// inverted under "-aVR" whatever lead system the settings file names; a
// standard record never does.
TEST_F(PrintChannelListTest, CabreraRecordInvertsAVRWhateverTheFileSays)
{
    // In every case the file names another lead system than the record, and the record decides.
    // The conversion does not decide either: a standard record with a Cabrera conversion keeps its
    // aVR upright.
    const struct
    {
        const char* file;
        System record;
        LeadSystemConversion conversion;
        const char* name;
        int inverted;
    } cases[] = {
        {"[LeadSystem]\nLeadSystem=0\n", System::Kabrera, LeadSystemConversion(), "-aVR", 1},
        {"[LeadSystem]\nLeadSystem=0\n", System::Kabrera, LeadSystemConversion(ECGLeadSystems::Cabrera, true), "-aVR",
         1},
        {"[LeadSystem]\nLeadSystem=4\n", System::Standart, LeadSystemConversion(), "aVR", 0},
        {"[LeadSystem]\nLeadSystem=4\n", System::Standart, LeadSystemConversion(ECGLeadSystems::Cabrera, true),
         "aVR", 0},
    };
    for (const auto& c : cases) {
        open(c.file);
        for (const int mode : {0, 1, 2}) {
            LeadList rows;
            // Four pages are enough to reach every row even at three rows a page. Repeated rows do
            // no harm, since rowOf takes the first match.
            for (int p = 0; p < 4; ++p)
                rows.append(page(static_cast<Mode>(mode), p, c.record, c.conversion, true, true));
            const DrawPlots::leadListItem* avr = rowOf(rows, Channel::UBP_AVR);
            ASSERT_NE(avr, nullptr) << mode;
            EXPECT_EQ(avr->name, c.name) << mode;
            EXPECT_EQ(avr->inverted, c.inverted) << mode;
        }
    }
    // A fresh object reads the file left by the last case, LeadSystem=4. This proves that the key
    // is really read, so the cases above did contradict their records.
    QuonSettings file(dir.filePath("quonix.ini"));
    EXPECT_EQ(QuonECGSettings(&file).leadSystem(), System::Kabrera) << "the file was as the case says";
}

TEST_F(PrintChannelListTest, RhythmRowInFront)
{
    // Only channels 1 to 3 give a rhythm row here; 5, 0 and -1 give none. The row comes on top of
    // the page's own rows, so sizes are 3 + 1 = 4 and 6 + 1 = 7.
    const struct
    {
        int rhythm;
        int mode;
        bool noRhythm;
        int size;
        const char* name;
    } cases[] = {
        {2, 2, false, 4, "+II"},
        {1, 2, false, 4, "+I"},
        {3, 1, false, 7, "+III"},
        {2, 2, true, 3, nullptr},
        {5, 2, false, 3, nullptr},
        {0, 2, false, 3, nullptr},
        {-1, 2, false, 3, nullptr},
        // Twelve rows: no rhythm row.
        {2, 0, false, 12, nullptr},
    };
    for (const auto& c : cases) {
        print->rhythmChannel = c.rhythm;
        const LeadList rows = page(static_cast<Mode>(c.mode), 0, System::Standart, LeadSystemConversion(),
                                   c.noRhythm, false);
        // Stops the test on a wrong size, before first() and at(1) are used on a list that may be
        // too short.
        ASSERT_EQ(rows.size(), c.size) << c.rhythm << " " << c.mode;
        if (!c.name) {
            // Lead rows are numbered by position, 0 to 12, so 14 identifies the rhythm row.
            EXPECT_NE(rows.first().number, 14);
            continue;
        }
        const DrawPlots::leadListItem& first = rows.first();
        EXPECT_EQ(first.number, 14);
        EXPECT_EQ(first.channel, c.rhythm);
        EXPECT_EQ(first.name, c.name);
        EXPECT_EQ(first.inverted, 0);
        EXPECT_EQ(first.baseline, 0);
        EXPECT_EQ(first.labelY, 0);
        // The rhythm row has no colour of its own and shares that of the lead rows.
        EXPECT_EQ(first.color, rows.at(1).color);
    }
}

TEST_F(PrintChannelListTest, EveryRowHasTheColourOfPositionZero)
{
    // The white entry for position 5 is a decoy: V2 stands there and must still come out in the
    // colour of position 0.
    open("[LeadConfig]\n1x12_standart_0_color=#102030\n1x12_standart_5_color=#ffffff\n"
         "4x3_kabrera_9_color=#405060\n");
    for (const DrawPlots::leadListItem& row : page(Mode::Mode1x12, 0, System::Standart, LeadSystemConversion(), true, true))
        EXPECT_EQ(row.color.name(), "#102030") << row.name.toStdString();
    // 4x3 reads the colour of position 0 at its remapped position 9.
    for (const DrawPlots::leadListItem& row : page(Mode::Mode4x3, 1, System::Kabrera, LeadSystemConversion(), true, true))
        EXPECT_EQ(row.color.name(), "#405060") << row.name.toStdString();
}

TEST_F(PrintChannelListTest, AllChannelsOfASystem)
{
    // The 1x12 rows of the default conversion, indexes 0 to 10, with the
    // rhythm row when the print settings ask for one.
    EXPECT_EQ(namesOf(PrintChannelList::getAllPrintingChannelsFromDrawForSystem(System::Standart, 0, 11, lead.get(),
                                                                                print.get())),
              QStringList({"Resp", "V6", "V5", "V4", "V3", "V2", "V1", "aVF", "aVL", "aVR", "III"}));
    print->rhythmChannel = 1;
    // The end of the range is exclusive, so 8 to 13 takes the five indexes 8 to 12. The rhythm row
    // is put in front and does not count against the range, which makes six.
    const LeadList kabrera =
        PrintChannelList::getAllPrintingChannelsFromDrawForSystem(System::Kabrera, 8, 13, lead.get(), print.get());
    EXPECT_EQ(namesOf(kabrera), QStringList({"+I", "aVL", "-aVR", "III", "II", "I"}));
    EXPECT_EQ(rowOf(kabrera, Channel::UBP_AVR)->inverted, 1);

    // Turns the rhythm row off again, otherwise "+I" would lead the next list too.
    print->rhythmChannel = 0;
    QuonECGSettings ecg(file.get());
    // This call takes the lead system from the settings object in memory, so nothing has to be
    // written to the file first.
    ecg.standardLeadSystem.leadSystem = static_cast<int>(System::Nab);
    EXPECT_EQ(namesOf(PrintChannelList::getAllPrintingChannelsFromDraw(&ecg, lead.get(), print.get())),
              QStringList({"Resp", "J", "A", "D"}));
}
