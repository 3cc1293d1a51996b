/*
 * Makes the rows of the summary from one analysis per log. SummaryLine gets the fix itself and
 * shares its kind, order and combed count with the JSON and text reports; its six fields must stay
 * in the header's order.
 */
#include "tools/report/summary_table.h"

#include "tools/report/fix_advice.h"
#include "tools/report/json_report.h"
#include "tools/report/report_text.h"

std::string SummaryHeader() { return "log\tkind\torder\tphase\tcombed\tfix\n"; }

std::string SummaryLine(const std::string& log_name, const ClipAnalysis& a) {
  const Fix fix = SuggestFix(a);
  const std::string order = OrderWord(ClipOrder(a));
  // A phase describes a single range, so a clip of several ranges shows "-".
  const bool one_telecine = a.segments.size() == 1 && a.segments[0].kind == ContentKind::kTelecined;
  std::string what = fix.action == FixAction::kFilter  ? fix.filter
                     : fix.action == FixAction::kNothing ? "nothing to do"
                                                         : "none suggested";
  return log_name + "\t" + ClipKind(a) + "\t" + (order.empty() ? "-" : order) + "\t" +
         (one_telecine ? std::to_string(a.segments[0].phase) : "-") + "\t" + std::to_string(CombedCount(a)) + "/" +
         std::to_string(a.frames.size()) + "\t" + what + "\n";
}
