#pragma once

#include "model/ecgenumerations.h"

#include <QPointer>
#include <QWidget>

class ECGComplexHeaderWidget;
class ECGGlobalComplexVM;
class ECGGlobalParametersWidget;
class ECGLocalComplexVM;
class EcgBasicParametersWidget;
class EcgGlobalParametersVM;
class PQParametersWidget;
class QComboBox;
class QEvent;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QRSParametersWidget;
class STParametersWidget;

// The content of the measurements dock: one scrolling column of fixed width
// with the automatic global values, the global complex editor, the lead
// chooser with its remove and revert buttons, and the PQ, QRS and ST local
// complex editors in collapsible sections. The chooser follows the local
// complex view model; only a user's choice is written back to it.
class EcgParametersDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EcgParametersDataWidget(QWidget* parent = nullptr);

public slots:
    void setViewModel(EcgGlobalParametersVM* pVM);
    void setViewModel(ECGGlobalComplexVM* pVM);
    // Disconnects an earlier model; nothing is pulled at once.
    void setViewModel(ECGLocalComplexVM* pVM);

    void onLeadListChanged();
    void onLeadActivated(int id);
    void onVMLeadChanged(ECGChannelNames lead);
    void onEditableChanged();
    void onRevert();
    void onRemove();

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateTranslations();
    void setLocalParametersEnabled(bool enabled);

    QPointer<ECGLocalComplexVM> m_localVM;
    QGridLayout* m_outerLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    EcgBasicParametersWidget* m_basicParameters = nullptr;
    ECGGlobalParametersWidget* m_globalParameters = nullptr;
    QWidget* m_leadRow = nullptr;
    QHBoxLayout* m_leadRowLayout = nullptr;
    QLabel* m_localTitle = nullptr;
    QLabel* m_leadCaption = nullptr;
    QComboBox* m_leadCombo = nullptr;
    QToolButton* m_removeButton = nullptr;
    QToolButton* m_revertButton = nullptr;
    ECGComplexHeaderWidget* m_pqHeader = nullptr;
    ECGComplexHeaderWidget* m_qrsHeader = nullptr;
    ECGComplexHeaderWidget* m_stHeader = nullptr;
    PQParametersWidget* m_pqParameters = nullptr;
    QRSParametersWidget* m_qrsParameters = nullptr;
    STParametersWidget* m_stParameters = nullptr;
};
