/*
 * Builds random device records for tests.
 */
#include "model/devicerecord.h"

#include "model/randomrecordgenerators.h"

DeviceRecord DeviceRecord::generateRandom(QRandomGenerator* generator)
{
    // The draw order matters: a seeded generator repeats the record only if it stays.
    const QString name = randompools::pick(randompools::randomNames(), generator);
    const QString serial = generateRandomDeviceSerial(generator);
    return DeviceRecord(serial, name, QStringLiteral("v0.01"), DeviceFilterState());
}
