#pragma once

#include <QObject>
#include <QString>

class QDialog;

// Hears a print form's failed(): takes its text once and closes the dialog
// that holds the form.
class PrintFailureListener : public QObject
{
    Q_OBJECT
public:
    PrintFailureListener(QObject* form, QDialog* dialog);

    bool failed = false;
    QString text;

public slots:
    void onFailed();

private:
    QObject* m_form;
    QDialog* m_dialog;
};
