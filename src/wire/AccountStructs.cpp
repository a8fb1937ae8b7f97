/*
 * Turns the field lists of five message types into their definitions and read code through the
 * BRISEL_DEFINE macros.
 */
#include "wire/AccountStructs.h"

#include "FieldTable.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace brisel {

// AccountExtra passes nullptr where the other four types pass a name string, and it has no
// BRISEL_DEFINE_CLASS_NAME line to match.
BRISEL_DEFINE_STRUCT(AccountExtra, nullptr, BRISEL_ACCOUNTEXTRA_FIELDS)
BRISEL_DEFINE_READ(AccountExtra)

BRISEL_DEFINE_STRUCT(Account, "brisel.Account", BRISEL_ACCOUNT_FIELDS)
BRISEL_DEFINE_CLASS_NAME(Account)
BRISEL_DEFINE_READ(Account)

BRISEL_DEFINE_STRUCT(SimpleAccount, "brisel.SimpleAccount", BRISEL_SIMPLEACCOUNT_FIELDS)
BRISEL_DEFINE_CLASS_NAME(SimpleAccount)
BRISEL_DEFINE_READ(SimpleAccount)

BRISEL_DEFINE_STRUCT(SmpAcc, "brisel.SmpAcc", BRISEL_SMPACC_FIELDS)
BRISEL_DEFINE_CLASS_NAME(SmpAcc)
BRISEL_DEFINE_READ(SmpAcc)

BRISEL_DEFINE_STRUCT(PrivateUser, "brisel.PrivateUser", BRISEL_PRIVATEUSER_FIELDS)
BRISEL_DEFINE_CLASS_NAME(PrivateUser)
BRISEL_DEFINE_READ(PrivateUser)

}  // namespace brisel
