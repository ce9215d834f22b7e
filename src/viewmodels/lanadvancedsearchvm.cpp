/*
 * Keeps the two address texts apart from the parsed range: each setter stores and announces the
 * text first, then parses it, and only a text that parses reaches the range that
 * getSearchOptions() copies.
 */
#include "viewmodels/lanadvancedsearchvm.h"

#include <QHostAddress>

namespace {

const QString DefaultAddress = QStringLiteral("127.0.0.1");

} // namespace

LANAdvancedSearchVM::LANAdvancedSearchVM(QObject* parent)
    : AdvancedDeviceSearchVMBase(parent)
    , m_options(QHostAddress(DefaultAddress), QHostAddress(DefaultAddress))
    , m_startIP(DefaultAddress)
    , m_endIP(DefaultAddress)
{ }

AdvancedDeviceSearchOptions* LANAdvancedSearchVM::getSearchOptions() const
{
    return new LANDeviceSearchOptions(m_options);
}

void LANAdvancedSearchVM::setStartIP(const QString& ipAddr)
{
    // Texts are compared, not addresses, so setting the same wrong text twice in a row reports the
    // error once.
    if (ipAddr == m_startIP)
        return;
    m_startIP = ipAddr;
    emit optionsChanged();
    QHostAddress address;
    if (address.setAddress(ipAddr))
        m_options.setStartAddress(address);
    else
        emit errorOccurred(tr("Неправильный начальный адрес"));
}

void LANAdvancedSearchVM::setEndIP(const QString& ipAddr)
{
    if (ipAddr == m_endIP)
        return;
    m_endIP = ipAddr;
    emit optionsChanged();
    QHostAddress address;
    if (address.setAddress(ipAddr))
        m_options.setEndAddress(address);
    else
        emit errorOccurred(tr("Неправильный конечный адрес"));
}
