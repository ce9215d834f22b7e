#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class PatientDataVM;
class QButtonGroup;
class QCalendarWidget;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

// The patient of the open record as a form. Every user change is written
// through the view model at once; the model's announcements refresh the
// fields without writing back, leaving a field alone while its text already
// reads as the stored value (rewriting it would move the cursor under the
// user's fingers). Height and weight take a decimal with "," or "." and keep
// the nearest whole number. The birth date shows the short form of the
// interface language with a four-digit year.
class PatientDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PatientDataWidget(QWidget* parent = nullptr);
    ~PatientDataWidget() override;

public slots:
    // Disconnects an earlier model; null unbinds. Nothing is pulled at once.
    void setViewModel(PatientDataVM* pVM);

    void onGivenNameChanges();
    void onFamilyNameChanges();
    void onMiddleNameChanges();
    void onIdentChanges();
    void onSexChanges();
    void onBirthDateChanges();
    void onHeightChanges();
    void onWeightChanges();
    void onMedicationChanges();

    void onFamilyNameEdited(const QString& value);
    void onGivenNameEdited(const QString& value);
    void onMiddleNameEdited(const QString& value);
    void onIdentEdited(const QString& value);
    void onSexEdited(int value);
    void onBirthDateEdited(const QDate& value);
    void onHeightEdited(const QString& value);
    void onWeightEdited(const QString& value);
    void onMedicationEdited(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void dropUntypedDate();
    void showDateFormat();
    // The typed centimetres or kilograms rounded to a whole number; none for
    // a text that reads as no number.
    static std::optional<int> readCount(const QString& text);
    static void showText(QLineEdit* edit, const QString& value);
    static void showCount(QLineEdit* edit, int value);
    static int countOf(const QString& text);

    QGridLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_identCaption = nullptr;
    QLabel* m_familyNameCaption = nullptr;
    QLabel* m_givenNameCaption = nullptr;
    QLabel* m_middleNameCaption = nullptr;
    QLabel* m_sexCaption = nullptr;
    QLabel* m_birthDateCaption = nullptr;
    QLabel* m_heightCaption = nullptr;
    QLabel* m_weightCaption = nullptr;
    QLabel* m_medicationCaption = nullptr;
    QLineEdit* m_identEdit = nullptr;
    QLineEdit* m_familyNameEdit = nullptr;
    QLineEdit* m_givenNameEdit = nullptr;
    QLineEdit* m_middleNameEdit = nullptr;
    QButtonGroup* m_sexGroup = nullptr;
    QRadioButton* m_maleButton = nullptr;
    QRadioButton* m_femaleButton = nullptr;
    QDateEdit* m_birthDateEdit = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QLineEdit* m_weightEdit = nullptr;
    QLineEdit* m_medicationEdit = nullptr;
    QPointer<PatientDataVM> m_vm;
    // The date the blank birth date shows for typing while no typed key has
    // changed it; invalid otherwise.
    QDate m_untypedDate;
};
