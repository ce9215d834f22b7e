/*
 * Checks that a base source, a separately created derived one and the shared instance all report
 * one built-in organisation and one built-in user. Each is read through a pointer to the base, so
 * anything the derived class overrides is held to the same ids and texts as the base itself.
 */
#include "database/dbauthenticatedaccountsource.h"
#include "database/defaultdbaccountsource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QUuid kOrganization(QStringLiteral("{dd364303-91a5-41d8-8ea4-d246584200f5}"));
const QUuid kUser(QStringLiteral("{dc793c2e-3083-4100-9b54-c448f486d97f}"));

// The built-in organisation and user, through the base and through the
// process-wide source: the same rows on every call.
TEST(DBAuthenticatedAccountSourceTest, GivesTheBuiltInOrganisationAndUser)
{
    DBAuthenticatedAccountSource base;
    const std::unique_ptr<DefaultDBAccountSource> own(new DefaultDBAccountSource());
    const DBAuthenticatedAccountSource* const sources[] = {
        &base, own.get(), DefaultDBAccountSource::Instance()};
    for (const DBAuthenticatedAccountSource* source : sources) {
        for (int call = 0; call < 2; ++call) {
            const DBOrganization organization = source->getCurrentOrganization();
            EXPECT_EQ(organization.Id, kOrganization);
            EXPECT_EQ(organization.OrganizationName, QStringLiteral("Локальный ПК"));
            EXPECT_TRUE(organization.ExternalSystemId.isEmpty());
            // isEmpty() is also true for a null QString, so the two checks together demand an
            // empty string that is not null.
            EXPECT_FALSE(organization.ExternalSystemId.isNull());

            const DBUserAccount account = source->getCurrentUserAccount();
            EXPECT_EQ(account.Id, kUser);
            EXPECT_EQ(account.OrganizationId, organization.Id);
            EXPECT_EQ(account.AccountName, QStringLiteral("local"));
            EXPECT_EQ(account.AccountType, 0);
            EXPECT_EQ(account.FullName, QStringLiteral("Локальный пользователь"));
            EXPECT_TRUE(account.ExternalSystemId.isEmpty());
            EXPECT_FALSE(account.ExternalSystemId.isNull());
        }
    }
    // Two calls must give the same address: equal rows alone would not show that one object is
    // shared.
    EXPECT_EQ(DefaultDBAccountSource::Instance(), DefaultDBAccountSource::Instance());
}

} // namespace
