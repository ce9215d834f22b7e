#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class ECGDocument;
class ECGDocumentEditor;
class QGridLayout;
class QLabel;

// A summary of the record open in the editor: session number, acquisition
// date and time, the patient's full name, age and sex. Refreshed on every
// record event of the editor. The captions always show whole; the block asks
// for the width of its captions and a date, and a session number, date or
// name too long for the width it gets ends in "…" with the whole value in
// its tool tip. The value labels hold the texts as shown (whole while the
// block is hidden).
class SessionInfoWidget : public QWidget
{
    Q_OBJECT

public:
    // A null editor stands for the program's one.
    explicit SessionInfoWidget(QWidget* parent = nullptr, ECGDocumentEditor* editor = nullptr);

    QLabel* sessionLabel() const { return m_session; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* ageLabel() const { return m_age; }
    QLabel* sexLabel() const { return m_sex; }

public slots:
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* addLabel(QLabel* label, const QString& text, int row, int column, int columnSpan = 1);
    static void setValue(QLabel* label, const QString& text);
    // The date and the sex letter, in the interface language.
    void showLanguageTexts();

    QGridLayout* m_layout = nullptr;
    QLabel* m_session = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_sex = nullptr;
    QList<QLabel*> m_captions;
    bool m_shown = false;
    int m_sexValue = 0;
    QDateTime m_acquired;
};
