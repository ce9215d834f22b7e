/*
 * Drives the extended search dialog through its named child widgets and reads the outcome back as
 * search criteria. Text, dates, lists and radio buttons go in as a user would enter them, or whole
 * criteria are set at once, and searchCriteria() must give the same values back. The lists of
 * users and devices have to be supplied before anything in them can be chosen or restored. A date
 * counts only while its editor is switched on, by a press or by criteria that contain it. No
 * database is involved: the accounts and devices are made up here with random ids.
 */
#include "dialogs/comboboxvalue.h"
#include "dialogs/dbextendedsearchdialog.h"

#include "support/guievents.h"
#include "support/offscreenwidgetfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class DBExtendedSearchDialogTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        dialog = showWidget(new DBExtendedSearchDialog, QSize(824, 423));
    }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. A missing widget
    // is reported by name and null is returned, so the failure names the widget before the caller
    // uses the pointer.
    template <typename W> W* child(const char* name) const
    {
        W* widget = dialog->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void type(const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(name);
        edit->setFocus();
        guievents::typeText(edit, text);
    }

    // A press switches the editor on; then the date is set as a user would.
    void pressAndSet(const char* name, const QDate& date)
    {
        auto* edit = child<QDateEdit>(name);
        guievents::mousePress(edit, QPoint(5, 5));
        guievents::mouseRelease(edit, QPoint(5, 5));
        edit->setDate(date);
    }

    void choose(const char* combo, const QString& text)
    {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(text);
        // findText() gives -1 for a text that is not there, and setting index -1 would clear the
        // selection. The check leaves this helper first and prints the text that was missing.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }

    DBExtendedSearchDialog* dialog = nullptr;
};

// What an untouched dialog gives: criteria that match every record.
void expectMatchesEverything(const ECGFullSearchCriteria& criteria)
{
    PatientDBSearchCriteria patient = criteria.patientSearchCriteria();
    EXPECT_TRUE(patient.familyName().isEmpty());
    EXPECT_TRUE(patient.givenName().isEmpty());
    EXPECT_TRUE(patient.middleName().isEmpty());
    EXPECT_TRUE(patient.ident().isEmpty());
    EXPECT_TRUE(patient.birthDate().isNull());
    const ECGDBSearchCriteria ecg = criteria.ecgSearchCriteria();
    EXPECT_TRUE(ecg.ident().isEmpty());
    EXPECT_FALSE(ecg.received().from().isValid());
    EXPECT_FALSE(ecg.received().to().isValid());
    EXPECT_EQ(ecg.cableType(), ECGCableTypes::NotGiven);
    EXPECT_EQ(ecg.leadSystem(), ECGLeadSystems::Unknown);
    EXPECT_EQ(ecg.hasRheo(), TristateType::Any);
    EXPECT_EQ(ecg.hasPM(), TristateType::Any);
    EXPECT_EQ(ecg.hasBreaks(), TristateType::Any);
    UserDBSearchCriteria user = criteria.userSearchCriteria();
    EXPECT_TRUE(user.login().isEmpty());
    EXPECT_TRUE(user.id().isNull());
    DeviceDBSearchCriteria device = criteria.deviceSearchCriteria();
    EXPECT_TRUE(device.serial().isEmpty());
    EXPECT_TRUE(device.id().isNull());
}

// The ids are random and new at each call. A test that compares ids later has to keep the list it
// gave to the dialog, since a second call would return other accounts.
QList<DBUserAccount> users()
{
    DBUserAccount first;
    first.Id = QUuid::createUuid();
    first.FullName = QStringLiteral("Доктор Айболит");
    DBUserAccount second;
    second.Id = QUuid::createUuid();
    second.FullName = QStringLiteral("Доктор Ватсон");
    return { first, second };
}

QList<DBDevice> devices()
{
    DBDevice device;
    device.Id = QUuid::createUuid();
    device.DeviceSerial = QStringLiteral("C021000007");
    return { device };
}

} // namespace

TEST_F(DBExtendedSearchDialogTest, UntouchedItMatchesEverythingAndResetReturnsThere)
{
    expectMatchesEverything(dialog->searchCriteria());
    EXPECT_EQ(dialog->size(), QSize(824, 423));
    // Before any users are supplied the list already has one entry, the one that stands for no
    // choice. expectMatchesEverything() has just shown that it yields a null id.
    EXPECT_EQ(child<QComboBox>("cmbUser")->count(), 1);
    EXPECT_EQ(child<QComboBox>("cmdDevice")->itemText(0), QStringLiteral("Не указано"));

    const QList<DBUserAccount> accounts = users();
    // The lists are filled first, because choose() below can only pick items that exist.
    dialog->setAvailableUsers(accounts);
    dialog->setAvailableDevices(devices());
    type("txtSurname", QStringLiteral("Ёлкина"));
    type("txtGivenName", QStringLiteral("Анна"));
    type("txtThirdName", QStringLiteral("Петровна"));
    // The percent sign has to come out of the criteria as typed; the dialog neither escapes nor
    // removes it.
    type("txtIdent", QStringLiteral("100%"));
    pressAndSet("dtBirthDate", QDate(1961, 10, 11));
    pressAndSet("dtStudyStart", QDate(2024, 3, 1));
    pressAndSet("dtStudyEnd", QDate(2024, 3, 5));
    choose("cmbUser", QStringLiteral("Доктор Ватсон"));
    choose("cmdDevice", QStringLiteral("C021000007"));
    choose("cmbCableType", QStringLiteral("5-проводной"));
    choose("cmbLeadSystem", QStringLiteral("По Франку"));
    child<QRadioButton>("rdbRheoYes")->click();
    child<QRadioButton>("rdbPMNo")->click();
    child<QRadioButton>("rdbBreaksYes")->click();

    const ECGFullSearchCriteria edited = dialog->searchCriteria();
    PatientDBSearchCriteria patient = edited.patientSearchCriteria();
    EXPECT_EQ(patient.familyName(), QStringLiteral("Ёлкина"));
    EXPECT_EQ(patient.givenName(), QStringLiteral("Анна"));
    EXPECT_EQ(patient.middleName(), QStringLiteral("Петровна"));
    EXPECT_EQ(patient.ident(), QStringLiteral("100%"));
    EXPECT_EQ(patient.birthDate(), QDate(1961, 10, 11));
    const ECGDBSearchCriteria ecg = edited.ecgSearchCriteria();
    // The editors hold dates only, and the dialog adds the times: the start gets 00:00:00 and the
    // end 23:59:59, so a range within one day is not empty.
    EXPECT_EQ(ecg.received().from(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(ecg.received().to(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)))
        << "the end day counts whole";
    EXPECT_EQ(ecg.cableType(), ECGCableTypes::FiveWire);
    EXPECT_EQ(ecg.leadSystem(), ECGLeadSystems::Frank);
    EXPECT_EQ(ecg.hasRheo(), TristateType::Yes);
    EXPECT_EQ(ecg.hasPM(), TristateType::No);
    EXPECT_EQ(ecg.hasBreaks(), TristateType::Yes);
    // The text chosen was the second account's name, so its id must come back. The device list was
    // not kept, which is why the device id is only checked for being set.
    EXPECT_EQ(edited.userSearchCriteria().id(), accounts[1].Id);
    EXPECT_FALSE(edited.deviceSearchCriteria().id().isNull());

    child<QPushButton>("btnReset")->click();
    expectMatchesEverything(dialog->searchCriteria());
    // Reset switches the editor off and leaves its date alone. The shown date therefore says
    // nothing about the criteria, which have just been found to have no end.
    EXPECT_EQ(child<QDateEdit>("dtStudyEnd")->date(), QDate(2024, 3, 5)) << "dates stay shown";
    EXPECT_TRUE(dialog->isVisible()) << "reset keeps the dialog open";

    child<QPushButton>("btnSearch")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(DBExtendedSearchDialogTest, AFirstPressOnlySwitchesADateOn)
{
    auto* birth = child<QDateEdit>("dtBirthDate");
    // Set from code without a press, the date is shown but does not count, so the criteria still
    // have no birth date.
    birth->setDate(QDate(1950, 1, 2));
    EXPECT_TRUE(dialog->searchCriteria().patientSearchCriteria().birthDate().isNull());
    guievents::mousePress(birth, QPoint(5, 5));
    guievents::mouseRelease(birth, QPoint(5, 5));
    // Lets queued events run first, so that a calendar opening late would be seen by the popup
    // check below.
    flushEvents();
    EXPECT_TRUE(birth->isEnabled());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The press brings in the date that was already shown, without changing it.
    EXPECT_EQ(dialog->searchCriteria().patientSearchCriteria().birthDate(), QDate(1950, 1, 2));
}

TEST_F(DBExtendedSearchDialogTest, ComboItemsCarryTheirValues)
{
    struct Case
    {
        const char* combo;
        const char* text;
        // A plain int, so that one table can serve two different enums.
        int value;
    };
    // The lead system values have gaps (3, 5, 99), so an item's position in the list cannot stand
    // in for the value it carries.
    const Case cases[] = {
        { "cmbCableType", "10-проводной", 3 },
        { "cmbCableType", "5-проводной", 2 },
        { "cmbCableType", "3-проводной", 1 },
        { "cmbCableType", "Не указано", 0 },
        { "cmbLeadSystem", "Стандартная", 1 },
        { "cmbLeadSystem", "По Кабрера", 2 },
        { "cmbLeadSystem", "По Нэбу", 3 },
        { "cmbLeadSystem", "По Слопаку", 5 },
        { "cmbLeadSystem", "Пользовательская", 99 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        choose(c.combo, QString::fromUtf8(c.text));
        const ECGDBSearchCriteria ecg = dialog->searchCriteria().ecgSearchCriteria();
        // Comparing QLatin1String objects compares the characters; comparing the two char pointers
        // would compare addresses. The name decides which of the two criteria is read.
        const int value = QLatin1String(c.combo) == QLatin1String("cmbCableType")
            ? static_cast<int>(ecg.cableType())
            : static_cast<int>(ecg.leadSystem());
        EXPECT_EQ(value, c.value);
    }

    // A value no item has leaves the current item.
    QComboBox box;
    // The first item carries a null id, as an entry for no choice would. It can be selected by
    // value like any other item, which the second setComboBoxValue() call shows by moving from
    // index 1 to 0.
    box.addItem(QStringLiteral("a"), QUuid());
    box.addItem(QStringLiteral("b"), QUuid::createUuid());
    box.setCurrentIndex(1);
    setComboBoxValue(&box, QUuid::createUuid());
    EXPECT_EQ(box.currentIndex(), 1);
    setComboBoxValue(&box, QUuid());
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(getComboBoxValue(&box, 7), 7) << "a uuid is no int: the default";
    QComboBox empty;
    // A box without items has no current value, so the given default comes back, here as an enum
    // instead of an int.
    EXPECT_EQ(getComboBoxValue(&empty, ECGCableTypes::TenWire), ECGCableTypes::TenWire);
}

TEST_F(DBExtendedSearchDialogTest, AnUnknownUserKeepsTheItem)
{
    const QList<DBUserAccount> accounts = users();
    dialog->setAvailableUsers(accounts);
    choose("cmbUser", QStringLiteral("Доктор Айболит"));
    ECGFullSearchCriteria criteria;
    // A random id that belongs to neither of the two accounts, as if the user had gone from the
    // list since the criteria were made.
    criteria.setUserSearchCriteria(UserDBSearchCriteria(QString(), QUuid::createUuid()));
    dialog->setSearchCriteria(criteria);
    EXPECT_EQ(child<QComboBox>("cmbUser")->currentText(), QStringLiteral("Доктор Айболит"));
    // The criteria follow the item that is shown: they name the first account, and the unknown id
    // is dropped.
    EXPECT_EQ(dialog->searchCriteria().userSearchCriteria().id(), accounts[0].Id);
}

// A reopened dialog shows what the last search asked, dates included, so
// accepting it unchanged asks the same again.
TEST_F(DBExtendedSearchDialogTest, CriteriaSurviveAReopen)
{
    const QList<DBUserAccount> accounts = users();
    const QList<DBDevice> deviceList = devices();
    // The middle name is left empty among filled fields, so a value that slipped into a
    // neighbouring field would show.
    const PatientDBSearchCriteria patient(QStringLiteral("O'Brien"), QStringLiteral("a_b"),
        QString(), QDate(1961, 10, 11), QStringLiteral("100%"));
    // Rheo, PM and breaks get three different values (No, Yes, Any), so two of them exchanged on
    // the way in or out would be noticed.
    const ECGDBSearchCriteria ecg(QString(),
        DateTimeRange(QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))),
        ECGCableTypes::ThreeWire, ECGLeadSystems::Custom, TristateType::No, TristateType::Yes,
        TristateType::Any);
    const ECGFullSearchCriteria given(patient, ecg, UserDBSearchCriteria(QString(), accounts[1].Id),
        DeviceDBSearchCriteria(QString(), deviceList[0].Id));

    // The lists come before the criteria: an id that no item has leaves the current item, so in
    // the other order the user and the device would not be restored.
    dialog->setAvailableUsers(accounts);
    dialog->setAvailableDevices(deviceList);
    dialog->setSearchCriteria(given);
    const ECGFullSearchCriteria shown = dialog->searchCriteria();
    PatientDBSearchCriteria shownPatient = shown.patientSearchCriteria();
    EXPECT_EQ(shownPatient.familyName(), patient.familyName());
    EXPECT_EQ(shownPatient.givenName(), patient.givenName());
    EXPECT_EQ(shownPatient.middleName(), patient.middleName());
    EXPECT_EQ(shownPatient.birthDate(), patient.birthDate());
    EXPECT_EQ(shownPatient.ident(), patient.ident());
    const ECGDBSearchCriteria shownEcg = shown.ecgSearchCriteria();
    EXPECT_EQ(shownEcg.received().from(), ecg.received().from());
    EXPECT_EQ(shownEcg.received().to(), ecg.received().to());
    EXPECT_EQ(shownEcg.cableType(), ecg.cableType());
    EXPECT_EQ(shownEcg.leadSystem(), ecg.leadSystem());
    EXPECT_EQ(shownEcg.hasRheo(), ecg.hasRheo());
    EXPECT_EQ(shownEcg.hasPM(), ecg.hasPM());
    EXPECT_EQ(shownEcg.hasBreaks(), ecg.hasBreaks());
    EXPECT_EQ(shown.userSearchCriteria().id(), accounts[1].Id);
    EXPECT_EQ(shown.deviceSearchCriteria().id(), deviceList[0].Id);

    // Only the given end is switched on.
    DBExtendedSearchDialog other;
    ECGFullSearchCriteria onlyStart;
    ECGDBSearchCriteria start;
    // The default QDateTime is invalid and marks the end as open. The end's editor still has some
    // date in it, so it must stay switched off for the range to come back without an end.
    start.setReceived(DateTimeRange(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime()));
    onlyStart.setECGSearchCriteria(start);
    other.setSearchCriteria(onlyStart);
    const DateTimeRange range = other.searchCriteria().ecgSearchCriteria().received();
    EXPECT_EQ(range.from(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_FALSE(range.to().isValid());
    EXPECT_TRUE(other.searchCriteria().patientSearchCriteria().birthDate().isNull());
}
