/*
 * Keeps a graph tied to one view model: binding drops the previous connection, then runs the model
 * hook and after it the tool hook; later tool signals pass through a slot that checks the guarded
 * pointer first.
 */
#include "graphs/ecggraphbase.h"

#include "viewmodels/maingraphvm.h"

#include <QDebug>

EcgGraphBase::EcgGraphBase(QWidget* parent)
    : QWidget(parent)
{
}

void EcgGraphBase::setMainGraphVM(MainGraphVM* pMainGraphVM)
{
    if (!pMainGraphVM) {
        qDebug() << "EcgGraphBase::setMainGraphVM: no view model given; the binding stays";
        return;
    }
    // Rebinding the same view model would otherwise connect it twice; on the first binding there
    // is nothing to disconnect.
    disconnect(m_toolConnection);
    m_pMainGraphVM = pMainGraphVM;
    m_toolConnection = connect(pMainGraphVM, &MainGraphVM::toolSettingsChanged, this,
                               &EcgGraphBase::onToolSettingsChanged);
    onGraphVMChanged(pMainGraphVM);
    toolSettingsChanged();
}

void EcgGraphBase::onGraphVMChanged(MainGraphVM* pMainGraphVM)
{
    Q_UNUSED(pMainGraphVM)
}

void EcgGraphBase::onToolSettingsChanged()
{
    if (m_pMainGraphVM)
        toolSettingsChanged();
}

void EcgGraphBase::toolSettingsChanged()
{
    qDebug().noquote() << "base class tool settings changed!\n";
}
