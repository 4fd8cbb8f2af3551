// The tranche period record: the public vector each field carries for each kind of tranche.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/runstate/memory_blocks.h"
#include "payment/interest/tranche_record.h"

namespace {

// Two lookups in a row: the field number picks a code from the kind's table, and the code picks
// the name. A negative code means the field carries no vector for that kind and comes back as "",
// which is how the tables below write it. The code must stay below CMO_N_OCMOTV, since the entry
// there is null and cannot become a string.
std::string vector_name(const int16_t *codes, int32_t field) {
  return codes[field] < 0 ? "" : ocmotv_name_list[codes[field]];
}

// One field number can mean different vectors by kind, so each row checks the same field against
// all four code tables. DSKIOFLD_WRITEDOWN, for one, is WRITEDOWN for a regular tranche but
// COLLAT_SERV_GROSS for collateral.
TEST(TrancheRecord, FieldsCarryTheirKindsVectors) {
  struct Case {
    int32_t field;
    const char *regular, *collat, *credit, *expense;
  } cases[] = {
      {DSKIOFLD_PRINCIPAL, "PRINCIPAL", "PRINCIPAL", "PRINCIPAL", ""},
      {DSKIOFLD_INTEREST, "INTEREST", "INTEREST", "INTEREST", "EXPENSE_CURPAID"},
      {DSKIOFLD_SCHEDPRINCIPAL, "SCHEDPRINCIPAL", "SCHEDPRINCIPAL", "CREDIT_WITHD_INTSHORT",
       "EXPENSE_UNPAID"},
      {DSKIOFLD_WRITEDOWN, "WRITEDOWN", "COLLAT_SERV_GROSS", "CREDIT_TOTAL_PAYOUT_CAP",
       "EXPENSE_CURDUE"},
      {DSKIOFLD_INTSHORTLOST, "INTSHORTLOST", "COLLAT_GROSSMARGIN", "CREDIT_DEPOSIT", ""},
      {DSKIOFLD_WDBALINTPAYBACK, "WDBALINTPAYBACK", "", "", ""},
      {DSKIOFLD_COLLAT_DELINQ_BALANCE, "", "COLLAT_DELINQ_BALANCE", "", ""},
      {DSKIOFLD_COLLAT_DELINQ_INTPAYBACK, "", "COLLAT_DELINQ_INTPAYBACK", "", ""},
      {DSKIOFLD_COLLAT_INT_REDUCTION, "", "COLLAT_INT_REDUCTION", "", ""},
      {DSKIOFLD_SPARE_71, "", "", "", ""},
      {DSKIOFLD_COLLAT_BALLOONEXT_FEE, "", "COLLAT_BALLOONEXT_FEE", "", ""},
      {DSKIOFLD_TAXPV, "TAXPV", "TAXPV", "", ""},
      {DSKIOFLD_COUPON, "COUPON", "", "", ""},
      {DSKIOFLD_DAYS_ACCRUED, "DAYS_ACCRUED", "", "", ""},
      {DSKIOFLD_CF_ATTRIB, "CF_ATTRIB", "CF_ATTRIB", "CF_ATTRIB", "CF_ATTRIB"},
      {DSKIOFLD_STL_REPAY_BAL, "", "", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(vector_name(cm_dskio_regular_codes, c.field), c.regular) << c.field;
    EXPECT_EQ(vector_name(cm_dskio_collat_codes, c.field), c.collat) << c.field;
    EXPECT_EQ(vector_name(cm_dskio_credit_codes, c.field), c.credit) << c.field;
    EXPECT_EQ(vector_name(cm_dskio_expense_codes, c.field), c.expense) << c.field;
  }
}

TEST(TrancheRecord, AdditionalCollateralVectorsAndStudentLoanFields) {
  const char *const additional[] = {"ADVANCED_INT",        "ADVANCED_PRINC",
                                    "UNADVANCED_INTLOSS",  "ACCUM_ADVANCE_ONLIQ",
                                    "ACCUM_INTLOSS_ONLIQ", "ACCUM_INTRECOV_ONLIQ",
                                    "COLLAT_FORB_AMT",     "COLLAT_FORB_RECOV",
                                    "COLLAT_FORB_ACCUM",   "COLLAT_SPECIAL_SERVFEE_AMT"};
  // Runs parallel to the names above, and the order matters: the forbearance fields 61 to 63 come
  // after 64 to 69, so entry 6, COLLAT_FORB_AMT, is field 61.
  const int32_t fields[] = {64, 65, 66, 67, 68, 69, 61, 62, 63, 70};
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_STREQ(ocmotv_name_list[ocmo_addlvect_ocmotv_list[i]], additional[i]) << i;
    EXPECT_EQ(ocmo_addlvect_dskio_list[i], fields[i]) << i;
  }
  // The name list ends with a null entry just past its last code.
  EXPECT_EQ(ocmotv_name_list[CMO_N_OCMOTV], nullptr);
  EXPECT_STREQ(ocmotv_name_list[146], "COLLAT_STL_STATUS_VECTORS");
  // Field 94 + 2 x status + vector: REPAY (4) ACCUMDEFERINT (1) is field 103.
  EXPECT_STREQ(stl_status_list[4], "REPAY");
  // Each status owns two neighbouring fields, so vector 1 is the second of its pair: REPAY has 102
  // and 103.
  EXPECT_STREQ(ocmo_stl_status_vect_namelist[1], "ACCUMDEFERINT");
  EXPECT_EQ(DSKIOFLD_STL_REPAY_ACCUMDEFERINT, 94 + 2 * 4 + 1);
}

} // namespace
