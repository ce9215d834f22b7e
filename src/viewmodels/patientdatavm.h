#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class ECGDocument;
class ECGDocumentEditor;

// The patient of the current record for the patient panel. It holds a copy
// of the nine patient fields, refreshed from the editor whenever a record is
// created, loaded, closed or modified; an edit of one field writes the whole
// patient into the record through the editor, whose announcement refreshes
// the copy and announces all nine fields again. GUI thread only.
class PatientDataVM : public QObject
{
    Q_OBJECT
public:
    // A null editor stands for the program's one.
    explicit PatientDataVM(QObject* parent, ECGDocumentEditor* editor = nullptr);

    QString givenName() const { return m_givenName; }
    QString familyName() const { return m_familyName; }
    QString middleName() const { return m_middleName; }
    QString ident() const { return m_ident; }
    // 0 male, any other code female.
    int sex() const { return m_sex; }
    QDate birthDate() const { return m_birthDate; }
    // Centimetres.
    int height() const { return m_height; }
    // Kilograms.
    int weight() const { return m_weight; }
    QString medication() const { return m_medication; }

public slots:
    // An equal value changes nothing. A new one is stored and the whole
    // patient is written into the record. While a refresh announces the
    // fields, a new value is refused with a debug line: the other fields
    // would still be those of the record shown before.
    void setGivenName(const QString& value);
    void setFamilyName(const QString& value);
    void setMiddleName(const QString& value);
    void setIdent(const QString& value);
    void setSex(int value);
    void setBirthDate(const QDate& value);
    void setHeight(int value);
    void setWeight(int value);
    void setMedication(const QString& value);

signals:
    void givenNameChanged();
    void familyNameChanged();
    void middleNameChanged();
    void identChanged();
    void sexChanged();
    void birthDateChanged();
    void heightChanged();
    void weightChanged();
    void medicationChanged();

private slots:
    // Stores all nine fields of the editor's patient, then announces each of
    // them in field order.
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void UpdateDocument();

private:
    // Stores `value` into `field` and writes the record unless it is equal
    // or a refresh is announcing.
    template <typename T> void edit(T& field, const T& value, const char* setter);

    QPointer<ECGDocumentEditor> m_editor;
    bool m_refreshing = false;

    QString m_givenName;
    QString m_familyName;
    QString m_middleName;
    QString m_ident;
    int m_sex = 0;
    QDate m_birthDate;
    int m_height = 0;
    int m_weight = 0;
    QString m_medication;
};
