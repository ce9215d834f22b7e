/*
 * Only constructs the QObject base; a given parent owns the agent.
 */
#include "devices/packet/blediscoveryagent.h"

BleDiscoveryAgent::BleDiscoveryAgent(QObject* parent)
    : QObject(parent)
{ }
