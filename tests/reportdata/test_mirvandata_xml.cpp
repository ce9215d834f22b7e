/*
 * Checks how MirvanData reads a text dump and how it writes itself back as XML. dumpOf and
 * channelOf assemble the dump text, parseXmlOutput reads it from a string and parseTextOutput from
 * a file path, and the tests then look at the set's fields. Where two whole sets have to agree,
 * their printXML texts are compared instead. Log messages are part of the expected result, so the
 * fixture class captures them. The last test feeds damaged copies of the fixture file and asks
 * that reading, tabulating and printing survive.
 */
#include "reportdata/mirvandata.h"

#include "reportdata/resultsetfixtures.h"
#include "support/logcapture.h"

#include <QFile>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Indexes into the per-lead arrays, counted from 0. The fixture file gives these two leads
// different amplitudes, 121.0 and 242.0 as the first aR, so swapped leads would show.
constexpr int kLeadI = 0;
constexpr int kLeadV6 = 11;

// Returns an empty string when the file cannot be opened, so a caller has to check for that before
// it uses the text.
QString readFixture()
{
    QFile file(resultset::fixturePath(QStringLiteral("analyze_result.xml")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A dump block in the reader's own names, with one channel per lead given.
QString dumpOf(const QString& channels, const QString& global = QString())
{
    // Tests that use this block can count on gain 1000, frequency 250 and the single diagnosis 4.
    // The diagnosis is written as a value element too, which matters where value elements are
    // counted.
    return QStringLiteral("---DUMP DATAIZMER---\n<ecg_params>\n<gain>1000.0</gain>\n<freq>250</freq>\n"
                          "</ecg_params>\n<global>\n")
        + global + QStringLiteral("</global>\n") + channels
        + QStringLiteral("<diag_count>1</diag_count>\n<diag><value>4</value></diag>\n---DUMP END---\n");
}

// The dump form of a channel has an unquoted num attribute, while printXML writes number="11" with
// quotes. Text built here is therefore input for the reader and not an example of the writer's
// form.
QString channelOf(int lead, const QString& body)
{
    return QStringLiteral("<channel num=") + QString::number(lead) + QStringLiteral(">\n") + body
        + QStringLiteral("</channel>\n");
}

class MirvanDataXml : public ::testing::Test
{
protected:
    // Lives as long as one test, so a message found in it was logged during that test.
    LogCapture m_log;
};

TEST_F(MirvanDataXml, TheLibraryDumpFillsTheSet)
{
    const QString fixture = resultset::fixturePath(QStringLiteral("analyze_result.xml"));
    // Stops here when the fixture file is missing, which would otherwise appear as a long list of
    // wrong values.
    ASSERT_TRUE(QFile::exists(fixture));
    MirvanData set;
    set.parseTextOutput(fixture);

    // The library's own names for gain, frequency and the diagnosis count.
    EXPECT_FALSE(set.isEmpty());
    EXPECT_EQ(set.freq, 500.0);
    EXPECT_EQ(set.gain, 200.0);
    EXPECT_EQ(set.leads, 12);
    EXPECT_EQ(set.diag_count, 2);
    EXPECT_EQ(set.diag, (QVector<int>{1, 14})); // written "01" and "14"

    EXPECT_EQ(set.flag_QTc, 1);
    EXPECT_EQ(set.KolQRS, 2);
    EXPECT_EQ(set.KolG_QRS, 2);
    EXPECT_EQ(set.GdQRS, (QVector<double>{88.0, 92.5}));
    EXPECT_EQ(set.GRR, (QVector<double>{800.0, 810.0}));
    EXPECT_EQ(set.GdQTc, (QVector<double>{420.25, 418.75}));
    EXPECT_EQ(set.ieT, (QVector<int>{766, 1170}));

    // Every channel: marks, amplitudes and durations; the dump has no R
    // count per lead and no INTDEF.
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        // The expected marks grow with the lead index, for example 303 and 703 for lead 3, so a
        // channel stored under a wrong index fails.
        EXPECT_EQ(set.P0[lead], (QVector<int>{300 + lead, 700 + lead})) << lead;
        EXPECT_EQ(set.T2[lead], (QVector<int>{590 + lead, 990 + lead})) << lead;
        EXPECT_EQ(set.RR[lead], (QVector<double>{20.25 + lead, 21.0 + lead})) << lead;
        EXPECT_EQ(set.aTm[lead].size(), 2) << lead;
        EXPECT_TRUE(set.INTDEF[lead].isEmpty()) << lead;
        EXPECT_EQ(set.KolR[lead], 0) << lead;
    }
    EXPECT_EQ(set.aR[kLeadI], (QVector<double>{121.0, 125.5}));
    EXPECT_EQ(set.aR[kLeadV6], (QVector<double>{242.0, 246.5}));
    EXPECT_FALSE(m_log.contains(QStringLiteral("channel data not found")));

    // The filled set prints its tables.
    EXPECT_FALSE(set.getAllDataTable().isEmpty());
    EXPECT_EQ(set.getDiagnozeTable().size(), 7);
}

TEST_F(MirvanDataXml, OwnNamesWinOverTheLibraryNames)
{
    MirvanData set;
    // The library names frequency and diagnoses_found stand before freq and diag_count, so taking
    // the first match would give 500 and 3 instead of 250 and 1. The gain has only its library
    // name here, and that serves as the fallback. The block also has no line breaks, no global
    // part and no channels.
    set.parseXmlOutput(QStringLiteral("---DUMP DATAIZMER---<ecg_params><frequency>500</frequency><freq>250</freq>"
                                      "<amplification>7</amplification></ecg_params>"
                                      "<diagnoses_found>3</diagnoses_found><diag_count>1</diag_count>"
                                      "---DUMP END---"));
    EXPECT_EQ(set.freq, 250.0);
    EXPECT_EQ(set.gain, 7.0);
    EXPECT_EQ(set.diag_count, 1);
}

TEST_F(MirvanDataXml, OwnWriterOutputIsNotADump)
{
    MirvanData written;
    resultset::fillRandom(written, 42);
    MirvanData set;
    // The set is filled before the parse, so the empty result shows that a text without a dump
    // block clears old values and does not leave them standing.
    resultset::fillRandom(set, 43);
    set.parseXmlOutput(written.printXML());
    EXPECT_TRUE(m_log.contains(QStringLiteral("parseXmlOutput no data block found")));
    EXPECT_TRUE(set.isEmpty());
    // Comparing with the print of a new set also covers printed fields that isEmpty might not look
    // at.
    EXPECT_EQ(set.printXML(), MirvanData().printXML());
}

TEST_F(MirvanDataXml, OnlyTheFirstBlockCountsAndLineEndsDoNotMatter)
{
    // P and P0 stand side by side with different values, so a lookup that matched only the
    // beginning of a tag name could confuse 10 with 9.
    const QString body = QStringLiteral("<KolR>3</KolR>\n<aP><value>1.5</value><value>-2</value></aP>\n"
                                        "<P><value>10</value></P>\n<P0><value>9</value></P0>\n");
    QString channels;
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
        channels += channelOf(lead, body);
    const QString dump = dumpOf(channels, QStringLiteral("<GdP><value>100</value></GdP>\n<KolQRS>2</KolQRS>\n"));
    // Puts a freq of 9 before the block and a second block with freq 777 behind it. Neither may
    // reach the set, which has to keep the 250 of the first block.
    const QString surrounded = QStringLiteral("noise <freq>9</freq>\n") + dump
        + QStringLiteral("---DUMP DATAIZMER---\n<ecg_params><freq>777</freq></ecg_params>---DUMP END---\n");

    MirvanData plain;
    plain.parseXmlOutput(dump);
    EXPECT_EQ(plain.freq, 250.0);
    EXPECT_EQ(plain.gain, 1000.0);
    EXPECT_EQ(plain.KolQRS, 2);
    EXPECT_EQ(plain.GdP, (QVector<double>{100.0}));
    // All channels have the same body, so lead 7 stands for any of them.
    EXPECT_EQ(plain.KolR[7], 3);
    EXPECT_EQ(plain.aP[7], (QVector<double>{1.5, -2.0}));
    EXPECT_EQ(plain.P[7], (QVector<int>{10})); // the element P, not P0
    EXPECT_EQ(plain.diag_count, 1);
    EXPECT_EQ(plain.diag, (QVector<int>{4}));

    MirvanData other;
    other.parseXmlOutput(surrounded);
    EXPECT_EQ(other.printXML(), plain.printXML());

    QString windows = dump;
    // Only the white space between elements changes, because no value in this dump contains a line
    // break.
    windows.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    MirvanData crlf;
    crlf.parseXmlOutput(windows);
    EXPECT_EQ(crlf.printXML(), plain.printXML());
}

TEST_F(MirvanDataXml, ListsEndAtABlankElementAndMissingChannelsStayEmpty)
{
    QString channels;
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        // Leaves out a channel in the middle, so leads 5 and up show that the reader goes on after
        // a missing one.
        if (lead != 4)
            channels += channelOf(lead, QStringLiteral("<dQ><value>5</value></dQ>\n"));
    }
    MirvanData set;
    // The blank second element ends GdP, so 3 is never read and one value remains. Text that is
    // not an integer does not end a list: in inP both "1.00" and "x" become 0, and "01" becomes 1.
    set.parseXmlOutput(
        dumpOf(channels, QStringLiteral("<GdP><value>1</value><value> </value><value>3</value></GdP>\n"
                                        "<inP><value>1.00</value><value>01</value><value>x</value></inP>\n")));
    EXPECT_EQ(set.GdP, (QVector<double>{1.0}));
    EXPECT_EQ(set.inP, (QVector<int>{0, 1, 0}));
    // The message names parseTextOutput although the dump came in through parseXmlOutput, so the
    // search text has to use that name.
    EXPECT_TRUE(m_log.contains(QStringLiteral("parseTextOutput channel data not found 4")));
    EXPECT_TRUE(set.dQ[4].isEmpty());
    for (int lead = 5; lead < MirvanData::LeadCount; ++lead)
        EXPECT_EQ(set.dQ[lead], (QVector<double>{5.0})) << lead;
}

TEST_F(MirvanDataXml, WriterFormOfValuesListsAndAClearedSet)
{
    // Doubles are written with six decimals. valueToXml adds no line end, whereas vectorToXml
    // closes its element with one, even for an empty list.
    EXPECT_EQ(MirvanData::valueToXml(1000.0, QStringLiteral("gain")), QStringLiteral("<gain>1000.000000</gain>"));
    EXPECT_EQ(MirvanData::valueToXml(-0.5, QStringLiteral("v")), QStringLiteral("<v>-0.500000</v>"));
    EXPECT_EQ(MirvanData::vectorToXml(QVector<int>{}, QStringLiteral("P")), QStringLiteral("<P></P>\n"));
    EXPECT_EQ(MirvanData::vectorToXml(QVector<int>{1, -2}, QStringLiteral("P")),
              QStringLiteral("<P><value>1</value><value>-2</value></P>\n"));

    const QString cleared = MirvanData().printXML();
    // A cleared set still reports 12 leads; the other numbers in this head are 0.
    EXPECT_TRUE(cleared.startsWith(QStringLiteral("<?xml>\n<parameters>\n  <gain>0.000000</gain>\n"
                                                  "  <freq>0.000000</freq>\n  <leads>12</leads>\n</parameters>\n")));
    EXPECT_TRUE(cleared.contains(QStringLiteral("  <KolQRS>0</KolQRS>\n\n  <inP></inP>\n")));
    EXPECT_TRUE(cleared.contains(QStringLiteral("<channel number=\"11\">\n  <aIzol></aIzol>\n")));
    EXPECT_TRUE(cleared.endsWith(QStringLiteral("<diag_count>0</diag_count>\n<diag_code></diag_code>\n</xml>\n")));

    MirvanData set;
    set.diag = {1, 12};
    set.GRR = {800.0};
    const QString text = set.printXML();
    // The codes are written with two decimals and nothing between them, so 1 and 12 give "1.00"
    // followed directly by "12.00".
    EXPECT_TRUE(text.contains(QStringLiteral("<diag_code>1.0012.00</diag_code>")));
    // kol_rr was not set by the test: the writer prints the length of GRR, here 1.
    EXPECT_TRUE(text.contains(QStringLiteral("  <kol_rr>1</kol_rr>\n  <GRR><value>800.000000</value></GRR>\n")));

    // The helpers nothing else calls.
    EXPECT_EQ(MirvanData::parseDoubleVector(QStringLiteral("k=[1.5] k=[2] k=[] k=[4]"), QStringLiteral("k"),
                                            QStringLiteral("["), QStringLiteral("]")),
              (QVector<double>{1.5, 2.0}));
    EXPECT_EQ(MirvanData::parseIntVector(QStringLiteral("a:1; a:x; a:3;"), QStringLiteral("a"), QStringLiteral(":"),
                                         QStringLiteral(";")),
              (QVector<int>{1, 0, 3}));
    // An empty key yields no entries, even though both delimiters occur in the text.
    EXPECT_TRUE(MirvanData::parseIntVector(QStringLiteral("abc"), QString(), QStringLiteral("a"),
                                           QStringLiteral("c"))
                    .isEmpty());
}

// The tags of a channel's lists, in the order of the set's fields.
QStringList channelListTags()
{
    // Positions matter: nestedChannel gives each list its position counted from 1 as its value.
    // aIzol therefore holds 1, INTDEF 51, P0 52 and T2, the last, 81. Inserting or moving a tag
    // changes the numbers that the tests expect.
    return {"aIzol", "aP",   "aP1", "aP2",  "aN",   "aQ",    "ar",    "arh",   "aR",  "aR1", "aR2",  "as",
            "ash",   "aS",   "aS1", "aS2",  "aJ",   "aST1",  "aST2",  "aST3",  "aT",  "aT1", "aT2",  "aTp",
            "aTm",   "RR",   "QT",  "QTc",  "dP",   "dP1",   "dP2",   "dQ",    "PQint", "PQseg", "QRS", "ST",
            "dT",    "dT1",  "dT2", "dr",   "drh",  "dR",    "dR1",   "dR2",   "ds",  "dsh", "dS",   "dS1",
            "dS2",   "RPEAK", "INTDEF", "P0", "P",  "P1",    "Ph",    "P2",    "N",   "Q",   "R0",   "r",
            "rh",    "R",    "R1",  "Rh",   "Rhh",  "Rhhh",  "R2",    "S0",    "s",   "sh",  "S",    "S1",
            "S2",    "Sh",   "Shh", "J",    "T0",   "T",     "T1",    "Th",    "T2"};
}

// Every list of a channel nested in the one before it: list k holds the one
// value k + 1 before its nested list, and the innermost also `extra` more.
QString nestedChannel(int extra)
{
    const QStringList tags = channelListTags();
    QString text;
    for (int k = 0; k < tags.size(); ++k)
        text += "<" + tags[k] + "><value>" + QString::number(k + 1) + "</value>";
    // No list has been closed yet at this point, so the extra values fall into T2, the innermost
    // one. With extra = 5 it holds 6 values: 81 and five times 7.
    for (int i = 0; i < extra; ++i)
        text += QStringLiteral("<value>7</value>");
    // Closes in reverse order, so that each list lies wholly inside the one before it.
    for (int k = tags.size() - 1; k >= 0; --k)
        text += "</" + tags[k] + ">";
    return text + "\n";
}

// The number of values the set holds in all its lists: its written form
// has one value element per list entry, the diagnosis codes aside.
qint64 valuesHeld(const MirvanData& set)
{
    // The diagnosis codes are printed without value elements and have to be added by hand. The
    // dump does write its diagnosis as a value element, so both sides of a comparison count it.
    return set.printXML().count(QStringLiteral("<value>")) + set.diag.size();
}

TEST_F(MirvanDataXml, AValueBelongsToItsInnermostListOnly)
{
    const QStringList tags = channelListTags();
    ASSERT_EQ(tags.size(), 81);
    QString channels;
    // Lead 3 gets a longer innermost list than the other leads, so values that slip into a
    // neighbouring channel change a size.
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
        channels += channelOf(lead, nestedChannel(lead == 3 ? 5 : 0));
    // After a nested list closes, the outer one continues: 11 goes to GdQT once inP has ended, and
    // 12 goes to GdP once GdQT has ended. In GRR neither the foreign element nor the self-closing
    // one ends the list, so 40 and 41 are both read.
    const QString global = QStringLiteral(
        "<GdP><value>10</value><GdQT><value>20</value><inP><value>30</value><value>31</value></inP>"
        "<value>11</value></GdQT><value>12</value></GdP>\n"
        // A value in an element that is no list belongs to it, not to GRR.
        "<GRR><other><value>99</value></other><value>40</value><x/><value>41</value></GRR>\n");
    const QString dump = dumpOf(channels, global);
    MirvanData set;
    set.parseXmlOutput(dump);

    EXPECT_EQ(set.GdP, (QVector<double>{10.0, 12.0}));
    EXPECT_EQ(set.GdQT, (QVector<double>{20.0, 11.0}));
    EXPECT_EQ(set.inP, (QVector<int>{30, 31}));
    EXPECT_EQ(set.GRR, (QVector<double>{40.0, 41.0}));
    const QString all = set.printXML();
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        SCOPED_TRACE(lead);
        const int innermost = lead == 3 ? 6 : 1;
        EXPECT_EQ(set.aIzol[lead], (QVector<double>{1.0}));
        EXPECT_EQ(set.INTDEF[lead], (QVector<double>{51.0}));
        EXPECT_EQ(set.P0[lead], (QVector<int>{52}));
        EXPECT_EQ(set.T2[lead].size(), innermost);
        EXPECT_EQ(set.T2[lead].value(0), 81);
    }
    // Each value of the dump is read into one list: the set holds exactly
    // as many values as the dump has value elements.
    EXPECT_EQ(valuesHeld(set), dump.count(QStringLiteral("<value>")) - 1);   // "<value>99</value>" is in no list

    // Channels nested in each other: the lists belong to the innermost
    // channel, and no channel takes another's values.
    QString nested;
    // Opens all channels before any is closed, so the lists that follow lie inside every channel
    // but belong to the last one opened, lead 11. Its T2 gets 1 + 1000 values.
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
        nested += QStringLiteral("<channel num=") + QString::number(lead) + QStringLiteral(">\n");
    nested += nestedChannel(1000) + QStringLiteral("</channel>\n").repeated(MirvanData::LeadCount);
    const QString nestedDump = dumpOf(nested);
    MirvanData inner;
    inner.parseXmlOutput(nestedDump);
    EXPECT_EQ(inner.T2[11].size(), 1001);
    EXPECT_EQ(inner.aIzol[11], (QVector<double>{1.0}));
    for (int lead = 0; lead < 11; ++lead)
        EXPECT_TRUE(inner.T2[lead].isEmpty() && inner.aIzol[lead].isEmpty()) << lead;
    // Nothing is subtracted here, because each value element of this dump is in a list or is the
    // diagnosis.
    EXPECT_EQ(valuesHeld(inner), nestedDump.count(QStringLiteral("<value>")));
}

TEST_F(MirvanDataXml, DamagedDumpsNeverCrash)
{
    const QString fixture = readFixture();
    ASSERT_FALSE(fixture.isEmpty());
    const QString alphabet = QStringLiteral("<>/ -.0123456789evalu_DUMPEND\r\n");
    // Whole tags and markers break the nesting or start and end a block in odd places, which
    // single characters rarely manage. 1e308 is close to the largest double.
    const QStringList pieces{QStringLiteral("<value>"),  QStringLiteral("</value>"),     QStringLiteral("</channel>"),
                             QStringLiteral("<channel num=3>"), QStringLiteral("---DUMP END---"),
                             QStringLiteral("---DUMP DATAIZMER---"), QStringLiteral("<global>"), QStringLiteral("1e308")};
    // The fixed seed repeats the engine's numbers on each run. How uniform_int_distribution maps
    // them is left to the standard library, so the edits can differ between platforms.
    std::mt19937 random(34);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 50; ++round) {
        QString text = fixture;
        for (int edit = between(1, 40); edit > 0; --edit) {
            // The position may equal the length. Inserting there appends and removing there does
            // nothing, but the replacing case needs its own check.
            const int at = between(0, text.size());
            switch (between(0, 3)) {
            case 0:
                text.insert(at, alphabet.at(between(0, alphabet.size() - 1)));
                break;
            case 1:
                text.remove(at, between(1, 200));
                break;
            case 2:
                text.insert(at, pieces.at(between(0, pieces.size() - 1)));
                break;
            default:
                if (at < text.size())
                    text[at] = alphabet.at(between(0, alphabet.size() - 1));
            }
        }
        // Five of the fifty rounds also lose their end, often including the end marker.
        if (round % 10 == 0)
            text.truncate(between(0, text.size()));
        MirvanData set;
        set.parseXmlOutput(text);
        // These two belong to the set itself and not to the dump, so no input may change them.
        ASSERT_EQ(set.leads, 12) << round;
        ASSERT_EQ(set.knownDiagnozes.size(), 26) << round;
        // Whatever was read prints and tabulates.
        (void)set.getAllDataTable();
        (void)set.getDiagnozeTable();
        (void)set.printXML();
    }
}

} // namespace
