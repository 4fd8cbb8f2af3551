// The public tranche-vector names and the per-kind vector codes of the tranche period record's
// fields.
#include "payment/interest/tranche_record.h"

// Translates a field position of the tranche period record into a public vector code, with one
// table for each kind of tranche, and a code into its public name. A reader picks the table by
// kind, takes the entry at the field's position and uses the code as index into ocmotv_name_list:
// field 5 of a regular tranche gives 14, OPTIMALINTEREST. An entry of -1 means the field has no
// public vector for that kind, so it must be tested before it is used as an index. A code found in
// several tables sits at the same field in each, for example 44 at field 93.
const int16_t cm_dskio_regular_codes[CMO_DSKIO_NFLDS] = {
    0, 1, 2, 3, 4, 14, 12, 15, 17, 18, 20, 8,  // 0..11
    5, 6, 7, 9, 10, 11, 13, 16, 19, 21, 22, 23,  // 12..23
    25, 27, 31, 32, 33, 26, 28, 29, 30, 39, 40, 41,  // 24..35
    -1, 42, 43, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 36..47
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 48..59
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 60..71
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 72..83
    -1, 127, 34, 35, 36, 38, 37, 45, 46, 44, -1, -1,  // 84..95
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 96..107
};

// The same field can carry another vector than in the regular table: field 11 gives 49,
// COLLAT_CURBAL, here and 8, NOTIONAL_BAL, there. Codes do not rise with the field (field 83 gives
// 71, field 84 gives 147), so they have to be looked up, not computed. Apart from -1 no code
// occurs twice, so a search by code finds one field at most.
const int16_t cm_dskio_collat_codes[CMO_DSKIO_NFLDS] = {
    0, 1, 2, 3, 4, 54, 52, 55, 57, 58, 60, 49,  // 0..11
    5, 47, 48, 62, 50, 51, 53, 56, 59, 61, 63, 64,  // 12..23
    65, 67, 68, 69, 72, 66, 73, 74, -1, 75, 76, 77,  // 24..35
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,  // 36..47
    92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 70, 102,  // 48..59
    103, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 60..71
    104, 105, 106, 107, 78, 79, 141, 142, 143, 144, 145, 71,  // 72..83
    147, 127, -1, -1, -1, -1, -1, -1, -1, 44, -1, -1,  // 84..95
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 96..107
};

// Fields 0 to 3 keep the regular codes, and field 4 changes from 4 to 111, CREDIT_WITHD_INTSHORT.
// Fields 37 and 38 give 122 and 123, the credit counterparts of the regular 42 and 43.
const int16_t cm_dskio_credit_codes[CMO_DSKIO_NFLDS] = {
    0, 1, 2, 3, 111, -1, 118, 108, 119, 120, -1, 116,  // 0..11
    112, 113, 115, -1, 114, 117, 110, 109, 121, -1, -1, -1,  // 12..23
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 24..35
    -1, 122, 123, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 36..47
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 48..59
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 60..71
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 72..83
    -1, -1, -1, -1, -1, -1, -1, -1, -1, 44, -1, -1,  // 84..95
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 96..107
};

// Fields 0 and 2 are -1, so an expense has no PRINCIPAL or CASHFLOW vector through this table.
// Field 1, INTEREST for the other kinds, gives 125, EXPENSE_CURPAID, while field 3 keeps BALANCE.
const int16_t cm_dskio_expense_codes[CMO_DSKIO_NFLDS] = {
    -1, 125, -1, 3, 126, -1, 124, -1, -1, -1, -1, -1,  // 0..11
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 12..23
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 24..35
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 36..47
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 48..59
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 60..71
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 72..83
    -1, -1, -1, -1, -1, -1, -1, -1, -1, 44, -1, -1,  // 84..95
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 96..107
};

// The position is the code, so inserting or moving a name shifts the meaning of every code after
// it, in the tables above and in the constants of other files. The closing null allows a walk
// without the count. Codes 24, 128 to 140 and 146 occur in none of the four tables, so their names
// are not reached from a record field.
const char *const ocmotv_name_list[CMO_N_OCMOTV + 1] = {
    "PRINCIPAL", // 0
    "INTEREST", // 1
    "CASHFLOW", // 2
    "BALANCE", // 3
    "SCHEDPRINCIPAL", // 4
    "UNSCHEDPRINCIPAL", // 5
    "ACCRDIRPRINCIPAL", // 6
    "ACCRUEDPRINCIPAL", // 7
    "NOTIONAL_BAL", // 8
    "BEGNOTIONAL_BAL", // 9
    "OPTIMALPRINCIPAL", // 10
    "LOSSPRINCIPAL", // 11
    "WRITEDOWN", // 12
    "WRITEDOWNACCUM", // 13
    "OPTIMALINTEREST", // 14
    "INTSHORTPAIDBACK", // 15
    "INTSHORTLOST", // 16
    "INTSHORTTOACCUM", // 17
    "INTSHORTACCUM", // 18
    "INTWRITEDOWN", // 19
    "PREPAYPENALTY", // 20
    "EXCESSDEFINT", // 21
    "CLASS_PREPAYPCT", // 22
    "CLASS_ENTITLED", // 23
    "SURPLUS", // 24
    "COUPONCAPSHORT", // 25
    "ACCUMCPCAPSHORT", // 26
    "PAYBACKCPCAPSHORT", // 27
    "WDBALINT", // 28
    "WDBALINTACCUM", // 29
    "WDBALINTPAYBACK", // 30
    "PIKCURBAL", // 31
    "PIKCURPMT", // 32
    "PIKCURAMT", // 33
    "SUPPORT_PCT", // 34
    "UNREALIZED_WRITEDOWNACCUM", // 35
    "IMPLIED_WRITEDOWN", // 36
    "DAYS_ACCRUED", // 37
    "COUPON", // 38
    "PRINCSHORTPAIDBACK", // 39
    "ACCUM_DEFERCLAIM_DUE", // 40
    "ACCUM_DEFERCLAIM_INT_DUE", // 41
    "DEFERCLAIM_CURPAID", // 42
    "DEFERCLAIM_INT_CURPAID", // 43
    "CF_ATTRIB", // 44
    "PY_BASIS_BAL", // 45
    "COUPONCAPRATE", // 46
    "COLLAT_ORIGBAL", // 47
    "COLLAT_PREVBAL", // 48
    "COLLAT_CURBAL", // 49
    "COLLAT_LIQUIDATED", // 50
    "COLLAT_RECOVERED", // 51
    "COLLAT_SERV_GROSS", // 52
    "COLLAT_MASTSERV_GROSS", // 53
    "COLLAT_COMPENSATED", // 54
    "COLLAT_TRUSTEE", // 55
    "COLLAT_GROSSMARGIN", // 56
    "COLLAT_EXPENSE", // 57
    "COLLAT_LOSS_ACCUM", // 58
    "COLLAT_PP_POINTS", // 59
    "COLLAT_PREPAYPENALTY", // 60
    "COLLAT_EXCESSDEFINT", // 61
    "COLLAT_NEGAM", // 62
    "COLLAT_SHIFTPCT", // 63
    "COLLAT_REDUCE_TEST", // 64
    "COLLAT_OPTIMALINTEREST", // 65
    "COLLAT_CFREINV", // 66
    "COLLAT_ASSETREINV", // 67
    "COLLAT_EXCESS_INT", // 68
    "COLLAT_CASH_REDUCTION", // 69
    "COLLAT_INT_REDUCTION", // 70
    "COLLAT_DEFERINT", // 71
    "COLLAT_ACCUMDEFERINT", // 72
    "COLLAT_CAPITALIZEDINT", // 73
    "COLLAT_CONSFEE", // 74
    "COLLAT_ISPPMT", // 75
    "COLLAT_SAPPMT", // 76
    "COLLAT_REPAYFEE", // 77
    "COLLAT_BBRR_SHORTFALL", // 78
    "COLLAT_STL_NUM_UNITS", // 79
    "COLLAT_DELINQ_BALANCE", // 80
    "COLLAT_DELINQ_INTEREST", // 81
    "COLLAT_DELINQ_PRINCIPAL", // 82
    "COLLAT_DELINQ_INTPAYBACK", // 83
    "COLLAT_DELINQ_PRINCPAYBACK", // 84
    "COLLAT_RML_MIP_AMT", // 85
    "COLLAT_RML_SERV_AMT", // 86
    "COLLAT_RML_SCHED_PMT", // 87
    "COLLAT_RML_DRAW_AMT", // 88
    "COLLAT_RML_MAX_CLAIM_AMT", // 89
    "COLLAT_RML_PRINCIPAL_LIMIT", // 90
    "COLLAT_RML_AVAILABLE_LOC", // 91
    "COLLAT_RML_FHA_PUT", // 92
    "COLLAT_CDS_NOTIONAL_AMORT", // 93
    "COLLAT_UNREALIZED_WRITEDOWNACCUM", // 94
    "COLLAT_IMPLIED_WRITEDOWN", // 95
    "COLLAT_PERFORMING_BAL", // 96
    "COLLAT_NEW_DEFAULT_AMT", // 97
    "COLLAT_DRAW_AMT", // 98
    "COLLAT_PIKCURBAL", // 99
    "COLLAT_PIKCURPMT", // 100
    "COLLAT_PIKCURAMT", // 101
    "COLLAT_CFADJ_ADDL_LOSS", // 102
    "COLLAT_EXCESS_INTLOSS", // 103
    "COLLAT_AHB_INT", // 104
    "COLLAT_AHB_INT_RELEASED", // 105
    "COLLAT_AHB_PRINC", // 106
    "COLLAT_AHB_PRINC_RELEASED", // 107
    "CREDIT_REINVEST", // 108
    "CREDIT_DEPOSIT", // 109
    "CREDIT_WITHDRAW", // 110
    "CREDIT_WITHD_INTSHORT", // 111
    "CREDIT_WITHD_LOSS", // 112
    "CREDIT_WITHD_EXCESS", // 113
    "CREDIT_WITHD_OTHER", // 114
    "CREDIT_BALANCE", // 115
    "CREDIT_INIT_BALANCE", // 116
    "CREDIT_BALANCE_CAP", // 117
    "CREDIT_TOTAL_PAYOUT_CAP", // 118
    "CREDIT_ACCUM_DEFERCLAIM", // 119
    "CREDIT_ACCUM_DEFERCLAIM_INT", // 120
    "CREDIT_CUR_DEFERCLAIM_INT", // 121
    "CREDIT_DEFERCLAIM_CURPAID", // 122
    "CREDIT_DEFERCLAIM_INT_CURPAID", // 123
    "EXPENSE_CURDUE", // 124
    "EXPENSE_CURPAID", // 125
    "EXPENSE_UNPAID", // 126
    "TAXPV", // 127
    "TAXQSI", // 128
    "TAXOID", // 129
    "TAXCF", // 130
    "ADVANCED_INT", // 131
    "ADVANCED_PRINC", // 132
    "UNADVANCED_INTLOSS", // 133
    "ACCUM_ADVANCE_ONLIQ", // 134
    "ACCUM_INTLOSS_ONLIQ", // 135
    "ACCUM_INTRECOV_ONLIQ", // 136
    "COLLAT_FORB_AMT", // 137
    "COLLAT_FORB_RECOV", // 138
    "COLLAT_FORB_ACCUM", // 139
    "COLLAT_SPECIAL_SERVFEE_AMT", // 140
    "COLLAT_CFADJ_ADDL_MISCINT", // 141
    "COLLAT_CFADJ_ADDL_PRINC", // 142
    "COLLAT_DELINQ_PRINCCAPPED", // 143
    "COLLAT_PRINC_DUE_UNPAID", // 144
    "COLLAT_PRINC_DUE_CURPAID", // 145
    "COLLAT_STL_STATUS_VECTORS", // 146
    "COLLAT_BALLOONEXT_FEE", // 147
    nullptr,
};

const char *const ocmo_stl_status_vect_namelist[3] = {"BALANCE", "ACCUMDEFERINT", nullptr};

// Holds 61 to 70, each once but not in ascending order, so a position cannot be turned into its
// value by adding an offset, and sorting the list would change what each position selects. Entries
// 61 to 70 are -1 in all four code tables.
const int32_t ocmo_addlvect_dskio_list[10] = {64, 65, 66, 67, 68, 69, 61, 62, 63, 70};

// Two kinds are matched by name, and every kind numbered CMO_TK_COLLAT_NET or higher counts as
// well, so the number given to a new kind decides its answer here. The tranche is read without a
// test and must not be null.
int cm_is_collat_tranche(const tranche *t) {
  return t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
         t->t_kind >= CMO_TK_COLLAT_NET;
}
