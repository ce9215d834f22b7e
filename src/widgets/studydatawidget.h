#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QTextEdit;
class StudyDataVM;

// The doctor's conclusion of the open record in a plain-text editor, enabled
// while the record holds samples. Every change of the text is written through
// the view model at once; showing a loaded record's conclusion writes nothing
// (the editor's round trip would turn "\r\n" into "\n" and a no-break space
// into a space, modifying the record by loading it). The title is a fixed
// Russian text.
class StudyDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudyDataWidget(QWidget* parent = nullptr);

public slots:
    // Disconnects an earlier model; null unbinds. Nothing is pulled at once.
    void setViewModel(StudyDataVM* pValue);

    void onConclusionTextChanged();
    void onEditableChanged();
    void onConclusionEdited();

protected:
    void changeEvent(QEvent* event) override;

private:
    QGridLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QTextEdit* m_conclusionEdit = nullptr;
    QPointer<StudyDataVM> m_vm;
    bool m_refreshing = false;
};
