// The conversion's field tables. Every value is stored as the file holds it; fixed texts are cut
// to their width less one, owned texts are copied whole.
#include "pooldata/pipe/field_rows.h"

#include <iterator>

#include "pooldata/pipe/raw_pool_info.h"

// Offset, width and name all come from the member itself, so resizing a text in rpi also moves the
// point where its value is cut, and a misspelt member fails to compile. Only the code and the
// shape are set by hand; the shape must suit the member's type, since nothing here compares the
// two.
#define PP_ROW(code, shape, member) \
  { code, shape, offsetof(rpi, member), sizeof(rpi::member), #member }
// Element `month` of a month-indexed array.
#define PP_MONTH(code, shape, member, month) \
  { code, shape, offsetof(rpi, member) + (month) * sizeof(rpi::member[0]), \
    sizeof(rpi::member[0]), #member "[" #month "]" }

namespace {

// The rows stand in reading order, not in code order; the code alone ties a row to its keyword, so
// a row can be placed anywhere without renumbering. poolnum, property_poolnum and poolname are
// owned and keep their full length, while alt_poolnum and the other fixed texts lose whatever
// exceeds their width less one.
const pp_field_row identification_rows[] = {
    PP_ROW(0, PP_TEXT, assettype),
    PP_ROW(1, PP_TEXT, agency),
    PP_ROW(2, PP_OWNED, poolnum),
    PP_ROW(395, PP_OWNED, property_poolnum),
    PP_ROW(282, PP_TEXT, alt_poolnum),
    PP_ROW(380, PP_TEXT, alternate_id),
    PP_ROW(3, PP_OWNED, poolname),
    PP_ROW(4, PP_TEXT, cusip),
    PP_ROW(5, PP_TEXT, pooltype),
    PP_ROW(7, PP_TEXT, state),
    PP_ROW(128, PP_TEXT, groupno),
    PP_ROW(129, PP_TEXT, groupname),
    PP_ROW(127, PP_TEXT, dealname),
    PP_ROW(263, PP_TEXT, child_dealname),
    PP_ROW(130, PP_TEXT, taxpoolnum),
    PP_ROW(6, PP_CHAR, cmxcode),
    PP_ROW(8, PP_DOUBLE, origbal),
    PP_ROW(9, PP_DOUBLE, origwac),
    PP_ROW(10, PP_DOUBLE, orignet),
    PP_ROW(11, PP_DOUBLE, origserv),
    PP_ROW(12, PP_DATE, issuedate),
    PP_ROW(13, PP_DATE, maturdate),
    PP_ROW(14, PP_INT, origterm),
    PP_ROW(15, PP_INT, origwam),
    PP_ROW(16, PP_INT, origwala),
    PP_ROW(17, PP_INT, amortterm),
    PP_ROW(18, PP_INT, balloonterm),
    PP_ROW(199, PP_INT, ioperiod),
    PP_ROW(306, PP_DOUBLE, wamtam),
    PP_ROW(19, PP_INT, giant),
    PP_ROW(140, PP_INT, paymfreq),
};

// Schedules, formulas and tables are owned texts because their length has no fixed bound and a cut
// one would change its meaning. The table only fills them and holds no release for them. Missing
// markers differ between neighbours: an absent lastpaydt is 0, being a date, whereas an absent
// paydd is -32761, so a test for one does not serve for the other.
const pp_field_row current_state_rows[] = {
    PP_ROW(33, PP_DOUBLE, factor),
    PP_ROW(34, PP_DOUBLE, curbal),
    PP_ROW(197, PP_DOUBLE, begbal),
    PP_ROW(385, PP_DOUBLE, last_sched_bal),
    PP_ROW(35, PP_DOUBLE, curwac),
    PP_ROW(36, PP_DOUBLE, curnet),
    PP_ROW(37, PP_DOUBLE, curserv),
    PP_ROW(38, PP_INT, curwam),
    PP_ROW(39, PP_INT, curwam_iss),
    PP_ROW(198, PP_INT, age_iss),
    PP_ROW(40, PP_INT, curwala),
    PP_ROW(41, PP_DOUBLE, curpmt),
    PP_ROW(386, PP_DOUBLE, post_io_curpmt),
    PP_ROW(42, PP_CHAR, delinq),
    PP_ROW(170, PP_INT, mosdelinq),
    PP_ROW(396, PP_INT, mos_since_sale),
    PP_ROW(43, PP_DATE, lastpaydt),
    PP_ROW(187, PP_INT, delinq_avail),
    PP_ROW(20, PP_INT, daycount),
    PP_ROW(25, PP_TEXT, daycountname),
    PP_ROW(26, PP_TEXT, servdaycountname),
    PP_ROW(21, PP_INT, businessday),
    PP_ROW(22, PP_INT, businessday_pmt),
    PP_ROW(23, PP_INT, businessday_offset),
    PP_ROW(24, PP_INT, businessday_pmt_offset),
    PP_ROW(27, PP_INT, paydd),
    PP_ROW(401, PP_INT, int_reset_day),
    PP_ROW(28, PP_INT, nmon2nextpay),
    PP_ROW(29, PP_INT, nonperforming),
    PP_ROW(30, PP_OWNED, amortsched),
    PP_ROW(322, PP_OWNED, intsched),
    PP_ROW(31, PP_OWNED, callsched),
    PP_ROW(255, PP_OWNED, callprot),
    PP_ROW(301, PP_OWNED, drawlockout),
    PP_ROW(32, PP_OWNED, stepupsched),
    PP_ROW(256, PP_OWNED, stepupschedmonths),
    PP_ROW(277, PP_OWNED, curserv_formula),
    PP_ROW(292, PP_OWNED, curwac_formula),
    PP_ROW(302, PP_OWNED, curpmt_formula),
    PP_ROW(307, PP_OWNED, addl_asset_string),
    PP_ROW(394, PP_OWNED, mosdelinq_table),
    PP_ROW(246, PP_DOUBLE, mega_avg_wac),
    PP_ROW(247, PP_DOUBLE, mega_avg_net),
    PP_ROW(248, PP_INT, mega_avg_wam),
    PP_ROW(249, PP_INT, mega_avg_wala),
    PP_ROW(409, PP_DOUBLE, mega_avg_factor),
    PP_ROW(262, PP_DOUBLE, servfee),
    PP_ROW(278, PP_DOUBLE, xrs_curnet),
};

// The texts here are all of fixed width. zipcode is a text rather than a number so that leading
// zeros survive: "02134" would become 2134 as an int. Amounts and ratios accept double values
// only, and the two draw terms accept ints only; a value of the other kind does not match its row.
const pp_field_row loan_attribute_rows[] = {
    PP_ROW(131, PP_DOUBLE, orig_ltv),
    PP_ROW(154, PP_DOUBLE, cur_ltv),
    PP_ROW(132, PP_TEXT, property),
    PP_ROW(133, PP_TEXT, occupancy),
    PP_ROW(134, PP_TEXT, loantype),
    PP_ROW(135, PP_TEXT, purpose),
    PP_ROW(136, PP_TEXT, doc),
    PP_ROW(137, PP_TEXT, insurcode),
    PP_ROW(138, PP_DOUBLE, actfactor),
    PP_ROW(354, PP_DOUBLE, actbal),
    PP_ROW(139, PP_TEXT, zipcode),
    PP_ROW(141, PP_TEXT, source),
    PP_ROW(142, PP_TEXT, feature),
    PP_ROW(143, PP_TEXT, recourse),
    PP_ROW(144, PP_TEXT, lendertype),
    PP_ROW(145, PP_TEXT, buydown),
    PP_ROW(146, PP_TEXT, insurance),
    PP_ROW(147, PP_TEXT, capitalized),
    PP_ROW(148, PP_TEXT, lien),
    PP_ROW(149, PP_TEXT, times30),
    PP_ROW(150, PP_TEXT, grade),
    PP_ROW(151, PP_DOUBLE, ym),
    PP_ROW(377, PP_DOUBLE, ym_factor),
    PP_ROW(283, PP_DOUBLE, preppen),
    PP_ROW(200, PP_DOUBLE, mastfee_rate),
    PP_ROW(201, PP_DOUBLE, mastfee_amt),
    PP_ROW(250, PP_DOUBLE, arrearage_bal),
    PP_ROW(251, PP_DOUBLE, arrearage_pmt),
    PP_ROW(257, PP_DOUBLE, maxdraw),
    PP_ROW(258, PP_DOUBLE, curdraw),
    PP_ROW(259, PP_INT, drawterm),
    PP_ROW(260, PP_INT, drawterm_to_maturity),
};

// Within each stem the months ascend; the stems run factor, WAC, WAM, WALA, net rate.
const pp_field_row annual_history_rows[] = {
    PP_MONTH(79, PP_DOUBLE, factor_annual, 1),
    PP_MONTH(80, PP_DOUBLE, factor_annual, 2),
    PP_MONTH(81, PP_DOUBLE, factor_annual, 3),
    PP_MONTH(82, PP_DOUBLE, factor_annual, 4),
    PP_MONTH(83, PP_DOUBLE, factor_annual, 5),
    PP_MONTH(84, PP_DOUBLE, factor_annual, 6),
    PP_MONTH(85, PP_DOUBLE, factor_annual, 7),
    PP_MONTH(86, PP_DOUBLE, factor_annual, 8),
    PP_MONTH(87, PP_DOUBLE, factor_annual, 9),
    PP_MONTH(88, PP_DOUBLE, factor_annual, 10),
    PP_MONTH(89, PP_DOUBLE, factor_annual, 11),
    PP_MONTH(90, PP_DOUBLE, factor_annual, 12),
    PP_MONTH(91, PP_DOUBLE, curwac_annual, 1),
    PP_MONTH(92, PP_DOUBLE, curwac_annual, 2),
    PP_MONTH(93, PP_DOUBLE, curwac_annual, 3),
    PP_MONTH(94, PP_DOUBLE, curwac_annual, 4),
    PP_MONTH(95, PP_DOUBLE, curwac_annual, 5),
    PP_MONTH(96, PP_DOUBLE, curwac_annual, 6),
    PP_MONTH(97, PP_DOUBLE, curwac_annual, 7),
    PP_MONTH(98, PP_DOUBLE, curwac_annual, 8),
    PP_MONTH(99, PP_DOUBLE, curwac_annual, 9),
    PP_MONTH(100, PP_DOUBLE, curwac_annual, 10),
    PP_MONTH(101, PP_DOUBLE, curwac_annual, 11),
    PP_MONTH(102, PP_DOUBLE, curwac_annual, 12),
    PP_MONTH(103, PP_INT, curwam_annual, 1),
    PP_MONTH(104, PP_INT, curwam_annual, 2),
    PP_MONTH(105, PP_INT, curwam_annual, 3),
    PP_MONTH(106, PP_INT, curwam_annual, 4),
    PP_MONTH(107, PP_INT, curwam_annual, 5),
    PP_MONTH(108, PP_INT, curwam_annual, 6),
    PP_MONTH(109, PP_INT, curwam_annual, 7),
    PP_MONTH(110, PP_INT, curwam_annual, 8),
    PP_MONTH(111, PP_INT, curwam_annual, 9),
    PP_MONTH(112, PP_INT, curwam_annual, 10),
    PP_MONTH(113, PP_INT, curwam_annual, 11),
    PP_MONTH(114, PP_INT, curwam_annual, 12),
    PP_MONTH(115, PP_INT, curwala_annual, 1),
    PP_MONTH(116, PP_INT, curwala_annual, 2),
    PP_MONTH(117, PP_INT, curwala_annual, 3),
    PP_MONTH(118, PP_INT, curwala_annual, 4),
    PP_MONTH(119, PP_INT, curwala_annual, 5),
    PP_MONTH(120, PP_INT, curwala_annual, 6),
    PP_MONTH(121, PP_INT, curwala_annual, 7),
    PP_MONTH(122, PP_INT, curwala_annual, 8),
    PP_MONTH(123, PP_INT, curwala_annual, 9),
    PP_MONTH(124, PP_INT, curwala_annual, 10),
    PP_MONTH(125, PP_INT, curwala_annual, 11),
    PP_MONTH(126, PP_INT, curwala_annual, 12),
    PP_MONTH(342, PP_DOUBLE, curnet_annual, 1),
    PP_MONTH(343, PP_DOUBLE, curnet_annual, 2),
    PP_MONTH(344, PP_DOUBLE, curnet_annual, 3),
    PP_MONTH(345, PP_DOUBLE, curnet_annual, 4),
    PP_MONTH(346, PP_DOUBLE, curnet_annual, 5),
    PP_MONTH(347, PP_DOUBLE, curnet_annual, 6),
    PP_MONTH(348, PP_DOUBLE, curnet_annual, 7),
    PP_MONTH(349, PP_DOUBLE, curnet_annual, 8),
    PP_MONTH(350, PP_DOUBLE, curnet_annual, 9),
    PP_MONTH(351, PP_DOUBLE, curnet_annual, 10),
    PP_MONTH(352, PP_DOUBLE, curnet_annual, 11),
    PP_MONTH(353, PP_DOUBLE, curnet_annual, 12),
};

// This table has only ints and doubles. An int that serves as a flag has three states, because a
// missing one holds -32761 and not 0: a plain non-zero test on cdocollat_use_intsched or no_check
// would take a missing flag as set, so compare with the marker first.
const pp_field_row accrual_cdo_rows[] = {
    PP_ROW(266, PP_INT, nextpay_accrue_ndays),
    PP_ROW(267, PP_INT, nextpay_accrue_ndays_1),
    PP_ROW(268, PP_INT, nextpay_accrue_ndays_2),
    PP_ROW(269, PP_INT, nextpay_accrue_ndays_3),
    PP_ROW(270, PP_DOUBLE, collect_int_adj),
    PP_ROW(271, PP_DOUBLE, collect_princ_adj),
    PP_ROW(272, PP_DOUBLE, accreted_factor),
    PP_ROW(273, PP_INT, cdocollat_use_intsched),
    PP_ROW(293, PP_DOUBLE, pik_rate),
    PP_ROW(294, PP_DOUBLE, pik_startbal),
    PP_ROW(274, PP_INT, cdo_curbal_incl_pik),
    PP_ROW(275, PP_INT, cdo_curbal_is_stale),
    PP_ROW(276, PP_INT, cdo_curbal_use_orvex),
    PP_ROW(379, PP_DOUBLE, deferint),
    PP_ROW(264, PP_DOUBLE, pct_principal),
    PP_ROW(265, PP_DOUBLE, pct_interest),
    PP_ROW(303, PP_INT, no_check),
    PP_ROW(355, PP_INT, mbspool_asof_mm),
    PP_ROW(356, PP_INT, mbspool_encrypted),
    PP_ROW(357, PP_INT, mbspool_format_version),
    PP_ROW(375, PP_DOUBLE, serv_reimbursement),
    PP_ROW(376, PP_DOUBLE, trust_adjustment),
    PP_ROW(402, PP_DOUBLE, constant_pmt),
    PP_ROW(403, PP_INT, constant_pmt_no_negam),
    PP_ROW(404, PP_INT, constant_pmt_cur_remterm),
};

} // namespace

// The rows are private to this file and are reached through the group objects. derive and convert
// are left out and therefore null, which selects the plain row walk into the raw pool-info record.
// The extern declarations in the header give these constants external linkage; without them a
// const object at namespace scope would be local to this file.
const pp_field_group pp_identification_fields = {identification_rows,
                                                 std::size(identification_rows)};
// The count is taken from the array, so a new row needs no other change here.
const pp_field_group pp_current_state_fields = {current_state_rows, std::size(current_state_rows)};
const pp_field_group pp_loan_attribute_fields = {loan_attribute_rows,
                                                 std::size(loan_attribute_rows)};

// The group has 60 rows, twelve months for each of five stems. For the first four stems the code
// is 79 + 12 * stem + month - 1, with stems counted from 0: curwam_annual for month 3 is 79 + 24 +
// 2 = 105. Net rate stands apart at 341 + month. The months index the arrays directly, so element
// 0 of each array is not filled by these rows.
const pp_field_group pp_annual_history_fields = {annual_history_rows,
                                                 std::size(annual_history_rows)};
const pp_field_group pp_accrual_cdo_fields = {accrual_cdo_rows, std::size(accrual_cdo_rows)};

// The position in this array is the reading order, and pp_first_group_after_lists is an index into
// it, so adding, removing or moving a group ahead of that index means adjusting the index as well.
const pp_field_group *const pp_field_groups[] = {&pp_identification_fields,
                                                 &pp_current_state_fields,
                                                 &pp_loan_attribute_fields,
                                                 &pp_annual_history_fields,
                                                 &pp_accrual_cdo_fields};
// Index 3 is the annual history; the three groups before it are read while a first record's lists
// are not yet emptied. A group that builds list records has to stand at this index or later,
// otherwise the rows it had just added would be dropped.
const size_t pp_first_group_after_lists = 3;
// Array length, now 5, for callers that see only the unsized extern declaration and cannot take it
// themselves.
const size_t pp_n_field_groups = std::size(pp_field_groups);

// SERVICER_ISSUER_NAME .. SERVICER_ISSUER_ZIP, WB_CURVAL, WB_LIQVAL_FRAC, WB_EXPENSE_VALUE and
// the six WB_INCOME_NEXT_LEASE_* fields.
const int32_t pp_unread_keywords[] = {202, 203, 204, 205, 206, 207, 410, 412,
                                      416, 427, 428, 429, 430, 431, 432};
// The list must stay disjoint from the row tables: a keyword that gains a row has to leave it, or
// it would be declared unread and still be converted.
const size_t pp_n_unread_keywords = std::size(pp_unread_keywords);
