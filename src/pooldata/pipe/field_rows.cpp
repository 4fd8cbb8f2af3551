// The conversion's field tables. Every value is stored as the file holds it; fixed texts are cut
// to their width less one, owned texts are copied whole.
#include "pooldata/pipe/field_rows.h"

#include <iterator>

#include "pooldata/pipe/raw_pool_info.h"

#define PP_ROW(code, shape, member) \
  { code, shape, offsetof(rpi, member), sizeof(rpi::member), #member }

namespace {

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

} // namespace

const pp_field_group pp_identification_fields = {identification_rows,
                                                 std::size(identification_rows)};
const pp_field_group pp_current_state_fields = {current_state_rows, std::size(current_state_rows)};
const pp_field_group pp_loan_attribute_fields = {loan_attribute_rows,
                                                 std::size(loan_attribute_rows)};

const pp_field_group *const pp_field_groups[] = {&pp_identification_fields,
                                                 &pp_current_state_fields,
                                                 &pp_loan_attribute_fields};
const size_t pp_n_field_groups = std::size(pp_field_groups);

// SERVICER_ISSUER_NAME .. SERVICER_ISSUER_ZIP, WB_CURVAL, WB_LIQVAL_FRAC, WB_EXPENSE_VALUE and
// the six WB_INCOME_NEXT_LEASE_* fields.
const int32_t pp_unread_keywords[] = {202, 203, 204, 205, 206, 207, 410, 412,
                                      416, 427, 428, 429, 430, 431, 432};
const size_t pp_n_unread_keywords = std::size(pp_unread_keywords);
