#include "archive/pages.h"

#include "results/fields.h"
#include "results/plausibility.h"
#include "results/text.h"

namespace archive {

using results::Record;

std::string html(const std::string& text) {
  return results::xmlEscape(results::displayText(text, "\xEF\xBF\xBD"));
}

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
)";

namespace {

std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         html(title) +
         "</title><link rel=\"stylesheet\" href=\"/style.css\"></head>\n"
         "<body><nav><a href=\"/\">Records</a><a href=\"/compare\">Compare machines</a>"
         "<a href=\"/api/records\">JSON</a><a href=\"/api/records.csv\">CSV</a></nav>\n" +
         body + "</body></html>\n";
}

std::string option(const std::string& value, const std::string& shown, bool selected) {
  return "<option value=\"" + html(value) + "\"" + (selected ? " selected" : "") + ">" +
         html(shown) + "</option>";
}

using results::SortKey;

// The form's program and field-contains-text controls, as selected now.
std::string selectionFields(const PageRequest& request) {
  std::string program = request.query.program ? programName(*request.query.program) : "";
  std::string fields =
      "<label>Program <select name=\"program\">" + option("", "all", program.empty());
  for (const char* p : {"whetcal", "whetform", "dhry"}) fields += option(p, p, program == p);
  fields += "</select></label><label>Field <select name=\"field\">";
  for (const results::DetailField& f : results::kDetailFields)
    if (f.answer && (!results::personalBit(f) || (request.shown & results::personalBit(f))))
      fields += option(f.name, f.name, request.matchField == f.name);
  return fields + "</select></label><label>contains <input name=\"text\" value=\"" +
         html(request.matchText) +
         "\"></label><label><input type=\"checkbox\" name=\"include\" value=\"inconsistent\"" +
         (request.includeInconsistent ? " checked" : "") + "> with inconsistent records</label>";
}

const char* sortName(SortKey key) {
  switch (key) {
    case SortKey::Rating: return "rating";
    case SortKey::Date: return "date";
    default: return "file";
  }
}

std::string rating(const Record& r) {
  const results::Number& n = r.rating();
  return n.present ? n.text + " " + r.ratingUnit() : std::string("-");
}

// The reasons a record's figures disagree, as HTML between `separator`s,
// or "".
std::string reasonsHtml(const Record& r, const char* separator) {
  std::string text;
  for (const std::string& reason : results::inconsistencies(r))
    text += (text.empty() ? "" : separator) + html(reason);
  return text;
}

// A mark beside the rating of a record whose figures disagree, its
// reasons in the tooltip, one per line.
std::string inconsistentMark(const Record& r) {
  std::string reasons = reasonsHtml(r, "&#10;");
  if (reasons.empty()) return "";
  return " <abbr class=\"inconsistent\" title=\"" + reasons + "\">(inconsistent)</abbr>";
}

}  // namespace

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
  body += "<form method=\"get\" action=\"/\">" + selectionFields(request) +
          "<label>Sort <select name=\"sort\">";
  for (SortKey k : {SortKey::Rating, SortKey::Date, SortKey::File})
    body += option(sortName(k), sortName(k), q.sort == k);
  body +=
      std::string("</select></label><label><input type=\"checkbox\" name=\"reverse\" value=\"1\"") +
      (q.reverse ? " checked" : "") + "> reversed</label><button>Show</button></form>\n";

  // Column headings sort by their column; the rest of the selection stays.
  std::string base = request.queryString;
  auto sortLink = [&](const char* key, const char* shown) {
    bool current = std::string(sortName(q.sort)) == key;
    std::string href = "/?" + base + (base.empty() ? "" : "&") + "sort=" + key +
                       (current && !q.reverse ? "&reverse=1" : "");
    return std::string("<a href=\"") + html(href) + "\">" + shown + "</a>";
  };
  body += "<table><thead><tr><th>Machine</th><th>CPU</th><th>Clock MHz</th><th>" +
          sortLink("file", "Program") + "</th><th>" + sortLink("rating", "Rating") + "</th><th>" +
          sortLink("date", "Date") + "</th></tr></thead><tbody>\n";
  for (const StoredRecord& s : records) {
    const Record& r = s.record;
    std::string link = "/records/" + std::to_string(s.id);
    body += "<tr><td><a href=\"" + link + "\">" +
            html(r.pcModel.empty() ? "(unnamed)" : r.pcModel) + "</a></td><td>" + html(r.cpu) +
            "</td><td>" + html(r.clockMhz) + "</td><td>" + programName(r.program) +
            "</td><td class=\"number\">" + html(rating(r)) + inconsistentMark(r) + "</td><td>" +
            std::to_string(r.month) +
            "/" + std::to_string(r.year) + "</td></tr>\n";
  }
  body += "</tbody></table>\n<p>";
  // The next page continues from this one's cursor; the previous one is
  // found by its offset.
  std::string order = std::string("sort=") + sortName(q.sort) + (q.reverse ? "&reverse=1" : "");
  auto pageLink = [&](const std::string& at, const char* shown) {
    std::string href = "/?" + base + (base.empty() ? "" : "&") + order + at;
    return std::string("<a href=\"") + html(href) + "\">" + shown + "</a> ";
  };
  long long start = request.start;
  if (start > 0)
    body += pageLink("&offset=" + std::to_string(start > q.limit ? start - q.limit : 0),
                     "Previous page");
  if (!next.empty()) body += pageLink("&after=" + next, "Next page");
  body += "</p>\n";
  if (!records.empty()) {
    std::string chart = "/chart.svg?" + base + (base.empty() ? "" : "&") +
                        "sort=" + sortName(q.sort) + (q.reverse ? "&reverse=1" : "") +
                        (request.after.empty() ? "&offset=" + std::to_string(q.offset)
                                               : "&after=" + request.after) +
                        "&limit=" + std::to_string(q.limit);
    body += "<h2>Chart of these records</h2>\n<img class=\"chart\" src=\"" + html(chart) +
            "\" alt=\"chart of the records above\">\n";
  }
  return page("Benchmark results", body);
}

std::string recordPage(const StoredRecord& s, results::PersonalFields shown) {
  const Record& r = s.record;
  std::string title =
      (r.pcModel.empty() ? std::string("Record ") + std::to_string(s.id) : r.pcModel) + " - " +
      programName(r.program);
  std::string body = "<h1>" + html(title) + "</h1>\n<table>";
  auto row = [&](const std::string& name, const std::string& value) {
    body += "<tr><th>" + html(name) + "</th><td>" + html(value) + "</td></tr>\n";
  };
  row("program", programName(r.program));
  row("month", std::to_string(r.month) + "/" + std::to_string(r.year));
  for (const results::DetailField& f : results::kDetailFields)
    if (!results::personalBit(f) || (shown & results::personalBit(f))) row(f.name, r.*f.member);
  row("rating", rating(r));
  std::string reasons = reasonsHtml(r, "<br>");
  body += "<tr><th>figures</th><td>" +
          (reasons.empty() ? std::string("consistent") : "inconsistent: " + reasons) +
          "</td></tr>\n";
  row("file", r.file + ":" + std::to_string(r.line));
  row("uploaded", s.uploaded);
  row("hash", s.hash);
  // The raw text line by line, so that its line ends stay line ends.
  std::string raw;
  for (std::size_t begin = 0; begin < s.raw.size();) {
    std::size_t end = s.raw.find('\n', begin);
    if (end == std::string::npos) end = s.raw.size();
    std::string line = s.raw.substr(begin, end - begin);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    raw += html(line) + "\n";
    begin = end + 1;
  }
  body += "</table>\n<h2>As filed</h2>\n<pre>" + raw + "</pre>\n";
  return page(title, body);
}

namespace {

// The summary's columns a page can be sorted by, with the key of a row.
struct CompareColumn {
  const char* name;
  const char* heading;
  bool numeric;
};
const CompareColumn kCompareColumns[] = {
    {"machine", "Machine", false}, {"n", "n", true},     {"median", "Median", true},
    {"cv", "CV", true},            {"min", "Min", true}, {"max", "Max", true},
    {"ratio", "Ratio (95% interval)", true},             {"p", "p", true},
};

double columnKey(const results::SummaryRow& row, const std::string& column) {
  if (column == "n") return double(row.runs->ratings.size());
  if (column == "cv") return row.cv.value_or(-1);
  if (column == "min") return row.min;
  if (column == "max") return row.max;
  if (column == "ratio") return row.ratio.value_or(-1);
  if (column == "p") return row.test ? row.test->p : 2;
  return row.median;
}

// The rows in blocks of a machine's row and its configurations' rows,
// the blocks ordered by the column (the summary's order, fastest first,
// for ties and by default).
std::vector<const results::SummaryRow*> orderedRows(const results::ProgramComparison& pc,
                                                    const std::string& column, bool ascending) {
  std::vector<std::vector<const results::SummaryRow*>> blocks;
  for (const results::SummaryRow& row : pc.rows) {
    if (!row.configuration) blocks.emplace_back();
    blocks.back().push_back(&row);
  }
  if (!column.empty()) {
    std::stable_sort(blocks.begin(), blocks.end(), [&](const auto& a, const auto& b) {
      if (column == "machine") {
        const std::string x = a[0]->machine->machine.name(), y = b[0]->machine->machine.name();
        return ascending ? x < y : y < x;
      }
      const double x = columnKey(*a[0], column), y = columnKey(*b[0], column);
      return ascending ? x < y : y < x;
    });
  }
  std::vector<const results::SummaryRow*> rows;
  for (const auto& block : blocks) rows.insert(rows.end(), block.begin(), block.end());
  return rows;
}

}  // namespace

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
  body += "<form method=\"get\" action=\"/compare\">" + selectionFields(request) +
          "<label>Baseline <input name=\"baseline\" value=\"" + html(baselineText) +
          "\" placeholder=\"slowest; or #N or a machine\"></label>"
          "<button>Compare</button></form>\n";
  if (!complete)
    body += "<p class=\"note\">Only the first " + std::to_string(compared) +
            " records of the selection are compared.</p>\n";
  if (summary.programs.empty()) return page("Machines compared", body + "<p>No records.</p>\n");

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
      const bool nextAscending = current ? !ascending : !c.numeric;
      body += "<th><a href=\"" +
              html(base + "&column=" + c.name + "&direction=" + (nextAscending ? "asc" : "desc")) +
              "\">" + html(c.heading) + "</a>" +
              (current ? (ascending ? " \xE2\x86\x91" : " \xE2\x86\x93") : "") + "</th>";
    }
    body += "<th>Outliers</th></tr></thead><tbody>\n";
    for (const results::SummaryRow* row : orderedRows(pc, column, ascending)) {
      const bool rated = !row->runs->ratings.empty();
      const results::MachineIdentity& m = row->machine->machine;
      std::string name;
      if (row->configuration) {
        name = "\xE2\x86\xB3 " + html(row->configuration->configuration.name());
      } else {
        // The machine's records: its hardware answers as matches.
        std::string records = "/?program=" + std::string(programName(pc.program));
        const std::pair<const char*, const std::string*> answers[] = {
            {"pc_model", &m.pcModel}, {"cpu", &m.cpu}, {"clock_mhz", &m.clockMhz}, {"cache", &m.cache}};
        for (const auto& [field, value] : answers)
          if (!value->empty()) records += "&match=" + urlEncode(std::string(field) + "=" + *value);
        name = "<a href=\"" + html(records) + "\">" + html(m.name()) + "</a>";
      }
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

std::string errorPage(int status, const std::string& message) {
  return page("Error " + std::to_string(status),
              "<h1>Error " + std::to_string(status) + "</h1>\n<p>" + html(message) + "</p>\n");
}

}  // namespace archive
