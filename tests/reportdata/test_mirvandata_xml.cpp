#include "reportdata/mirvandata.h"

#include "reportdata/resultsetfixtures.h"
#include "support/logcapture.h"

#include <QFile>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int kLeadI = 0;
constexpr int kLeadV6 = 11;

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
    return QStringLiteral("---DUMP DATAIZMER---\n<ecg_params>\n<gain>1000.0</gain>\n<freq>250</freq>\n"
                          "</ecg_params>\n<global>\n")
        + global + QStringLiteral("</global>\n") + channels
        + QStringLiteral("<diag_count>1</diag_count>\n<diag><value>4</value></diag>\n---DUMP END---\n");
}

QString channelOf(int lead, const QString& body)
{
    return QStringLiteral("<channel num=") + QString::number(lead) + QStringLiteral(">\n") + body
        + QStringLiteral("</channel>\n");
}

class MirvanDataXml : public ::testing::Test
{
protected:
    LogCapture m_log;
};

TEST_F(MirvanDataXml, TheLibraryDumpFillsTheSet)
{
    const QString fixture = resultset::fixturePath(QStringLiteral("analyze_result.xml"));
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
    resultset::fillRandom(set, 43);
    set.parseXmlOutput(written.printXML());
    EXPECT_TRUE(m_log.contains(QStringLiteral("parseXmlOutput no data block found")));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.printXML(), MirvanData().printXML());
}

TEST_F(MirvanDataXml, OnlyTheFirstBlockCountsAndLineEndsDoNotMatter)
{
    const QString body = QStringLiteral("<KolR>3</KolR>\n<aP><value>1.5</value><value>-2</value></aP>\n"
                                        "<P><value>10</value></P>\n<P0><value>9</value></P0>\n");
    QString channels;
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead)
        channels += channelOf(lead, body);
    const QString dump = dumpOf(channels, QStringLiteral("<GdP><value>100</value></GdP>\n<KolQRS>2</KolQRS>\n"));
    const QString surrounded = QStringLiteral("noise <freq>9</freq>\n") + dump
        + QStringLiteral("---DUMP DATAIZMER---\n<ecg_params><freq>777</freq></ecg_params>---DUMP END---\n");

    MirvanData plain;
    plain.parseXmlOutput(dump);
    EXPECT_EQ(plain.freq, 250.0);
    EXPECT_EQ(plain.gain, 1000.0);
    EXPECT_EQ(plain.KolQRS, 2);
    EXPECT_EQ(plain.GdP, (QVector<double>{100.0}));
    EXPECT_EQ(plain.KolR[7], 3);
    EXPECT_EQ(plain.aP[7], (QVector<double>{1.5, -2.0}));
    EXPECT_EQ(plain.P[7], (QVector<int>{10})); // the element P, not P0
    EXPECT_EQ(plain.diag_count, 1);
    EXPECT_EQ(plain.diag, (QVector<int>{4}));

    MirvanData other;
    other.parseXmlOutput(surrounded);
    EXPECT_EQ(other.printXML(), plain.printXML());

    QString windows = dump;
    windows.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    MirvanData crlf;
    crlf.parseXmlOutput(windows);
    EXPECT_EQ(crlf.printXML(), plain.printXML());
}

TEST_F(MirvanDataXml, ListsEndAtABlankElementAndMissingChannelsStayEmpty)
{
    QString channels;
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        if (lead != 4)
            channels += channelOf(lead, QStringLiteral("<dQ><value>5</value></dQ>\n"));
    }
    MirvanData set;
    set.parseXmlOutput(
        dumpOf(channels, QStringLiteral("<GdP><value>1</value><value> </value><value>3</value></GdP>\n"
                                        "<inP><value>1.00</value><value>01</value><value>x</value></inP>\n")));
    EXPECT_EQ(set.GdP, (QVector<double>{1.0}));
    EXPECT_EQ(set.inP, (QVector<int>{0, 1, 0}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("parseTextOutput channel data not found 4")));
    EXPECT_TRUE(set.dQ[4].isEmpty());
    for (int lead = 5; lead < MirvanData::LeadCount; ++lead)
        EXPECT_EQ(set.dQ[lead], (QVector<double>{5.0})) << lead;
}

TEST_F(MirvanDataXml, WriterFormOfValuesListsAndAClearedSet)
{
    EXPECT_EQ(MirvanData::valueToXml(1000.0, QStringLiteral("gain")), QStringLiteral("<gain>1000.000000</gain>"));
    EXPECT_EQ(MirvanData::valueToXml(-0.5, QStringLiteral("v")), QStringLiteral("<v>-0.500000</v>"));
    EXPECT_EQ(MirvanData::vectorToXml(QVector<int>{}, QStringLiteral("P")), QStringLiteral("<P></P>\n"));
    EXPECT_EQ(MirvanData::vectorToXml(QVector<int>{1, -2}, QStringLiteral("P")),
              QStringLiteral("<P><value>1</value><value>-2</value></P>\n"));

    const QString cleared = MirvanData().printXML();
    EXPECT_TRUE(cleared.startsWith(QStringLiteral("<?xml>\n<parameters>\n  <gain>0.000000</gain>\n"
                                                  "  <freq>0.000000</freq>\n  <leads>12</leads>\n</parameters>\n")));
    EXPECT_TRUE(cleared.contains(QStringLiteral("  <KolQRS>0</KolQRS>\n\n  <inP></inP>\n")));
    EXPECT_TRUE(cleared.contains(QStringLiteral("<channel number=\"11\">\n  <aIzol></aIzol>\n")));
    EXPECT_TRUE(cleared.endsWith(QStringLiteral("<diag_count>0</diag_count>\n<diag_code></diag_code>\n</xml>\n")));

    MirvanData set;
    set.diag = {1, 12};
    set.GRR = {800.0};
    const QString text = set.printXML();
    EXPECT_TRUE(text.contains(QStringLiteral("<diag_code>1.0012.00</diag_code>")));
    EXPECT_TRUE(text.contains(QStringLiteral("  <kol_rr>1</kol_rr>\n  <GRR><value>800.000000</value></GRR>\n")));

    // The helpers nothing else calls.
    EXPECT_EQ(MirvanData::parseDoubleVector(QStringLiteral("k=[1.5] k=[2] k=[] k=[4]"), QStringLiteral("k"),
                                            QStringLiteral("["), QStringLiteral("]")),
              (QVector<double>{1.5, 2.0}));
    EXPECT_EQ(MirvanData::parseIntVector(QStringLiteral("a:1; a:x; a:3;"), QStringLiteral("a"), QStringLiteral(":"),
                                         QStringLiteral(";")),
              (QVector<int>{1, 0, 3}));
    EXPECT_TRUE(MirvanData::parseIntVector(QStringLiteral("abc"), QString(), QStringLiteral("a"),
                                           QStringLiteral("c"))
                    .isEmpty());
}

TEST_F(MirvanDataXml, DamagedDumpsNeverCrash)
{
    const QString fixture = readFixture();
    ASSERT_FALSE(fixture.isEmpty());
    const QString alphabet = QStringLiteral("<>/ -.0123456789evalu_DUMPEND\r\n");
    const QStringList pieces{QStringLiteral("<value>"),  QStringLiteral("</value>"),     QStringLiteral("</channel>"),
                             QStringLiteral("<channel num=3>"), QStringLiteral("---DUMP END---"),
                             QStringLiteral("---DUMP DATAIZMER---"), QStringLiteral("<global>"), QStringLiteral("1e308")};
    std::mt19937 random(34);
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 50; ++round) {
        QString text = fixture;
        for (int edit = between(1, 40); edit > 0; --edit) {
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
        if (round % 10 == 0)
            text.truncate(between(0, text.size()));
        MirvanData set;
        set.parseXmlOutput(text);
        ASSERT_EQ(set.leads, 12) << round;
        ASSERT_EQ(set.knownDiagnozes.size(), 26) << round;
        // Whatever was read prints and tabulates.
        (void)set.getAllDataTable();
        (void)set.getDiagnozeTable();
        (void)set.printXML();
    }
}

} // namespace
