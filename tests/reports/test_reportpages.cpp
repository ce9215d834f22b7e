// Report pages drawn into PDF files and read back with the PDF tools: word
// boxes for the header and the lead pages, page images for the traces and
// the grid, and a QR reader for the code of the header text.

#include "reportfixtures.h"
#include "reportpagetools.h"

#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"
#include "reports/drawhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "support/logcapture.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qrcodegen.hpp>

#include <cmath>
#include <algorithm>
#include <functional>

using namespace reportpages;

namespace {

// The first word with the text whose box lies inside the area (mm, page).
const Word* wordIn(const QList<Word>& words, const QString& text, const QRectF& area = QRectF(0, 0, 1000, 1000))
{
    for (const Word& word : words) {
        if (word.text == text && area.contains(word.box.center()))
            return &word;
    }
    return nullptr;
}

QStringList textsIn(const QList<Word>& words, const QRectF& area)
{
    QStringList texts;
    for (const Word& word : words) {
        if (area.contains(word.box.center()))
            texts.append(word.text);
    }
    return texts;
}

bool isTrace(const QImage& image, int x, int y)
{
    // Darker than the light grey grid, even where a thin trace is smoothed.
    return qGray(image.pixel(x, y)) < 150;
}

class ReportPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useReportFont();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Draws on the pages of a new PDF; the function gets the painter after
    // initPainter and the writer.
    void drawPdf(const QString& file, const std::function<void(QPainter&, QPdfWriter&)>& draw)
    {
        auto writer = a4Writer(path(file));
        QPainter painter(writer.get());
        DrawHelpers::initPainter(painter);
        draw(painter, *writer);
        painter.end();
    }

    static ECGMetaData metaOf(const ECGDocument& document) { return ECGMetaData(document); }

    QTemporaryDir dir;
    LogCapture log;
};

ECGDocument recordWithDevice(const DeviceFilterState& filters, bool pacemaker, bool wireBreak)
{
    ECGDocument document = reportfixtures::makeRecord(LeadSystemConversion(), 100);
    document.setDeviceRecord(DeviceRecord(QStringLiteral("SN123"), QStringLiteral("Model-12"),
                                          QStringLiteral("v1"), filters));
    std::vector<RecordedSample> samples = document.sampleArray().rawSamples();
    if (pacemaker)
        samples[10].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    if (wireBreak)
        samples[20].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWLeadBreak);
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 500, 8));
    return document;
}

} // namespace

TEST_F(ReportPagesTest, HeaderNumbersThePageAndShowsTheRecord)
{
    ECGDocument document = reportfixtures::makeRecord(LeadSystemConversion(), 100);
    document.setPatientRecord(PatientRecord(QStringLiteral("Александр"), QStringLiteral("Константинопольский"),
                                            QStringLiteral("Владимирович"), QStringLiteral("123-456"), 1,
                                            QDate(1960, 3, 2), 0, 0, QString()));
    const ECGMetaData meta(document);
    int width = 0;
    drawPdf("header.pdf", [&](QPainter& painter, QPdfWriter&) {
        width = painter.device()->widthMM();
        DrawHelpers::drawPdfPageHeader(painter, meta, 3, 7);
    });
    const QList<QList<Word>> pages = pdfWords(path("header.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const QList<Word>& words = pages.first();

    // The page cell: W - 12 to W - 2 of the printable page, 10 mm margin.
    const double cellCentre = 10 + width - 7;
    double previousTop = 0;
    for (const QString& text : {QStringLiteral("Стр."), QStringLiteral("3"), QStringLiteral("из"),
                                QStringLiteral("7")}) {
        const Word* word = wordIn(words, text, QRectF(10 + width - 13, 9, 13, 20));
        ASSERT_TRUE(word) << text.toStdString();
        EXPECT_NEAR(word->box.center().x(), cellCentre, 1.0) << text.toStdString();
        EXPECT_GT(word->box.top(), previousTop) << text.toStdString();
        previousTop = word->box.top();
    }

    // A long three-part name gives way to the family name with initials.
    const QRectF nameLine(10 + 64, 10 + 4.5, width - 127, 4);
    EXPECT_EQ(textsIn(words, nameLine),
              QStringList({"ФИО:", "Константинопольский", "А.", "В."}));
    EXPECT_EQ(textsIn(words, QRectF(10 + 64, 10 + 8.5, 60, 4)), QStringList({"Дата", "рождения:", "02.03.1960"}));
    EXPECT_EQ(textsIn(words, QRectF(10 + 64, 10 + 16.5, 60, 4)), QStringList({"Пол:", "Ж", "Рост:", "Вес:"}));
    EXPECT_EQ(textsIn(words, QRectF(10 + 64, 10 + 0.5, 60, 4)), QStringList({"Время:", "05.06.2024", "14:03:09"}));
    EXPECT_EQ(textsIn(words, QRectF(10 + width - 61, 10 + 8.5, 48, 4)), QStringList({"С:", "25", "мм/с", "У:", "10",
                                                                                      "мм/мВ"}));
    EXPECT_TRUE(wordIn(words, "Врач:", QRectF(10, 10 + 16.5, 64, 4)));
    EXPECT_TRUE(textsIn(words, QRectF(10 + 64, 10 + 19.5, 60, 4.5)).isEmpty()); // no warning
}

TEST_F(ReportPagesTest, HeaderFilterTableAndWarnings)
{
    using M = MainsFilterMode;
    using T = AntiTremorFilterMode;
    using D = AntiDriftFilterMode;
    const struct
    {
        DeviceFilterState filters;
        QStringList values; // under 50Гц, 60Гц, АТ, АД
    } cases[] = {
        {DeviceFilterState(M::M50Hz, T::AT35Hz, D::AD050), {"Вкл", "Выкл", "35Гц", "Вкл"}},
        {DeviceFilterState(M::M60Hz, T::ATDisabled, D::ADDisabled), {"Выкл", "Вкл", "Выкл", "Выкл"}},
        {DeviceFilterState(M::MDisabled, T::AT25Hz, D::AD005), {"Выкл", "Выкл", "25Гц", "Выкл"}},
        {DeviceFilterState(M::MUnknown, T::ATUnknown, D::ADUnknown), {"Выкл", "Выкл", "Выкл", "Выкл"}},
    };
    int width = 0;
    drawPdf("filters.pdf", [&](QPainter& painter, QPdfWriter& writer) {
        width = painter.device()->widthMM();
        bool first = true;
        for (const auto& c : cases) {
            if (!first)
                writer.newPage();
            first = false;
            DrawHelpers::drawPdfPageHeader(painter, metaOf(recordWithDevice(c.filters, false, false)), 1, 1);
        }
        writer.newPage();
        DrawHelpers::drawPdfPageHeader(painter, metaOf(recordWithDevice(DeviceFilterState(), true, true)), 1, 1);
        writer.newPage();
        DrawHelpers::drawPdfPageHeader(painter, metaOf(recordWithDevice(DeviceFilterState(), false, true)), 1, 1);
    });
    const QList<QList<Word>> pages = pdfWords(path("filters.pdf"));
    ASSERT_EQ(pages.size(), 6);
    const QString headers[] = {"50Гц", "60Гц", "АТ", "АД"};
    const int columns[] = {61, 49, 37, 25};
    for (int page = 0; page < 4; ++page) {
        for (int column = 0; column < 4; ++column) {
            const QRectF header(10 + width - columns[column], 10 + 12, 12, 5);
            const QRectF value(10 + width - columns[column], 10 + 17, 12, 6);
            EXPECT_EQ(textsIn(pages.at(page), header), QStringList(headers[column])) << page << " " << column;
            EXPECT_EQ(textsIn(pages.at(page), value), QStringList(cases[page].values.at(column)))
                << page << " " << column;
        }
    }
    const QRectF warnings(10 + 64, 10 + 19.5, width - 127, 4.5);
    EXPECT_EQ(textsIn(pages.at(4), warnings), QStringList({"КАРДИОСТИМУЛЯТОР!", "ОБРЫВ", "ЭЛЕКТРОДОВ!"}));
    EXPECT_EQ(textsIn(pages.at(5), warnings), QStringList({"ОБРЫВ", "ЭЛЕКТРОДОВ!"}));
}

TEST_F(ReportPagesTest, ReportFontIsEmbeddedAndReadsCyrillic)
{
    const ECGMetaData meta(reportfixtures::makeRecord(LeadSystemConversion(), 100));
    drawPdf("font.pdf", [&](QPainter& painter, QPdfWriter&) { DrawHelpers::drawPdfPageHeader(painter, meta, 1, 1); });
    const QString fonts = QString::fromUtf8(runTool("pdffonts", {path("font.pdf")}));
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << fonts.toStdString();
    for (const QString& line : lines.mid(2)) {
        EXPECT_TRUE(line.contains("DejaVuSansMono")) << line.toStdString();
        // Embedded (a subset or whole) with its Unicode map.
        EXPECT_TRUE(line.contains(QRegularExpression(" yes +(yes|no) +yes "))) << line.toStdString();
    }
    EXPECT_TRUE(QString::fromUtf8(runTool("pdftotext", {path("font.pdf"), "-"})).contains("Дата рождения:"));
}

namespace {

// The record's header text with the conclusion.
ECGMetaData metaWithConclusion(const QString& conclusion)
{
    static ECGDocument document = reportfixtures::makeRecord(LeadSystemConversion(), 100);
    document.setStudy(ECGStudy(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)), conclusion));
    return ECGMetaData(document);
}

// What a reader of the code must receive: every header line and "\r\n".
QByteArray expectedQrText(const ECGMetaData& meta)
{
    QByteArray text;
    for (const QString& line : meta.getPrintHeadText())
        text += line.toUtf8() + "\r\n";
    return text;
}

// A conclusion grown a character at a time until the header text has the
// line count (lines > 0) or more than the byte count.
ECGMetaData grownHeader(int lines, int moreThanBytes)
{
    const QString sentence = QStringLiteral("Ритм синусовый, правильный. ");
    QString conclusion;
    for (int i = 0; i < 20000; ++i) {
        conclusion += sentence.at(i % sentence.size());
        ECGMetaData meta = metaWithConclusion(conclusion);
        if (lines > 0 && meta.getPrintHeadText().size() == lines)
            return meta;
        if (lines == 0 && expectedQrText(meta).size() > moreThanBytes)
            return meta;
    }
    ADD_FAILURE() << "no conclusion gives " << lines << " lines / " << moreThanBytes << " bytes";
    return ECGMetaData();
}

} // namespace

TEST_F(ReportPagesTest, QrCodeReadsBackAsTheHeaderText)
{
    const struct
    {
        int lines;
        int moreThanBytes;
    } cases[] = {{28, 0}, {32, 0}, {0, 1273}, {0, 1663}, {0, 2331}};
    for (const auto& c : cases) {
        ECGMetaData meta = grownHeader(c.lines, c.moreThanBytes);
        const QByteArray expected = expectedQrText(meta);
        const QString file = QStringLiteral("qr-%1-%2.pdf").arg(c.lines).arg(c.moreThanBytes);
        drawPdf(file, [&](QPainter& painter, QPdfWriter&) {
            DrawHelpers::drawQrCode(painter, painter.device()->widthMM() - 51, 30, 50, meta);
        });
        // The code's square and its surroundings at 600 dpi (23.6 px/mm):
        // from 145 to 205 mm across and 35 to 95 mm down the sheet.
        const QImage page = renderPage(path(file), 1, 600, dir.path(), QRect(3425, 825, 1415, 1415));
        ASSERT_FALSE(page.isNull());
        const QString png = path(file + ".png");
        ASSERT_TRUE(page.save(png));
        const QByteArray read = runTool("zbarimg", {"-q", "--raw", "-Sbinary", png});
        EXPECT_EQ(read, expected) << c.lines << " lines, over " << c.moreThanBytes << " bytes ("
                                        << expected.size() << ")";
    }
}

TEST_F(ReportPagesTest, QrCodeTooLongForAnySymbolLeavesTheSquareEmpty)
{
    ECGMetaData meta = grownHeader(0, 2953);
    const int bytes = expectedQrText(meta).size();
    EXPECT_FALSE(DrawHelpers::encodeQrText(expectedQrText(meta).toStdString()));
    QImage image = a4Image();
    QPainter painter(&image);
    DrawHelpers::initPainter(painter);
    EXPECT_NO_THROW(DrawHelpers::drawQrCode(painter, 100, 30, 50, meta));
    painter.end();
    EXPECT_FALSE(anyIn(image, QRect(1000, 300, 500, 500), isInked));
    EXPECT_EQ(log.count(QStringLiteral("DrawHelpers::drawQrCode text too long for a QR code: %1").arg(bytes)), 1);

    // The strongest level that holds the text; a zero byte is kept.
    const std::string withZero("ab\0cd", 5);
    const auto code = DrawHelpers::encodeQrText(withZero);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::HIGH);
    const auto quartile = DrawHelpers::encodeQrText(std::string(1300, 'x'));
    ASSERT_TRUE(quartile);
    EXPECT_EQ(quartile->getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::QUARTILE);
}

namespace {

// Frames of a 1 mV square pulse in lead I each second (from 0.5 s to 0.7 s
// of every second), everything else 0.
std::unique_ptr<PacketBuffer> pulseFrames(unsigned long count)
{
    auto buffer = std::make_unique<PacketBuffer>(count);
    for (unsigned long i = 0; i < count; ++i) {
        UBPpacket frame;
        frame.channels[0] = (i % 500) >= 250 && (i % 500) < 350 ? 1000 : 0;
        buffer->addPacket(frame);
    }
    return buffer;
}

// The lead pages as the report lays them out: the plot 18 mm from the left,
// the grid 10 mm further left, both ending at the printable page's edges;
// the plot's width over the whole part of the speed in seconds a page, and
// a page's frames spread over the plot's width (at 12.5 mm/s a drawn point
// is then a little less than one frame).
struct LeadPageLayout
{
    QRect plot;
    QRect grid;
    int secondsPerPage;
    int packetsPerPage;
    double packetsPerMm;

    LeadPageLayout(int width, int top, int height, double speed)
        : plot(18, top, width - 18, height)
        , grid(8, top, width - 8, height)
        , secondsPerPage(plot.width() / static_cast<int>(speed))
        , packetsPerPage(500 * secondsPerPage)
        , packetsPerMm(static_cast<double>(packetsPerPage) / plot.width())
    { }
};

// Centres of the vertical strokes (at least `minimum` trace pixels between
// the rows) and whether the trace rises there.
struct Edge
{
    double x;
    bool rising;
};
QList<Edge> edgesOf(const QImage& page, int y0, int y1, int x0, int x1, int minimum)
{
    QList<Edge> edges;
    int start = -1;
    for (int x = x0; x <= x1 + 1; ++x) {
        // Three columns at a time: a steep stroke may lean across two.
        int count = 0;
        if (x <= x1) {
            for (int dx = -1; dx <= 1; ++dx) {
                for (int y = y0; y <= y1; ++y)
                    count += isTrace(page, x + dx, y) ? 1 : 0;
            }
        }
        if (count >= minimum && start < 0)
            start = x;
        if (count < minimum && start >= 0) {
            // Rising when the trace stands low just left of the edge.
            const QList<PixelRun> before = runsInColumn(page, start - 8, y0, y1, isTrace);
            const bool rising = !before.isEmpty() && before.last().centre() > (y0 + y1) / 2.0;
            edges.append({(start + x - 1) / 2.0, rising});
            start = -1;
        }
    }
    return edges;
}

} // namespace

TEST_F(ReportPagesTest, LeadPagesAreTrueToScale)
{
    // 4x3, first pass: III, II and I in rows of 80 mm, lead I highest with
    // its zero line 40 mm below the plot's top. 25 mm/s and 10 mm/mV, then
    // 12.5 mm/s and 2.5 mm/mV.
    const auto buffer = pulseFrames(3000);
    const struct
    {
        double speed;
        double gain;
    } cases[] = {{25, 10}, {12.5, 2.5}};
    int width = 0;
    drawPdf("leads.pdf", [&](QPainter& painter, QPdfWriter& writer) {
        width = painter.device()->widthMM();
        int pageNumber = 1;
        for (const auto& c : cases) {
            ECGMetaData meta(reportfixtures::makeRecord(LeadSystemConversion(), 100));
            DeviceData device = meta.getDeviceData();
            device.setPaperSpeed(c.speed);
            device.setGainMode(c.gain);
            meta.setDeviceData(device);
            const LeadPageLayout layout(painter.device()->widthMM(), 30, 240, c.speed);
            DrawHelpers::drawPlotAllPages(painter, writer, pageNumber, 2, layout.packetsPerMm,
                                          layout.packetsPerPage, layout.secondsPerPage, layout.grid, layout.plot,
                                          meta, buffer.get(), 0, 3000, DrawPlots::DrawMode::Mode4x3, 0, false,
                                          LeadSystemConversion(ECGLeadSystems::Standard, false), 500);
        }
    });
    constexpr double PxPerMm = 10; // 254 dpi
    // Printable page to rendered page: the 10 mm margin ends on a whole
    // pixel of the writer's 96 dpi (37 px, 9.79 mm).
    const double origin = std::floor(10 / 25.4 * 96) * 25.4 / 96;
    const auto px = [origin](double mm) { return (origin + mm) * PxPerMm; };
    for (int page = 0; page < 2; ++page) {
        const double speed = cases[page].speed;
        const double gain = cases[page].gain;
        const QImage image = renderPage(path("leads.pdf"), page + 1, 254, dir.path(), QRect(), false);
        ASSERT_EQ(image.width(), 2100);
        const int zero = static_cast<int>(px(30 + 40));
        const QList<Edge> edges = edgesOf(image, zero - static_cast<int>(gain * PxPerMm) - 15, zero + 15,
                                          static_cast<int>(px(18.5)), static_cast<int>(px(width)),
                                          static_cast<int>(gain * PxPerMm * 0.8));
        QList<double> rises;
        for (const Edge& edge : edges) {
            if (edge.rising)
                rises.append(edge.x);
        }
        ASSERT_GE(rises.size(), 5) << page;
        // A rise each second: every speed millimetres, within 0.5 %.
        for (int i = 1; i < rises.size(); ++i)
            EXPECT_NEAR(rises.at(i) - rises.at(i - 1), speed * PxPerMm, speed * PxPerMm * 0.005) << page << " " << i;
        // 1 mV stands `gain` millimetres above the zero line, within 0.5 %.
        const int high = static_cast<int>(rises.first() + speed * PxPerMm * 0.1);
        const int low = static_cast<int>(rises.first() - speed * PxPerMm * 0.2);
        const QList<PixelRun> top = runsInColumn(image, high, zero - 200, zero + 20, isTrace);
        const QList<PixelRun> bottom = runsInColumn(image, low, zero - 200, zero + 20, isTrace);
        ASSERT_EQ(top.size(), 1) << page;
        ASSERT_EQ(bottom.size(), 1) << page;
        EXPECT_NEAR(bottom.first().centre() - top.first().centre(), gain * PxPerMm, gain * PxPerMm * 0.005 + 0.5)
            << page;
        EXPECT_NEAR(bottom.first().centre(), zero, 2) << page;
        // The calibration pulse of lead I, 7 mm left of the plot, is as tall.
        const QList<PixelRun> pulse = runsInColumn(image, static_cast<int>(px(18 - 7)), zero - 200, zero + 20, isTrace);
        ASSERT_EQ(pulse.size(), 1) << page;
        EXPECT_NEAR(pulse.first().length() - 0.25 * PxPerMm, gain * PxPerMm, 1.0) << page;

        // Bold grid lines every 5 mm, thin ones every millimetre between,
        // in a row away from the traces: 0.25 mm is two or three pixels,
        // 0.1 mm one.
        const int row = static_cast<int>(px(30 + 100.5));
        int boldLines = 0, thinLines = 0;
        for (const PixelRun& line : runsInRow(image, row, static_cast<int>(px(7.5)), static_cast<int>(px(width - 1)),
                                              isInked)) {
            const double mm = line.centre() / PxPerMm - origin - 8;
            EXPECT_NEAR(mm, std::round(mm), 0.35) << line.centre();
            if (static_cast<int>(std::round(mm)) % 5 == 0) {
                EXPECT_GE(line.length(), 2) << mm;
                EXPECT_LE(line.length(), 3) << mm;
                ++boldLines;
            } else {
                EXPECT_EQ(line.length(), 1) << mm;
                ++thinLines;
            }
        }
        EXPECT_GT(boldLines, 30);
        EXPECT_GT(thinLines, 4 * 30);
    }
}

TEST_F(ReportPagesTest, LeadPagesSplitTheRecordAndPlaceTheRows)
{
    const auto buffer = pulseFrames(7000);
    const LeadSystemConversion twelve(ECGLeadSystems::Standard, false);
    int width = 0;
    int pagesAfter = 0;
    drawPdf("pages.pdf", [&](QPainter& painter, QPdfWriter& writer) {
        width = painter.device()->widthMM();
        ECGMetaData meta(reportfixtures::makeRecord(LeadSystemConversion(), 100));
        const LeadPageLayout layout(width, 30, 240, 25);
        int pageNumber = 1;
        // 7000 frames at 3000 a page: three pages.
        DrawHelpers::drawPlotAllPages(painter, writer, pageNumber, 9, layout.packetsPerMm, 3000,
                                      layout.secondsPerPage, layout.grid, layout.plot, meta, buffer.get(), 0, 7000,
                                      DrawPlots::DrawMode::Mode1x12, 0, false, twelve, 500);
        // At 40 mm/mV the rows move 10 mm down.
        DeviceData device = meta.getDeviceData();
        device.setGainMode(40);
        meta.setDeviceData(device);
        DrawHelpers::drawPlotAllPages(painter, writer, pageNumber, 9, layout.packetsPerMm, 3000,
                                      layout.secondsPerPage, layout.grid, layout.plot, meta, buffer.get(), 0, 3000,
                                      DrawPlots::DrawMode::Mode1x12, 0, false, twelve, 500);
        // No row on the page of this pass, or no frames per page: no page.
        DrawHelpers::drawPlotAllPages(painter, writer, pageNumber, 9, layout.packetsPerMm, 3000,
                                      layout.secondsPerPage, layout.grid, layout.plot, meta, buffer.get(), 0, 3000,
                                      DrawPlots::DrawMode::Mode4x3, 20, false, twelve, 500);
        for (const int perPage : {0, -3000})
            DrawHelpers::drawPlotAllPages(painter, writer, pageNumber, 9, layout.packetsPerMm, perPage,
                                          layout.secondsPerPage, layout.grid, layout.plot, meta, buffer.get(), 0,
                                          3000, DrawPlots::DrawMode::Mode1x12, 0, false, twelve, 500);
        pagesAfter = pageNumber;
    });
    EXPECT_EQ(pagesAfter, 5);
    const QList<QList<Word>> pages = pdfWords(path("pages.pdf"));
    ASSERT_EQ(pages.size(), 4);
    // The time line of each page: its first label, just above the plot.
    const QRectF firstLabel(10 + 17.5, 10 + 25, 5, 5);
    EXPECT_EQ(textsIn(pages.at(0), firstLabel), QStringList("0"));
    EXPECT_EQ(textsIn(pages.at(1), firstLabel), QStringList("6"));
    EXPECT_EQ(textsIn(pages.at(2), firstLabel), QStringList("12"));
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(wordIn(pages.at(page), "сек", QRectF(10 + 7, 10 + 25, 6, 5))) << page;
    // Twelve rows of 20 mm: the first item (V6) 230 mm below the plot's
    // top, the last (I) 10 mm; 10 mm lower at 40 mm/mV.
    const struct
    {
        int page;
        const char* name;
        double baseline;
    } rows[] = {{0, "V6", 230}, {0, "I", 10}, {0, "aVR", 70}, {3, "V6", 240}, {3, "I", 20}};
    for (const auto& r : rows) {
        const Word* word = wordIn(pages.at(r.page), r.name, QRectF(10 + 0, 10 + 30, 12, 260));
        ASSERT_TRUE(word) << r.page << " " << r.name;
        // The name's baseline, about 0.8 mm above the bottom of its box.
        EXPECT_NEAR(word->box.bottom() - 0.8, 10 + 30 + r.baseline, 0.6) << r.page << " " << r.name;
    }
    EXPECT_EQ(log.count(QStringLiteral("DrawHelpers::drawPlotAllPages no frames per page: 0")), 1);
}

TEST_F(ReportPagesTest, CyclePageShowsEveryLeadInFourColumns)
{
    // A beat every 500 frames over 10 s.
    auto buffer = std::make_unique<PacketBuffer>(5000);
    for (unsigned long i = 0; i < 5000; ++i) {
        UBPpacket frame;
        frame.qrs = i % 500 == 100;
        frame.channels[0] = i % 500 == 100 ? 1000 : 0;
        buffer->addPacket(frame);
    }
    int width = 0;
    drawPdf("cycles.pdf", [&](QPainter& painter, QPdfWriter&) {
        width = painter.device()->widthMM();
        const ECGMetaData meta(reportfixtures::makeRecord(LeadSystemConversion(), 100));
        DrawHelpers::drawCardioCyclesPage(painter, QRect(0, 30, width, 240), meta, 500, buffer.get(), 0, 5000, 500);
    });
    const QList<QList<Word>> pages = pdfWords(path("cycles.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const int column = width / 4;
    const QStringList expected[] = {{"III", "II", "I"}, {"aVF", "aVL", "aVR"}, {"V3", "V2", "V1"}, {"V6", "V5", "V4"}};
    for (int c = 0; c < 4; ++c) {
        // Names from the top down, each 80 mm below the previous one.
        QList<Word> names;
        for (const Word& word : pages.first()) {
            if (word.box.center().x() < 10 + c * column + 12 && word.box.center().x() > 10 + c * column)
                names.append(word);
        }
        std::sort(names.begin(), names.end(), [](const Word& a, const Word& b) { return a.box.top() < b.box.top(); });
        QStringList texts;
        for (const Word& word : names)
            texts.append(word.text);
        EXPECT_EQ(texts, expected[c]) << c;
        for (int i = 0; i < names.size(); ++i)
            EXPECT_NEAR(names.at(i).box.bottom() - 0.8, 10 + 30 + 5 + 40 + i * 80, 0.6) << c << " " << i;
    }
}
