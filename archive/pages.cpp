// SPDX-License-Identifier: MIT
#include "archive/pages.h"

#include <algorithm>

#include "results/fields.h"
#include "results/machine.h"
#include "results/plausibility.h"
#include "results/text.h"
#include "whetstone/definition.h"

namespace archive {

using results::Record;

// Builds the archive's web pages as strings, from records and summaries the caller has already
// fetched. The page functions put together a body and hand it to page(), which adds the head and
// the navigation. page() escapes the title but takes the body as finished markup, so plain text
// has to pass through html() on its way there; it makes the text displayable first and escapes it
// second. Links are built from the request's query string, so that a selection survives sorting,
// paging and a change of chart scale.
std::string html(const std::string& text) {
  return results::xmlEscape(results::displayText(text, "\xEF\xBF\xBD"));
}

// Linked by page() as /style.css. The class names here (number, note, chart, scroll, history,
// inconsistent) are those the functions below write, so a name has to change in both places.
const char* const kStylesheet = R"(body { font-family: sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border-bottom: 1px solid #ddd; padding: 0.25em 0.7em; text-align: left; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
th a { color: inherit; }
form { margin: 0.8em 0; }
form label { margin-right: 0.8em; }
pre { background: #f6f6f6; padding: 0.8em; overflow-x: auto; }
nav a { margin-right: 1em; }
img.chart { max-width: 100%; border: 1px solid #ddd; }
p.note { color: #666; }
div.scroll { overflow-x: auto; max-width: 100%; }
div.scroll table { margin: 0; }
figure.history { margin: 0.8em 0; max-width: 660px; }
figure.history svg { width: 100%; height: auto; border: 1px solid #ddd; }
abbr.inconsistent { color: #a33; font-size: 0.85em; }
td.number { white-space: nowrap; }
@media (max-width: 600px) {
  body { margin: 0.6em; }
  th, td { padding: 0.2em 0.4em; }
}
)";

namespace {

// selection: the query string of the records the page shows, which its
// JSON and CSV links keep.
std::string page(const std::string& title, const std::string& body,
                 const std::string& selection = "") {
  // "program=dhry" becomes "?program=dhry" behind both data links; without a selection they have
  // no question mark. The address is escaped as a whole, since an & between parameters has to be
  // written as an entity in an attribute.
  std::string query = selection.empty() ? "" : "?" + selection;
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         html(title) +
         "</title><link rel=\"stylesheet\" href=\"/style.css\"></head>\n"
         "<body><nav><a href=\"/\">Records</a><a href=\"/compare\">Compare machines</a>"
         "<a href=\"" + html("/api/records" + query) + "\">JSON</a><a href=\"" +
         html("/api/records.csv" + query) + "\">CSV</a></nav>\n" + body + "</body></html>\n";
}

// Escapes both texts itself, so callers pass them plain.
std::string option(const std::string& value, const std::string& shown, bool selected) {
  return "<option value=\"" + html(value) + "\"" + (selected ? " selected" : "") + ">" +
         html(shown) + "</option>";
}

using results::SortKey;

// The form's program and field-contains-text controls, as selected now.
std::string selectionFields(const PageRequest& request) {
  // An empty name stands for no choice of program and marks the option "all", whose value is empty
  // as well.
  std::string program = request.query.program ? programName(*request.query.program) : "";
  std::string fields =
      "<label>Program <select name=\"program\">" + option("", "all", program.empty());
  // These words have to equal what programName returns, or the current choice would not be marked
  // as selected.
  for (const char* p : {"whetcal", "whetform", "dhry"}) fields += option(p, p, program == p);
  fields += "</select></label><label>Field <select name=\"field\">";
  // Offers the fields marked as answers; a personal one appears only when its bit is set in
  // request.shown, so a reader is not offered a field that is hidden from them.
  for (const results::DetailField& f : results::kDetailFields)
    if (f.answer && (!results::personalBit(f) || (request.shown & results::personalBit(f))))
      fields += option(f.name, f.name, request.matchField == f.name);
  return fields + "</select></label><label>contains <input name=\"text\" value=\"" +
         html(request.matchText) +
         "\"></label><label><input type=\"checkbox\" name=\"include\" value=\"inconsistent\"" +
         (request.includeInconsistent ? " checked" : "") + "> with inconsistent records</label>";
}

// The words serve as the form's values and as the sort parameter of the links, so whatever reads
// the query must know the same ones. File, and a key without a case of its own, gives "file".
const char* sortName(SortKey key) {
  switch (key) {
    case SortKey::Rating: return "rating";
    case SortKey::Date: return "date";
    case SortKey::Program: return "program";
    default: return "file";
  }
}

// Shows the number's own text, not its value formatted anew, with the unit behind it. The result
// is plain text, which callers still have to escape.
std::string rating(const Record& r) {
  const results::Number& n = r.rating();
  return n.present ? n.text + " " + r.ratingUnit() : std::string("-");
}

// The reasons a record's figures disagree, as HTML between `separator`s,
// or "".
std::string reasonsHtml(const Record& r, const char* separator) {
  // The reasons are escaped one at a time and the separator is not, because it is markup itself:
  // "<br>" in the record's table, a line break entity in a tooltip.
  std::string text;
  for (const std::string& reason : results::inconsistencies(r))
    text += (text.empty() ? "" : separator) + html(reason);
  return text;
}

// A mark beside the rating of a record whose figures disagree, its
// reasons in the tooltip, one per line.
std::string inconsistentMark(const Record& r) {
  // The reasons are worked out from the record again here, not taken from the stored consistent
  // flag; a record without reasons gets no mark.
  std::string reasons = reasonsHtml(r, "&#10;");
  if (reasons.empty()) return "";
  return " <abbr class=\"inconsistent\" title=\"" + reasons + "\">(inconsistent)</abbr>";
}

}  // namespace

// request.start is the number of records before this page and next the cursor of the page after
// it, "" when there is none. With a start of 100 and 50 records the note reads "Records 101 to
// 150".
std::string recordsPage(const PageRequest& request, const std::vector<StoredRecord>& records,
                        const std::string& next) {
  const Query& q = request.query;
  // No total: counting a large archive would cost more than the page.
  std::string body = "<h1>Benchmark results</h1>\n<p class=\"note\">" +
                     (records.empty() ? std::string("No records")
                                      : "Records " + std::to_string(request.start + 1) + " to " +
                                            std::to_string(request.start + (long long)records.size())) +
                     (q.program || !q.matches.empty() ? " of the selection" : "") + ".</p>\n";
  if (!q.includeInconsistent)
    body += "<p class=\"note\">The ranking leaves out records whose own figures disagree "
            "(a rating edited by hand, for example); tick \"with inconsistent records\" to "
            "see them.</p>\n";
  // The form sends neither an offset nor a cursor, so a changed selection begins at its first page
  // again.
  body += "<form method=\"get\" action=\"/\">" + selectionFields(request) +
          "<label>Sort <select name=\"sort\">";
  for (SortKey k : {SortKey::Rating, SortKey::Date, SortKey::Program, SortKey::File})
    body += option(sortName(k), sortName(k), q.sort == k);
  body +=
      std::string("</select></label><label><input type=\"checkbox\" name=\"reverse\" value=\"1\"") +
      (q.reverse ? " checked" : "") + "> reversed</label><button>Show</button></form>\n";

  // Column headings sort by their column; the rest of the selection stays.
  std::string base = request.queryString;
  // The current column's link adds reverse=1 unless the order is reversed already, so repeated
  // clicks go back and forth. Another column's link starts unreversed. Since sort is appended to
  // base, base must not hold a sort of its own: HttpRequest::param would return that earlier one.
  auto sortLink = [&](const char* key, const char* shown) {
    // One side is made a std::string so that the characters are compared and not the two pointers.
    bool current = std::string(sortName(q.sort)) == key;
    std::string href = "/?" + base + (base.empty() ? "" : "&") + "sort=" + key +
                       (current && !q.reverse ? "&reverse=1" : "");
    return std::string("<a href=\"") + html(href) + "\">" + shown + "</a>";
  };
  body += "<div class=\"scroll\"><table><thead><tr><th>Machine</th><th>CPU</th><th>Clock MHz</th><th>" +
          sortLink("program", "Program") + "</th><th>" + sortLink("rating", "Rating") + "</th><th>" +
          sortLink("date", "Date") + "</th></tr></thead><tbody>\n";
  for (const StoredRecord& s : records) {
    const Record& r = s.record;
    std::string link = "/records/" + std::to_string(s.id);
    // The machine's name leads to the machine's page, the rating to the record's own. A record
    // without a PC model still needs a text to click on, hence "(unnamed)".
    body += "<tr><td><a href=\"" + machineHref(r) + "\">" +
            html(r.pcModel.empty() ? "(unnamed)" : r.pcModel) + "</a></td><td>" + html(r.cpu) +
            "</td><td>" + html(r.clockMhz) + "</td><td>" + programName(r.program) +
            "</td><td class=\"number\"><a href=\"" + link + "\">" + html(rating(r)) + "</a>" +
            inconsistentMark(r) + "</td><td>" +
            std::to_string(r.month) +
            "/" + std::to_string(r.year) + "</td></tr>\n";
  }
  body += "</tbody></table></div>\n<p>";
  // The next page continues from this one's cursor; the previous one is
  // found by its offset.
  std::string order = std::string("sort=") + sortName(q.sort) + (q.reverse ? "&reverse=1" : "");
  // Unlike the headings' links, these repeat the order in force, reversal included; a cursor or an
  // offset means something only within the order it was made for.
  auto pageLink = [&](const std::string& at, const char* shown) {
    std::string href = "/?" + base + (base.empty() ? "" : "&") + order + at;
    return std::string("<a href=\"") + html(href) + "\">" + shown + "</a> ";
  };
  long long start = request.start;
  // With 50 records a page, a start of 120 leads back to offset 70, and a start of 30 to 0 instead
  // of a negative offset.
  if (start > 0)
    body += pageLink("&offset=" + std::to_string(start > q.limit ? start - q.limit : 0),
                     "Previous page");
  // The cursor goes into the address as it stands: html() escapes it for the markup, not for a
  // URL, so it has to consist of characters a query may hold.
  if (!next.empty()) body += pageLink("&after=" + next, "Next page");
  body += "</p>\n";
  if (!records.empty()) {
    // Repeats the selection, order, limit and position of this page, so that the chart draws the
    // records of the table. The position is the cursor if the page was asked for by one, otherwise
    // the offset.
    std::string chart = "/chart.svg?" + base + (base.empty() ? "" : "&") +
                        "sort=" + sortName(q.sort) + (q.reverse ? "&reverse=1" : "") +
                        (request.after.empty() ? "&offset=" + std::to_string(q.offset)
                                               : "&after=" + request.after) +
                        "&limit=" + std::to_string(q.limit);
    // A log scale keeps slow machines visible beside fast ones.
    bool log = request.logScale;
    // Linear is the default and needs no parameter; the logarithmic chart is asked for with
    // scale=log.
    std::string scaled = chart + (log ? "&scale=log" : "");
    // The same page with the other scale. It keeps the cursor or offset, so the reader stays at
    // these records.
    std::string other = "/?" + base + (base.empty() ? "" : "&") + order +
                        (request.after.empty() ? "&offset=" + std::to_string(q.offset)
                                               : "&after=" + request.after) +
                        (log ? "" : "&scale=log");
    body += "<h2>Chart of these records</h2>\n<p><a href=\"" + html(other) + "\">" +
            (log ? "Linear scale" : "Logarithmic scale") + "</a> <a href=\"" + html(scaled) +
            "\">The chart alone</a></p>\n<img class=\"chart\" src=\"" + html(scaled) +
            "\" alt=\"chart of the records above\">\n";
  }
  // The JSON and CSV links get the selection and its order but no position, so they are not tied
  // to the page being read.
  return page("Benchmark results", body, base + (base.empty() ? "" : "&") + order);
}

// shown holds a bit for each personal field the reader may see. standing may be null, for a record
// that has no place in the ranking.
std::string recordPage(const StoredRecord& s, results::PersonalFields shown,
                       const Standing* standing) {
  const Record& r = s.record;
  // Without a PC model the title falls back to the record's number, such as "Record 12 - dhry".
  std::string title =
      (r.pcModel.empty() ? std::string("Record ") + std::to_string(s.id) : r.pcModel) + " - " +
      programName(r.program);
  std::string body = "<h1>" + html(title) + "</h1>\n<div class=\"scroll\"><table>";
  // Escapes name and value, so a row holds plain text. The rows for the machine and the figures
  // contain markup and are therefore written out by hand.
  auto row = [&](const std::string& name, const std::string& value) {
    body += "<tr><th>" + html(name) + "</th><td>" + html(value) + "</td></tr>\n";
  };
  body += "<tr><th>machine</th><td><a href=\"" + machineHref(r) + "\">" +
          html(results::MachineIdentity::of(r).name()) + "</a></td></tr>\n";
  row("program", programName(r.program));
  row("month", std::to_string(r.month) + "/" + std::to_string(r.year));
  // The rows come from the table of fields, each value read through a pointer to member, so a
  // field added there appears here by itself. A personal field whose bit is not in shown is passed
  // over.
  for (const results::DetailField& f : results::kDetailFields)
    if (!results::personalBit(f) || (shown & results::personalBit(f))) row(f.name, r.*f.member);
  row("rating", rating(r));
  std::string reasons = reasonsHtml(r, "<br>");
  body += "<tr><th>figures</th><td>" +
          (reasons.empty() ? std::string("consistent") : "inconsistent: " + reasons) +
          "</td></tr>\n";
  // A record with a standing gets its shares. One without is explained when its figures disagree,
  // and otherwise has no such row.
  if (standing && standing->records > 0) {
    // Whole-number division rounds down, so 2 of 3 gives 66 %; a whole of 0 gives 0 and is not
    // divided by.
    auto percent = [](long long part, long long whole) {
      return std::to_string(whole ? part * 100 / whole : 0) + " %";
    };
    std::string text = std::string("faster than ") + percent(standing->slower, standing->records) +
                       " of the " + std::to_string(standing->records) + " " +
                       programName(r.program) + " records";
    // The share within the same CPU needs at least two records with it; with one there would be
    // nothing to compare.
    if (standing->sameCpu > 1 && !standing->cpu.empty())
      text += ", and than " + percent(standing->slowerSameCpu, standing->sameCpu) + " of the " +
              std::to_string(standing->sameCpu) + " with CPU " + standing->cpu;
    row("standing", text);
  } else if (!reasons.empty()) {
    row("standing", "not ranked: its figures disagree");
  }
  row("file", r.file + ":" + std::to_string(r.line));
  row("uploaded", s.uploaded);
  row("hash", s.hash);
  // The raw text line by line, so that its line ends stay line ends.
  std::string raw;
  // "ab\r\ncd" becomes "ab\ncd\n". A last line without a line end runs to the end of the text, and
  // a line end at the very end starts no further, empty line.
  for (std::size_t begin = 0; begin < s.raw.size();) {
    std::size_t end = s.raw.find('\n', begin);
    if (end == std::string::npos) end = s.raw.size();
    std::string line = s.raw.substr(begin, end - begin);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    raw += html(line) + "\n";
    // Steps over the line feed. On an unfinished last line this goes one past the size, which ends
    // the loop.
    begin = end + 1;
  }
  body += "</table></div>\n<h2>As filed</h2>\n<pre>" + raw + "</pre>\n";
  return page(title, body);
}

namespace {

// The summary's columns a page can be sorted by, with the key of a row.
struct CompareColumn {
  // The column parameter of the links, compared in columnKey and orderedRows.
  const char* name;
  const char* heading;
  // Decides the direction of the first click: numbers begin with the largest, text with the start
  // of the alphabet.
  bool numeric;
};
// The order has to be that of the cells comparePage writes for a row. The number in front and the
// outliers at the end stand outside this table and cannot be sorted by.
const CompareColumn kCompareColumns[] = {
    {"machine", "Machine", false}, {"n", "n", true},     {"median", "Median", true},
    {"cv", "CV", true},            {"min", "Min", true}, {"max", "Max", true},
    {"ratio", "Ratio (95% interval)", true},             {"p", "p", true},
};

// Missing values get a key outside the real range: -1 for the variation and the ratio, 2 for p,
// which as a probability ends at 1. In ascending order a missing ratio therefore comes first and a
// missing p last.
double columnKey(const results::SummaryRow& row, const std::string& column) {
  if (column == "n") return double(row.runs->ratings.size());
  if (column == "cv") return row.cv.value_or(-1);
  if (column == "min") return row.min;
  if (column == "max") return row.max;
  if (column == "ratio") return row.ratio.value_or(-1);
  if (column == "p") return row.test ? row.test->p : 2;
  // Reached for "median" and also for a name that is not known, so an odd column parameter does no
  // more than sort by the median.
  return row.median;
}

// The rows in blocks of a machine's row and its configurations' rows,
// the blocks ordered by the column (the summary's order, fastest first,
// for ties and by default).
std::vector<const results::SummaryRow*> orderedRows(const results::ProgramComparison& pc,
                                                    const std::string& column, bool ascending) {
  std::vector<std::vector<const results::SummaryRow*>> blocks;
  for (const results::SummaryRow& row : pc.rows) {
    // A row without a configuration is a machine's own and opens its block. The rows have to begin
    // with such a row, as the next line needs a block to add to.
    if (!row.configuration) blocks.emplace_back();
    blocks.back().push_back(&row);
  }
  if (!column.empty()) {
    // The first row, the machine's, decides for its whole block, so configurations stay beneath
    // their machine. The sort is stable, which leaves equal keys in the summary's order.
    std::stable_sort(blocks.begin(), blocks.end(), [&](const auto& a, const auto& b) {
      if (column == "machine") {
        const std::string x = a[0]->machine->machine.name(), y = b[0]->machine->machine.name();
        // The descending case swaps the operands instead of negating the result: equal keys must
        // compare false both ways, or the sort's ordering rules are broken.
        return ascending ? x < y : y < x;
      }
      const double x = columnKey(*a[0], column), y = columnKey(*b[0], column);
      return ascending ? x < y : y < x;
    });
  }
  // The pointers lead into pc.rows, so the result is usable only as long as that comparison
  // exists.
  std::vector<const results::SummaryRow*> rows;
  for (const auto& block : blocks) rows.insert(rows.end(), block.begin(), block.end());
  return rows;
}

}  // namespace

// compared and complete describe how much of the selection went into the summary; baselineText is
// the baseline as typed, put back into the form and the links. An empty column keeps the summary's
// own order.
std::string comparePage(const PageRequest& request, const results::Summary& summary,
                        long long compared, bool complete, const std::string& baselineText,
                        const std::string& column, bool ascending) {
  std::string body =
      "<h1>Machines compared</h1>\n<p class=\"note\">A machine is its PC model, CPU, clock and "
      "cache; its OS and options are its configurations, each shown under it where they "
      "differ. For each program: runs, median rating, coefficient of variation, min and max, "
      "the ratio of the median to the baseline machine's with a 95% bootstrap interval, and "
      "the Mann-Whitney p-value of the difference (from 5 runs on each side). "
      "Records whose own figures disagree are left out unless asked for.</p>\n";
  // The form sends no column or direction, so a new comparison opens in the summary's order.
  body += "<form method=\"get\" action=\"/compare\">" + selectionFields(request) +
          "<label>Baseline <input name=\"baseline\" value=\"" + html(baselineText) +
          "\" placeholder=\"slowest; or #N or a machine\"></label>"
          "<button>Compare</button></form>\n";
  if (!complete)
    body += "<p class=\"note\">Only the first " + std::to_string(compared) +
            " records of the selection are compared.</p>\n";
  // Returns after the form, so that the reader can still change a selection that found nothing.
  if (summary.programs.empty()) return page("Machines compared", body + "<p>No records.</p>\n");

  // The baseline has to be encoded: in "#2" a bare # would begin the address's fragment and the
  // number would not reach the server. Column and direction are left for the heading links to add.
  const std::string base = "/compare?" + request.queryString +
                           (request.queryString.empty() ? "" : "&") +
                           "baseline=" + urlEncode(baselineText);
  auto cell = [](const std::string& text) { return "<td class=\"number\">" + html(text) + "</td>"; };
  for (const results::ProgramComparison& pc : summary.programs) {
    const char* unit = pc.program == results::Program::Dhry ? "VAX MIPS" : "MWIPS";
    body += "<h2>" + std::string(programName(pc.program)) + " (" + unit + ")</h2>\n<p>" +
            html(results::baselineText(pc)) + "</p>\n<table><thead><tr><th>#</th>";
    for (const CompareColumn& c : kCompareColumns) {
      // A link sorts by the column, descending first; the sorted column's
      // link turns its order round.
      const bool current = column == c.name;
      // The first click on Median sorts descending and the next one ascending; Machine, being
      // text, begins ascending.
      const bool nextAscending = current ? !ascending : !c.numeric;
      body += "<th><a href=\"" +
              html(base + "&column=" + c.name + "&direction=" + (nextAscending ? "asc" : "desc")) +
              "\">" + html(c.heading) + "</a>" +
              (current ? (ascending ? " \xE2\x86\x91" : " \xE2\x86\x93") : "") + "</th>";
    }
    body += "<th>Outliers</th></tr></thead><tbody>\n";
    for (const results::SummaryRow* row : orderedRows(pc, column, ascending)) {
      // A row without ratings has no median, minimum or maximum to show and gets dashes in those
      // cells.
      const bool rated = !row->runs->ratings.empty();
      const results::MachineIdentity& m = row->machine->machine;
      std::string name;
      if (row->configuration) {
        // The arrow marks a configuration as part of the machine above it; configurations have no
        // page of their own to link to here.
        name = "\xE2\x86\xB3 " + html(row->configuration->configuration.name());
      } else {
        // The machine's own page.
        name = "<a href=\"/machines/" + m.id() + "\">" + html(m.name()) + "</a>";
      }
      // The number is the machine's own and not its place in the table, so it stays the same
      // whichever column is sorted by. The variation is stored as a fraction: 0.034 is shown as
      // 3.4%.
      body += "<tr><td>" + (row->configuration ? std::string() : std::to_string(row->machine->number)) +
              "</td><td>" + name + "</td>" + cell(std::to_string(row->runs->ratings.size())) +
              cell(rated ? results::fixedText(row->median, 3) : "-") +
              cell(row->cv ? results::fixedText(*row->cv * 100, 1) + "%" : "-") +
              cell(rated ? results::fixedText(row->min, 3) : "-") +
              cell(rated ? results::fixedText(row->max, 3) : "-") + cell(results::ratioText(*row)) +
              cell(results::testColumnText(*row)) +
              cell(row->outliers.empty() ? "" : std::to_string(row->outliers.size())) + "</tr>\n";
    }
    body += "</tbody></table>\n";
    std::string sentences;
    // The sentences follow the summary's order, not the chosen column's, and a row with nothing to
    // say adds no list item.
    for (const results::SummaryRow& row : pc.rows) {
      std::string sentence = results::summarySentence(pc, row);
      if (!sentence.empty()) sentences += "<li>" + html(sentence) + "</li>";
    }
    if (!sentences.empty()) body += "<ul>" + sentences + "</ul>\n";
  }
  body += "<p><a href=\"" +
          html("/api/compare?" + request.queryString + (request.queryString.empty() ? "" : "&") +
               "baseline=" + urlEncode(baselineText)) +
          "\">The same as JSON, with every module</a></p>\n";
  return page("Machines compared", body);
}

// The message is plain text and is escaped here. The number is only printed; the response's status
// has to be set separately.
std::string errorPage(int status, const std::string& message) {
  return page("Error " + std::to_string(status),
              "<h1>Error " + std::to_string(status) + "</h1>\n<p>" + html(message) + "</p>\n");
}

}  // namespace archive

namespace archive {

// The address comes from the machine's identity, not from the record, so records of the same
// machine lead to the same page.
std::string machineHref(const Record& record) {
  return "/machines/" + results::MachineIdentity::of(record).id();
}

namespace {

// A month as a number that orders and spaces them: year x 12 + month.
double monthIndex(const Record& r) { return r.year * 12.0 + (r.month - 1); }

// Each program's headline rating over time: one small chart per kind of
// rating (MWIPS and VAX MIPS are no common scale), a point per record
// (its tooltip the record), joined in date order.
std::string ratingOverTime(const std::vector<StoredRecord>& records) {
  // Stays empty when no record has a finite rating; the page then shows its heading without a
  // chart.
  std::string out;
  // The first round takes both Whetstone programs, which share one scale, the second the Dhrystone
  // records.
  for (bool whetstone : {true, false}) {
    std::vector<const StoredRecord*> points;
    for (const StoredRecord& s : records)
      if (s.record.isWhetstone() == whetstone && s.record.rating().finite()) points.push_back(&s);
    if (points.empty()) continue;
    // The list is not empty at this point, so its front may be used as the starting value for both
    // ends.
    double first = monthIndex(points.front()->record), last = first, top = 0;
    for (const StoredRecord* s : points) {
      // Months are counted through the years: 12/1999 is 23999 and 1/2000 is 24000, so
      // neighbouring months lie one apart across the turn of a year.
      first = std::min(first, monthIndex(s->record));
      last = std::max(last, monthIndex(s->record));
      top = std::max(top, s->record.rating().value);
    }
    // The height of a point is its value divided by top, so a top of 0 would divide by zero.
    if (top <= 0) top = 1;
    // Units of the viewBox, which the style sheet stretches to the width of the figure. The
    // margins leave room for the rating labels on the left and the months below.
    const double width = 640, height = 190, left = 56, right = 16, upper = 14, lower = 30;
    double span = std::max(last - first, 1.0);
    // The plot is 640 - 56 - 16 = 568 wide. When the records share one month they are placed in
    // the middle, at 56 + 284 = 340; otherwise the first month lies at 56 and the last at 624.
    auto x = [&](const Record& r) {
      return left + (width - left - right) * (last == first ? 0.5 : (monthIndex(r) - first) / span);
    };
    // SVG counts y downwards, hence the 1 - v / top: the plot is 146 high, zero lies at 160 and
    // the top value at 14.
    auto y = [&](double v) { return upper + (height - upper - lower) * (1 - v / top); };
    const char* unit = whetstone ? "MWIPS" : "VAX MIPS";
    const char* colour = whetstone ? "#2f6db5" : "#c8641e";
    out += "<figure class=\"history\"><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
           results::fixedText(width, 0) + " " + results::fixedText(height, 0) +
           "\" role=\"img\"><title>" + std::string(unit) + " over time</title>";
    // The axis: zero, the top, and the first and last month.
    out += "<line x1=\"" + results::fixedText(left, 1) + "\" y1=\"" + results::fixedText(y(0), 1) +
           "\" x2=\"" + results::fixedText(width - right, 1) + "\" y2=\"" +
           results::fixedText(y(0), 1) + "\" stroke=\"#888\"/>";
    // A top below 10 is written with two decimals, since whole numbers would say too little; zero
    // and larger values have none.
    for (double v : {0.0, top})
      out += "<text x=\"" + results::fixedText(left - 6, 1) + "\" y=\"" +
             results::fixedText(y(v) + 4, 1) + "\" font-size=\"11\" text-anchor=\"end\">" +
             results::fixedText(v, v > 0 && v < 10 ? 2 : 0) + "</text>";
    for (const StoredRecord* s : {points.front(), points.back()}) {
      const Record& r = s->record;
      bool end = s == points.back() && points.size() > 1;
      out += "<text x=\"" + results::fixedText(x(r), 1) + "\" y=\"" +
             results::fixedText(height - 10, 1) + "\" font-size=\"11\" text-anchor=\"" +
             (end ? "end" : "start") + "\">" + std::to_string(r.month) + "/" +
             std::to_string(r.year) + "</text>";
      // With one point, front and back are the same record, and its label would be written twice
      // in one place.
      if (points.size() == 1) break;
    }
    // Sorts a second list of pointers and leaves points as it was. Being stable, the sort keeps
    // records of the same month in the order they came in.
    std::vector<const StoredRecord*> byDate = points;
    std::stable_sort(byDate.begin(), byDate.end(), [](const StoredRecord* a, const StoredRecord* b) {
      return monthIndex(a->record) < monthIndex(b->record);
    });
    std::string line;
    for (const StoredRecord* s : byDate)
      line += results::fixedText(x(s->record), 1) + "," +
              results::fixedText(y(s->record.rating().value), 1) + " ";
    out += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\"/>";
    // Drawn after the line, because SVG paints in document order and the circles should lie on
    // top. A single record has no visible line, so its circle is what shows it.
    for (const StoredRecord* s : byDate) {
      const Record& r = s->record;
      out += "<a href=\"/records/" + std::to_string(s->id) + "\"><circle cx=\"" +
             results::fixedText(x(r), 1) + "\" cy=\"" + results::fixedText(y(r.rating().value), 1) +
             "\" r=\"4\" fill=\"" + colour + "\"><title>" +
             html(std::string(programName(r.program)) + " " + std::to_string(r.month) + "/" +
                  std::to_string(r.year) + ": " + rating(r)) +
             "</title></circle></a>";
    }
    out += "</svg><figcaption>" + std::string(unit) + " by month run</figcaption></figure>\n";
  }
  return out;
}

}  // namespace

// Goes through the records once to count configurations, again for the charts and once more for
// each program's table, keeping the order they were given in.
std::string machinePage(const MachinePage& m) {
  std::string body = "<h1>" + html(m.name) + "</h1>\n";
  if (!m.complete)
    body += "<p class=\"note\">Only the machine's records among the archive's first " +
            std::to_string(m.records.size()) + " are shown.</p>\n";
  // Its configurations: what changed around the same hardware.
  std::vector<std::pair<std::string, int>> configurations;
  for (const StoredRecord& s : m.records) {
    std::string name = results::MachineConfiguration::of(s.record).name();
    // A search through the list, not a map, keeps the configurations in the order they first
    // occur. They count as the same when their names are equal.
    auto found = std::find_if(configurations.begin(), configurations.end(),
                              [&](const auto& c) { return c.first == name; });
    if (found == configurations.end())
      configurations.emplace_back(name, 1);
    else
      ++found->second;
  }
  body += "<h2>Configurations</h2>\n<ul>";
  for (const auto& [name, count] : configurations)
    body += "<li>" + html(name) + " (" + std::to_string(count) +
            (count == 1 ? " record" : " records") + ")</li>";
  body += "</ul>\n<h2>Rating over time</h2>\n" + ratingOverTime(m.records);
  for (results::Program program :
       {results::Program::Whetcal, results::Program::Whetform, results::Program::Dhry}) {
    std::string rows;
    for (const StoredRecord& s : m.records) {
      const Record& r = s.record;
      if (r.program != program) continue;
      rows += "<tr><td>" + std::to_string(r.month) + "/" + std::to_string(r.year) +
              "</td><td class=\"number\"><a href=\"/records/" + std::to_string(s.id) + "\">" +
              html(rating(r)) + "</a>" + inconsistentMark(r) + "</td><td>" +
              html(results::MachineConfiguration::of(r).name()) + "</td></tr>\n";
    }
    // A program the machine has no records of gets neither heading nor table.
    if (rows.empty()) continue;
    body += std::string("<h2>") + programName(program) +
            "</h2>\n<div class=\"scroll\"><table><thead><tr><th>Month run</th><th>Rating</th>"
            "<th>Configuration</th></tr></thead><tbody>\n" +
            rows + "</tbody></table></div>\n";
  }
  // Sends this machine's id as a and the chosen one as b to /compare, the address the summary's
  // form uses with a baseline. Without other machines there is nothing to choose and the form is
  // left out.
  if (!m.others.empty()) {
    body += "<form method=\"get\" action=\"/compare\"><input type=\"hidden\" name=\"a\" value=\"" +
            html(m.id) + "\"><label>Set beside <select name=\"b\">";
    for (const auto& [id, name] : m.others) body += option(id, name, false);
    body += "</select></label><button>Compare</button></form>\n";
  }
  return page(m.name, body);
}

namespace {

// The mean of what each of a machine's records of a program gives.
struct Mean {
  double sum = 0;
  long long count = 0;
  void add(const results::Number& n) {
    // A number that is not finite counts in neither the sum nor the count, so it does not pull the
    // mean down as a zero would.
    if (n.finite()) sum += n.value, ++count;
  }
  bool any() const { return count > 0; }
  // To be asked only after any(): with a count of 0 this would be 0 / 0, which is not a number.
  double value() const { return sum / double(count); }
};

}  // namespace

// includeInconsistent decides nothing but the wording of the note; the records in a and b have to
// be chosen to match before the call.
std::string sideBySidePage(const Beside& a, const Beside& b, bool includeInconsistent) {
  std::string title = a.name + " beside " + b.name;
  std::string body =
      "<h1>Two machines side by side</h1>\n<p>A: <a href=\"/machines/" + html(a.id) + "\">" +
      html(a.name) + "</a><br>B: <a href=\"/machines/" + html(b.id) + "\">" + html(b.name) +
      "</a></p>\n<p class=\"note\">The mean of each machine's records of each program; the ratio "
      "is B's to A's, and the faster of the two is marked." +
      (includeInconsistent ? std::string()
                           : " Records whose own figures disagree are left out.") +
      "</p>\n";
  bool any = false;
  for (results::Program program :
       {results::Program::Whetcal, results::Program::Whetform, results::Program::Dhry}) {
    // The measures: the rating, then each module's rate or the runs per
    // second.
    const bool whetstone = program != results::Program::Dhry;
    // Nine are the rating and eight module rates, two are the rating and the Dhrystones per
    // second.
    const std::size_t measures = whetstone ? 9 : 2;
    // Indexed by side, A being 0 and B being 1, and then by measure.
    std::vector<Mean> means[2] = {std::vector<Mean>(measures), std::vector<Mean>(measures)};
    long long counts[2] = {0, 0};
    const Beside* sides[2] = {&a, &b};
    for (int side = 0; side < 2; ++side)
      for (const Record& r : sides[side]->records) {
        if (r.program != program) continue;
        // Counts records, not values: one whose rating is not finite is counted here but is
        // missing from the mean.
        ++counts[side];
        // Measure 0 is the rating, which is why the rate of module k goes to k + 1 below.
        means[side][0].add(r.rating());
        if (whetstone)
          for (std::size_t k = 0; k < 8; ++k) means[side][k + 1].add(r.modules[k].rate);
        else
          means[side][1].add(r.dhrystonesPerSecond);
      }
    // A program found on one side only is still shown, with dashes for the other.
    if (counts[0] == 0 && counts[1] == 0) continue;
    any = true;
    auto records = [](long long n) { return std::to_string(n) + (n == 1 ? " record" : " records"); };
    body += std::string("<h2>") + programName(program) + "</h2>\n<p class=\"note\">A: " +
            records(counts[0]) + ", B: " + records(counts[1]) + ".</p>\n<div class=\"scroll\"><table><thead><tr><th>Measure</th><th>A</th>"
            "<th>B</th><th>B / A</th><th>Faster</th></tr></thead><tbody>\n";
    for (std::size_t k = 0; k < measures; ++k) {
      // The names follow the places of the means: measure 1 is called N1 and takes its unit from
      // definition 0.
      std::string name =
          k == 0 ? std::string(whetstone ? "MWIPS" : "VAX MIPS")
          : whetstone ? "N" + std::to_string(k) + " " +
                            (whetstone::kModuleDefinitions[k - 1].ratedInMflops ? "MFLOPS" : "MOPS")
                      : std::string("Dhrystones per second");
      const Mean &x = means[0][k], &y = means[1][k];
      auto value = [&](const Mean& m, bool faster) {
        std::string text = m.any() ? results::fixedText(m.value(), 3) : "-";
        return "<td class=\"number\">" + (faster ? "<strong>" + text + "</strong>" : text) + "</td>";
      };
      // A machine is marked as faster only when both have a mean; equal means mark neither.
      bool both = x.any() && y.any();
      bool aFaster = both && x.value() > y.value(), bFaster = both && y.value() > x.value();
      // The ratio is taken from the unrounded means: 20 for A and 30 for B give 1.500. Where A's
      // mean is 0 a dash stands instead of a division by zero.
      body += "<tr><th>" + html(name) + "</th>" + value(x, aFaster) + value(y, bFaster) +
              "<td class=\"number\">" +
              (both && x.value() > 0 ? results::fixedText(y.value() / x.value(), 3) : "-") +
              "</td><td>" + (aFaster ? "A" : bFaster ? "B" : "") + "</td></tr>\n";
    }
    body += "</tbody></table></div>\n";
  }
  // Reached without a table only when neither side has a record of the three programs.
  if (!any) body += "<p>Neither machine has records to compare.</p>\n";
  return page(title, body);
}

}  // namespace archive
