// PNOTE records of commercial loans (see parser/features/promissory_notes.h).
#include "parser/features/promissory_notes.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/collateral/collateral_rolldown.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

const char CMO_MSG_PNOTE_BEFORE_LOAN[] = "PNOTE record not allowed before main asset info line";
const char CMO_MSG_PNOTE_DUPLICATED_TAG[] = "duplicated PNOTE tag";
const char CMO_MSG_PNOTE_TAG_NOT_FOUND[] = "PNOTE tag \"%s\" not found in CDI";
const char CMO_MSG_PNOTE_BAD_TRANCHE[] = "\"%s\" is not a valid tranche name";
const char CMO_MSG_PNOTE_ASSOC_TWICE[] = "Duplicated ASSOC_TR definition for a PNOTE";
const char CMO_MSG_PNOTE_TRANCHE_TAKEN[] = "Tranche \"%s\" is already associated with another PNOTE";

namespace {

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message, "", "");
}

// A tag read from the record, released on every way out unless a new note takes it.
struct tag_text {
  cmop deal;
  char *text;
  ~tag_text() { cmo_release(deal, text); }
  char *take() {
    char *t = text;
    text = nullptr;
    return t;
  }
};

// A new note at the end of the loan's list, with its own pool record, whose loan attributes
// point back at the note.
cmo_pnote *new_note(cmop deal, cmo_pnote **slot, pool *loan, tag_text &tag) {
  cmo_pnote *note = cmo_alloc_record<cmo_pnote>(deal);
  if (!note) return nullptr;
  *slot = note;
  note->tag = tag.take();
  note->loan = loan;
  note->pip = cm_new_pip(deal);
  if (!note->pip) return nullptr;
  if (loanattr *own = cm_pars_make_loanattrp(deal, note->pip)) own->la_pnote_list = note;
  return note;
}

// The note of the tag in the loan's list: an existing one, or a new one in the deal file.
cmo_pnote *note_of(cmop deal, pool *loan, int is_new, tag_text &tag) {
  loanattr *attr = cm_pars_make_loanattrp(deal, loan);
  if (!attr) return nullptr;
  cmo_pnote **slot = &attr->la_pnote_list;
  for (; *slot; slot = &(*slot)->next) {
    if (std::strcmp((*slot)->tag, tag.text) != 0) continue;
    if (is_new) fatal(deal, CMO_MSG_PNOTE_DUPLICATED_TAG);
    return *slot;
  }
  if (!is_new) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PNOTE_TAG_NOT_FOUND, tag.text);
    return nullptr;
  }
  return new_note(deal, slot, loan, tag);
}

// ASSOC_TR <tranche>: ties the note to the tranche, each of them once.
void associate_tranche(cmop deal, cmo_pnote *note) {
  if (!pars_maybe_word(deal, "ASSOC_TR")) return;
  cmo_itemname field;
  cm_pars_Xtrname(deal, &field);
  const std::string name = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  trp t = get_tranche_trp_choice(deal, name.c_str());
  if (!t) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PNOTE_BAD_TRANCHE, name.c_str());
    return;
  }
  if (note->trno > 0) {
    fatal(deal, CMO_MSG_PNOTE_ASSOC_TWICE);
    return;
  }
  if (t->t_pnote) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PNOTE_TRANCHE_TAKEN, name.c_str());
    return;
  }
  t->t_pnote = note;
  note->trno = t->t_trno;
  ++deal->coll.n_pnote_assoc;
}

} // namespace

void pars_pnote_info(cmop deal, pool *loan, int is_new) {
  if (!loan) {
    fatal(deal, CMO_MSG_PNOTE_BEFORE_LOAN);
    return;
  }
  pars_skip_blanks(deal);
  tag_text tag{deal, pars_string2(deal, '"')};
  if (!tag.text) return;
  int line_kind = 'M';
  if (pars_peek_len(deal, "SCHEDULE")) {
    line_kind = 'S';
    is_new = 0; // a schedule revisits a note the deal file made
  }
  cmo_pnote *note = note_of(deal, loan, is_new, tag);
  if (!note || !note->pip) return;
  if (!is_new) cm_roll_down_real_collat_info(deal, note->pip);
  else associate_tranche(deal, note);
  // The collateral-line parser starts by stepping over the line's kind character.
  --deal->rec_cursor;
  cmo_pars_collat_line_to_pip(deal, &note->pip, 0, is_new, line_kind, nullptr, nullptr);
}
