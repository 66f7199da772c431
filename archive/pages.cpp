#include "archive/pages.h"

#include "results/fields.h"
#include "results/plausibility.h"
#include "results/text.h"

namespace archive {

using results::Record;

std::string html(const std::string& text) {
  return results::xmlEscape(results::displayText(text, "\xEF\xBF\xBD"));
}

std::string urlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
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

std::string comparePage(const PageRequest& request, const results::Comparison& comparison,
                        std::size_t baseline, long long compared, bool complete,
                        const std::string& baselineText) {
  std::string body =
      "<h1>Machines compared</h1>\n<p class=\"note\">Records grouped by the "
      "machine they ran on (PC model, CPU, clock, cache, options and OS); the "
      "ratio is that of the group's mean to the baseline group's. Records whose own figures "
      "disagree are left out unless asked for.</p>\n";
  body += "<form method=\"get\" action=\"/compare\">" + selectionFields(request) +
          "<label>Baseline <input name=\"baseline\" value=\"" + html(baselineText) +
          "\" placeholder=\"group number or machine\"></label>"
          "<button>Compare</button></form>\n";
  if (!complete)
    body += "<p class=\"note\">Only the first " + std::to_string(compared) +
            " records of the selection are compared.</p>\n";
  const auto& groups = comparison.groups();
  if (groups.empty()) return page("Machines compared", body + "<p>No records.</p>\n");
  body +=
      "<table><thead><tr><th>#</th><th>Machine</th><th>Program</th><th>Records</th>"
      "<th>Mean</th><th>Std dev</th><th>Min</th><th>Max</th><th>Unit</th><th>Ratio</th>"
      "</tr></thead><tbody>\n";
  auto cell = [](bool present, double value, int decimals) {
    return "<td class=\"number\">" + (present ? results::fixedText(value, decimals) : "-") +
           "</td>";
  };
  for (const results::MachineGroup& g : groups) {
    for (const results::ProgramSummary& p : g.programs) {
      const results::Measure& m = p.measures.front();  // the headline rating
      const results::Statistics& s = m.values;
      auto sd = s.standardDeviation();
      bool any = s.count() > 0;
      std::string machine = g.machine.describe();
      body += "<tr><td>" + std::to_string(g.number) +
              (g.number == baseline + 1 ? " (baseline)" : "") + "</td><td>" +
              html(machine.empty() ? "(no answers)" : machine) + "</td><td>" +
              programName(p.program) + "</td><td class=\"number\">" + std::to_string(p.records) +
              "</td>" + cell(any, s.mean(), 3) + cell(bool(sd), sd.value_or(0), 3) +
              cell(any, s.min(), 3) + cell(any, s.max(), 3) + "<td>" + html(m.unit) + "</td>" +
              cell(bool(m.ratio), m.ratio.value_or(0), 3) + "</tr>\n";
    }
  }
  body += "</tbody></table>\n<p><a href=\"" +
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
