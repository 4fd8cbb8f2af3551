// The debt-service report (see debt_service_report.h).
#include "payment/period/debt_service_report.h"

#include <string>

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "util/case_files.h"
#include "util/date_layouts.h"

const char CMO_MSG_UNABLE_TO_OPEN_REPORT[] = "Unable to open report file";

namespace {

constexpr char kZeroToMaturityDefaults = 'Z';
constexpr int32_t kDateLayoutDayMonYear = 8; // DD-Mon-YYYY
constexpr int32_t kPvSubRun = 2;             // the present-value classes' sub-run

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// Element 1 of each pool vector supplies the figure shown. The deal name is printed together with
// the prepayment speed, so a pool block without that vector leaves the name out.
void write_header(cmop deal, FILE *fp) {
  const mb *m = deal->pool_mbp;
  if (m && m->mb_vprepay) std::fprintf(fp, "%-8.8s --- PSA = %.0f %%", deal_name(deal), m->mb_vprepay[1]);
  if (m && m->hd.mb_n_vdefault >= 1 && m->mb_vdefault) {
    std::fprintf(fp, " ;   Default= %.1f %%", m->mb_vdefault[1]);
    // For this type elements 2 and 3 of the default vector are read as the start and end, not as
    // further rates.
    if (m->hd.mb_def_type == kZeroToMaturityDefaults)
      std::fprintf(fp, "  Start=%.0f  End=%.0f", m->mb_vdefault[2], m->mb_vdefault[3]);
    // A default vector without a severity vector leaves the severity out.
    if (m->mb_vseverity) std::fprintf(fp, " ;   Severity= %.0f %%", m->mb_vseverity[1]);
  }
  // Written even when there is no pool block, so the report lines below always begin on a line of
  // their own.
  std::fputc('\n', fp);
}

const char *class_label(const cmo_class *c) { return cm_longname(&c->class_name); }

// Each class column is 14 characters wide in all three header rows, matching the blank plus
// 13-character amount that write_debt_service_wrec prints. The fixed part before the columns is 20
// characters after the name, as in start_period_line. A width changed in one place must change in
// the others.
void write_wdn_headers(cmop deal, FILE *fp) {
  const char *name = deal_name(deal);
  const classp first = deal->items.cmo_classp_list;
  std::fprintf(fp, "%-8.8s Wdn :::\n", name);
  std::fprintf(fp, "%-8.8s Wdn Per       Pay  ", name);
  // The header rows and the amount lines walk the same class list in the same order; that alone
  // ties an amount to its heading.
  for (classp c = first; c; c = c->class_next) std::fputs("     Writedown", fp);
  std::fprintf(fp, "\n%-8.8s Wdn  #       Date  ", name);
  for (classp c = first; c; c = c->class_next) std::fprintf(fp, "        %6.6s", class_label(c));
  std::fprintf(fp, "\n%-8.8s Wdn ---     -----  ", name);
  for (classp c = first; c; c = c->class_next) std::fputs("     ---------", fp);
  std::fputc('\n', fp);
}

// The collateral lines' column headers, in the run's first period.
void write_collateral_headers(cmop deal, FILE *fp) {
  const char *name = deal_name(deal);
  std::fprintf(fp, "%-8.8s ... :::\n", name);
  std::fprintf(fp,
               "%-8.8s ... Per       Pay       Beginning      Interest     Principal     Principal "
               "    Principal     Principal     Principal     Principal      Cashflow\n",
               name);
  std::fprintf(fp,
               "%-8.8s ...  #       Date         Balance           Net           Net     Scheduled "
               "      Prepaid    Liquidated     Recovered     Writedown           Net\n",
               name);
  std::fprintf(fp,
               "%-8.8s ... ---     -----       ---------     ---------      --------      -------- "
               "    ---------       -------     ---------     ---------     ---------\n",
               name);
}

// The open report with the line of the period begun (deal name, tag, period, date), after the
// tag's column headers in the run's first period; NULL when the report is not open or in a
// present-value sub-run.
FILE *start_period_line(cmop deal, const char *tag, void (*headers)(cmop, FILE *)) {
  FILE *fp = cm_period_run(deal).dsr.fp;
  // Tested before the headers, so a present-value sub-run adds neither headings nor amounts to the
  // report. Both callers take the null as the sign to write nothing.
  if (!fp || deal->run.class_pv_mode == kPvSubRun) return nullptr;
  // The caller's own header function is passed in because the writedown and collateral lines have
  // different columns, and each kind of line gets its headings separately in the first period.
  if (deal->curper == deal->clock.startper) headers(deal, fp);
  char date[24] = "";
  fmt_yyyymmdd(date, deal->curdate, kDateLayoutDayMonYear);
  // The line is left open without a newline; the caller appends its amounts and ends it. A
  // DD-Mon-YYYY date is 11 characters, which is exactly the field's width.
  std::fprintf(fp, "%-8.8s %s %3d %11.11s", deal_name(deal), tag, deal->curper, date);
  return fp;
}

} // namespace

FILE *cm_create_report_file(cmop deal, const char *ext) {
  const std::string file = deal->deal_name + "." + ext;
  FILE *fp = locase_fopen(file.c_str(), "w");
  if (!fp) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_UNABLE_TO_OPEN_REPORT, "", "");
    // Reached only if the fatal error call comes back; the caller then holds a null handle, which
    // the line writers treat as no report.
    return nullptr;
  }
  write_header(deal, fp);
  return fp;
}

void cm_open_debt_service_report(cmop deal) {
  cm_report_file &dsr = cm_period_run(deal).dsr;
  if (dsr.fp) std::fclose(dsr.fp);
  // The handle is cleared before the new file is made, so that a failure in cm_create_report_file
  // cannot leave a closed handle behind to be written to or closed again.
  dsr.fp = nullptr;
  dsr.fp = cm_create_report_file(deal, "dsr");
}

void write_debt_service_wrec(cmop deal) {
  FILE *fp = start_period_line(deal, "Wdn", write_wdn_headers);
  if (!fp) return;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next)
    std::fprintf(fp, " %13.2f", c->class_writedown);
  std::fputc('\n', fp);
}

void write_debt_service_crec(cmop deal) {
  FILE *fp = start_period_line(deal, "...", write_collateral_headers);
  if (!fp) return;
  std::fprintf(fp, " %13.2f %13.2f %13.2f", cm_coll_prev_bal(deal, 0), cm_coll_int(deal, 0, 0),
               cm_coll_princ(deal, 0, 0));
  // The order of these items must follow the headings from Scheduled to Writedown; the net loss
  // item fills the Writedown column. With the three amounts before and the cash flow after, the
  // line has nine columns.
  for (const int32_t item : {CMO_COLL_P_SCHEDULED, CMO_COLL_P_PREPAID, CMO_COLL_P_LIQUIDATED,
                             CMO_COLL_P_RECOVERED, CMO_COLL_P_NET_LOSS})
    std::fprintf(fp, " %13.2f", cm_coll_p_misc(deal, item, 0, 0));
  std::fprintf(fp, " %13.2f\n", cm_coll_cf(deal, 0, 0));
}

void cm_close_all_debug_files(cmop deal) {
  cmo_period_run &pr = cm_period_run(deal);
  for (cm_report_file *f : {&pr.dsr, &pr.prn}) {
    if (f->fp) std::fclose(f->fp);
    // Clearing the handle makes a second call harmless and makes later period lines skip the
    // closed report.
    f->fp = nullptr;
  }
}
