#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class EcgGlobalParametersVM;
class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;

// The automatic global values of the open record at the top of the
// measurements dock: heart rate and RR statistics shown, respiration rate and
// the P, QRS and T axis angles editable. Every accepted keystroke is written
// through the view model at once; the model's announcements refresh the
// section, leaving an edit alone while its text already reads as the stored
// value, so typing is never scrambled.
class EcgBasicParametersWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EcgBasicParametersWidget(QWidget* parent = nullptr);
    ~EcgBasicParametersWidget() override;

public slots:
    // Disconnects an earlier model; null unbinds. Nothing is pulled at once.
    void setVM(EcgGlobalParametersVM* pVM);

    void onAutoHRChanged();
    void onAutoRRMinChanged();
    void onAutoRRMaxChanged();
    void onAutoRRAvgChanged();
    void onAutoRRDeltaChanged();
    void onAutoRRMinMaxChanged();
    void onAutoRespRateChanged();
    void onAutoAnglePChanged();
    void onAutoAngleQRSChanged();
    void onAutoAngleTChanged();

    void onAutoRespRateEdited(const QString& rawValue);
    void onAutoAnglePEdited(const QString& rawValue);
    void onAutoAngleQRSEdited(const QString& rawValue);
    void onAutoAngleTEdited(const QString& rawValue);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateTranslations();
    // The integer edits keep a text that already reads as `value`.
    static void showInteger(QLineEdit* edit, int value);
    static void showAngle(QLineEdit* edit, int value);
    // After editing, the edit shows the stored value itself.
    void onEditingFinished(QLineEdit* edit);

    QGridLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hrCaption = nullptr;
    QLabel* m_rrMinCaption = nullptr;
    QLabel* m_rrMaxCaption = nullptr;
    QLabel* m_rrAvgCaption = nullptr;
    QLabel* m_rrDeltaCaption = nullptr;
    QLabel* m_rrMinMaxCaption = nullptr;
    QLabel* m_respRateCaption = nullptr;
    QLabel* m_anglePCaption = nullptr;
    QLabel* m_angleQRSCaption = nullptr;
    QLabel* m_angleTCaption = nullptr;
    QLabel* m_hrValue = nullptr;
    QLabel* m_rrMinValue = nullptr;
    QLabel* m_rrMaxValue = nullptr;
    QLabel* m_rrAvgValue = nullptr;
    QLabel* m_rrDeltaValue = nullptr;
    QLabel* m_rrMinMaxValue = nullptr;
    QLineEdit* m_respRateEdit = nullptr;
    QLineEdit* m_anglePEdit = nullptr;
    QLineEdit* m_angleQRSEdit = nullptr;
    QLineEdit* m_angleTEdit = nullptr;
    QPointer<EcgGlobalParametersVM> m_vm;
};
