#include "reportfixtures.h"
#include "reportpagetools.h"

#include "model/ecgdocument.h"
#include "reports/drawhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "reports/printhelpers.h"
#include "reports/rrintervals.h"
#include "support/logcapture.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qrcodegen.hpp>

using reportfixtures::makeRecord;
using reportpages::runTool;

namespace {

QFontMetrics printerMetrics()
{
    static const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    return QFontMetrics(PrintHelpers::getPrinterFont(), &probe);
}

bool ink(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return qGray(pixel) < 128 && qAlpha(pixel) > 0;
}

// First and last rows with ink in the columns; -1 when none.
std::pair<int, int> inkRows(const QImage& image, int x0, int x1)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x <= x1 && x < image.width(); ++x) {
            if (ink(image, x, y)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

QList<DrawPlots::leadListItem> rowsNamed(const QStringList& names)
{
    QList<DrawPlots::leadListItem> rows;
    for (const QString& name : names) {
        DrawPlots::leadListItem row;
        row.name = name;
        rows.append(row);
    }
    return rows;
}

class PrintHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PrintHelpers::resetThinningFlags();
    }

    QTemporaryDir dir;
    LogCapture log;
};

} // namespace

TEST_F(PrintHelpersTest, ImageRowsBecomeDotsFromTheBottom)
{
    QImage black(1, 8, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    const QByteArray map = PrintHelpers::getMapFromImage(black);
    ASSERT_EQ(map.size(), 104);
    // Dot 0 clear, rows 7 to 1 on dots 1 to 7, row 0 dropped.
    EXPECT_EQ(static_cast<quint8>(map.at(0)), 0xFE);
    EXPECT_EQ(map.mid(1), QByteArray(103, '\0'));

    // Five rows fill a byte's height of 8: rows 4 to 1 on dots 4 to 7.
    QImage five(1, 5, QImage::Format_ARGB32_Premultiplied);
    five.fill(Qt::black);
    EXPECT_EQ(static_cast<quint8>(PrintHelpers::getMapFromImage(five).at(0)), 0xF0);

    // A full-height image: each column is one line; the bottom row is dot 1,
    // the top row is dropped; white and transparent are no ink, any colour
    // is.
    QImage tall(4, 900, QImage::Format_ARGB32);
    tall.fill(Qt::white);
    tall.setPixel(0, 0, qRgb(0, 0, 0));
    tall.setPixel(1, 831, qRgb(200, 200, 200));
    tall.setPixel(2, 1, qRgba(0, 0, 0, 0));
    tall.setPixel(3, 416, qRgb(0, 0, 0));
    const QByteArray lines = PrintHelpers::getMapFromImage(tall);
    ASSERT_EQ(lines.size(), 4 * 104);
    EXPECT_EQ(PrintHelpers::countActiveBits(lines.mid(0, 104)), 0);
    EXPECT_EQ(static_cast<quint8>(lines.at(104)), 0x02);
    EXPECT_EQ(PrintHelpers::countActiveBits(lines.mid(208, 104)), 0);
    // Row 416 is dot 832 - 416.
    EXPECT_EQ(static_cast<quint8>(lines.at(3 * 104 + 416 / 8)), 0x01);
    EXPECT_EQ(PrintHelpers::countActiveBits(lines.mid(312, 104)), 1);

    EXPECT_TRUE(PrintHelpers::getMapFromImage(QImage()).isEmpty());
}

TEST_F(PrintHelpersTest, DotsLinesAndCounts)
{
    EXPECT_EQ(PrintHelpers::countActiveBits(QByteArray(1, '\xFF')), 8);
    EXPECT_EQ(PrintHelpers::countActiveBits(QByteArray(1, '\x80')), 1);
    EXPECT_EQ(PrintHelpers::countActiveBits(QByteArray(3, '\x81')), 6);

    QByteArray map(2 * 104, '\0');
    PrintHelpers::drawMapPoint(map, -3);
    PrintHelpers::drawMapPoint(map, 832 * 2);
    PrintHelpers::drawMapPoint(map, 100000);
    EXPECT_EQ(map, QByteArray(2 * 104, '\0'));
    PrintHelpers::drawMapPoint(map, 832 * 2 - 1);
    EXPECT_EQ(static_cast<quint8>(map.at(207)), 0x80);
    PrintHelpers::drawMapPoint(map, 9);
    EXPECT_EQ(static_cast<quint8>(map.at(1)), 0x02);

    QByteArray line(104, '\0');
    PrintHelpers::drawMapLine(line, 20, 10);
    EXPECT_EQ(PrintHelpers::countActiveBits(line), 11);
    EXPECT_EQ(static_cast<quint8>(line.at(1)), 0xFC);
    EXPECT_EQ(static_cast<quint8>(line.at(2)), 0x1F);
    QByteArray edges(104, '\0');
    PrintHelpers::drawMapLine(edges, -5, 3);
    PrintHelpers::drawMapLine(edges, 830, 5000);
    EXPECT_EQ(static_cast<quint8>(edges.at(0)), 0x0F);
    EXPECT_EQ(static_cast<quint8>(edges.at(103)), 0xC0);
    EXPECT_EQ(edges.size(), 104);
}

TEST_F(PrintHelpersTest, ThinningPassesAlternate)
{
    const struct
    {
        void (*pass)(QByteArray&);
        quint8 in;
        quint8 first;
        quint8 second;
    } cases[] = {
        {PrintHelpers::thinningByFF, 0xFF, 0xAA, 0x55},
        {PrintHelpers::thinningByFF, 0x7F, 0x7F, 0x7F},
        {PrintHelpers::thinningByEvenPairs, 0xFF, 0x95, 0x6A},
        {PrintHelpers::thinningByOddPairs, 0x60, 0x40, 0x20},
        {PrintHelpers::thinningByOddPairs, 0x81, 0x80, 0x01},
    };
    for (const auto& c : cases) {
        PrintHelpers::resetThinningFlags();
        QByteArray map(1, static_cast<char>(c.in));
        c.pass(map);
        EXPECT_EQ(static_cast<quint8>(map.at(0)), c.first) << int(c.in);
        map = QByteArray(1, static_cast<char>(c.in));
        c.pass(map);
        EXPECT_EQ(static_cast<quint8>(map.at(0)), c.second) << int(c.in);
    }

    // 51 dots stay as they are; one more starts the thinning.
    PrintHelpers::resetThinningFlags();
    QByteArray line(104, '\0');
    PrintHelpers::drawMapLine(line, 0, 50);
    const QByteArray full = line;
    PrintHelpers::thinningPoints(line);
    EXPECT_EQ(line, full);
    PrintHelpers::drawMapPoint(line, 51);
    PrintHelpers::thinningPoints(line);
    // Six bytes 0xFF became 0xAA: 52 - 24 dots.
    EXPECT_EQ(PrintHelpers::countActiveBits(line), 28);
    EXPECT_EQ(static_cast<quint8>(line.at(0)), 0xAA);

    // A map that needs every pass: 832 dots, then the passes in turn.
    QByteArray dense(104, '\xFF');
    PrintHelpers::thinningPoints(dense);
    EXPECT_TRUE(log.contains("active bits:"));
    EXPECT_LT(PrintHelpers::countActiveBits(dense), 832 / 2);
}

TEST_F(PrintHelpersTest, RowPositionsAndCalibrationPulses)
{
    const QList<DrawPlots::leadListItem> twelve =
        rowsNamed({"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"});
    EXPECT_EQ(PrintHelpers::getPrintPositionY(0, twelve, 10), 789);
    EXPECT_EQ(PrintHelpers::getPrintPositionY(0, twelve, 40), 829);
    EXPECT_EQ(PrintHelpers::getPrintPositionY(0, twelve, 20), 809);
    EXPECT_EQ(PrintHelpers::getPrintPositionY(11, twelve, 10), 822 - (11 * 67 + 33));
    EXPECT_EQ(PrintHelpers::getPrintPositionY(3, {}, 10), 0);
    EXPECT_EQ(PrintHelpers::getPrintPositionY(12, twelve, 10), 822 - (12 * 67 + 33));
    EXPECT_TRUE(log.contains("getPrintPositionY ERROR channel"));

    // Gain 10: pulses 80 dots high, a row only 90 dots or more above the last
    // pulse gets one: rows 0, 2, 4, ... with y = 785 - 67 i.
    const QImage label = PrintHelpers::genChannelLabel(twelve, 10);
    ASSERT_EQ(label.height(), 832);
    const int names = label.width() - 77;
    ASSERT_GT(names, 0);
    const int plateau = names + 41;
    for (int i = 0; i < 12; ++i) {
        const int y = 785 - 67 * i;
        const bool pulse = i % 2 == 0;
        EXPECT_EQ(ink(label, plateau, y - 80), pulse) << i;
        EXPECT_EQ(ink(label, names + 15, y), pulse) << i;
        EXPECT_FALSE(ink(label, plateau, y - 40)) << i;
    }
    // The rising edge spans the pulse's height.
    EXPECT_TRUE(ink(label, names + 29, 785 - 40));
    // Names in the first column.
    EXPECT_GE(inkRows(label, 0, names - 1).first, 0);

    // Gain 40: 320 dots; 832 + 320 - 329 leaves room only where the pulse
    // fits under the top.
    const QImage tall = PrintHelpers::genChannelLabel(rowsNamed({"I", "II", "III"}), 40);
    const int tallNames = tall.width() - 77;
    // Rows at 862 - (270 i + 135) - 4: 723 (pulse), 453 (only 270 below the
    // last pulse: none), 183 (below 320: none).
    EXPECT_TRUE(ink(tall, tallNames + 41, 723 - 320));
    EXPECT_FALSE(ink(tall, tallNames + 41, 453 - 320));
    EXPECT_FALSE(ink(tall, tallNames + 15, 453));
    EXPECT_FALSE(ink(tall, tallNames + 15, 183));

    EXPECT_EQ(PrintHelpers::genChannelLabel({}, 10).width(), 77);
}

TEST_F(PrintHelpersTest, FramesPerLineAndChartImages)
{
    EXPECT_DOUBLE_EQ(PrintHelpers::getAverageRate(25, 500), 2.5);
    EXPECT_DOUBLE_EQ(PrintHelpers::getAverageRate(100, 500), 1.0);
    EXPECT_DOUBLE_EQ(PrintHelpers::getAverageRate(50, 1000), 2.5);
    EXPECT_DOUBLE_EQ(PrintHelpers::getAverageRate(0, 500), 1.0);
    EXPECT_TRUE(log.contains("PrintHelpers::getAverageRate zero error"));

    // A record of 20 s with beats every 400 frames.
    PacketBuffer buffer(20000);
    for (int i = 0; i < 10000; ++i) {
        UBPpacket frame;
        frame.qrs = i % 400 == 10;
        frame.channels[0] = static_cast<qint16>(frame.qrs ? 1500 : 0);
        frame.channels[5] = static_cast<qint16>(frame.qrs ? 1200 : 0);
        buffer.addPacket(frame);
    }
    RRintervals intervals;
    intervals.loadFromBuffer(&buffer, 0, buffer.getCount(), 500);
    const QImage histogram = PrintHelpers::getHistogramImage(intervals);
    const QImage scattergram = PrintHelpers::getScattergramImage(intervals);
    const QImage axes = PrintHelpers::getAxesImage(&buffer, 9999);
    for (const QImage* image : {&histogram, &scattergram, &axes}) {
        EXPECT_EQ(image->height(), 832);
        // Nothing above row 66 or below row 765 (and the pen's half width).
        const auto rows = inkRows(*image, 0, image->width() - 1);
        EXPECT_GE(rows.first, 66);
        EXPECT_LE(rows.second, 766);
    }
    EXPECT_EQ(histogram.width(), 800);
    EXPECT_EQ(axes.width(), 700);
    EXPECT_GE(inkRows(axes, 0, 699).first, 0);

    // The rhythmogram of frames 5000 to 10000 is the one of 5000 frames from
    // 5000, not of 10000 frames.
    const QImage part = PrintHelpers::getRhytmogramImage(&buffer, 5000, 9999, intervals, 500);
    QImage expected(800, 832, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        DrawHelpers::drawRhytmogram(painter, QRect(QPoint(0, 66), QPoint(799, 765)),
            DrawHelpers::defaultPrinterPalette(), &buffer, 5000, 4999, intervals, 500);
    }
    EXPECT_EQ(part, expected);
    EXPECT_EQ(PrintHelpers::getRhytmogramImage(nullptr, 0, 10, intervals, 500).width(), 800);
}

TEST_F(PrintHelpersTest, TextAcrossAndAlongThePrintLine)
{
    const QFontMetrics metrics = printerMetrics();
    EXPECT_EQ(PrintHelpers::getPrinterFont().pointSize(), 18);
    const int h = metrics.height();

    // Three lines, the middle one empty: ink of line 1 lies above its
    // baseline at h, of line 3 above 3h, and nothing between 2h and 2h+...
    const QByteArray map = PrintHelpers::getMapFromText({"ЭКГ", "", "II"});
    const int width = std::max(metrics.horizontalAdvance("ЭКГ"), metrics.horizontalAdvance("II"));
    ASSERT_EQ(map.size(), width * 104);
    int lowestDot = 832;
    int highestDot = -1;
    bool inGap = false;
    for (int x = 0; x < width; ++x) {
        for (int dot = 0; dot < 832; ++dot) {
            if (!(static_cast<quint8>(map.at(x * 104 + dot / 8)) & (1 << (dot % 8))))
                continue;
            lowestDot = std::min(lowestDot, dot);
            highestDot = std::max(highestDot, dot);
            // Dot 832 - row: rows between the first baseline's descent and
            // the third line's ascent are empty.
            const int row = 832 - dot;
            if (row > h + metrics.descent() && row < 3 * h - metrics.ascent())
                inGap = true;
        }
    }
    EXPECT_FALSE(inGap);
    EXPECT_LE(832 - highestDot, h);
    EXPECT_GT(832 - lowestDot, 2 * h);
    EXPECT_LE(832 - lowestDot, 3 * h + metrics.descent());

    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("line %1").arg(i));
    PrintHelpers::getMapFromText(many);
    EXPECT_TRUE(log.contains("PrintHelpers::getMapFromText text not in print area"));
    EXPECT_TRUE(PrintHelpers::getMapFromText({"", ""}).isEmpty());

    // Along the line: centred on the 832 dots, reading upward.
    const QString text = QStringLiteral("Иванов Иван");
    const QImage vertical = PrintHelpers::getVerticalImageFromText(text);
    EXPECT_EQ(vertical.width(), h + h / 2);
    EXPECT_EQ(vertical.height(), 832);
    const auto rows = inkRows(vertical, 0, vertical.width() - 1);
    const int w = metrics.horizontalAdvance(text);
    EXPECT_NEAR(rows.first, (832 - w) / 2, 4);
    EXPECT_NEAR(rows.second, (832 + w) / 2, 4);
    EXPECT_EQ(PrintHelpers::getVerticalMapFromText(text), PrintHelpers::getMapFromImage(vertical));
}

namespace {

// The print header of a record with a one-line conclusion (28 lines).
QStringList headerLines(int extraLines, const QString& extra)
{
    ECGMetaData meta(makeRecord(LeadSystemConversion(), 4));
    PatientData patient = meta.getPatientData();
    patient.setDoctorReport(QStringLiteral("Синусовый ритм."));
    meta.setPatientData(patient);
    QStringList lines = meta.getPrintHeadText();
    for (int i = 0; i < extraLines; ++i)
        lines.append(extra);
    return lines;
}

QByteArray utf8Of(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

TEST_F(PrintHelpersTest, QrCodeReadsBackAsTheUtf8Lines)
{
    const QString sentence = QStringLiteral("Ритм синусовый, правильный. ЧСС 72 в мин.");
    for (const int moreThanBytes : {0, 1273, 2331}) {
        QStringList lines = headerLines(0, QString());
        if (moreThanBytes == 0) {
            ASSERT_EQ(lines.size(), 28);
        }
        while (utf8Of(lines).size() <= moreThanBytes)
            lines.append(sentence);
        const QByteArray expected = utf8Of(lines);
        const QImage image = PrintHelpers::getQrCodeFromText(lines);
        ASSERT_FALSE(image.isNull()) << expected.size();
        ASSERT_EQ(image.height(), 832);

        // The symbol's size from the image alone: the dark modules span S
        // blocks of the W = block (S + 8) wide image.
        const int width = image.width();
        int left = width;
        int right = -1;
        int top = -1;
        for (int y = 0; y < 832 && top < 0; ++y) {
            for (int x = 0; x < width; ++x) {
                if (ink(image, x, y)) {
                    top = y;
                    break;
                }
            }
        }
        for (int y = top; y < top + width; ++y) {
            for (int x = 0; x < width; ++x) {
                if (ink(image, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        const int span = right - left + 1;
        const int block = (width - span) / 8;
        ASSERT_GT(block, 0);
        const int size = span / block;
        EXPECT_EQ(size * block, span);
        EXPECT_EQ(block, 600 / (size + 8)) << size;
        EXPECT_EQ(width, block * (size + 8));
        const int shift = (832 - width) / 2;
        EXPECT_EQ(top, shift + 4 * block);
        EXPECT_EQ(left, 4 * block);
        EXPECT_TRUE(log.contains(QStringLiteral("QR size: %1 blocksize: %2 image size: %3 shift: %4")
                                     .arg(size)
                                     .arg(block)
                                     .arg(width)
                                     .arg(shift)));
        // The check label under the symbol, centred.
        const auto labelRows = inkRows(image, 0, width - 1);
        EXPECT_GT(labelRows.second, top + span);
        EXPECT_LE(labelRows.second, width + shift + printerMetrics().height() + printerMetrics().descent());

        const QString png = dir.filePath(QStringLiteral("qr-%1.png").arg(moreThanBytes));
        ASSERT_TRUE(image.save(png));
        EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", "-Sbinary", png}), expected) << expected.size();
    }

    // Beyond what any symbol holds: no image, one line, no exception.
    QStringList huge = headerLines(0, QString());
    while (utf8Of(huge).size() <= 2953)
        huge.append(sentence);
    log.clear();
    QImage none;
    EXPECT_NO_THROW(none = PrintHelpers::getQrCodeFromText(huge));
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(log.count(QStringLiteral("PrintHelpers::getQrCodeFromText text too long for a QR code: %1")
                            .arg(utf8Of(huge).size())),
              1);
}

TEST_F(PrintHelpersTest, QrCheckLabelSums)
{
    // "AB\r\nЯ\r\n": the sum of the units below 256 is 177; the other sum
    // is 190 + 189 + 242 + 245 + 242 + 245 and 255 for the Cyrillic letter.
    const QImage small = PrintHelpers::getQrCodeFromText({"AB", "Я"});
    // The label "1771771608" is drawn centred under the code.
    const QFontMetrics metrics = printerMetrics();
    const int advance = metrics.horizontalAdvance(QStringLiteral("1771771608"));
    const auto columns = [&small](int y0, int y1) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < small.width(); ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (ink(small, x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return std::make_pair(first, last);
    };
    const int width = small.width();
    const int shift = (832 - width) / 2;
    const int baseline = width + shift + metrics.height();
    const auto label = columns(baseline - metrics.ascent(), baseline + metrics.descent());
    ASSERT_GE(label.first, 0);
    EXPECT_NEAR(label.first, (width - advance) / 2, 3);
    EXPECT_NEAR(label.second, (width - advance) / 2 + advance, 4);
}

namespace {

// Model-12 SN123, recorded 5 June 2024 14:03:09, 25 mm/s, 10 mm/mV, mains
// filter on at the given frequency, anti-tremor 35 Hz, anti-drift off.
ECGMetaData compactFixture(MainsFilterMode mains = MainsFilterMode::M50Hz)
{
    ECGDocument document = makeRecord(LeadSystemConversion(), 4);
    document.setDeviceRecord(DeviceRecord(QStringLiteral("SN123"), QStringLiteral("Model-12"), QStringLiteral("v1"),
        DeviceFilterState(mains, AntiTremorFilterMode::AT35Hz, AntiDriftFilterMode::ADDisabled)));
    ECGMetaData meta(document);
    DeviceData device = meta.getDeviceData();
    device.setPaperSpeed(25);
    device.setGainMode(10);
    meta.setDeviceData(device);
    return meta;
}

void setPatient(ECGMetaData& meta, const QString& family, const QString& given, const QString& middle,
                const QDate* birth, const QString& ident)
{
    PatientData patient = meta.getPatientData();
    patient.initValues(given, family, middle, patient.getSex(), birth, ident, patient.getMedicament());
    meta.setPatientData(patient);
}

} // namespace

TEST(CompactHeadText, LinesFitThePrintLine)
{
    const QFontMetrics metrics = printerMetrics();
    const QDate birth(1960, 3, 2);

    // A name, a birth date and a short policy number that fit one line (the
    // name and date within 379 pixels).
    ECGMetaData meta = compactFixture();
    setPatient(meta, "Ли", "Ан", "", &birth, "7700");
    QStringList lines = meta.getCompactHeadText();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith("05.06.2024 14:03:09 "));
    EXPECT_TRUE(lines.at(0).endsWith(" Model-12, SN123"));
    EXPECT_LE(metrics.horizontalAdvance(lines.at(0)), 802);
    EXPECT_EQ(lines.at(1), meta.getPatientData().getFullName(0) + ", 02.03.1960, ОМС:7700");
    EXPECT_EQ(lines.at(2), "25 мм/с, 10 мм/мВ, Фильтр 50Гц вкл,АТ 35Гц,АД выкл");

    // No policy number: the name line alone, with its date.
    setPatient(meta, "Ли", "Ан", "", &birth, "");
    lines = meta.getCompactHeadText();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(1), meta.getPatientData().getFullName(0) + ", 02.03.1960");

    // A name that leaves no room for the date within 379 pixels drops it.
    setPatient(meta, "Иванов", "Иван", "Иванович", &birth, "7700");
    ASSERT_GT(metrics.horizontalAdvance(meta.getPatientData().getFullName(0) + ", 02.03.1960"), 379);
    lines = meta.getCompactHeadText();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(1), meta.getPatientData().getFullName(0) + ", ОМС:7700");

    // A policy number that does not fit stands on its own line.
    const QString longIdent = QString(40, QLatin1Char('7'));
    setPatient(meta, "Петров", "Пётр", "", &birth, longIdent);
    lines = meta.getCompactHeadText();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(2), "ОМС: " + longIdent);
    EXPECT_TRUE(lines.at(1).endsWith(", 02.03.1960"));

    // No name: date line and settings line only; a 60 Hz record says so.
    ECGMetaData anonymous = compactFixture(MainsFilterMode::M60Hz);
    setPatient(anonymous, "", "", "", nullptr, "");
    lines = anonymous.getCompactHeadText();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), "25 мм/с, 10 мм/мВ, Фильтр 60Гц вкл,АТ 35Гц,АД выкл");
}

TEST(CompactHeadText, LongNameIsSplitWithinTheLine)
{
    const QFontMetrics metrics = printerMetrics();
    const QDate birth(1960, 3, 2);
    // 150 characters of Cyrillic words.
    const QString family = QStringLiteral("Римский-Корсаков-Голенищев-Кутузов-Преображенский");
    const QString given = QStringLiteral("Александр-Константин-Максимилиан");
    QString middle = QStringLiteral("Вольдемарович");
    ECGMetaData meta = compactFixture();
    setPatient(meta, family, given, middle, &birth, "1234567890123456");
    QString name = meta.getPatientData().getFullName(0);
    while (name.size() < 150) {
        middle += QStringLiteral(" Оглы");
        setPatient(meta, family, given, middle, &birth, "1234567890123456");
        name = meta.getPatientData().getFullName(0);
    }
    ASSERT_GE(name.size(), 150);
    const QStringList lines = meta.getCompactHeadText();
    ASSERT_GE(lines.size(), 4);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 802) << line.toStdString();
    // Every letter of the name is printed, in order (the split drops the
    // blank or hyphen it breaks at).
    const QRegularExpression separators(QStringLiteral("[ ,-]"));
    QString printed = lines.mid(1, lines.size() - 2).join(QString());
    printed.remove(separators);
    EXPECT_TRUE(printed.startsWith(QString(name).remove(separators))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1234567890123456"));
}
