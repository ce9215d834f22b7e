/*
 * Tests the ECG print form by driving its widgets as a user would and then inspecting what it
 * wrote. A typical test builds a synthetic record, hands it to a form, clicks buttons found by
 * object name, and checks labels, signals and the PDF, which command line tools turn into text,
 * word boxes or pixels. Forms share state through one options file, which the fixture puts in a
 * separate folder for each test; within a test it outlives a form, so the loops that need defaults
 * clear it. The record goes in before sections are clicked, since it decides which are enabled,
 * and spies exist before the click they watch.
 */
#include "reports/printform.h"

#include "demorecord/demorecord.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"
#include "reportfixtures.h"
#include "reportpagetools.h"
#include "reports/packetbuffer.h"
#include "support/plaintextlabel.h"
#include "support/randomecgdocument.h"
#include "support/systemwritefailure.h"
#include "support/unwritablefolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

// Q_INIT_RESOURCE declares a function of the global namespace, so it has to be used outside the
// unnamed namespace that holds the rest of the code. It registers the resources the style sheet
// test opens by its ":/" path.
static void initViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace {

// A record of `count` samples with a beat mark every `spacing` samples
// (first at spacing / 2), optionally a pacemaker mark and a conclusion.
ECGDocument markedRecord(int count, int rate, int beats, bool pacemaker = false,
                         const QString& conclusion = QString(),
                         const LeadSystemConversion& conversion = LeadSystemConversion())
{
    // The sample array is read only from outside, so the marks go into a copy of its samples, and
    // a new array built from that copy replaces the old one in the document.
    ECGDocument document = reportfixtures::makeRecord(conversion, count, rate);
    QVector<RecordedSample> samples = document.constSampleArray().samples();
    // With 5000 samples and 12 beats the spacing is 416, so the marks stand at 208, 624 and so on
    // up to 4784. There must be at least as many samples as beats: with fewer the spacing becomes
    // 0 and all marks fall on sample 0, which counts as one beat.
    const int spacing = beats > 0 ? count / beats : 0;
    for (int b = 0; b < beats; ++b)
        samples[spacing / 2 + b * spacing].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    if (pacemaker && count > 0)
        samples[0].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
    document.setSampleArray(RecordedSampleArray(conversion, samples, rate, 8));
    // Without a conclusion the record keeps the study it was made with, and the form then leaves
    // its conclusion box disabled, which other tests rely on.
    if (!conclusion.isEmpty())
        document.setStudy(ECGStudy(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)), conclusion));
    return document;
}

// Frames of a 1 mV pulse (1000 units in every lead for 100 ms) every second,
// each with a beat mark.
ECGDocument pulseRecord(int seconds, int rate)
{
    ECGDocument document = reportfixtures::makeRecord(LeadSystemConversion(), seconds * rate, rate);
    QVector<RecordedSample> samples = document.constSampleArray().samples();
    for (int i = 0; i < samples.size(); ++i) {
        // At 500 samples a second the lead is high for samples 0 to 49 of each second. The pulse
        // starts on the second itself, so on a page that begins with a whole second its rise falls
        // on the plot's left edge.
        const bool high = i % rate < rate / 10;
        for (int c = 1; c <= 12; ++c)
            samples[i].ecgSample.setValue(static_cast<ECGChannelNames>(c), high ? 1000 : 0);
        // The mark sits on the first sample of the pulse, which gives one beat for each second.
        // Tests choose the length by that: 4 seconds allow the measures but not the rhythm
        // sections, 12 seconds allow both.
        if (i % rate == 0)
            samples[i].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
    }
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, rate, 8));
    return document;
}

// Turns the buffer's call that fills a frame by reference into an expression, so that a test can
// read one field of frame `i` in a single line.
UBPpacket frameAt(PacketBuffer* buffer, unsigned long i)
{
    UBPpacket frame;
    buffer->getPacket(frame, i);
    return frame;
}

// Googletest builds a new fixture for each test, so each has its own folder and its own options
// file. The helpers look widgets up by object name and type, which makes those names part of what
// the tests hold fixed.
class PrintFormTest : public ::testing::Test
{
protected:
    // The settings path has to be set before a form exists, because QSettings applies it only to
    // objects created afterwards. From then on the user's real options are neither read nor
    // changed. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        reportpages::useReportFont();
    }

    // The printer source is replaced so that the printer label does not depend on the machine
    // running the tests. The width of 500 lies inside the form's limits of 480 and 527, and 650 is
    // the least height it takes.
    std::unique_ptr<printform> makeForm()
    {
        auto form = std::make_unique<printform>();
        form->setDefaultPrinterSource([] { return QString(); });
        form->resize(500, 650);
        return form;
    }
    // The search covers the whole widget tree and needs a match in both name and type, so T may be
    // a base class such as QAbstractButton. When nothing matches, the message carries the name
    // looked for.
    template <typename T> static T* child(printform& form, const char* name)
    {
        T* widget = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Sends real mouse events, so a disabled button does not react, just as for a user. QTest aims
    // at the widget's centre by default, which in a wide check box can lie to the right of its
    // text; the point 6 pixels from the left edge hits the indicator.
    static void click(printform& form, const char* name)
    {
        QAbstractButton* button = child<QAbstractButton>(form, name);
        // A check box takes clicks on its indicator and text only.
        if (qobject_cast<QCheckBox*>(button) != nullptr)
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The form works this text out from the record, the target and the chosen sections, so it has
    // to be read after the last click that matters.
    static QString estimate(printform& form) { return child<QLabel>(form, "label_papercount")->text(); }
    // On Unix the native format appends ".conf" to the name it is given, hence the double ending.
    // The file lies directly in the test's folder because SetUp made that folder the root of the
    // user's settings.
    QString optionsFile() const { return dir.filePath(QStringLiteral("printform.ini.conf")); }

    // Holds the options file, the written PDFs and the scripts of one test, and is removed with
    // the fixture.
    QTemporaryDir dir;
};

TEST_F(PrintFormTest, FormHoldsItsWidgetsWithTheirTextsAndStartStates)
{
    auto form = makeForm();
    EXPECT_EQ(form->objectName(), QStringLiteral("print_form"));
    // 480 to 527 wide, fixed in height: 650 or what its rows need at its
    // font, whichever is more.
    EXPECT_EQ(form->minimumWidth(), 480);
    EXPECT_GE(form->minimumHeight(), 650);
    // Least and greatest height are equal, which is what fixes the height while the width keeps
    // some play.
    EXPECT_EQ(form->maximumSize(), QSize(527, form->minimumHeight()));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Печать"));
    EXPECT_EQ(form->font().pointSize(), 12);
    const struct
    {
        const char* name;
        const char* text;
    } buttons[] = {
        {"pushButton_termo", "Термопринтер"}, {"pushButton_usb", "USB"}, {"pushButton_pdf", "PDF-файл"},
        {"pushButton_mode_1x12", "1x12"}, {"pushButton_mode_2x6", "2x6"}, {"pushButton_mode_4x3", "4x3"},
        {"pushButton_speed_5", "5"}, {"pushButton_speed_10", "10"}, {"pushButton_speed_12", "12,5"},
        {"pushButton_speed_25", "25"}, {"pushButton_speed_50", "50"}, {"pushButton_gain_2", "2,5"},
        {"pushButton_gain_5", "5"}, {"pushButton_gain_10", "10"}, {"pushButton_gain_20", "20"},
        {"pushButton_gain_40", "40"}, {"pushButton_resp_10", "10"}, {"pushButton_resp_100", "100"},
        {"pushButton_print", "Печать"}, {"pushButton_stop", "Отмена печати"}, {"pushButton_Cancel", "Выход"},
        {"checkBox_QR", "QR-код"}, {"checkBox_rhytmogram", "Ритмограмма"}, {"checkBox_header", "Заголовок"},
        {"checkBox_histogram", "Гистограмма"}, {"checkBox_plots", "Графики ЭКГ"},
        {"checkBox_scattergram", "Скаттерограмма"}, {"checkBox_measures", "Измерения"}, {"checkBox_tkc", "ТКЦ"},
        {"checkBox_report", "Заключение"}, {"checkBox_autoanalize", "Авторазметка"},
    };
    // The expected texts are UTF-8 bytes in narrow literals, so they are decoded explicitly before
    // the comparison. The widget's name in the message tells which row of the table failed.
    for (const auto& b : buttons)
        EXPECT_EQ(child<QAbstractButton>(*form, b.name)->text(), QString::fromUtf8(b.text)) << b.name;
    const struct
    {
        const char* name;
        const char* text;
    } labels[] = {{"label_file_name", "Имя файла"}, {"label_drawmode", "Режим печати:"},
                  {"label_paper_speed", "Скорость ленты, мм/с:"}, {"label_gainmode", "Усиление, мм/мВ:"},
                  {"label_2", "Коэффициент Resp, мм/Ом"}, {"label", "Опции для печати:"},
                  {"label_selected_printer", "Выбор принтера:"}};
    for (const auto& l : labels)
        EXPECT_EQ(child<QLabel>(*form, l.name)->text(), QString::fromUtf8(l.text)) << l.name;
    EXPECT_EQ(child<QPushButton>(*form, "pushButton_print")->size(), QSize(150, 30));
    EXPECT_EQ(child<QPushButton>(*form, "pushButton_termo")->font().pointSize(), 14);
    EXPECT_EQ(child<QPlainTextEdit>(*form, "file_info")->font().pointSize(), 10);
    EXPECT_TRUE(child<QPlainTextEdit>(*form, "file_info")->textInteractionFlags() == Qt::NoTextInteraction);
    // Nothing loaded: no target, print unavailable, the stop button hidden.
    EXPECT_FALSE(child<QPushButton>(*form, "pushButton_print")->isEnabled());
    // The form is never shown here, so isVisible() would be false for every child. isHidden()
    // tells apart the button that was hidden on purpose.
    EXPECT_TRUE(child<QPushButton>(*form, "pushButton_stop")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_plots")->isChecked());
}

TEST_F(PrintFormTest, SectionsFollowTheRecordsBeatsLeadSystemAndFlags)
{
    // Each row sets a beat count and two flags and lists which sections they allow. The counts sit
    // on both sides of each limit: measures start at 4 beats, the rhythm sections at 11, and the
    // automatic markup ends after 989. The Nab lead system takes away only the automatic markup,
    // while a pacemaker takes away all three groups even with 50 beats.
    const struct
    {
        int qrs;
        bool nab;
        bool pacemaker;
        bool measures, rhythm, auto_;
    } cases[] = {
        {3, false, false, false, false, true},   {4, false, false, true, false, true},
        {10, false, false, true, false, true},   {11, false, false, true, true, true},
        {989, false, false, true, true, true},   {990, false, false, true, true, false},
        {11, true, false, true, true, false},    {4, true, false, true, false, false},
        {50, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        const LeadSystemConversion conversion = c.nab ? LeadSystemConversion(ECGLeadSystems::Nab, true)
                                                      : LeadSystemConversion();
        auto form = makeForm();
        // The marks must stay apart for the beat count to come out right. The largest row puts 990
        // beats into 5000 samples, a spacing of 5, and the second argument of max would guarantee
        // 4 samples a beat for still larger counts.
        form->setDocument(markedRecord(std::max(5000, c.qrs * 4), 500, c.qrs, c.pacemaker, QString(), conversion));
        const std::string what = std::to_string(c.qrs) + (c.nab ? " nab" : "") + (c.pacemaker ? " pacemaker" : "");
        // The pacemaker mark on sample 0 must not count as a beat: that row still expects 50.
        EXPECT_EQ(form->qrsCount(), c.qrs) << what;
        EXPECT_EQ(child<QCheckBox>(*form, "checkBox_measures")->isEnabled(), c.measures) << what;
        for (const char* name : {"checkBox_rhytmogram", "checkBox_histogram", "checkBox_scattergram", "checkBox_tkc"})
            EXPECT_EQ(child<QCheckBox>(*form, name)->isEnabled(), c.rhythm) << what << " " << name;
        EXPECT_EQ(child<QCheckBox>(*form, "checkBox_autoanalize")->isEnabled(), c.auto_) << what;
        // Plots and the QR code depend on neither beats nor lead system nor pacemaker, so they
        // stay available in each row.
        EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_plots")->isEnabled()) << what;
        EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_QR")->isEnabled()) << what;
    }
}

// The printer's name comes from the system: one that looks like markup is
// shown as it stands.
TEST_F(PrintFormTest, APrinterNameThatLooksLikeMarkupIsShownAsItStands)
{
    auto form = makeForm();
    // Replaces the source makeForm() installed. This has to happen before the USB button is
    // clicked, since the label is checked right after that click.
    form->setDefaultPrinterSource([] { return QStringLiteral("<b>Принтер</b>"); });
    form->setDocument(markedRecord(5000, 500, 12));
    click(*form, "pushButton_usb");
    auto* label = child<QLabel>(*form, "label_selected_printer");
    EXPECT_EQ(label->text(), QStringLiteral("USB: <b>Принтер</b>"));
    // text() returns the same string whether the label draws it as markup or as plain text, so the
    // comparison above cannot tell the two apart. This check looks at how the label treats its
    // text.
    EXPECT_TRUE(showsTextAsItStands(*label));
}

TEST_F(PrintFormTest, ClicksApplyTheRulesAndTheOptionsRoundTrip)
{
    {
        // The inner blocks give each form and settings object a short life. The first form is gone
        // before its options are read back, and the last blocks start from the file alone.
        auto form = makeForm();
        form->setDocument(markedRecord(5000, 500, 12));
        auto* print = child<QPushButton>(*form, "pushButton_print");
        // Targets 0 and 1 print nothing: print stays disabled.
        EXPECT_FALSE(print->isEnabled());
        click(*form, "pushButton_termo");
        EXPECT_EQ(form->selectedPrinter(), 1);
        EXPECT_FALSE(print->isEnabled());
        // 5000 samples at 25 mm/s: 250 + 16 mm of leads, 35 of measures.
        EXPECT_EQ(estimate(*form), QStringLiteral("~ 31 см"));
        click(*form, "pushButton_pdf");
        EXPECT_TRUE(print->isEnabled());
        // The header box belongs to the printer target: it is disabled for a PDF and comes back as
        // soon as USB is chosen.
        EXPECT_FALSE(child<QCheckBox>(*form, "checkBox_header")->isEnabled());
        click(*form, "pushButton_usb");
        EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_header")->isEnabled());
        EXPECT_EQ(child<QLabel>(*form, "label_selected_printer")->text(), QStringLiteral("USB: не выбран"));

        // No conclusion: the box is disabled but keeps its check, which is saved.
        auto* report = child<QCheckBox>(*form, "checkBox_report");
        EXPECT_FALSE(report->isEnabled());
        // Set in code because a disabled box ignores clicks. The check must survive both the
        // disabled state and the saving, so that it is there again when a record with a conclusion
        // is loaded.
        report->setChecked(true);
        click(*form, "pushButton_mode_4x3");
        click(*form, "checkBox_QR");
        // The USB target chosen above is the last one picked, so this is the value 2 expected in
        // the file below. The 4x3 mode is stored as 2 as well.
        click(*form, "pushButton_print"); // saves (and writes nothing: no file name)
        EXPECT_TRUE(report->isChecked());
    }
    {
        QSettings settings(optionsFile(), QSettings::NativeFormat);
        EXPECT_EQ(settings.value("SelectedPrinter").toInt(), 2);
        EXPECT_EQ(settings.value("DrawMode").toInt(), 2);
        EXPECT_TRUE(settings.value("Print_Report").toBool());
        EXPECT_TRUE(settings.value("Print_QR").toBool());
    }
    {
        // No record is loaded here: the target, the mode and the boxes come back from the options
        // file while the form is being built.
        auto form = makeForm();
        EXPECT_EQ(form->selectedPrinter(), 2);
        EXPECT_EQ(form->drawMode(), 2);
        EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_report")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_QR")->isChecked());
    }
    // Values no button stands for read as 0.
    for (const auto& values : {std::make_pair(4, 3), std::make_pair(-1, -7)}) {
        {
            // One pair lies above the known values and one below zero, so both ends of the check
            // are covered. The settings object ends with its block, which writes the values out
            // before the form reads them.
            QSettings settings(optionsFile(), QSettings::NativeFormat);
            settings.setValue("SelectedPrinter", values.first);
            settings.setValue("DrawMode", values.second);
        }
        auto form = makeForm();
        EXPECT_EQ(form->selectedPrinter(), 0);
        EXPECT_EQ(form->drawMode(), 0);
    }
}

TEST_F(PrintFormTest, GainIsLoweredToWhatTheModeAllowsAndStaysLowered)
{
    ECGDocument record = markedRecord(5000, 500, 12);
    auto form = makeForm();
    // Modes and gains can be chosen before any record is loaded, so the first part of this test
    // works on an empty form.
    click(*form, "pushButton_mode_2x6");
    click(*form, "pushButton_gain_20");
    EXPECT_EQ(form->gainMode(), 20);
    click(*form, "pushButton_mode_1x12");
    // The 1x12 mode allows 10 mm/mV at most, so the chosen 20 is cut to 10 when the mode changes.
    // Going on to 4x3, which would allow more, does not bring the 20 back.
    EXPECT_EQ(form->gainMode(), 10);
    click(*form, "pushButton_mode_4x3");
    EXPECT_EQ(form->gainMode(), 10);
    click(*form, "pushButton_gain_40");
    EXPECT_EQ(form->gainMode(), 40);
    // The same limit applied to 40 shows that the gain drops straight to the highest allowed value
    // and not by one step. The button of the refused gain is disabled as well.
    click(*form, "pushButton_mode_1x12");
    EXPECT_EQ(form->gainMode(), 10);
    EXPECT_FALSE(child<QPushButton>(*form, "pushButton_gain_40")->isEnabled());
    // One sample: no frames to plot.
    form->setDocument(markedRecord(1, 500, 0));
    EXPECT_FALSE(child<QCheckBox>(*form, "checkBox_plots")->isEnabled());
}

TEST_F(PrintFormTest, IntakeCopiesFramesRespirationAndWritesTheInformation)
{
    ECGDocument record = markedRecord(5000, 500, 12, true, QStringLiteral("Синусовый ритм"));
    QVector<RecordedSample> samples = record.constSampleArray().samples();
    // Clears the respiration of the made record first, so that only the three samples set below
    // carry a value and the expected offsets can be worked out by hand.
    for (RecordedSample& sample : samples)
        sample.rheoSample = RheoSample();
    samples[3].rheoSample.SetValue(700);
    samples[5].rheoSample.SetValue(650);
    samples[9].rheoSample.SetValue(720);
    record.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, 500, 8));
    auto form = makeForm();
    form->setDocument(record);
    PacketBuffer* buffer = form->buffer();
    ASSERT_NE(buffer, nullptr);
    // The first value, 700, becomes the zero line, and each later value is stored as its
    // difference and held until the next one. Frames 0 to 2 have no value yet and read 0, frames 3
    // and 4 give 700 - 700 = 0, frame 5 gives 650 - 700 = -50 up to frame 8, and frame 9 gives 720
    // - 700 = 20.
    const int expected[] = {0, 0, 0, 0, 0, -50, -50, -50, -50, 20, 20};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(frameAt(buffer, i).resp, expected[i]) << i;
    // Channels count from 0 in a frame and leads from 1 in the record, so channel 4 has to hold
    // lead 5 of the same sample.
    EXPECT_EQ(frameAt(buffer, 7).channels[4], reportfixtures::rawValue(5, 7));
    EXPECT_TRUE(frameAt(buffer, 0).pacemaker);
    // The first three lines are checked by position, the rest by content, so lines may be added
    // further down. 5000 samples at 500 a second give the 10 seconds, and the RR figure is the
    // number of beat marks, 12, not the 11 gaps between them.
    const QStringList lines = child<QPlainTextEdit>(*form, "file_info")->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("загружено 5000 отсчетов, 10 сек, 12 RR."));
    EXPECT_EQ(lines[1], QStringLiteral("Устройство:Model-12 S/N:SN123"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Система отведений: "))) << lines[2].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Заключение: Синусовый ритм")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ОБНАРУЖЕН КАРДИОСТИМУЛЯТОР!")));
    EXPECT_TRUE(child<QCheckBox>(*form, "checkBox_report")->isEnabled());

    // A rate of 0 is taken as 500.
    auto zero = makeForm();
    // With a rate of 0 the duration could not be worked out by division. Taken as 500, the 1000
    // samples last 2 seconds, which the information text must show too.
    zero->setDocument(markedRecord(1000, 0, 2));
    EXPECT_EQ(zero->samplingFrequency(), 500);
    EXPECT_TRUE(child<QPlainTextEdit>(*zero, "file_info")->toPlainText().startsWith(
        QStringLiteral("загружено 1000 отсчетов, 2 сек, 2 RR.")));
}

TEST_F(PrintFormTest, AnalysisResultsAreReadOnlyFromAnAnalysedRecord)
{
    // The demo record has beat marks but no analysis results, so the beat count must come from the
    // marks alone while the result data stays empty.
    auto demo = makeForm();
    demo->setDocument(demorecord::makeDocument());
    EXPECT_TRUE(demo->mirvanData().isEmpty());
    EXPECT_EQ(demo->qrsCount(), demorecord::BeatCount);

    auto analysed = makeForm();
    analysed->setDocument(randomrecord::makeDocument(7, LeadSystemConversion(), 2000));
    EXPECT_FALSE(analysed->mirvanData().isEmpty());
}

// A page holds 13, 6 or 3 whole seconds at 12.5, 25 and 50 mm/s, so 10 seconds need 1, 2 or 4
// pages. The thermal target counts paper instead: 10 s at 25 mm/s plus 16 mm of leads make 266 mm,
// rounded up to 27 cm.
TEST_F(PrintFormTest, EstimatesCountPagesAndPaper)
{
    // 10 s, plots only.
    const struct
    {
        int rate;
        double speed;
        int target;
        const char* text;
    } cases[] = {
        {500, 25, 3, "~ 2 стр."}, {800, 25, 3, "~ 2 стр."}, {1000, 25, 3, "~ 2 стр."},
        {500, 12.5, 3, "~ 1 стр."}, {500, 50, 3, "~ 4 стр."}, {500, 25, 1, "~ 27 см"},
    };
    for (const auto& c : cases) {
        // Each round starts from the default options. The speed of 25 mm/s is not clicked below,
        // so the rows that use it depend on that default. The temporary settings object ends with
        // this statement, before the form is made.
        QSettings(optionsFile(), QSettings::NativeFormat).clear();
        auto form = makeForm();
        // The sample count grows with the rate, so each record lasts 10 seconds and the rate alone
        // must not change the page count. With no beats, the sections that need them stay
        // unavailable.
        form->setDocument(markedRecord(10 * c.rate, c.rate, 0));
        click(*form, c.target == 1 ? "pushButton_termo" : "pushButton_pdf");
        click(*form, "checkBox_measures"); // unchecked: plots only
        // Comparing doubles for equality is fine here: the values are the table's own literals,
        // which a double holds exactly.
        if (c.speed == 12.5)
            click(*form, "pushButton_speed_12");
        else if (c.speed == 50)
            click(*form, "pushButton_speed_50");
        EXPECT_EQ(estimate(*form), QString::fromUtf8(c.text)) << c.rate << " " << c.speed;
    }
}

TEST_F(PrintFormTest, PagesHoldWholeSecondsThatFitThePlot)
{
    for (const double speed : {5.0, 10.0, 12.5, 25.0, 50.0})
        for (const int rate : {500, 800, 1000}) {
            const printform::PageGeometry g = printform::pageGeometry(speed, rate);
            EXPECT_GT(g.plotWidth, 150);
            // Together with the next check this pins the whole number of seconds from both sides:
            // they fit, and one more would not. At 50 mm/s, 3 seconds take 150 mm and a fourth
            // would need 200.
            EXPECT_LE(g.secondsPerPage * speed, g.plotWidth) << speed;
            EXPECT_GT((g.secondsPerPage + 1) * speed, g.plotWidth) << speed;
            EXPECT_EQ(g.samplesPerPage, g.secondsPerPage * rate);
            EXPECT_EQ((g.right + 1) % 5, 0);
        }
    // A speed of 0 gives no samples for a page, so the geometry must be worked out without
    // dividing by it.
    EXPECT_EQ(printform::pageGeometry(0, 500).samplesPerPage, 0);
}

// Pages, title, creator, fonts and words of a written report.
TEST_F(PrintFormTest, WrittenReportCountsItsPagesAndCarriesItsSections)
{
    // Three rows pair each rate with a different mode and speed, so every rate, every mode and
    // three of the speeds are covered without running all combinations.
    const struct
    {
        int rate;
        const char* mode;
        const char* speed;
    } cases[] = {
        {500, "pushButton_mode_1x12", "pushButton_speed_25"},
        {800, "pushButton_mode_2x6", "pushButton_speed_12"},
        {1000, "pushButton_mode_4x3", "pushButton_speed_50"},
    };
    int n = 0;
    for (const auto& c : cases) {
        QSettings(optionsFile(), QSettings::NativeFormat).clear();
        auto form = makeForm();
        // Twelve seconds bring twelve beats, one more than the 11 the rhythm sections need; with a
        // shorter record the boxes clicked below would be disabled and ignore the clicks.
        form->setDocument(pulseRecord(12, c.rate));
        const QString pdf = dir.filePath(QStringLiteral("report%1.pdf").arg(n++));
        form->setPDFFileName(pdf);
        click(*form, "pushButton_pdf");
        click(*form, c.mode);
        click(*form, c.speed);
        for (const char* box : {"checkBox_QR", "checkBox_rhytmogram", "checkBox_histogram", "checkBox_tkc"})
            click(*form, box);
        // Read before printing, so that the number promised to the user is compared with the pages
        // that were then really written.
        const QString shown = estimate(*form);
        // The spies have to be connected before the click. No waiting is needed afterwards,
        // because the form has emitted its result by the time the click returns.
        QSignalSpy ok(form.get(), &printform::succeeded);
        QSignalSpy failed(form.get(), &printform::failed);
        click(*form, "pushButton_print");
        ASSERT_EQ(ok.count(), 1) << form->errorText().toStdString();
        EXPECT_EQ(failed.count(), 0);
        const QString info = QString::fromUtf8(reportpages::runTool("pdfinfo", {pdf}));
        const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
        const int pages = pagesLine.match(info).captured(1).toInt();
        EXPECT_EQ(shown, QStringLiteral("~ %1 стр.").arg(pages)) << c.rate;
        EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)")));
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+ЭКГ"))));
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Просмотрщик ЭКГ"))));
        const QStringList fonts = QString::fromUtf8(reportpages::runTool("pdffonts", {pdf})).split('\n', Qt::SkipEmptyParts);
        // pdffonts prints two heading lines first, so more than two lines mean at least one font,
        // and the loop starts at index 2. The pattern asks for "yes" in the embedded column and
        // takes either word for the two columns after it.
        ASSERT_GT(fonts.size(), 2);
        for (int i = 2; i < fonts.size(); ++i)
            EXPECT_TRUE(fonts[i].contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))))
                << fonts[i].toStdString();
        // The word boxes are in millimetres from the sheet's top left corner, so a top below 30
        // picks out the page header. On the last page the page number equals the total, so the
        // same number must turn up there twice.
        const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
        ASSERT_EQ(words.size(), pages);
        // The last page's header shows its number and the total alike.
        int totals = 0;
        for (const reportpages::Word& word : words.last())
            if (word.text == QString::number(pages) && word.box.top() < 30)
                ++totals;
        EXPECT_GE(totals, 2) << c.rate;
        const QString text = QString::fromUtf8(reportpages::runTool("pdftotext", {pdf, "-"}));
        for (const char* expected : {"Стр.", "ФИО:", "Основные параметры:", "ЧСС:", "Гистограмма (",
                                     "Скаттерограмма", "Ритмограмма", "Типичные кардиоциклы"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
        // Back in the record view: the file mode and the dialog's choices.
        EXPECT_EQ(form->metaData().modeText, QStringLiteral("ФАЙЛ"));
        // Printing works with the form's metadata, so these checks make sure that the speed, gain
        // and respiration factor in it still match the dialog after the report is done.
        EXPECT_EQ(form->metaData().getDeviceData().getPaperSpeed(), form->paperSpeed());
        EXPECT_EQ(form->metaData().getDeviceData().getGainMode(), form->gainMode());
        EXPECT_EQ(form->metaData().getDeviceData().getRespCoeff(), form->respCoeff());
    }
}

TEST_F(PrintFormTest, AnalysedRecordPrintsAxesDiagnosesAndConclusion)
{
    // This generated record comes with analysis results, which the diagnoses and axes are printed
    // from. Its marks are random, though, and the number and kind of marks decide whether the
    // automatic markup is offered.
    ECGDocument record = randomrecord::makeDocument(7, LeadSystemConversion(), 2000);
    // Beat marks every 100 samples instead of the random ones, no pacemaker
    // and no wire break; the analysis results stay.
    RecordedSampleArray samples = record.sampleArray();
    // Each kind of mark is cleared at exactly the samples that carry it. A leftover pacemaker mark
    // would disable the markup section this test is about.
    for (const ECGGlobalMarks mark : {ECGGlobalMarks::HWBeat, ECGGlobalMarks::HWPacemaker, ECGGlobalMarks::HWLeadBreak})
        samples.resetGlobalHWFlags(mark, samples.getHWMarkedSamples(mark));
    std::vector<int> beats;
    // For 2000 samples this gives 20 beats, at 50, 150 and so on up to 1950, well inside the 4 to
    // 989 beats for which both measures and markup are allowed.
    for (int i = 50; i < samples.numECGSamples(); i += 100)
        beats.push_back(i);
    samples.setGlobalHWFlags(ECGGlobalMarks::HWBeat, beats);
    record.setSampleArray(samples);
    // The conclusion has to be in the record before setDocument(), since the form enables its
    // conclusion box only for a record that has one.
    record.setStudy(ECGStudy(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9)), QStringLiteral("Норма")));
    auto form = makeForm();
    form->setDocument(record);
    const QString pdf = dir.filePath(QStringLiteral("analysed.pdf"));
    form->setPDFFileName(pdf);
    click(*form, "pushButton_pdf");
    click(*form, "checkBox_report");
    // Stops here if the box is disabled. The click would otherwise do nothing, and the test would
    // fail further down at a missing text, far from the cause.
    ASSERT_TRUE(child<QCheckBox>(*form, "checkBox_autoanalize")->isEnabled());
    click(*form, "checkBox_autoanalize");
    const QString shown = estimate(*form);
    QSignalSpy ok(form.get(), &printform::succeeded);
    click(*form, "pushButton_print");
    ASSERT_EQ(ok.count(), 1) << form->errorText().toStdString();
    const QString text = QString::fromUtf8(reportpages::runTool("pdftotext", {pdf, "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("Оси:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Результаты авторазметки")));
    // The table is longer than a page: the rest runs on to the next pages,
    // which the estimate and the headers count.
    EXPECT_TRUE(text.contains(QStringLiteral("ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:")));
    EXPECT_TRUE(text.contains(QStringLiteral("ЗАКЛЮЧЕНИЕ ВРАЧА:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Норма")));
    const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
    EXPECT_EQ(shown, QStringLiteral("~ %1 стр.").arg(words.size()));
    // Every page is checked, not just the last, because a table that runs on creates pages of its
    // own, and their headers have to show the same total. One hit is enough here, since the page
    // number equals the total on the last page only.
    for (const QList<reportpages::Word>& page : words) {
        int totals = 0;
        for (const reportpages::Word& word : page)
            if (word.text == QString::number(words.size()) && word.box.top() < 30)
                ++totals;
        EXPECT_GE(totals, 1);
        // Nothing below the printable area's bottom (10 mm margin).
        for (const reportpages::Word& word : page)
            EXPECT_LT(word.box.bottom(), 297 - 9) << word.text.toStdString();
    }
}

// Lead pages of a record with a 1 mV pulse each second: the pulses rise
// every `speed` millimetres, each page's time line goes on from the previous
// page, and the last pulse of the record is on the last page.
TEST_F(PrintFormTest, LeadPagesCarryEverySecondOfTheRecordTrueToScale)
{
    // 13, 6 and 3 seconds a page: the last page holds 1, 2 and 2 seconds.
    constexpr int Seconds = 14;
    // At 254 dots per inch a millimetre is exactly 10 pixels, so lengths and pixel positions
    // convert without rounding.
    constexpr double PxPerMm = 10; // 254 dpi
    // The 10 mm margin is 37.8 pixels at 96 dpi and is cut to 37, so the printable area starts at
    // 9.79 mm. Taking 10 mm would shift each expected position by about 0.2 mm.
    const double origin = std::floor(10 / 25.4 * 96) * 25.4 / 96;
    // Turns a position inside the printable area, in millimetres, into a pixel of the rendered
    // sheet.
    const auto px = [origin](double mm) { return (origin + mm) * PxPerMm; };
    const struct
    {
        double speed;
        const char* button;
        int rate;
    } cases[] = {{12.5, "pushButton_speed_12", 500}, {25, "pushButton_speed_25", 800}, {50, "pushButton_speed_50", 1000}};
    for (const auto& c : cases) {
        QSettings(optionsFile(), QSettings::NativeFormat).clear();
        auto form = makeForm();
        form->setDocument(pulseRecord(Seconds, c.rate));
        const QString pdf = dir.filePath(QStringLiteral("pulses.pdf"));
        form->setPDFFileName(pdf);
        click(*form, "pushButton_pdf");
        click(*form, c.button);
        click(*form, "checkBox_measures"); // plots only
        QSignalSpy ok(form.get(), &printform::succeeded);
        click(*form, "pushButton_print");
        ASSERT_EQ(ok.count(), 1) << form->errorText().toStdString();

        const printform::PageGeometry g = printform::pageGeometry(c.speed, c.rate);
        // Rounds the division up, so that a started page counts. For 14 seconds this gives 2, 3
        // and 5 pages at 13, 6 and 3 seconds each.
        const int pages = (Seconds + g.secondsPerPage - 1) / g.secondsPerPage;
        const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
        ASSERT_EQ(words.size(), pages) << c.speed;
        int pulses = 0;
        for (int page = 0; page < pages; ++page) {
            // The first label of the time line, at the plot's left edge.
            QString first;
            // A word is taken as the label when it starts within 1 mm of the plot's left edge and
            // ends within 2 mm of its top, which leaves out the numbers in the header. At 25 mm/s
            // the three pages have to begin with 0, 6 and 12.
            for (const reportpages::Word& word : words.at(page))
                if (std::abs(word.box.left() - (origin + g.plot.left())) < 1.0
                    && std::abs(word.box.bottom() - (origin + g.top)) < 2.0)
                    first = word.text;
            EXPECT_EQ(first, QString::number(page * g.secondsPerPage)) << c.speed << " page " << page;

            // The band of the top row only, from the plot's top down.
            const int cropTop = static_cast<int>(px(g.top));
            const QImage image
                = reportpages::renderPage(pdf, page + 1, 254, dir.path(), QRect(0, cropTop, 2100, 260), false);
            // The width of 2100 pixels is the full 210 mm of an A4 sheet, so pixel columns of the
            // crop are also columns of the page. Rows, on the other hand, count from cropTop,
            // which is why it is subtracted below.
            ASSERT_EQ(image.width(), 2100);
            // Starts 0.3 mm left of the plot, so that a stroke lying right on its edge is not cut
            // off.
            const int x0 = static_cast<int>(px(g.plot.left() - 0.3));
            const int x1 = static_cast<int>(px(g.right));
            // The top row's zero line: the darkest pixel row of its band,
            // below the time line.
            const int zero = reportpages::darkestRow(image, static_cast<int>(px(g.top + 3)) - cropTop, x0, x1);
            // Half a millivolt up only the pulses' rising and falling strokes
            // are crossed. A page starts on a whole second, with a pulse: that
            // one rises at the plot's edge and shows only its fall.
            const QList<reportpages::PixelRun> strokes
                = reportpages::runsInRow(image, zero - static_cast<int>(5 * PxPerMm), x0, x1, reportpages::isDark);
            // At least one stroke is needed for the sums below. The shortest page, the one second
            // left over at 12.5 mm/s, shows just the fall of its only pulse.
            ASSERT_GE(strokes.size(), 1) << c.speed << " page " << page;
            // Rises and falls take turns, so a stroke and the one two places before it are of the
            // same kind and one second apart. At 25 mm/s that is 250 pixels, with 1.25 pixels
            // allowed either way.
            for (int i = 2; i < strokes.size(); ++i)
                EXPECT_NEAR(strokes.at(i).centre() - strokes.at(i - 2).centre(), c.speed * PxPerMm,
                            c.speed * PxPerMm * 0.005)
                    << c.speed << " page " << page << " stroke " << i;
            // Because the first rise is hidden at the edge, n pulses leave 2n - 1 strokes. Six
            // seconds show 11 strokes, and (11 + 1) / 2 gives back 6.
            pulses += (strokes.size() + 1) / 2;
        }
        // The sum over all pages has to match the record's length, so a second lost or drawn twice
        // at a page break would show here.
        EXPECT_EQ(pulses, Seconds) << c.speed;
    }
}

namespace {

// A marker of 1 mV in every lead from 0.5 s to 0.6 s of each second, and a
// last one over the record's final 60 ms; nothing else.
constexpr double MarkerAt = 0.5;
// Used both to build the record and to work out where the last stroke must stand, so the two
// cannot drift apart.
constexpr double TailLength = 0.06;
ECGDocument markerRecord(int seconds, int rate)
{
    ECGDocument document = reportfixtures::makeRecord(LeadSystemConversion(), seconds * rate, rate);
    QVector<RecordedSample> samples = document.constSampleArray().samples();
    // At 500 samples a second the tail is 30 samples long. The product is rounded because 0.06 has
    // no exact binary form, and plain truncation could lose a sample.
    const int tail = samples.size() - static_cast<int>(std::lround(TailLength * rate));
    for (int i = 0; i < samples.size(); ++i) {
        const int inSecond = i % rate;
        // At 500 samples a second the marker covers samples 250 to 299 of each second. Unlike the
        // pulses above it stays clear of the page edges, so both of its strokes can be seen. The
        // tail is still high when the record ends, so it rises but does not fall.
        const bool high = (inSecond >= rate / 2 && inSecond < rate * 6 / 10) || i >= tail;
        for (int c = 1; c <= 12; ++c)
            samples[i].ecgSample.setValue(static_cast<ECGChannelNames>(c), high ? 1000 : 0);
    }
    document.setSampleArray(RecordedSampleArray(LeadSystemConversion(), samples, rate, 8));
    return document;
}

} // namespace

// Every page of a long report stands under its own seconds: the markers of
// the first and the last page sit where their time labels say, and the
// record's last frames are drawn.
TEST_F(PrintFormTest, MarkersStandUnderTheirSecondsOnTheFirstAndLastPage)
{
    constexpr double PxPerMm = 10; // 254 dpi
    constexpr int Rate = 500;
    // The 120 second rows run to many pages, for instance 40 at 50 mm/s with 3 seconds each. An
    // error that grows a little with each page is small after 14 seconds but shows up on the last
    // of these.
    const struct
    {
        int seconds;
        double speed;
        const char* button;
    } cases[] = {{14, 12.5, "pushButton_speed_12"}, {14, 25, "pushButton_speed_25"}, {14, 50, "pushButton_speed_50"},
                 {120, 12.5, "pushButton_speed_12"}, {120, 25, "pushButton_speed_25"},
                 {120, 50, "pushButton_speed_50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.speed) + " mm/s");
        QSettings(optionsFile(), QSettings::NativeFormat).clear();
        auto form = makeForm();
        form->setDocument(markerRecord(c.seconds, Rate));
        const QString pdf = dir.filePath(QStringLiteral("markers.pdf"));
        form->setPDFFileName(pdf);
        click(*form, "pushButton_pdf");
        click(*form, c.button);
        click(*form, "checkBox_measures"); // plots only
        QSignalSpy ok(form.get(), &printform::succeeded);
        click(*form, "pushButton_print");
        ASSERT_EQ(ok.count(), 1) << form->errorText().toStdString();

        const printform::PageGeometry g = printform::pageGeometry(c.speed, Rate);
        const int pages = (c.seconds + g.secondsPerPage - 1) / g.secondsPerPage;
        const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
        ASSERT_EQ(words.size(), pages);
        // The printable area's origin on the sheet: the 10 mm margin ends on
        // a whole pixel of the writer's 96 dpi.
        const double origin = std::floor(10 / 25.4 * 96) * 25.4 / 96;
        // Each row of the table makes at least two pages, so these are two different ones. Only
        // the last page can be short, hence the minimum in endSecond: for 14 seconds at 25 mm/s it
        // runs from 12 to 14.
        for (const int page : {0, pages - 1}) {
            const bool last = page == pages - 1;
            const int firstSecond = page * g.secondsPerPage;
            const int endSecond = std::min(c.seconds, firstSecond + g.secondsPerPage);
            // The time labels over the plot: second -> x on the sheet (mm).
            QMap<int, double> labels;
            // Collects whole numbers that end close to the plot's top and do not start left of the
            // plot. Requiring both keeps page numbers and other figures out of the map.
            for (const reportpages::Word& word : words.at(page)) {
                bool number = false;
                const int second = word.text.toInt(&number);
                if (number && word.box.left() > origin + g.plot.left() - 0.5
                    && std::abs(word.box.bottom() - (origin + g.top)) < 2.0)
                    labels.insert(second, word.box.left());
            }
            // The lookup below steps back from the first later label, which needs a label at or
            // before every moment asked for. The page's first second guarantees that, so the test
            // stops here without it.
            ASSERT_TRUE(labels.contains(firstSecond)) << "page " << page + 1;
            // Where the labels say a moment stands: from the nearest label at
            // or before it.
            const auto labelledX = [&](double t) {
                // upperBound() finds the first label after the second, and one step back is the
                // nearest at or before it. The rest follows from the speed: 6.5 s at 25 mm/s
                // stands 12.5 mm to the right of label 6.
                auto it = labels.upperBound(static_cast<int>(std::floor(t)));
                --it;
                return it.value() + (t - it.key()) * c.speed;
            };
            // Built from the printed labels and not from the page geometry, so the test holds the
            // curve against what a reader of the page would measure. For the last page of 14
            // seconds at 25 mm/s the moments are 12.5, 13.5 and 13.94 s.
            QList<double> expected;
            for (int second = firstSecond; second < endSecond; ++second)
                expected.append(labelledX(second + MarkerAt));
            if (last)
                expected.append(labelledX(c.seconds - TailLength));

            // The top row's band, from the plot's top down 26 mm.
            const int cropTop = static_cast<int>((origin + g.top) * PxPerMm);
            const QImage image
                = reportpages::renderPage(pdf, page + 1, 254, dir.path(), QRect(0, cropTop, 2100, 260), false);
            ASSERT_EQ(image.width(), 2100);
            const int x0 = static_cast<int>((origin + g.plot.left() - 0.3) * PxPerMm);
            const int x1 = static_cast<int>((origin + g.right + 1) * PxPerMm);
            // The search starts 3 mm below the plot's top, which keeps the time line out of it. At
            // the default gain of 10 mm/mV half a millivolt is 5 mm, or 50 pixels, above the row
            // found here.
            const int zero = reportpages::darkestRow(image, static_cast<int>(3 * PxPerMm), x0, x1);
            // Half a millivolt up only the markers' strokes are crossed: up
            // and down for every second's marker, up alone for the last one.
            const QList<reportpages::PixelRun> strokes
                = reportpages::runsInRow(image, zero - static_cast<int>(5 * PxPerMm), x0, x1, reportpages::isDark);
            // A page of two whole seconds has four strokes, and five if it is the last, where the
            // rise of the tail is added. A missing fifth stroke would mean that the record's last
            // frames were not drawn.
            const int markers = endSecond - firstSecond;
            EXPECT_EQ(strokes.size(), 2 * markers + (last ? 1 : 0)) << "page " << page + 1;
            double worst = 0;
            // Rising strokes have even indices, and the tail's rise follows the pairs at index 2 *
            // markers, so it fits the same pattern. The second condition keeps the loop inside the
            // list when the count above did not match.
            for (int i = 0; i < expected.size() && 2 * i < strokes.size(); ++i) {
                const double offset = strokes.at(2 * i).centre() / PxPerMm - expected.at(i);
                EXPECT_NEAR(offset, 0.0, 0.5) << "page " << page + 1 << " marker " << i;
                // Keeps the offset with its sign, so that the printed figure also tells in which
                // direction the curve lies from its label.
                if (std::abs(offset) > std::abs(worst))
                    worst = offset;
            }
            // Printed for information only, also when the test passes, so that a growing offset
            // can be noticed before it reaches the limit of 0.5 mm.
            std::cout << "[ markers  ] " << c.seconds << " s at " << c.speed << " mm/s, page " << page + 1 << " of "
                      << pages << ": " << expected.size() << " markers, largest offset from their labels "
                      << QString::number(worst, 'f', 2).toStdString() << " mm\n";
        }
    }
}

namespace {

// Pixels of the rectangle whose grey level stands well apart from the
// rectangle's most common colour (its background).
int contrastingPixels(const QImage& image, const QRect& rect)
{
    // The first pass counts exact colours and the second compares each pixel with the most
    // frequent one, so no background colour has to be known in advance. The rectangle must lie
    // inside the image; an empty one gives 0.
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int contrasting = 0;
    // Compares brightness and not colour, so text of another hue but similar lightness does not
    // count as readable. The limit of 60 out of 255 also drops the faintest edge pixels of
    // smoothed letters.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            contrasting += std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 60 ? 1 : 0;
    return contrasting;
}

} // namespace

// The dialog as the program shows it: the application's style sheet, the
// form in a dialog of its caller. Every caption's text stands out from its
// background, fits its widget, and no widget leaves the form.
TEST_F(PrintFormTest, CaptionsReadInTheRunningStyleSheet)
{
    // Must come before the sheet is opened, as the path below refers to a resource registered by
    // this call.
    initViewerResources();
    QFile sheet(QStringLiteral(":/stylesheet/palvenor.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // The style sheet belongs to the application object, which the other tests use too. Taking it
    // off in a destructor also covers the early returns of the ASSERT macros.
    struct Unstyle
    {
        ~Unstyle() { qApp->setStyleSheet(QString()); }
    } unstyle;

    for (const char* target : {"", "pushButton_pdf", "pushButton_usb"}) {
        SCOPED_TRACE(target);
        QSettings(optionsFile(), QSettings::NativeFormat).clear();
        // In the callers' order: the form takes its record, then goes into
        // their dialog.
        auto* form = new printform();
        // The form is made with plain `new` and not by makeForm(), because the layout further down
        // hands it to the dialog, which then deletes it as its child. A smart pointer would delete
        // it a second time.
        form->setDefaultPrinterSource([] { return QStringLiteral("office"); });
        form->setDocument(pulseRecord(4, 500));
        form->setPDFFileName(dir.filePath(QStringLiteral("shown.pdf")));
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        form->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        dialog.show();
        if (*target != '\0')
            click(*form, target);
        // Lets the pending layout, style and paint events run, so that the picture and the
        // geometry read next show the finished dialog.
        QApplication::processEvents();
        // The test gives the dialog no title, so the form has to pass its own on to the window it
        // was put into.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect formRect(form->mapTo(&dialog, QPoint(0, 0)), form->size());

        std::vector<std::pair<QWidget*, QString>> captions;
        for (const char* name : {"label_file_name", "label_selected_printer", "label_papercount", "label_drawmode",
                                 "label_paper_speed", "label_gainmode", "label_2", "label"}) {
            QLabel* label = child<QLabel>(*form, name);
            captions.emplace_back(label, label->text());
        }
        for (QCheckBox* box : form->findChildren<QCheckBox*>())
            captions.emplace_back(box, box->text());
        // Eight labels and ten check boxes. Because the boxes are found by type, a new one changes
        // this number and has to be taken into account here.
        ASSERT_EQ(captions.size(), 18u);
        for (const auto& caption : captions) {
            QWidget* widget = caption.first;
            const QString name = widget->objectName();
            ASSERT_FALSE(caption.second.isEmpty()) << name.toStdString();
            // The text's part of the widget: a check box's beside its box.
            QRect text = widget->rect();
            if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                // The style works out the text area from an option filled like the one the box
                // paints itself with. initFrom() copies only the general widget state, so the text
                // is added by hand.
                QStyleOptionButton option;
                option.initFrom(box);
                option.text = box->text();
                text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            }
            // The picture is of the dialog, so the text area is moved from the widget's
            // coordinates into the dialog's. It is then cut to the picture, which keeps the pixel
            // reads inside it.
            const QRect onShot(widget->mapTo(&dialog, text.topLeft()), text.size());
            EXPECT_TRUE(formRect.contains(QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size())))
                << name.toStdString();
            EXPECT_GT(contrastingPixels(shot, onShot & shot.rect()), 20) << name.toStdString();
            const QFontMetrics metrics(widget->font());
            // The advance is the width of the caption on one line in the widget's own font, after
            // the style sheet has had its say. If it is larger than the text area, part of the
            // caption would be cut off.
            EXPECT_LE(metrics.horizontalAdvance(caption.second), text.width()) << name.toStdString();
            EXPECT_LE(metrics.height(), text.height()) << name.toStdString();
        }
        // An active section reads lighter than one the record does not allow.
        const auto lightest = [&](const char* name) {
            QCheckBox* box = child<QCheckBox>(*form, name);
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // The lightest pixel stands for the text colour here: the letters are lighter than
            // their background, and averaging would mix the two.
            int most = 0;
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    most = std::max(most, qGray(shot.pixel(box->mapTo(&dialog, QPoint(x, y)))));
            return most;
        };
        // The record has four beats, too few for the rhythm sections, so the second box is
        // disabled while the plots are available. A difference of 40 grey levels makes the two
        // states easy to tell apart.
        EXPECT_GT(lightest("checkBox_plots"), lightest("checkBox_rhytmogram") + 40);
        // The rows stand apart, top to bottom, all inside the form.
        int previousBottom = -1;
        // One widget stands for each row, listed from top to bottom, so moving a row in the form
        // means moving it here. Each must start below the previous one's last pixel row, and the
        // start value of -1 lets the first begin at 0.
        for (const char* name : {"label_file_name", "file_info", "label_selected_printer", "pushButton_termo",
                                 "label_drawmode", "pushButton_mode_1x12", "label_paper_speed", "pushButton_speed_5",
                                 "label_gainmode", "pushButton_gain_2", "label_2", "pushButton_resp_10", "label",
                                 "checkBox_QR", "checkBox_report", "pushButton_Cancel"}) {
            QWidget* widget = child<QWidget>(*form, name);
            const QRect rect(widget->mapTo(form, QPoint(0, 0)), widget->size());
            EXPECT_GT(rect.top(), previousBottom) << name;
            // QRect::bottom() is the last row inside the rectangle, so the largest allowed value
            // is one less than the height.
            EXPECT_LE(rect.bottom(), form->height() - 1) << name;
            previousBottom = rect.bottom();
        }
    }
}

// The print road's public slots called straight, before any record: they
// print nothing, write nothing, start no print program and emit nothing.
TEST_F(PrintFormTest, PrintSlotsDoNothingWithoutARecord)
{
    // The script creates this file when it runs, so its absence proves that the print program was
    // not started.
    const QString marker = dir.filePath(QStringLiteral("printed"));
    const QString program = dir.filePath(QStringLiteral("lpr.sh"));
    {
        // The inner block closes the file, so the script is completely on disk before it is made
        // executable.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "system printer" : "PDF file");
        auto form = makeForm();
        form->setPrintProgram(program);
        const QString pdf = dir.filePath(QStringLiteral("nothing.pdf"));
        form->setPDFFileName(pdf);
        click(*form, usb ? "pushButton_usb" : "pushButton_pdf");
        click(*form, "checkBox_QR"); // the summary page, which reads the frames
        EXPECT_FALSE(child<QPushButton>(*form, "pushButton_print")->isEnabled());
        QSignalSpy ok(form.get(), &printform::succeeded);
        QSignalSpy failed(form.get(), &printform::failed);
        // Called directly because the disabled button would not pass a click on. The slots
        // therefore have to check for a record themselves and cannot rely on the button's state.
        form->handleButtonPrint();
        EXPECT_FALSE(form->createPDF());
        EXPECT_FALSE(form->printOnPDF());
        EXPECT_FALSE(form->printOnUSB());
        EXPECT_EQ(ok.count() + failed.count(), 0);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_FALSE(QFile::exists(marker));
        // The stop button still hidden and the exit button still enabled show that no call left
        // the form in its printing state.
        EXPECT_TRUE(child<QPushButton>(*form, "pushButton_stop")->isHidden());
        EXPECT_TRUE(child<QPushButton>(*form, "pushButton_Cancel")->isEnabled());
    }
    // A record without samples still prints its summary.
    auto form = makeForm();
    // Loading a record is what makes the difference, not having samples in it: the same steps that
    // did nothing above now write a file.
    form->setDocument(reportfixtures::makeRecord(LeadSystemConversion(), 0));
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    form->setPDFFileName(pdf);
    form->handleSelectPDF();
    click(*form, "checkBox_QR");
    QSignalSpy ok(form.get(), &printform::succeeded);
    click(*form, "pushButton_print");
    EXPECT_EQ(ok.count(), 1) << form->errorText().toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(PrintFormTest, SummaryWithoutIntervalsPrintsDashesAndItsQrCodeReadsBack)
{
    // With no beat marks there is no interval to take a least, greatest or mean value from, which
    // is the case this test is about.
    auto form = makeForm();
    form->setDocument(markedRecord(2000, 500, 0));
    const QString pdf = dir.filePath(QStringLiteral("summary.pdf"));
    form->setPDFFileName(pdf);
    click(*form, "pushButton_pdf");
    // Plots are on by default, so this click turns them off, and the summary is left as the page
    // to read.
    click(*form, "checkBox_plots");
    click(*form, "checkBox_QR");
    QSignalSpy ok(form.get(), &printform::succeeded);
    click(*form, "pushButton_print");
    ASSERT_EQ(ok.count(), 1) << form->errorText().toStdString();
    // The -layout option keeps each label and its value on one text line, which the patterns below
    // need, as they expect the dash right after the label and then the line's end.
    const QString text = QString::fromUtf8(reportpages::runTool("pdftotext", {"-layout", pdf, "-"}));
    for (const char* label : {"ЧСС:", "RRмин:", "RRмакс:", "RRмин/макс:", "RRср:"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(label) + QStringLiteral("\\s+-\\s*\\n"))))
            << label;
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("RRкол-во:\\s+0\\s*\\n"))));
    // These exponents belong to the largest and smallest normal double. They would appear if the
    // start values of a search for the least and greatest interval were printed as results.
    EXPECT_FALSE(text.contains(QStringLiteral("e+308")));
    EXPECT_FALSE(text.contains(QStringLiteral("e-308")));

    // The code at the top right reads back as the header's lines.
    QByteArray expected;
    // Each line, the last one included, ends with a carriage return and a line feed, because the
    // comparison with the decoded code is byte for byte.
    for (const QString& line : form->metaData().getPrintHeadText())
        expected += line.toUtf8() + "\r\n";
    // At 600 dpi a millimetre is about 23.6 pixels, so the crop is a square of 60 mm whose corner
    // lies 145 mm from the left and 35 mm from the top. If the code moves on the page, these
    // numbers have to move with it.
    const QImage square = reportpages::renderPage(pdf, 1, 600, dir.path(), QRect(3425, 825, 1415, 1415));
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(square.save(png));
    // The raw binary output comes without a type prefix or a change of encoding, so the Cyrillic
    // text can be compared as UTF-8 bytes.
    EXPECT_EQ(reportpages::runTool("zbarimg", {"-q", "--raw", "-Sbinary", png}), expected);
}

TEST_F(PrintFormTest, PassesWithoutRowsCountNoPages)
{
    // The second 2x6 pass of a Nehb record has no printable row.
    auto form = makeForm();
    form->setDocument(markedRecord(5000, 500, 0, false, QString(), LeadSystemConversion(ECGLeadSystems::Nab, true)));
    const QString pdf = dir.filePath(QStringLiteral("nab.pdf"));
    form->setPDFFileName(pdf);
    click(*form, "pushButton_pdf");
    click(*form, "pushButton_mode_2x6");
    // The estimate, the written pages and the total in the header are three separate results, and
    // a pass without rows must be left out of all of them. The checks below hold each against the
    // real number of pages.
    const QString shown = estimate(*form);
    QSignalSpy ok(form.get(), &printform::succeeded);
    click(*form, "pushButton_print");
    ASSERT_EQ(ok.count(), 1);
    const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
    EXPECT_EQ(shown, QStringLiteral("~ %1 стр.").arg(words.size()));
    int totals = 0;
    for (const reportpages::Word& word : words.last())
        if (word.text == QString::number(words.size()) && word.box.top() < 30)
            ++totals;
    EXPECT_GE(totals, 2);
}

TEST_F(PrintFormTest, ThermalTargetPrintsNothingAndReportsNothing)
{
    // A record and a file name are both set, so the thermal target is the only reason left for
    // nothing being printed.
    auto form = makeForm();
    form->setDocument(pulseRecord(4, 500));
    const QString pdf = dir.filePath(QStringLiteral("thermal.pdf"));
    form->setPDFFileName(pdf);
    click(*form, "pushButton_termo");
    EXPECT_FALSE(child<QPushButton>(*form, "pushButton_print")->isEnabled());
    QSignalSpy ok(form.get(), &printform::succeeded);
    QSignalSpy failed(form.get(), &printform::failed);
    // Goes past the disabled button to check the slot itself, which must report neither success
    // nor failure for this target.
    form->handleButtonPrint();
    EXPECT_EQ(ok.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFormTest, OnlyTheRhythmogramMakesOnePageOfOne)
{
    auto form = makeForm();
    form->setDocument(pulseRecord(20, 500));
    const QString pdf = dir.filePath(QStringLiteral("rhythm.pdf"));
    form->setPDFFileName(pdf);
    click(*form, "pushButton_pdf");
    // Plots and measures are on by default and are switched off here, while the rhythmogram is off
    // and is switched on. Twenty beats are enough for that box to be enabled.
    click(*form, "checkBox_plots");
    click(*form, "checkBox_measures");
    click(*form, "checkBox_rhytmogram");
    EXPECT_EQ(estimate(*form), QStringLiteral("~ 1 стр."));
    QSignalSpy ok(form.get(), &printform::succeeded);
    click(*form, "pushButton_print");
    ASSERT_EQ(ok.count(), 1);
    const QList<QList<reportpages::Word>> words = reportpages::pdfWords(pdf);
    ASSERT_EQ(words.size(), 1);
    // Page number and total are both 1, so the header has to contain that digit at least twice.
    int ones = 0;
    for (const reportpages::Word& word : words.first())
        if (word.text == QStringLiteral("1") && word.box.top() < 30)
            ++ones;
    EXPECT_GE(ones, 2);
}

TEST_F(PrintFormTest, UnwritableTargetFailsAndKeepsTheOlderFile)
{
    // An ordinary file is put where the path needs a folder. Writing below it fails for every
    // account, including one that ignores permissions, so this half of the test can run anywhere.
    QFile regular(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    auto form = makeForm();
    form->setDocument(pulseRecord(4, 500));
    click(*form, "pushButton_pdf");
    const QString under = dir.filePath(QStringLiteral("plain/report.pdf"));
    form->setPDFFileName(under);
    QSignalSpy ok(form.get(), &printform::succeeded);
    QSignalSpy failed(form.get(), &printform::failed);
    click(*form, "pushButton_print");
    EXPECT_EQ(ok.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    // The system's reason on a line of its own.
    const QString reason = systemWriteFailure(under);
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(form->errorText(), QStringLiteral("Не удалось записать PDF-файл: ") + under + QLatin1Char('\n') + reason);

    UnwritableFolder folder(dir.filePath(QStringLiteral("locked")));
    const QByteArray older("older report");
    ASSERT_TRUE(folder.addWritableFile(QStringLiteral("report.pdf"), older));
    // lock() returns an empty text when the folder is locked, and otherwise the reason why it
    // cannot be. The test is then skipped, but the first half has already been checked.
    const QString why = folder.lock();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    // The file stays readable for everyone, which the comparison at the end depends on, while
    // writing to it is refused.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    form->setPDFFileName(path);
    QString lockedReason;
    {
        // The guard covers both the printing and the question for the reason, so both meet the
        // folder under the same conditions. It ends with the block, before the file is read again.
        const UnwritableFolder::SavingAccount account;
        click(*form, "pushButton_print");
        lockedReason = systemWriteFailure(path);
    }
    EXPECT_EQ(ok.count(), 0);
    // The spy goes on counting from the first half, so two failures mean one for each attempt.
    EXPECT_EQ(failed.count(), 2);
    ASSERT_FALSE(lockedReason.isEmpty());
    EXPECT_EQ(form->errorText(), QStringLiteral("Не удалось записать PDF-файл: ") + path + QLatin1Char('\n') + lockedReason);
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), older);
}

TEST_F(PrintFormTest, SystemPrinterGetsTheFileAndItsOutcomeDecides)
{
    const QString argsFile = dir.filePath(QStringLiteral("args.txt"));
    // Each row is the end of a shell script, the outcome it stands for and the error text the form
    // must show: a normal end, an exit code other than 0 with a message on the error output, and a
    // program that does not finish in time.
    const struct
    {
        const char* body;
        bool success;
        const char* error;
    } cases[] = {
        {"exit 0", true, ""},
        {"echo 'no default destination' >&2; exit 1", false, "Ошибка печати: no default destination"},
        {"sleep 5", false, "Печать не завершена за 30 с"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString script = dir.filePath(QStringLiteral("lpr%1").arg(n++));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes its arguments, one on each line, before it runs the row's own
        // commands, so they are recorded even when those fail or hang. Both placeholders are
        // filled in one call, so a percent sign in the path is not taken for a placeholder.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n").arg(argsFile, QLatin1String(c.body)).toUtf8());
        // Closed before the form starts it: Linux refuses to run a file that is still open for
        // writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without this the arguments of the previous round could be mistaken for those of the
        // current one.
        QFile::remove(argsFile);

        auto form = makeForm();
        form->setPrintProgram(script);
        // Shorter than the five seconds the last script sleeps, so that row ends by the timeout
        // and not by the script, and the test does not have to wait for the default time.
        form->setPrintTimeout(1000);
        form->setDocument(pulseRecord(4, 500));
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        form->setPDFFileName(pdf);
        click(*form, "pushButton_usb");
        QSignalSpy ok(form.get(), &printform::succeeded);
        QSignalSpy failed(form.get(), &printform::failed);
        click(*form, "pushButton_print");
        // Exactly one of the two signals is expected in each row, and both counts are read right
        // after the click, so the form has waited for the program by then.
        EXPECT_EQ(ok.count(), c.success ? 1 : 0) << c.body;
        EXPECT_EQ(failed.count(), c.success ? 0 : 1) << c.body;
        EXPECT_EQ(form->errorText(), QString::fromUtf8(c.error));
        EXPECT_TRUE(QFile::exists(pdf));
        QFile args(argsFile);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << c.body;
        // The options come first and the file last, as an absolute path, so the program finds it
        // whatever its working directory is.
        EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                  QStringList({"-o", "media=A4", "-o", "print-quality=5", QFileInfo(pdf).absoluteFilePath()}));
        // The chosen target is saved in each row, also when the printing itself failed.
        EXPECT_EQ(QSettings(optionsFile(), QSettings::NativeFormat).value("SelectedPrinter").toInt(), 2);
    }

    auto form = makeForm();
    // No such file exists, so the program cannot be started at all. That has its own message with
    // the path in it, unlike a program that ran and failed.
    form->setPrintProgram(dir.filePath(QStringLiteral("missing-lpr")));
    form->setDocument(pulseRecord(4, 500));
    form->setPDFFileName(dir.filePath(QStringLiteral("missing.pdf")));
    click(*form, "pushButton_usb");
    QSignalSpy failed(form.get(), &printform::failed);
    click(*form, "pushButton_print");
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(form->errorText(), QStringLiteral("Программа печати не найдена: ") + dir.filePath("missing-lpr"));
    // A caller holding only the widget reads the text through the meta-object.
    QString text;
    // The name is looked up at run time, so renaming errorText() or taking it out of the
    // meta-object would still compile and show only here. A direct connection is used because the
    // returned text must be there when the call ends.
    ASSERT_TRUE(QMetaObject::invokeMethod(form.get(), "errorText", Qt::DirectConnection, Q_RETURN_ARG(QString, text)));
    EXPECT_EQ(text, form->errorText());
}

} // namespace
