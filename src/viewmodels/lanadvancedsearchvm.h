#pragma once

#include "devices/landevicesearchoptions.h"
#include "viewmodels/advanceddevicesearchvmbase.h"

#include <QString>

// The option editor of a LAN search: the start and end address texts and the
// address range they give. Both texts and both addresses start at
// "127.0.0.1", so a range accepted unedited searches this host. A text that
// is no address is stored and reported, and the range keeps the previous
// address.
class LANAdvancedSearchVM : public AdvancedDeviceSearchVMBase
{
    Q_OBJECT
public:
    explicit LANAdvancedSearchVM(QObject* parent = nullptr);

    QString startIP() const { return m_startIP; }
    QString endIP() const { return m_endIP; }
    // A new copy of the range, which the caller takes.
    AdvancedDeviceSearchOptions* getSearchOptions() const override;

public slots:
    void setStartIP(const QString& ipAddr);
    void setEndIP(const QString& ipAddr);

private:
    LANDeviceSearchOptions m_options;
    QString m_startIP;
    QString m_endIP;
};
