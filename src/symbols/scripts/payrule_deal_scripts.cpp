// The PAYRULE scripts of a deal: each is held by the rule block written as a script, and the
// sections of its CLASSIC statements sit in the deal's list of payment-rule sections. Here they
// are released, and searched for the statement that takes the collection account over.
#include "deal/items/payrules.h"
#include "symbols/scripts/payrule_script.h"

namespace {

// Calls `visit` with every rule block of the deal's sections until it answers true; returns
// that block, or NULL.
template <class Visit> payrule *find_block(cmop deal, Visit &&visit) {
  cmo_rule_fields &rf = deal->items.rules;
  for (paysect *chain : {rf.main, rf.pending_payrules})
    for (paysect *s = chain; s; s = s->ps_next)
      for (payrule *b = s->ps_blocks; b; b = b->pb_next)
        if (visit(b)) return b;
  return nullptr;
}

bool holds_distrib(const scriptnode *list) {
  for (const scriptnode *n = list; n; n = n->next) {
    if (n->kind == CM_SNODE_KIND && n->number == CM_PAYRULE_DISTRIB && n->payload) return true;
    if (holds_distrib(n->child) || holds_distrib(n->child2)) return true;
  }
  return false;
}

bool script_holds_distrib(const scrhdl *h) {
  if (holds_distrib(h->top_node)) return true;
  for (const scrhdl *f = h->first_fcn; f; f = f->next_fcn)
    if (script_holds_distrib(f)) return true;
  return false;
}

// Takes the section out of whichever chain holds it; false when none does.
bool unlink_section(cmop deal, paysect *section) {
  cmo_rule_fields &rf = deal->items.rules;
  for (paysect **link : {&rf.main, &rf.pending_payrules})
    for (; *link; link = &(*link)->ps_next)
      if (*link == section) {
        *link = section->ps_next;
        section->ps_next = nullptr;
        return true;
      }
  return false;
}

// Releases the scripts that the section's blocks hold, then the section.
void free_classic_section(cmop deal, paysect *section) {
  if (!unlink_section(deal, section)) return;
  for (payrule *b = section->ps_blocks; b; b = b->pb_next) {
    auto *script = static_cast<scrhdlp>(b->pb_script);
    b->pb_script = nullptr;
    cm_free_script_handle(deal, &script);
  }
  cm_free_paysect(deal, &section);
}

} // namespace

void cm_free_script_payrulenode(cmop deal, scrhdlp, scriptnodep node) {
  payrule_script_info *info = node->payload;
  for (payrule_target *t : info->target_groups)
    while (t) {
      payrule_target *next = t->next;
      delete t;
      t = next;
    }
  info->target_groups.clear();
  free_expr_slot(info->amount);
  info->from_record.reset();
  if (info->classic_section) free_classic_section(deal, info->classic_section);
  info->classic_section = nullptr;
}

bool script_distrib_collection(cmop deal) {
  return find_block(deal, [](const payrule *b) {
           return b->pb_script && script_holds_distrib(static_cast<const scrhdl *>(b->pb_script));
         }) != nullptr;
}

void cm_free_payrule_scripts(cmop deal) {
  // Releasing a script takes its CLASSIC sections out of the chains, so the search starts again
  // after every release.
  while (payrule *b = find_block(deal, [](const payrule *r) { return r->pb_script != nullptr; })) {
    auto *script = static_cast<scrhdlp>(b->pb_script);
    b->pb_script = nullptr;
    cm_free_script_handle(deal, &script);
  }
}
