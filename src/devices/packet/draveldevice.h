#pragma once

#include "devices/packet/vrastpacketdevice.h"

class UserSettingsManager;
class VrastPacketConnection;

// The twelve-channel computer electrocardiograph as the workstation drives
// it: found, opened, kept alive by pings and configured (filters, demo mode),
// as VrastPacketDevice does. Its identity and filter state come from its
// state replies; after every acknowledged filter change the state is asked
// for again. No samples, no files.
//
// Lives in the device thread; the getters read guarded copies.
class DravelDevice : public VrastPacketDevice
{
    Q_OBJECT
public:
    // `settings` = nullptr follows UserSettingsManager::instance().
    DravelDevice(const VrastState& state, VrastPacketConnection* connection,
        QObject* parent = nullptr, UserSettingsManager* settings = nullptr);
    DravelDevice(VrastPacketConnection* connection, QObject* parent = nullptr,
        UserSettingsManager* settings = nullptr);

    QString modelName() const override;
    int deviceChargePercent() const override;
    int lastHeartRate() const override;
    bool hasRheography() const override;
    int rheographyStep() const override;

public slots:
    void onFilterSetResponse();
    void onDemoModeResponse();
    void onStateResponse(VrastState deviceState);

protected:
    void handlePayload(const QByteArray& payload) override;

private:
    void sendStateCommand();
    // Takes the filter state from the state record's filter byte, if any.
    void setFilterStateFrom(const VrastState& state);
};
