#include "widgets/patientdatawidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "support/recordcomparison.h"
#include "viewmodels/patientdatavm.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class PatientDataWidgetTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        m_panel = showWidget(new PatientDataWidget, QSize(360, 480));
        m_panel->setViewModel(&m_vm);
    }

    ECGDocument recordWith(quint32 seed, const std::function<void(PatientRecord&)>& change)
    {
        ECGDocument document = record(seed);
        PatientRecord patient = document.patientRecord();
        change(patient);
        document.setPatientRecord(patient);
        return document;
    }

    QLineEdit* edit(const char* name) { return m_panel->findChild<QLineEdit*>(name); }
    QRadioButton* radio(const char* name) { return m_panel->findChild<QRadioButton*>(name); }
    QDateEdit* dateEdit() { return m_panel->findChild<QDateEdit*>("birthDateEdit"); }
    PatientRecord stored() { return document().patientRecord(); }

    PatientDataVM m_vm { nullptr, &m_editor };
    PatientDataWidget* m_panel = nullptr;
};

TEST_F(PatientDataWidgetTest, ShowsTheLoadedPatientWithoutWritingIt)
{
    EXPECT_TRUE(radio("maleButton")->isChecked());
    EXPECT_EQ(dateEdit()->date(), QDate::currentDate());

    const ECGDocument a = recordWith(3, [](PatientRecord& p) {
        p.setFamilyName(QStringLiteral("Иванов"));
        p.setGivenName(QStringLiteral("Пётр"));
        p.setMiddleName(QStringLiteral("Ильич"));
        p.setIdent(QStringLiteral("77-001"));
        p.setSex(2);
        p.setBirthDate(QDate(1961, 4, 12));
        p.setHeight(0);
        p.setWeight(-3);
        p.setMedication(QStringLiteral("аспирин"));
    });
    load(a);
    EXPECT_EQ(edit("familyNameEdit")->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(edit("givenNameEdit")->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(edit("middleNameEdit")->text(), QStringLiteral("Ильич"));
    EXPECT_EQ(edit("identEdit")->text(), QStringLiteral("77-001"));
    EXPECT_EQ(edit("medicationEdit")->text(), QStringLiteral("аспирин"));
    // Any code but 0 is a woman; no height and a negative weight show empty.
    EXPECT_TRUE(radio("femaleButton")->isChecked());
    EXPECT_FALSE(radio("maleButton")->isChecked());
    EXPECT_EQ(edit("heightEdit")->text(), "");
    EXPECT_EQ(edit("weightEdit")->text(), "");
    EXPECT_EQ(dateEdit()->date(), QDate(1961, 4, 12));

    // A second record replaces every field and leaves the first alone; the
    // second stays exactly as stored.
    const ECGDocument b = recordWith(4, [](PatientRecord& p) {
        p.setSex(0);
        p.setHeight(160);
        p.setBirthDate(QDate(1990, 1, 2));
    });
    load(b);
    EXPECT_TRUE(radio("maleButton")->isChecked());
    EXPECT_EQ(edit("heightEdit")->text(), "160");
    EXPECT_EQ(edit("familyNameEdit")->text(), b.patientRecord().familyName());
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(m_editor.hasUnsavedChanged());
    expectSameRecord(document(), b);
}

TEST_F(PatientDataWidgetTest, TypingWritesEachKeyAndKeepsTheCursor)
{
    load(recordWith(5, [](PatientRecord& p) { p.setGivenName(QStringLiteral("Ivov")); }));
    QLineEdit* given = edit("givenNameEdit");
    given->setFocus();
    given->setCursorPosition(2);
    guievents::typeText(given, QStringLiteral("an"));
    EXPECT_EQ(given->text(), "Ivanov");
    EXPECT_EQ(stored().givenName(), "Ivanov");
    EXPECT_EQ(given->cursorPosition(), 4);
    EXPECT_EQ(writes(), 2);

    // Cyrillic typed by key events arrives whole, one write per key.
    clearWrites();
    QLineEdit* family = edit("familyNameEdit");
    family->selectAll();
    guievents::typeText(family, QStringLiteral("Иванов"));
    EXPECT_EQ(stored().familyName(), QStringLiteral("Иванов"));
    EXPECT_EQ(family->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(writes(), 6);
    // The other fields went in unchanged.
    EXPECT_EQ(stored().givenName(), "Ivanov");
}

TEST_F(PatientDataWidgetTest, HeightAndWeightReadAsWholeNumbersOrNone)
{
    load(recordWith(6, [](PatientRecord& p) {
        p.setHeight(0);
        p.setWeight(0);
    }));
    QLineEdit* height = edit("heightEdit");
    height->setFocus();
    QList<int> written;
    QObject::connect(&m_editor, &ECGDocumentEditor::documentModified, height,
        [&] { written << m_editor.patientRecord().height(); });
    guievents::typeText(height, QStringLiteral("175"));
    EXPECT_EQ(written, QList<int>({1, 17, 175}));
    EXPECT_EQ(height->text(), "175");

    // A letter makes the text no number: no height, and the field empties.
    guievents::typeText(height, QStringLiteral("x"));
    EXPECT_EQ(written, QList<int>({1, 17, 175, 0}));
    EXPECT_EQ(height->text(), "");

    // A minus over a stored 0 changes nothing, so it stays.
    clearWrites();
    QLineEdit* weight = edit("weightEdit");
    guievents::typeText(weight, QStringLiteral("-"));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(weight->text(), "-");
    guievents::typeText(weight, QStringLiteral("7"));
    EXPECT_EQ(stored().weight(), -7);
    EXPECT_EQ(weight->text(), "-7");
}

TEST_F(PatientDataWidgetTest, SexAndBirthDateAreWrittenOnceForEachUserChoice)
{
    load(recordWith(8, [](PatientRecord& p) {
        p.setSex(0);
        p.setBirthDate(QDate(1980, 6, 15));
    }));
    QRadioButton* female = radio("femaleButton");
    QList<int> sexes;
    QObject::connect(&m_editor, &ECGDocumentEditor::documentModified, female,
        [&] { sexes << m_editor.patientRecord().sex(); });
    // On the indicator: a radio button takes clicks on its indicator and text.
    const QPoint centre(6, female->height() / 2);
    guievents::mousePress(female, centre);
    guievents::mouseRelease(female, centre);
    guievents::mousePress(female, centre);
    guievents::mouseRelease(female, centre);
    EXPECT_EQ(sexes, QList<int>({1}));
    EXPECT_TRUE(female->isChecked());

    // A day picked in the calendar: one write, and the refresh that follows
    // writes nothing more.
    clearWrites();
    QCalendarWidget* calendar = dateEdit()->calendarWidget();
    calendar->setSelectedDate(QDate(1980, 6, 20));
    emit calendar->activated(QDate(1980, 6, 20));
    flushEvents();
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(stored().birthDate(), QDate(1980, 6, 20));
    EXPECT_EQ(dateEdit()->date(), QDate(1980, 6, 20));
}

TEST_F(PatientDataWidgetTest, ABirthDateTheEditCannotHoldIsShownEmptyAndNeverWritten)
{
    // Record files hold neither, so the patient is put into the editor: that
    // is one write, and showing it must add none.
    load(record(9));
    for (const QDate& date : {QDate(1700, 1, 1), QDate()}) {
        PatientRecord patient = stored();
        patient.setBirthDate(date);
        clearWrites();
        m_editor.setPatientRecord(patient);
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(stored().birthDate(), date);
        EXPECT_EQ(dateEdit()->text().trimmed(), "") << date.toString().toStdString();
    }

    // Another field's edit keeps the missing date; a date the user sets is
    // written.
    clearWrites();
    guievents::typeText(edit("medicationEdit"), QStringLiteral("x"));
    EXPECT_EQ(writes(), 1);
    EXPECT_FALSE(stored().birthDate().isValid());
    emit dateEdit()->calendarWidget()->activated(QDate(2001, 3, 4));
    EXPECT_EQ(stored().birthDate(), QDate(2001, 3, 4));
    EXPECT_EQ(writes(), 2);
}

TEST_F(PatientDataWidgetTest, EveryEditIsInTheRecordAtOnceAndSurvivesAnotherRecord)
{
    QByteArray savedA;
    load(record(11));
    guievents::typeText(edit("familyNameEdit"), QStringLiteral("Щ"));
    guievents::typeText(edit("heightEdit"), QStringLiteral("9"));
    const PatientRecord edited = stored();
    EXPECT_TRUE(edited.familyName().endsWith(QStringLiteral("Щ")));

    // The record as edited is what a save writes; another record and then
    // the saved one show the edits again.
    BytesRecordContainer container(&savedA);
    container.SaveDocument(document());
    load(record(12));
    loadBytes(savedA);
    EXPECT_EQ(edit("familyNameEdit")->text(), edited.familyName());
    EXPECT_EQ(edit("heightEdit")->text(), QStringLiteral("%1").arg(edited.height()));
}

TEST_F(PatientDataWidgetTest, WithoutAModelEditsChangeOnlyTheFieldsAndTheTextsStayRussian)
{
    load(record(13));
    const PatientRecord before = stored();
    m_panel->setViewModel(nullptr);
    clearWrites();
    guievents::typeText(edit("givenNameEdit"), QStringLiteral("ю"));
    guievents::typeText(edit("heightEdit"), QStringLiteral("1"));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored(), before);

    switchToEnglish();
    QStringList texts;
    for (const QLabel* label : m_panel->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Данные пациента")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Дата рождения")));
    EXPECT_EQ(radio("femaleButton")->text(), QStringLiteral("Женщина"));
}

} // namespace
