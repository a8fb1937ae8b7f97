/*
 * Generates the field tables, class names and table-driven readers of two structures, which get no
 * writer here.
 */
#include "wire/MicroGroupStructs.h"

#include "FieldTable.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace brisel {

BRISEL_DEFINE_STRUCT(WQSmpInf, "brisel.WQSmpInf", BRISEL_WQSMPINF_FIELDS)
BRISEL_DEFINE_CLASS_NAME(WQSmpInf)
BRISEL_DEFINE_READ(WQSmpInf)

BRISEL_DEFINE_STRUCT(WQDtl, "brisel.WQDtl", BRISEL_WQDTL_FIELDS)
BRISEL_DEFINE_CLASS_NAME(WQDtl)
BRISEL_DEFINE_READ(WQDtl)

}  // namespace brisel
