/*
 * Calls a plain ECGDBFileStorage directly, with no directory or file behind it, so the values seen
 * are those of the class itself.
 */
#include "database/ecgdbfilestorage.h"
#include "filestorefixture.h"

#include <gtest/gtest.h>

namespace {

// The interface alone stores nothing: every operation gives its failure value.
TEST(ECGDBFileStorageTest, BaseAnswersEveryOperationWithItsFailureValue)
{
    ECGDBFileStorage store;
    ECGDocument document;
    document.setIdentCode(QStringLiteral("kept"));

    const QString saved = store.saveECG(document);
    // A null QString also counts as empty, so the next check is the one that tells an empty path
    // from a null one. The checksum further down is the opposite case and must be null.
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(saved.isNull());
    EXPECT_FALSE(store.saveECG(document, QStringLiteral("a.iecg")));
    EXPECT_TRUE(isDefaultRecord(store.loadECG(QStringLiteral("a.iecg"))));
    EXPECT_FALSE(store.removeECG(QStringLiteral("a.iecg")));
    EXPECT_FALSE(store.ecgExists(QStringLiteral("a.iecg")));
    EXPECT_TRUE(store.ecgCheckSum(QStringLiteral("a.iecg")).isNull());

    ECGDocument loaded = document;
    EXPECT_FALSE(store.loadECG(QStringLiteral("a.iecg"), loaded));
    EXPECT_FALSE(store.commitECG(QStringLiteral("a.iecg")));
    EXPECT_FALSE(store.discardECG(QStringLiteral("a.iecg")));
    EXPECT_FALSE(store.withdrawECG(QStringLiteral("a.iecg")));
    EXPECT_TRUE(store.leftoverECGs().isEmpty());
}

} // namespace
