#!/usr/bin/env python3
"""Checks the source tree's layout: every folder of src/ is described in the README's Layout
section, and no layer includes a header of a layer above it except through the callback
protocols or the listed exceptions below. Exits 1 with one line per fault."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')

# The layers from the lowest up. The clock sits between the deal record it reads and the
# parser that uses it; pool data is read by the collateral runs; the interface and the
# command-line program sit on top of everything.
LAYERS = ['util', 'expr', 'datapipe', 'deal', 'clock', 'parser', 'symbols', 'pooldata',
          'collateral', 'payment', 'analytics', 'api', 'tool']
RANK = {name: i for i, name in enumerate(LAYERS)}

# Headers every layer may include: the public C records (settings, error information, dates,
# currencies) that internal records embed, and the expression-callback protocol through which
# the parser's formula front end asks the deal's symbol and function families for values.
OPEN_HEADERS = [
    (re.compile(r'^api/ocmo[a-z_]*\.h$'), 'the public C records'),
    (re.compile(r'^symbols/functions/deal_callbacks\.h$'), 'the expression-callback protocol'),
]

# Includes that still run upward, each with why it is there.
EXCEPTIONS = {
    ('analytics/stats/calendar_methods.cpp', 'api/support/forced_conventions.h'):
        "the statistics of the first tranche find the handle's forced business centre",
    ('deal/items/payrules.cpp', 'parser/sections/shifting_interest.h'):
        "a rule's shifting-interest clause records are released with the rule",
    ('util/business_days.cpp', 'deal/record/deal.h'):
        'the business-day roll of a deal reads its no-roll switch',
    ('util/deal_daycount.cpp', 'deal/errors/errdie.h'):
        "a deal's day count reports a bad method through the deal's error routine",
    ('deal/record/deal.h', 'clock/clock_fields.h'):
        'the deal record embeds the clock fields by value',
    ('deal/record/deal.h', 'parser/driver/deal_header_fields.h'):
        'the deal record embeds the deal-header facts by value',
    ('deal/record/deal.h', 'parser/front/front_state_fields.h'):
        "the deal record embeds the formula front end's state by value",
    ('parser/front/arg_types_collateral.cpp', 'symbols/collateral/coll_usage.h'):
        "the argument parser records what a formula's COLL items need of the collateral runs",
    ('deal/record/deal.h', 'symbols/functions/symbol_fields.h'):
        "the deal record embeds its expression name-list marks by value",
    ('deal/record/deal_alloc.cpp', 'parser/lexer/numbers.h'):
        "a deal's set-up fills the number reader's character classes once for the process",
    ('deal/input/record_reader.cpp', 'parser/lexer/parse_cursor.h'):
        'the value-record readers (a record holding one number, date or keyword) move the cursor',
    ('deal/input/record_reader.cpp', 'parser/lexer/numbers.h'):
        'the value-record readers read a number',
    ('deal/input/record_reader.cpp', 'parser/lexer/integers_dates.h'):
        'the value-record readers read an integer or a date',
    ('deal/input/record_reader.cpp', 'parser/lexer/keywords.h'):
        'the value-record readers read a true/false, interest-method or frequency word',
    ('deal/input/macros.cpp', 'parser/lexer/parse_cursor.h'):
        'macro references and their arguments are read with the cursor',
    ('deal/input/macros.cpp', 'parser/front/expr_wrappers.h'):
        'a dynamic macro evaluates its formula',
    ('deal/input/file_location.cpp', 'api/recorder/call_recorder.h'):
        'every file a deal opens is written to the call recording',
    ('deal/errors/errdie.cpp', 'api/recorder/call_recorder.h'):
        'every error is written to the call recording',
    ('deal/items/abssum_ids.cpp', 'parser/lexer/keywords.h'):
        'the ABS summary identifier table is read with the keyword reader',
    ('deal/items/abssum_ids.cpp', 'parser/driver/deal_header.h'):
        "an identifier's deal types are checked against the deal's category and asset-key words",
    ('deal/items/credits.cpp', 'parser/features/daycount_rates.h'):
        'deal-item records release the interest-rate records they own',
    ('deal/items/record_vectors.cpp', 'parser/tranches/class_records.h'):
        'the automatic class tree is made by the class builder, as the CLASS record makes classes',
    ('deal/items/item_records.cpp', 'parser/lexer/item_names.h'):
        'item records take their names through the long-name encoding',
    ('deal/items/pool_membership.cpp', 'parser/front/expr_eval.h'):
        "a subset group's membership is a formula evaluated through the deal's one door",
    ('clock/block_dates.cpp', 'parser/front/expr_eval.h'):
        "a block's INTPAY_WHEN condition is evaluated at the period a date walk asks about",
    ('deal/runstate/cashflow_types.cpp', 'clock/block_dates.h'):
        "a floater clamp finds the index-need date of the block's next pay date",
    ('deal/runstate/cashflow_types.cpp', 'clock/deal_clock.h'):
        "a floater clamp starts from the deal's next pay date",
    ('deal/runstate/schedule_met.cpp', 'clock/clock_setup.h'):
        'the schedule-met test steps the deal clock and forward settlement resets it',
    ('deal/runstate/treasury_rates.cpp', 'clock/deal_clock.h'):
        "a Treasury look-up reads the deal's pay day of the period",
    ('deal/runstate/memory_blocks.cpp', 'collateral/calculator/block_defaults.h'):
        "every new memory block starts from the loan calculator's block defaults",
    ('deal/runstate/arm_coupons.cpp', 'collateral/calculator/block_defaults.h'):
        "the coupon projection's block starts from the loan calculator's block defaults",
    ('deal/runstate/loan_work.cpp', 'collateral/calculator/amort_start.h'):
        "restoring a saved mode recomputes the payment when amortisation has started",
    ('deal/runstate/loan_work.cpp', 'collateral/calculator/conversions.h'):
        "restoring a saved mode converts the period's prepayment and default rates",
    ('deal/runstate/arm_coupons.cpp', 'collateral/calculator/arm_resets.h'):
        "the coupon projection steps the loan calculator's coupon resets",
    ('deal/runstate/arm_coupons.cpp', 'collateral/conversion/arm_conversion.h'):
        "the coupon projection takes the pool's ARM step terms by the collateral conversion",
    ('deal/runstate/prepay_curves.cpp', 'collateral/calculator/loan_callback.h'):
        "the callback set-up installs the loan calculator's per-period callback",
    ('parser/define/define_prepay.cpp', 'symbols/scripts/script_handle.h'):
        'a later PRIMARY PREPAY SCRIPT releases the one it replaces',
    ('symbols/scripts/script_lister.cpp', 'payment/rules/debugger_seams.h'):
        "a stepping script's statement is shown on the deal debugger's output",
    ('symbols/scripts/script_exec.cpp', 'payment/rules/calc_variables.h'):
        "a script's #var assignment stores through the CALCULATE store, as a rule's entry does",
    ('symbols/scripts/script_exec.cpp', 'payment/rules/debug_names.h'):
        "a script's PRINT writes its value as the rule trace names values",
    ('symbols/scripts/script_exec.cpp', 'payment/rules/debugger_seams.h'):
        "a script's PRINT writes to the deal debugger's output",
    ('parser/derivation/subset_membership.cpp', 'collateral/run/collat_definevars.h'):
        "the post-parse pass resets period 0 of the COLLAT define-variables before the pools add in",
    ('parser/derivation/subset_membership.cpp', 'symbols/collateral/collat_definevar_accum.h'):
        "the post-parse pass adds each pool's parse-time values into the COLLAT define-variables",
    ('parser/collateral/phase_lines.cpp', 'collateral/clustering/pool_accumulator.h'):
        "a phase loan's own terms are the balance-weighted average of its phases, as a cluster's",
    ('parser/collateral/phase_lines.cpp', 'collateral/clustering/weighted_average.h'):
        "a phase loan's own terms are the balance-weighted average of its phases, as a cluster's",
    ('parser/collateral/phase_lines.cpp', 'collateral/clustering/contrib_frac.h'):
        "the phases' contribution type is the first phase's, as a cluster's first member's",
    ('parser/derivation/tranche_index_dependencies.cpp', 'collateral/groups/group_associations.h'):
        "a group's indexes reach the tranches whose blocks lie in groups not independent of it",
    ('parser/validation/exchange_checks.cpp', 'collateral/groups/group_associations.h'):
        "an exchange tranche must lie in a group not independent of a group of its originals",
    ('parser/define/define_prepay.cpp', 'symbols/scripts/prepay_deal_scripts.h'):
        "a DEFINE PREPAY SCRIPT definition keeps its parsed script on the deal",
    ('deal/record/teardown.cpp', 'symbols/scripts/prepay_deal_scripts.h'):
        "a deal's PREPAY scripts, their text and debug file are released with the deal",
    ('symbols/scripts/prepay_store.cpp', 'collateral/calculator/conversions.h'):
        "a PREPAY statement's prepayment unit becomes the period's SMM through the calculator's conversion",
    ('symbols/scripts/prepay_store.cpp', 'collateral/calculator/work_setup.h'):
        "a PREPAY recovery lag reinitialises the loan's lagged vectors",
    ('symbols/scripts/prepay_store.cpp', 'collateral/run/run_setup.h'):
        "a PREPAY recovery lag too long for the run's vectors is the run's vector-size error",
    ('deal/record/teardown.cpp', 'symbols/scripts/payrule_script.h'):
        "a deal's PAYRULE scripts are released with its rule blocks, which hold them",
    ('symbols/scripts/payrule_exec.cpp', 'payment/actions/pay_block.h'):
        "an xxPAY statement pays each block target by the single-block pay action",
    ('symbols/scripts/payrule_exec.cpp', 'payment/classes/class_payments.h'):
        "an xxPAY statement pays each class target by the class pay action",
    ('symbols/scripts/payrule_exec.cpp', 'payment/classes/class_allocations.h'):
        "DISTRIB_FROM_COLLECTION_TO_CLASSES tips the collection account into the classes",
    ('symbols/scripts/payrule_exec.cpp', 'payment/rules/debugger_seams.h'):
        "PAYRULE statements trace to, and hand their debug mode over to, the deal debugger",
    ('symbols/scripts/payrule_exec.cpp', 'payment/rules/rule_interpreter.h'):
        "a CLASSIC statement runs its section through the rule interpreter",
    ('symbols/scripts/payrule_exec.cpp', 'payment/support/class_tree_refresh.h'):
        "REFRESH_CLASS_TREE recomputes the class trees",
    ('parser/children/child_pool_link.cpp', 'collateral/run/run_setup.h'):
        "a child deal's collateral cash-flow structures are set up when it first backs a pool",
    ('symbols/scripts/payrule_exec.cpp', 'payment/actions/accrual_pay.h'):
        "an ACCRETE statement books its accretion as the accrual pay actions do",
    ('deal/record/teardown.cpp', 'pooldata/cdl/cdl_file.h'):
        "a deal's loan-data file and its pool-number table are released with the deal",
    ('analytics/stats/dm_index.cpp', 'api/support/index_dependency.h'):
        "the discount margin's index lag is the lag the tranche's first floating block reports",
    ('deal/runstate/snapshots.cpp', 'payment/trading/trading_state.h'):
        "a snapshot tells whether the rules traded collateral since its freeze",
    ('parser/tranches/group_pool_amounts.cpp', 'symbols/collateral/loan_rate.h'):
        "a WACIO strip's share of a pool weighs the pool's net rate",
}

INCLUDE = re.compile(r'\s*#\s*include\s+"([a-z_]+)/([^"]+)"')


def layout_folders(readme):
    """The folders named in backticks in the README's Layout section."""
    text = open(readme, encoding='utf-8').read()
    section = re.search(r'^## Layout\n(.*?)(?=^## )', text, re.S | re.M)
    if not section:
        return None
    return set(re.findall(r'`(src/[a-z_/]+?)/?`', section.group(1)))


def source_folders(src):
    folders = set()
    for d, _, files in os.walk(src):
        if any(f.endswith(('.h', '.cpp', '.c')) for f in files):
            folders.add(os.path.relpath(d, ROOT))
    folders.discard('src')
    return folders


def upward_includes(src):
    faults = []
    used = set()
    for d, _, files in os.walk(src):
        for f in sorted(files):
            path = os.path.join(d, f)
            rel = os.path.relpath(path, src)
            layer = rel.split('/')[0]
            if layer not in RANK:
                continue
            for n, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
                m = INCLUDE.match(line)
                if not m or m.group(1) not in RANK or RANK[m.group(1)] <= RANK[layer]:
                    continue
                header = f'{m.group(1)}/{m.group(2)}'
                if any(p.match(header) for p, _ in OPEN_HEADERS):
                    continue
                if (rel, header) in EXCEPTIONS:
                    used.add((rel, header))
                    continue
                faults.append(f'src/{rel}:{n}: {layer} includes the higher layer\'s {header}')
    for rel, header in sorted(set(EXCEPTIONS) - used):
        faults.append(f'stale exception: src/{rel} no longer includes {header}')
    return faults


def main():
    src = os.path.join(ROOT, 'src')
    faults = []
    named = layout_folders(os.path.join(ROOT, 'README.md'))
    if named is None:
        faults.append('README.md has no Layout section')
    else:
        for folder in sorted(source_folders(src) - named):
            faults.append(f'README.md Layout does not describe {folder}/')
        for folder in sorted(n for n in named if not os.path.isdir(os.path.join(ROOT, n))):
            faults.append(f'README.md Layout names {folder}/, which does not exist')
    faults += upward_includes(src)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print('layout: every folder described, no unlisted upward include')


if __name__ == '__main__':
    main()
