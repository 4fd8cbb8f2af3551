// The entity-number error wrappers and the currency reporter. All wrappers follow one rule
// (entity_errdie): write the message, stay silent with a negative error-check level, else raise
// it as a fatal error inside the graded-check bracket.
#include "deal/errors/entity_errors.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/items/rule_args.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kTrancheFmt = "Bad tranche# %d ";
constexpr const char *kBlockFmt = "Bad block# %d ";
constexpr const char *kArgKeywordFmt = "Bad use of %s keyword in a payment rule.";
constexpr const char *kClassFmt = "Bad class# %d ";
constexpr const char *kSchedFmt = "Bad schedule # %d.";
constexpr const char *kSchedExceedsFmt = "  Exceeds number of schedules parsed from CDI (%d).";
constexpr const char *kArgsectFmt = "Bad arg sect# %d ";
constexpr const char *kIndexFmt = "Bad index# %d ";
constexpr const char *kGroupFmt = "can't find GROUP# %d ";
constexpr const char *kCurrencyFmt =
    "Deal %.200s referenced a currency without specifying a DEAL_CURRENCY";


// The one rule of the entity wrappers. `write` fills a message buffer of CMO_MSGBUF_SIZE bytes.
template <class Write>
int entity_errdie(cmop deal, Write write) {
  if (!deal) {
    char local[CMO_MSGBUF_SIZE];
    write(local);
    return cm_errdie(nullptr, 0, nullptr, local, "", "");
  }
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  write(e->msgbuf);
  if (e->errchk_level < 0) return 0;
  cmo_error_checking_scope bracket(deal);
  cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
  return 0;
}

// A wrapper whose message is one of the numbered formats above.
int numbered_errdie(cmop deal, const char *fmt, int32_t number) {
  return entity_errdie(deal,
                       [&](char *buf) { std::snprintf(buf, CMO_MSGBUF_SIZE, fmt, number); });
}

} // namespace

int cm_tranche_errdieno(cmop deal, int32_t number) {
  return numbered_errdie(deal, kTrancheFmt, number);
}

int cm_block_errdieno(cmop deal, int32_t number) {
  const int32_t key = number - PRA_CODE_ARGKEY_FIRST;
  if (key < 0 || key >= ARGKEY_COUNT) return numbered_errdie(deal, kBlockFmt, number);
  return entity_errdie(deal, [&](char *buf) {
    std::snprintf(buf, CMO_MSGBUF_SIZE, kArgKeywordFmt, argkey_list[key]);
  });
}

int cm_class_errdieno(cmop deal, int32_t number) {
  return numbered_errdie(deal, kClassFmt, number);
}

int cm_sched_errdieno(cmop deal, int32_t number) {
  const int32_t parsed = deal ? deal->n_cdi_schedules : 0;
  return entity_errdie(deal, [&](char *buf) {
    const int n = std::snprintf(buf, CMO_MSGBUF_SIZE, kSchedFmt, number);
    if (number > parsed && n > 0 && n < CMO_MSGBUF_SIZE)
      std::snprintf(buf + n, CMO_MSGBUF_SIZE - n, kSchedExceedsFmt, parsed);
  });
}

int cm_argsect_errdieno(cmop deal, int32_t number) {
  return numbered_errdie(deal, kArgsectFmt, number);
}

int cm_index_errdieno(cmop deal, int32_t number) {
  return numbered_errdie(deal, kIndexFmt, number);
}

int cm_group_errdieno(cmop deal, int32_t number) {
  return numbered_errdie(deal, kGroupFmt, number);
}

int cm_deal_currency_errdie(cmop deal) {
  char msg[CMO_MSGBUF_SIZE];
  std::snprintf(msg, sizeof msg, kCurrencyFmt, deal ? deal->deal_name.c_str() : "");
  return cm_errdie(deal, 0, nullptr, msg, "", "");
}
