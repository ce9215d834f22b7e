/*
 * Drives the basic parameters section from both sides: a synthetic record is loaded into the
 * fixture's editor and the labels and edits are read back, then keys and pastes go into the edits
 * and the stored document is read back. Between the two stands a view model built on the same
 * editor, so a load reaches the widget by the model's announcement and an edit reaches the
 * document through the model. The write counter shows which actions changed the record. The model
 * has to be bound before the load, because the tests rely on its announcement to fill the section.
 */
#include "widgets/ecgbasicparameterswidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "viewmodels/ecgglobalparametersvm.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Binds the section to the model while no test record is loaded yet, so a test can look at the
// initial zeros and empty edits before it calls load().
class EcgBasicParametersWidgetTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        m_section = showWidget(new EcgBasicParametersWidget, QSize(400, 260));
        m_section->setVM(&m_vm);
    }

    // Beats `gaps` samples apart at 500 Hz, the given axes and respiration.
    ECGDocument beatingRecord(std::initializer_list<int> gaps, AutoGlobalEcgParameters axes, int respRate)
    {
        ECGDocument document = record(41);
        // At 500 Hz a sample lasts 2 ms, so 2001 samples span 4 s. The gaps must add up to at most
        // 2000, or the last beat would be marked past the end; the longest list used, 400 + 400 +
        // 400, ends at 1200.
        QVector<RecordedSample> samples(2001);
        int beat = 0;
        // The first beat sits at sample 0, so n gaps give n + 1 beats and an empty list still
        // leaves one beat.
        samples[beat].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        for (const int gap : gaps) {
            beat += gap;
            samples[beat].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        }
        document.setSampleArray(RecordedSampleArray(leads(), samples, 500, 8));
        document.setAutoGlobalEcgParameters(axes);
        document.setAutoGlobalRheoParameters(AutoGlobalRheoParameters(respRate));
        return document;
    }

    // The result of findChild is dereferenced at once, so the name must belong to an existing
    // label; edit() hands the pointer back instead.
    QString label(const char* name) { return m_section->findChild<QLabel*>(name)->text(); }
    QLineEdit* edit(const char* name) { return m_section->findChild<QLineEdit*>(name); }
    // Reads the document and not the widget, so a test can tell a stored angle from one that is
    // merely displayed.
    qint16 storedQRSAngle() { return document().autoGlobalEcgParameters().angleQRS(); }

    EcgGlobalParametersVM m_vm { nullptr, &m_editor };
    EcgBasicParametersWidget* m_section = nullptr;
};

TEST_F(EcgBasicParametersWidgetTest, ShowsTheRecordsValuesAfterTheFirstAnnouncement)
{
    const char* labels[] = {"hrValue", "rrMinValue", "rrMaxValue", "rrAvgValue", "rrDeltaValue", "rrMinMaxValue"};
    const char* edits[] = {"respRateEdit", "anglePEdit", "angleQRSEdit", "angleTEdit"};
    for (const char* name : labels)
        EXPECT_EQ(label(name), "0") << name;
    for (const char* name : edits)
        EXPECT_EQ(edit(name)->text(), "") << name;

    // RR 600, 700 and 600 ms: a ratio of 0.857142857.
    load(beatingRecord({300, 350, 300}, AutoGlobalEcgParameters(60, -30, 45), 16));
    // The gaps last 600 + 700 + 600 = 1900 ms, a mean of 633.3 ms. 60000 / 633.3 is 94.7 beats a
    // minute, shown rounded as 95, while the mean itself shows as 633.
    EXPECT_EQ(label("hrValue"), "95");
    EXPECT_EQ(label("rrMinValue"), "600");
    EXPECT_EQ(label("rrMaxValue"), "700");
    EXPECT_EQ(label("rrAvgValue"), "633");
    // The longest interval less the shortest: 700 - 600.
    EXPECT_EQ(label("rrDeltaValue"), "100");
    EXPECT_EQ(label("rrMinMaxValue"), "0.857143");
    EXPECT_EQ(edit("respRateEdit")->text(), "16");
    EXPECT_EQ(edit("anglePEdit")->text(), "60");
    EXPECT_EQ(edit("angleQRSEdit")->text(), "-30");
    EXPECT_EQ(edit("angleTEdit")->text(), "45");

    // Three equal intervals of 800 ms make the shortest and the longest the same, so the ratio is
    // exactly 1 and shows without decimals.
    load(beatingRecord({400, 400, 400}, AutoGlobalEcgParameters(0, 0, 0), 0));
    EXPECT_EQ(label("rrMinMaxValue"), "1");
    // A record with one beat has no RR statistics.
    load(beatingRecord({}, AutoGlobalEcgParameters(), 0));
    for (const char* name : labels)
        EXPECT_EQ(label(name), "0") << name;
    // Filling the edits from a record must not come back as an edit; a widget that took its own
    // refresh for typing would be counted here.
    EXPECT_EQ(writes(), 0);
}

TEST_F(EcgBasicParametersWidgetTest, AnAngleTypedKeyByKeyIsStoredWholeAndNeverScrambled)
{
    load(beatingRecord({400}, AutoGlobalEcgParameters(60, -30, 45), 16));
    QLineEdit* angle = edit("angleQRSEdit");
    angle->setFocus();
    // With the old -30 selected, the first key replaces it instead of being added to it.
    angle->selectAll();

    // One key with the state expected after it. The stored angle and the visible text are listed
    // apart because they differ once the point is typed.
    struct Step
    {
        const char* key;
        qint16 stored;
        const char* shown;
    };
    // The point and the 7 read as the stored 12: the edit keeps them, so the
    // 7 is never appended to "12" (which would store 127).
    const Step steps[] = {{"1", 1, "1"}, {"2", 12, "12"}, {".", 12, "12."}, {"7", 12, "12.7"}};
    int expectedWrites = 0;
    for (const Step& step : steps) {
        guievents::typeText(angle, QString::fromLatin1(step.key));
        // The count grows by one per key, even for the point and the 7, which store 12 over 12
        // again.
        ++expectedWrites;
        EXPECT_EQ(storedQRSAngle(), step.stored) << step.key;
        EXPECT_EQ(angle->text(), step.shown) << step.key;
        EXPECT_EQ(writes(), expectedWrites) << step.key;
    }
    // The cursor stands behind the four characters of "12.7", so further typing would continue the
    // number.
    EXPECT_EQ(angle->cursorPosition(), 4);
    // The edit shows the stored angle once editing ends.
    guievents::pressKey(angle, Qt::Key_Return);
    EXPECT_EQ(angle->text(), "12");
    EXPECT_EQ(storedQRSAngle(), 12);
}

TEST_F(EcgBasicParametersWidgetTest, APastedAngleReadsEitherDecimalPointAndNoNumberWritesNothing)
{
    load(beatingRecord({400}, AutoGlobalEcgParameters(60, -30, 45), 16));
    QLineEdit* angle = edit("angleQRSEdit");
    // The fraction is cut off and not rounded: -45,9 becomes -45, where rounding would give -46.
    // The paste arrives as a single change, hence one write where typing would cause several.
    pasteText(angle, QStringLiteral("-45,9"));
    EXPECT_EQ(storedQRSAngle(), -45);
    EXPECT_EQ(writes(), 1);
    guievents::pressKey(angle, Qt::Key_Return);
    EXPECT_EQ(angle->text(), "-45");

    // Not finite, beyond a 16-bit angle, letters, a lone sign.
    for (const char* text : {"nan", "inf", "1e5", "abc", "-", "1.2.3"}) {
        // Cleared for each text, so the message names the one that wrote.
        clearWrites();
        pasteText(angle, QString::fromLatin1(text));
        EXPECT_EQ(writes(), 0) << text;
        EXPECT_EQ(storedQRSAngle(), -45) << text;
        // A text that does not read stays visible for the user to correct, while the document
        // keeps the last good angle.
        EXPECT_EQ(angle->text(), text);
    }
    // The other angles were never touched.
    EXPECT_EQ(document().autoGlobalEcgParameters().angleP(), 60);
    EXPECT_EQ(document().autoGlobalEcgParameters().angleT(), 45);
}

TEST_F(EcgBasicParametersWidgetTest, TheRespirationRateIsWrittenOnEveryKeyThatReads)
{
    load(beatingRecord({400}, AutoGlobalEcgParameters(60, -30, 45), 16));
    QLineEdit* rate = edit("respRateEdit");
    rate->selectAll();
    guievents::typeText(rate, QStringLiteral("1"));
    EXPECT_EQ(document().autoGlobalRheoParameters().respRate(), 1);
    guievents::typeText(rate, QStringLiteral("2"));
    EXPECT_EQ(document().autoGlobalRheoParameters().respRate(), 12);
    // One write for "1" and one for "12": the model does not wait for the end of editing.
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(rate->text(), "12");

    // Letters write nothing and stay until the next announcement.
    guievents::typeText(rate, QStringLiteral("ab"));
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(rate->text(), "12ab");
    EXPECT_EQ(document().autoGlobalRheoParameters().respRate(), 12);
    guievents::pressKey(rate, Qt::Key_Return);
    EXPECT_EQ(rate->text(), "12");
}

TEST_F(EcgBasicParametersWidgetTest, ASecondModelReplacesTheFirstAndNullOnlyStopsEditing)
{
    load(beatingRecord({400}, AutoGlobalEcgParameters(60, -30, 45), 16));
    // The editor points to the buffer and the model to the editor, so they are declared in that
    // order and destroyed in reverse.
    RecordedSampleBuffer otherBuffer {4096, nullptr};
    ECGDocumentEditor otherEditor {&otherBuffer, nullptr};
    EcgGlobalParametersVM other {nullptr, &otherEditor};
    m_section->setVM(&other);

    // The first model's announcements no longer reach the section.
    load(beatingRecord({400}, AutoGlobalEcgParameters(10, 20, 30), 5));
    EXPECT_EQ(edit("anglePEdit")->text(), "60");
    // The second document goes through the file format into bytes and is loaded from there, into
    // an editor the fixture knows nothing about.
    otherEditor.LoadDocument(new InMemoryDocumentContainer(
        bytesOf(beatingRecord({400}, AutoGlobalEcgParameters(-1, -2, -3), 7)), NelvoFileFormat::instance()));
    EXPECT_EQ(edit("anglePEdit")->text(), "-1");

    // The local model dies with this test body while the fixture still holds the section, so the
    // section is unbound first.
    m_section->setVM(nullptr);
    clearWrites();
    pasteText(edit("angleTEdit"), QStringLiteral("90"));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(otherEditor.currentDocument()->autoGlobalEcgParameters().angleT(), -3);
    // Unbinding does not clear the edits; the last values shown stay.
    EXPECT_EQ(edit("anglePEdit")->text(), "-1");
}

TEST_F(EcgBasicParametersWidgetTest, TheEnglishCatalogueTranslatesTheTitleAndCaptions)
{
    switchToEnglish();
    QStringList texts;
    // The value labels carry object names and the captions do not, so an empty name picks out the
    // captions.
    for (const QLabel* label : m_section->findChildren<QLabel*>())
        if (label->objectName().isEmpty())
            texts << label->text();
    const QStringList expected = {"Measurement results", "HR, bpm:", "RRmin, ms:", "RRMax, ms:", "RRavg, ms:",
        "dRR, ms:", "RRmin/max", "Respiration rate, units/min", "P peak angle, deg:", "QRS angle, deg:",
        "T peak angle, deg:"};
    for (const QString& text : expected)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    // Together with the search above, the equal size rules out a caption that is not in the
    // expected list.
    EXPECT_EQ(texts.size(), expected.size());
}

} // namespace
