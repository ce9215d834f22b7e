#pragma once

#include "graphs/plotsynchronizationrequest.h"
#include "model/ecgenumerations.h"
#include "viewmodels/maingraphvm.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>



// The common base of the ECG graphs: one binding to the graph view model,
// whose tool state the graph applies in toolSettingsChanged(), and the signals
// by which a graph tells its companions and the main window about its visible
// range, the pointer and panning.
class EcgGraphBase : public QWidget
{
    Q_OBJECT
public:
    explicit EcgGraphBase(QWidget* parent);

    MainGraphVM* mainGraphVM() const { return m_pMainGraphVM; }

signals:
    void plotSynchronizationRequested(PlotSynchronizationRequest request);
    void pointerCoordsChanged(QPointF point);
    void valueChanged(ECGChannelNames currentLead, double seconds, double value);
    void panningStarted();
    void panningFinished();

public slots:
    // Binds the graph to `pMainGraphVM`: follows its tool changes, hands it to
    // the graph's tools and applies its current tool state at once. A null
    // view model is refused (the graph stays as it was); binding another one
    // stops following the first.
    void setMainGraphVM(MainGraphVM* pMainGraphVM);
    virtual void onGraphVMChanged(MainGraphVM* pMainGraphVM);
    void onToolSettingsChanged();

protected:
    // Applies the bound view model's tool state; called only while bound.
    virtual void toolSettingsChanged();

    QPointer<MainGraphVM> m_pMainGraphVM;

private:
    QMetaObject::Connection m_toolConnection;
};
