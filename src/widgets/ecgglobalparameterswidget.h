#pragma once

#include "model/ecgcomplexglobalparameters.h"
#include "viewmodels/ecgglobalcomplexvm.h"
#include "widgets/complexeditorbinding.h"

#include <QWidget>

class QEvent;
namespace Ui {
class ECGGlobalParametersWidget;
}

// The user's global complexes of the open record: a complex chooser, the P,
// PQ, QRS and QT durations of the chosen complex, and buttons that remove it,
// remove all, or zero its durations. Every edit is written through the view
// model at once; the editor is enabled while the record holds user global
// complexes.
class ECGGlobalParametersWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ECGGlobalParametersWidget(QWidget* parent = nullptr);
    ~ECGGlobalParametersWidget() override;

    // Binds the view model (an earlier one is disconnected); nothing is
    // pulled at once.
    void setVM(ECGGlobalComplexVM* pVM);

public slots:
    void onComplexIdSet(int id);
    void onComplexCountChanges();
    void onComplexIdChanges(int id);
    void onEditableChanged();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void fillInputs();
    void readInputs();

private:
    Ui::ECGGlobalParametersWidget* m_ui = nullptr;
    ComplexEditorBinding<ECGGlobalComplexVM, ECGComplexGlobalParameters, ECGComplexGlobalParameterTypes> m_binding;
};
