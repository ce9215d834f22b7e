#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ECGDocument;
class ECGDocumentEditor;

// The doctor's conclusion of the current record for the report panel. It
// holds nothing: every read asks the editor. Whenever a record is created,
// loaded or closed it announces editableChanged() and then
// conclusionTextChanged(); its own edits announce nothing. GUI thread only.
class StudyDataVM : public QObject
{
    Q_OBJECT
public:
    // A null editor stands for the program's one.
    explicit StudyDataVM(QObject* parent, ECGDocumentEditor* editor = nullptr);

    QString conclusionText() const;
    // The record holds samples: a new empty record is not editable.
    bool isEditable() const;

public slots:
    // A text equal to the conclusion changes nothing; another one is written
    // into the record's study, whose acquisition time stays.
    void setConclusionText(const QString& text);

signals:
    void conclusionTextChanged();
    void editableChanged();

private slots:
    void OnDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);

private:
    QPointer<ECGDocumentEditor> m_editor;
};
