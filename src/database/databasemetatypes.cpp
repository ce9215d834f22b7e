/*
 * Makes the database library's enumerations, value types, lists and one response pointer known to
 * Qt's run-time type system. Its single function does all the registering on the first call and
 * nothing on later ones.
 */
#include "database/databasemetatypes.h"

#include "database/databaseenumerations.h"
#include "database/datetimerange.h"
#include "database/dblistresult.h"
#include "database/dbdevice.h"
#include "database/dbuseraccount.h"
#include "database/ecgdbmetadata.h"
#include "database/ecgdbstorageresponse.h"
#include "database/ecgfullsearchcriteria.h"
#include "model/ecgdocument.h"
#include "model/ecgindex.h"

#include <QMetaType>

void registerDatabaseMetaTypes()
{
    // The initializer of a local static runs once, and a second thread arriving meanwhile waits
    // for it, so each caller returns with the types registered.
    static const bool registered = [] {
        qRegisterMetaType<TristateType>("TristateType");
        qRegisterMetaType<ECGCableTypes>("ECGCableTypes");
        qRegisterMetaType<ECGDBMetadataField>("ECGDBMetadataField");
        qRegisterMetaType<DateTimeRange>("DateTimeRange");
        qRegisterMetaType<ECGFullSearchCriteria>("ECGFullSearchCriteria");
        qRegisterMetaType<ECGDBMetadata>("ECGDBMetadata");
        qRegisterMetaType<DBListResult<ECGDBMetadata>>("DBListResult<ECGDBMetadata>");
        qRegisterMetaType<DBUserAccount>("DBUserAccount");
        qRegisterMetaType<QList<DBUserAccount>>("QList<DBUserAccount>");
        qRegisterMetaType<DBDevice>("DBDevice");
        qRegisterMetaType<QList<DBDevice>>("QList<DBDevice>");
        qRegisterMetaType<ECGIndex>("ECGIndex");
        qRegisterMetaType<ECGDocument>("ECGDocument");
        // Only the pointer is registered: a queued call copies the address, so the object must
        // still exist at delivery.
        qRegisterMetaType<ECGDBStorageResponse*>("ECGDBStorageResponse*");
        return true;
    }();
    Q_UNUSED(registered)
}
