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
#include <QTest>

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

TEST_F(PatientDataWidgetTest, HeightAndWeightTakeOnlyDigitsAndNeverEmptyWhileTyping)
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

    // Keys that make no whole number are not taken: the text, the stored
    // value and the cursor stay, key after key.
    struct Row
    {
        const char* field;
        const char* typed;
        const char* shown;
        int stored;
    };
    const Row rows[] = {
        { "weightEdit", "72,5", "72,5", 73 },
        { "weightEdit", "72.", "72.", 72 },
        // A second separator is refused; the digit after it is not.
        { "weightEdit", "1.2.3", "1.23", 1 },
        { "heightEdit", "170,,5", "170,5", 171 },
        { "weightEdit", "-", "", 0 },
        { "weightEdit", "1e3", "13", 13 },
        { "heightEdit", "180 x", "180", 180 },
        { "heightEdit", "1234567890", "123456789", 123456789 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        QLineEdit* field = edit(row.field);
        field->setFocus();
        field->selectAll();
        guievents::pressKey(field, Qt::Key_Backspace);
        ASSERT_EQ(field->text(), "");
        const QString typed = QString::fromUtf8(row.typed);
        QString before;
        for (const QChar key : typed) {
            guievents::typeText(field, QString(key));
            // The field never loses what it held.
            EXPECT_TRUE(field->text().startsWith(before)) << field->text().toStdString();
            before = field->text();
        }
        EXPECT_EQ(field->text(), QString::fromUtf8(row.shown));
        EXPECT_EQ(field->cursorPosition(), field->text().size());
        const PatientRecord patient = stored();
        EXPECT_EQ(QString::fromUtf8(row.field) == "heightEdit" ? patient.height() : patient.weight(),
            row.stored);
    }

    // "72," typed over the stored 72 stays as typed and writes nothing.
    QLineEdit* weight = edit("weightEdit");
    weight->setFocus();
    weight->selectAll();
    guievents::typeText(weight, QStringLiteral("72"));
    clearWrites();
    guievents::typeText(weight, QStringLiteral(","));
    EXPECT_EQ(weight->text(), "72,");
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored().weight(), 72);

    // Erasing the digits is still "no weight"; a separator alone is none.
    guievents::pressKey(weight, Qt::Key_Backspace);
    guievents::pressKey(weight, Qt::Key_Backspace);
    EXPECT_EQ(weight->text(), "7");
    guievents::pressKey(weight, Qt::Key_Backspace);
    guievents::typeText(weight, QStringLiteral("."));
    EXPECT_EQ(weight->text(), ".");
    EXPECT_EQ(stored().weight(), 0);
    guievents::pressKey(weight, Qt::Key_Backspace);
    EXPECT_EQ(weight->text(), "");
    EXPECT_EQ(stored().weight(), 0);
}

TEST_F(PatientDataWidgetTest, ADecimalHeightOrWeightKeepsTheNearestWholeNumberInEitherLanguage)
{
    const QLocale savedLocale;
    struct LocaleBack
    {
        QLocale locale;
        ~LocaleBack() { QLocale::setDefault(locale); }
    } localeBack { savedLocale };

    struct Row
    {
        const char* typed;
        QList<int> written; // every value the record held, key after key
    };
    // The tenths after each separator; the separator itself changes nothing.
    const Row rows[] = {
        { "72,5", { 7, 72, 73 } },
        { "72.5", { 7, 72, 73 } },
        { "72,4", { 7, 72 } },
        { "72.4", { 7, 72 } },
        { "172,49", { 1, 17, 172 } },
        { "0,5", { 1 } },
        { "0.4", {} },
        { ",6", { 1 } },
    };
    for (const bool english : { false, true }) {
        SCOPED_TRACE(english ? "English" : "Russian");
        if (english) {
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            switchToEnglish();
        } else {
            QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        }
        for (const char* field : { "heightEdit", "weightEdit" }) {
            for (const Row& row : rows) {
                SCOPED_TRACE(field);
                SCOPED_TRACE(row.typed);
                load(recordWith(14, [](PatientRecord& p) {
                    p.setHeight(0);
                    p.setWeight(0);
                }));
                QLineEdit* edit = this->edit(field);
                const bool height = QString::fromLatin1(field) == QLatin1String("heightEdit");
                // A text that reads as the stored 0 stays over the load.
                edit->setFocus();
                edit->selectAll();
                guievents::pressKey(edit, Qt::Key_Backspace);
                ASSERT_EQ(edit->text(), "");
                QList<int> written;
                const QMetaObject::Connection spy
                    = QObject::connect(&m_editor, &ECGDocumentEditor::documentModified, edit, [&] {
                          const PatientRecord patient = m_editor.patientRecord();
                          written << (height ? patient.height() : patient.weight());
                      });
                guievents::typeText(edit, QString::fromLatin1(row.typed));
                QObject::disconnect(spy);
                EXPECT_EQ(written, row.written);
                // The text stays as typed, the cursor at its end; the view
                // model and the record hold the rounded number.
                EXPECT_EQ(edit->text(), QString::fromLatin1(row.typed));
                EXPECT_EQ(edit->cursorPosition(), edit->text().size());
                const int expected = row.written.isEmpty() ? 0 : row.written.last();
                EXPECT_EQ(height ? m_vm.height() : m_vm.weight(), expected);
                EXPECT_EQ(height ? stored().height() : stored().weight(), expected);
            }
        }
    }
}

TEST_F(PatientDataWidgetTest, TheBirthDateShowsTheWholeYearAfterAStartInEitherLanguage)
{
    struct LocaleBack
    {
        QLocale locale;
        ~LocaleBack() { QLocale::setDefault(locale); }
    } localeBack { QLocale() };

    struct Row
    {
        const char* language;
        QLocale locale;
        const char* shown;
    };
    const Row rows[] = {
        { "Russian", QLocale(QLocale::Russian, QLocale::Russia), "12.04.1961" },
        { "English", QLocale(QLocale::English, QLocale::UnitedStates), "4/12/1961" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        // As the program starts: the language first, then the panel.
        QLocale::setDefault(row.locale);
        if (row.locale.language() == QLocale::English)
            switchToEnglish();
        auto* panel = showWidget(new PatientDataWidget, QSize(360, 480));
        PatientDataVM vm(nullptr, &m_editor);
        panel->setViewModel(&vm);
        load(recordWith(15, [](PatientRecord& p) { p.setBirthDate(QDate(1961, 4, 12)); }));
        auto* date = panel->findChild<QDateEdit*>("birthDateEdit");
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->date(), QDate(1961, 4, 12));
        EXPECT_EQ(date->text(), QString::fromLatin1(row.shown));
        EXPECT_EQ(writes(), 0);
        panel->setViewModel(nullptr);
    }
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

TEST_F(PatientDataWidgetTest, ABlankBirthDateTakesATypedDateAndItsCalendarOpensAtToday)
{
    // Record files always hold a date: the missing one is put into the editor.
    load(record(10));
    PatientRecord undated = stored();
    undated.setBirthDate(QDate());
    m_editor.setPatientRecord(undated);
    QDateEdit* date = dateEdit();
    ASSERT_EQ(date->text().trimmed(), "");
    // The format a Russian desktop gives; the test's own locale may differ.
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setFocus();
    clearWrites();

    // The calendar of the blank opens at today's month, and a day picked
    // there is the date.
    QCalendarWidget* calendar = date->calendarWidget();
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 6, date->height() / 2));
    flushEvents();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(stored().birthDate().isValid());
    calendar->window()->hide();
    flushEvents();
    EXPECT_EQ(date->text().trimmed(), "");

    // Typed digits make the date, section by section.
    date->setFocus();
    guievents::typeText(date, QStringLiteral("15031970"));
    EXPECT_EQ(date->date(), QDate(1970, 3, 15));
    EXPECT_EQ(stored().birthDate(), QDate(1970, 3, 15));
    EXPECT_GE(writes(), 1);

    // A key that changes nothing and leaves no date of the user's: the blank
    // comes back and nothing was written.
    PatientRecord patient = stored();
    patient.setBirthDate(QDate());
    m_editor.setPatientRecord(patient);
    ASSERT_EQ(date->text().trimmed(), "");
    clearWrites();
    // "0" is no day yet: today's date stays under it.
    guievents::typeText(date, QStringLiteral("0"));
    EXPECT_EQ(writes(), 0);
    guievents::pressKey(date, Qt::Key_Return);
    EXPECT_EQ(date->text().trimmed(), "");
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(stored().birthDate().isValid());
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

TEST_F(PatientDataWidgetTest, WithoutAModelEditsChangeOnlyTheFieldsAndTheTextsFollowTheLanguage)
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
    EXPECT_TRUE(texts.contains(QStringLiteral("Patient data")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Date of birth")));
    EXPECT_EQ(radio("femaleButton")->text(), QStringLiteral("Female"));
}

} // namespace
