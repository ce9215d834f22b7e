#pragma once

#include "model/ecgenumerations.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class CompoundDevice;
class DefaultDeviceManager;
class PlotVisualizationSettingsManager;
class QComboBox;
class QPushButton;
class QStringListModel;
class UserSettings;
class UserSettingsManager;

namespace Ui {
class SettingsDialog;
}

// Fills an empty width combo with the widths 1..5 (item data Qt::UserRole + 1)
// and gives it a LineWidthDelegate.
void fillLineWidthComboBox(QComboBox* box);
// Fills an empty colour combo with "1".."n" carrying the colours (item data
// Qt::UserRole + 1) and gives it a ColorDelegate.
void fillColorComboBox(const QList<QColor>& colors, QComboBox* box);

// The program settings: the interface language on the main page and the ECG
// display preferences on the ECG page; the network, device and account pages
// are forms that store nothing. OK and Apply store the values of both working
// pages in one write of the user settings; the lead set, the line widths and
// the line colours only where the user changed what the box showed, and the
// custom lead list only while the custom set is chosen and the user moved a
// lead; that set shows the stored custom list whenever it is chosen. Each of
// those boxes shows the stored value, with an item of its own for one outside
// its list.
// Cancel, Escape and closing store nothing, and no change of a control writes
// anything.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    enum NavigationButton {
        MainSettings = 0,
        NetworkSettings = 1,
        ECGSettings = 2,
        AdditionalDeviceSettings = 3,
        AccountSettings = 4,
        DeviceStatus = 5,
    };
    Q_ENUM(NavigationButton)

    // Runs a dialog modally and returns its result (exec() unless a test
    // replaces it).
    using ModalRunner = std::function<int(QDialog*)>;

    // Null collaborators stand for the program's singletons.
    explicit SettingsDialog(QWidget* parent = nullptr, UserSettingsManager* settings = nullptr,
        PlotVisualizationSettingsManager* plots = nullptr, DefaultDeviceManager* devices = nullptr);
    ~SettingsDialog() override;

    void setModalRunner(ModalRunner runner);

    // Opens the password dialog over this one; its result is not used.
    void onUserPasswordSettingButton();
    // Sends the organisation and the inventory number of the additional
    // device page to the connected device; an empty field sends nothing.
    void saveAdditionalDeviceSettingsPage();

public slots:
    void onNavigationButton(SettingsDialog::NavigationButton button);
    void ECGSettingsPage_onMoveSelectedToLeftClicked();
    void ECGSettingsPage_onMoveSelectedToRightClicked();
    void ECGSettingsPage_onMoveAllToLeftClicked();
    void ECGSettingsPage_onMoveAllToRightClicked();
    void ECGSettingsPage_onChooseLeadSetComboBoxTextChanged(const QString& text);
    void onDeviceConnected(CompoundDevice* pDevice);
    void onDeviceDisconnected(CompoundDevice* pDevice);
    void onSave();

protected:
    void changeEvent(QEvent* event) override;

private:
    void init();
    void initMainSettingsPage();
    void initECGSettingsPage();
    void buildLeadLists();
    // Fills the two lists from the stored custom list.
    void showStoredCustomLeads();
    QList<ECGChannelNames> userListLeads() const;
    QList<QPushButton*> navigationButtons() const;
    void applyStyleSheets();

    void fillLanguageComboBox();
    void fillAutosaveComboBox();
    void fillDevicePageComboBoxes();
    void fillLeadSetComboBox(int selectedValue);
    void fillOffsetComboBox();
    // What the lead-set, width and colour boxes show now is what a save
    // leaves alone; with `onlyStored`, only where it is what the settings
    // hold.
    void rememberShownValues(bool onlyStored);
    // Sets the form texts and the translated combos again in the current
    // language; the lead set on show stays selected.
    void retranslate();

    // Every value of the main and ECG pages applied to `settings`, in the
    // order language; respiration and demo mode; lead system; custom leads;
    // line settings; read-ahead.
    void readPagesInto(UserSettings& settings) const;

    void ECGSettingsPage_moveSelectedFromTo(
        const QModelIndex& index, QStringListModel* from, QStringListModel* to);

    QMap<ECGChannelNames, QComboBox*> lineWidthComboBoxes() const;
    QMap<ECGChannelNames, QComboBox*> lineColorComboBoxes() const;

    Ui::SettingsDialog* ui;
    QStringListModel* m_userLeads;
    QStringListModel* m_templateLeads;
    QList<QPair<QString, QString>> m_languages;
    QMap<ECGChannelNames, QString> m_leadNames;
    QHash<QString, ECGChannelNames> m_nameLeads;
    int m_shownLeadSet = 0;
    // Whether the lists hold the custom list (stored or as the user moved
    // it) rather than the leads the graphs show; the custom list as shown,
    // which a save leaves alone.
    bool m_customOnShow = false;
    QList<ECGChannelNames> m_shownCustomLeads;
    QHash<const QComboBox*, int> m_shownIndex;

    QPointer<UserSettingsManager> m_settings;
    QPointer<PlotVisualizationSettingsManager> m_plots;
    QPointer<DefaultDeviceManager> m_devices;
    ModalRunner m_runModal;
    bool m_ready = false;
};
