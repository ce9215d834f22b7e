#include "dialogs/printfailurelistener.h"

#include "reports/printform.h"

#include <QDebug>
#include <QDialog>

PrintFailureListener::PrintFailureListener(QObject* form, QDialog* dialog)
    : m_form(form)
    , m_dialog(dialog)
{ }

void PrintFailureListener::onFailed()
{
    if (failed)
        return;
    failed = true;
    // The print dialog's errorText() is a plain member; other forms offer
    // it as an invokable method.
    if (auto* form = qobject_cast<printform*>(m_form))
        text = form->errorText();
    else if (!QMetaObject::invokeMethod(m_form, "errorText", Qt::DirectConnection, Q_RETURN_ARG(QString, text)))
        qDebug().noquote() << "the print form gives no error text\n";
    m_dialog->reject();
}
