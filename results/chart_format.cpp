// SPDX-License-Identifier: MIT
// The comparison chart, a standalone SVG (or an HTML page holding it):
// one row per record, fastest first. Whetstone records get a bar for
// their MWIPS and, beside it, their module profile: the eight module rates
// as a percentage of the fastest record in that module, as shaded cells,
// so that a machine's strong and weak modules stand out. Dhrystone records
// get a bar for their VAX MIPS. Each program has a section of its own: the
// programs are different benchmarks, whose ratings are never ranked
// together (whetcal and whetform both give MWIPS, on different scales).
//
// Rows have a fixed height, so the picture grows downwards with the number
// of records and every text keeps its size: 1 record gives a small picture,
// 200 a tall one. Texts are cut to their column, and each row and cell has
// a tooltip with the full details.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "results/formatter.h"
#include "results/text.h"

namespace results {
namespace {

constexpr int kWidth = 1160;
constexpr int kLeft = 16;
constexpr int kLabelX = kLeft + 4;

constexpr int kInfoX = 326;
constexpr double kLabelWidth = kInfoX - 10 - kLabelX;
constexpr int kBarX = 430;
constexpr int kBarLength = 262;
constexpr int kProfileX = 766;
constexpr int kCellWidth = 47;
constexpr int kRowHeight = 20;
constexpr int kRight = kProfileX + 8 * kCellWidth;
constexpr const char* kWhetstoneColour = "#2f6db5";
constexpr const char* kDhryColour = "#c8641e";

// Module order of the profile, with the unit each module is rated in.
const char* const kModuleNames[] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8"};
const char* const kModuleUnits[] = {"MFLOPS", "MFLOPS", "MOPS", "MOPS",
                                    "MOPS",   "MFLOPS", "MOPS", "MOPS"};

std::string num(double v) { return fixedText(v, 1); }

// An SVG cannot measure its text, so label widths are estimated from the
// advance widths of DejaVu Sans (Verdana's are alike, Arial's narrower),
// in thousandths of the font size; other characters count as wide.
double advance(unsigned char c) {
  if (c >= '0' && c <= '9') return 636;
  if (c >= 'A' && c <= 'Z') return std::string_view("IJ").find(char(c)) != std::string_view::npos ? 300
                                   : std::string_view("MW").find(char(c)) != std::string_view::npos ? 990
                                                                                                  : 720;
  if (c >= 'a' && c <= 'z') return std::string_view("ijlft").find(char(c)) != std::string_view::npos ? 360
                                   : std::string_view("mw").find(char(c)) != std::string_view::npos ? 980
                                                                                                  : 620;
  if (std::string_view(" .,:;'|!").find(char(c)) != std::string_view::npos) return 340;
  return 700;
}

double textWidth(std::string_view utf8, double fontSize) {
  double width = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    if (byte < 0x80)
      width += advance(byte);
    else if (utf8.substr(i, 2) == "\xC2\xB7")  // the middle dot between the parts
      width += 320;
    else
      width += 800;
  }
  return width * fontSize / 1000;
}

// The longest start of the text that fits the width, with an ellipsis if
// it had to be cut.
std::string fitText(const std::string& utf8, double maxWidth, double fontSize) {
  if (textWidth(utf8, fontSize) <= maxWidth) return utf8;
  std::size_t codePoints = displayWidth(utf8);
  while (codePoints > 1) {
    std::string cut = truncateText(utf8, --codePoints, "\xE2\x80\xA6");
    if (textWidth(cut, fontSize) <= maxWidth) return cut;
  }
  return "\xE2\x80\xA6";
}

std::string shown(const std::string& text) { return xmlEscape(displayText(text, "\xEF\xBF\xBD")); }

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string machineName(const Record& r) {
  std::string name;
  std::string clock = trimmed(r.clockMhz);
  if (!clock.empty() && clock.find_first_not_of("0123456789.") == std::string::npos)
    clock += " MHz";
  for (const std::string& part : {trimmed(r.pcModel), trimmed(r.cpu), clock}) {
    if (part.empty()) continue;
    if (!name.empty()) name += " \xC2\xB7 ";  // middle dot
    name += part;
  }
  return name;
}

std::string place(const Record& r) { return r.file + ":" + std::to_string(r.line); }

// A scale whose step is 1, 2, 2.5 or 5 times a power of ten, about five
// steps up to the largest value.
// On a log scale the axis runs over whole decades from below the smallest
// value, so that a slow machine keeps a bar beside a fast one.
struct Scale {
  double step = 0.2;
  double top = 1;
  int decimals = 1;
  bool log = false;
  double low = 1;  // log: the axis's start

  // Where a value stands on the axis, from 0 to 1.
  double share(double v) const {
    if (!log) return std::clamp(v / top, 0.0, 1.0);
    if (!(v > low)) return 0;
    return std::clamp(std::log10(v / low) / std::log10(top / low), 0.0, 1.0);
  }
  // The ticks: values and their labels.
  std::vector<std::pair<double, std::string>> ticks() const {
    std::vector<std::pair<double, std::string>> out;
    if (log) {
      for (double v = low; v <= top * 1.0001; v *= 10)
        out.emplace_back(v, fixedText(v, v < 1 ? int(std::lround(-std::log10(v))) : 0));
      return out;
    }
    int count = int(std::lround(top / step));
    for (int k = 0; k <= count; ++k) out.emplace_back(k * step, fixedText(k * step, decimals));
    return out;
  }
};

Scale logScaleFor(double smallest, double largest) {
  Scale scale;
  scale.log = true;
  if (!(largest > 0) || !std::isfinite(largest)) return scale;
  if (!(smallest > 0) || smallest > largest) smallest = largest;
  scale.low = std::pow(10.0, std::floor(std::log10(smallest)));
  scale.top = std::pow(10.0, std::ceil(std::log10(largest)));
  if (scale.top <= scale.low) scale.top = scale.low * 10;
  return scale;
}

Scale scaleFor(double largest) {
  Scale scale;
  if (!(largest > 0) || !std::isfinite(largest)) return scale;
  double raw = largest / 5;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double r = raw / magnitude;
  scale.step = (r <= 1 ? 1 : r <= 2 ? 2 : r <= 2.5 ? 2.5 : r <= 5 ? 5 : 10) * magnitude;
  scale.top = std::ceil(largest / scale.step - 1e-9) * scale.step;
  scale.decimals = 0;
  while (scale.decimals < 6) {
    double scaled = scale.step * std::pow(10.0, scale.decimals);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
    ++scale.decimals;
  }
  return scale;
}

// Light to dark blue as the share of the fastest record grows.
std::string shade(double share) {
  struct Rgb {
    double r, g, b;
  };
  const Rgb stops[] = {{247, 251, 255}, {107, 174, 214}, {8, 48, 107}};
  share = std::clamp(share, 0.0, 1.0);
  int k = share < 0.5 ? 0 : 1;
  double t = share < 0.5 ? share * 2 : (share - 0.5) * 2;
  auto mix = [&](double a, double b) { return int(std::lround(a + (b - a) * t)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(stops[k].r, stops[k + 1].r),
                mix(stops[k].g, stops[k + 1].g), mix(stops[k].b, stops[k + 1].b));
  return text;
}

class Svg {
 public:
  std::string text;
  void line(const std::string& element) { text += element + "\n"; }
  void label(int x, double y, const std::string& content, const std::string& attributes = "") {
    line("<text x=\"" + std::to_string(x) + "\" y=\"" + num(y) + "\"" +
         (attributes.empty() ? "" : " " + attributes) + ">" + content + "</text>");
  }
};

// Rows kept for one section: the `top` fastest records so far, with the
// order they were added in.
class Kept {
 public:
  explicit Kept(std::size_t top) : top_(top) {}

  void add(const Record& r) {
    ++seen_;
    Entry entry{speed(r), sequence_++, r};
    if (top_ == 0 || entries_.size() < top_) {
      entries_.push_back(std::move(entry));
      std::push_heap(entries_.begin(), entries_.end(), slower);
    } else if (speed(r) > entries_.front().speed) {
      std::pop_heap(entries_.begin(), entries_.end(), slower);
      entries_.back() = std::move(entry);
      std::push_heap(entries_.begin(), entries_.end(), slower);
    }
  }

  // The kept records in the order of the sort key.
  std::vector<const Record*> rows(SortKey sort, bool reverse) {
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
      return sortsBefore(sortPosition(sort, a.record, a.sequence),
                         sortPosition(sort, b.record, b.sequence), reverse);
    });
    std::vector<const Record*> rows;
    for (const Entry& e : entries_) rows.push_back(&e.record);
    return rows;
  }
  std::size_t seen() const { return seen_; }
  std::size_t leftOut() const { return seen_ - entries_.size(); }

 private:
  struct Entry {
    double speed;
    std::size_t sequence;
    Record record;
  };
  static double speed(const Record& r) { return r.rating().finite() ? r.rating().value : -1e308; }
  // The heap's top is the entry to drop first: the slowest, and of equal
  // ones the latest (the earlier of two equal records stays).
  static bool slower(const Entry& a, const Entry& b) {
    if (a.speed != b.speed) return a.speed > b.speed;
    return a.sequence < b.sequence;
  }

  std::size_t top_;
  std::vector<Entry> entries_;
  std::size_t seen_ = 0;
  std::size_t sequence_ = 0;
};

class ChartFormatter : public Formatter {
 public:
  explicit ChartFormatter(const ChartOptions& options)
      : options_(options), kept_{Kept(options.top), Kept(options.top), Kept(options.top)} {}

  void add(const Record& r, std::string&) override {
    kept_[std::size_t(r.program)].add(r);
    if (files_.size() < 20 && std::find(files_.begin(), files_.end(), r.file) == files_.end())
      files_.push_back(r.file);
  }

  std::vector<std::string> notes() const override {
    std::size_t left = leftOut();
    if (left == 0) return {};
    return {"the chart shows the " + std::to_string(options_.top) + " fastest records of each program; " +
            std::to_string(left) + (left == 1 ? " record is" : " records are") +
            " left out (--top sets how many are shown)"};
  }

  void finish(std::string& out) override {
    std::vector<const Record*> rows[3];
    std::size_t total = 0;
    for (std::size_t p = 0; p < 3; ++p) {
      rows[p] = kept_[p].rows(options_.sort, options_.reverse);
      total += kept_[p].seen();
    }
    const bool whetstone = !rows[0].empty() || !rows[1].empty();

    Svg body;
    double y = 34;
    body.label(kLeft, y, xmlEscape(displayText(options_.title, "\xEF\xBF\xBD")),
               "font-size=\"20\" font-weight=\"bold\"");
    body.label(kLeft, y + 20, xmlEscape(summary(total)), "font-size=\"12\" fill=\"#555\"");
    if (whetstone) legend(body, y - 14);
    y += 44;
    if (total == 0) {
      body.label(kLeft, y + 20, "No records were read.", "font-size=\"14\"");
      y += 40;
    }
    for (Program program : {Program::Whetcal, Program::Whetform, Program::Dhry})
      if (!rows[std::size_t(program)].empty()) y = section(body, y, rows[std::size_t(program)], program);
    int height = int(std::ceil(y)) + 12;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(kWidth) + " " + std::to_string(height) +
                      "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" fill=\"#222\">\n";
    svg += "<title>" + xmlEscape(displayText(options_.title, "\xEF\xBF\xBD")) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    svg += body.text + "</svg>\n";
    if (!options_.html) {
      out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg;
      return;
    }
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           xmlEscape(displayText(options_.title, "\xEF\xBF\xBD")) +
           "</title>\n<style>body{margin:0;background:#fff}</style>\n</head>\n<body>\n" + svg +
           "</body>\n</html>\n";
  }

 private:
  std::string summary(std::size_t total) const {
    std::string text = std::to_string(total) + (total == 1 ? " record" : " records");
    if (!files_.empty()) {
      std::string list;
      for (const std::string& f : files_) list += (list.empty() ? "" : ", ") + f;
      text += " from " + list;
    }
    std::size_t left = leftOut();
    if (left > 0)
      text = "the " + std::to_string(options_.top) + " fastest of each program shown, " +
             std::to_string(left) + " left out; " + text;
    return truncateText(displayText(text, "\xEF\xBF\xBD"), 110, "\xE2\x80\xA6");
  }

  static void legend(Svg& svg, double y) {
    svg.label(kProfileX, y, "Module profile: rate as % of the fastest record in that module",
              "font-size=\"11\" fill=\"#555\"");
    for (int k = 0; k < 20; ++k)
      svg.line("<rect x=\"" + num(kProfileX + 30 + k * 15.0) + "\" y=\"" + num(y + 8) +
               "\" width=\"15\" height=\"10\" fill=\"" + shade(k / 19.0) + "\"/>");
    svg.label(kProfileX, y + 17, "0%", "font-size=\"10\"");
    svg.label(kProfileX + 336, y + 17, "100%", "font-size=\"10\"");
  }

  // Tick labels of the rating axis (and, for Whetstone, the module names).
  static void axisLabels(Svg& svg, double y, const Scale& scale, bool whetstone) {
    for (const auto& [value, text] : scale.ticks()) {
      double x = kBarX + kBarLength * scale.share(value);
      svg.line("<text x=\"" + num(x) + "\" y=\"" + num(y) +
               "\" font-size=\"10\" fill=\"#555\" text-anchor=\"middle\">" + text + "</text>");
    }
    if (!whetstone) return;
    for (int k = 0; k < 8; ++k) {
      double x = kProfileX + k * kCellWidth + kCellWidth / 2.0;
      svg.line("<text x=\"" + num(x) + "\" y=\"" + num(y - 11) +
               "\" font-size=\"11\" font-weight=\"bold\" text-anchor=\"middle\">" +
               kModuleNames[k] + "</text>");
      svg.line("<text x=\"" + num(x) + "\" y=\"" + num(y) +
               "\" font-size=\"9\" fill=\"#555\" text-anchor=\"middle\">" + kModuleUnits[k] +
               "</text>");
    }
  }

  std::size_t leftOut() const {
    return kept_[0].leftOut() + kept_[1].leftOut() + kept_[2].leftOut();
  }

  double section(Svg& svg, double y, const std::vector<const Record*>& rows, Program program) const {
    const bool whetstone = program != Program::Dhry;
    double largest = 0, smallest = 0;
    for (const Record* r : rows)
      if (r->rating().finite()) {
        largest = std::max(largest, r->rating().value);
        if (r->rating().value > 0 && (smallest == 0 || r->rating().value < smallest))
          smallest = r->rating().value;
      }
    Scale scale = options_.logScale ? logScaleFor(smallest, largest) : scaleFor(largest);
    double fastest[8] = {};
    if (whetstone)
      for (const Record* r : rows)
        for (int k = 0; k < 8; ++k)
          if (r->modules[k].rate.finite())
            fastest[k] = std::max(fastest[k], r->modules[k].rate.value);

    svg.label(kLeft, y + 16,
              std::string(programName(program)) +
                  (whetstone ? ", Whetstone single precision: MWIPS" : ", Dhrystone 1.1: VAX MIPS"),
              "font-size=\"15\" font-weight=\"bold\"");
    double axisY = y + 40;
    svg.label(kLabelX, axisY, "PC model \xC2\xB7 CPU \xC2\xB7 clock", "font-size=\"10\" fill=\"#555\"");
    svg.label(kInfoX, axisY, "program, month", "font-size=\"10\" fill=\"#555\"");
    axisLabels(svg, axisY, scale, whetstone);
    double top = axisY + 6;
    double bottom = top + rows.size() * kRowHeight;

    int right = whetstone ? kRight : kProfileX - 10;
    for (std::size_t i = 0; i < rows.size(); i += 2)
      svg.line("<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + num(top + i * kRowHeight) +
               "\" width=\"" + std::to_string(right - kLeft) + "\" height=\"" +
               std::to_string(kRowHeight) + "\" fill=\"#f1f4f8\"/>");
    bool first = true;
    for (const auto& tick : scale.ticks()) {
      double x = kBarX + kBarLength * scale.share(tick.first);
      svg.line("<line x1=\"" + num(x) + "\" y1=\"" + num(top) + "\" x2=\"" + num(x) + "\" y2=\"" +
               num(bottom) + "\" stroke=\"" + (first ? "#888" : "#d5dbe3") + "\" stroke-width=\"1\"/>");
      first = false;
    }
    // One clip per section: its id names the program (ids are the
    // document's, and each program has a section of its own).
    svg.line("<clipPath id=\"labels-" + std::string(programName(program)) + "\"><rect x=\"" +
             std::to_string(kLeft) + "\" y=\"" + num(top) + "\" width=\"" +
             std::to_string(kInfoX - 6 - kLeft) + "\" height=\"" + num(bottom - top) +
             "\"/></clipPath>");

    for (std::size_t i = 0; i < rows.size(); ++i) row(svg, top + i * kRowHeight, *rows[i], scale,
                                                    fastest, whetstone);
    if (rows.size() > 25) axisLabels(svg, bottom + 24, scale, whetstone);
    return bottom + (rows.size() > 25 ? 34 : 14);
  }

  void row(Svg& svg, double top, const Record& r, const Scale& scale, const double* fastest,
           bool whetstone) const {
    std::string name = machineName(r);
    const Number& rating = r.rating();
    // Each part is made safe on its own, so that the line breaks between
    // them stay line breaks in the tooltip.
    std::string tip = shown(place(r) + " " + programName(r.program) + " " + std::to_string(r.month) +
                            "/" + std::to_string(r.year)) +
                      "\nPC model: " + shown(trimmed(r.pcModel)) + "\nCPU: " + shown(trimmed(r.cpu)) +
                      "\nClock MHz: " + shown(trimmed(r.clockMhz)) + "\n" +
                      (rating.present ? rating.text : "-") + " " + r.ratingUnit();
    svg.line("<g>");
    svg.line("<title>" + tip + "</title>");
    double baseline = top + 14.5;
    std::string clip = std::string("clip-path=\"url(#labels-") + programName(r.program) + ")\"";
    if (name.empty())
      svg.label(kLabelX, baseline, xmlEscape(fitText(displayText(place(r), "\xEF\xBF\xBD"), kLabelWidth, 12)),
                "font-size=\"12\" fill=\"#777\" " + clip);
    else
      svg.label(kLabelX, baseline,
                xmlEscape(fitText(displayText(name, "\xEF\xBF\xBD"), kLabelWidth, 12)),
                "font-size=\"12\" " + clip);
    svg.label(kInfoX, baseline,
              std::string(programName(r.program)) + " " + std::to_string(r.month) + "/" +
                  std::to_string(r.year),
              "font-size=\"10\" fill=\"#555\"");
    if (rating.finite()) {
      double length = kBarLength * scale.share(rating.value);
      svg.line("<rect x=\"" + std::to_string(kBarX) + "\" y=\"" + num(top + 3.5) + "\" width=\"" +
               num(length) + "\" height=\"13\" fill=\"" +
               (whetstone ? kWhetstoneColour : kDhryColour) + "\"/>");
      svg.label(int(std::lround(kBarX + length + 5)), baseline - 0.5, xmlEscape(rating.text),
                "font-size=\"11\"");
    } else {
      svg.label(kBarX + 5, baseline - 0.5, "\xE2\x80\x93", "font-size=\"11\"");
    }
    if (whetstone)
      for (int k = 0; k < 8; ++k) cell(svg, top, k, r.modules[k], fastest[k]);
    svg.line("</g>");
  }

  static void cell(Svg& svg, double top, int k, const ModuleEntry& m, double fastest) {
    double x = kProfileX + k * kCellWidth;
    std::string box = "<rect x=\"" + num(x + 1) + "\" y=\"" + num(top + 1) + "\" width=\"" +
                      std::to_string(kCellWidth - 2) + "\" height=\"" +
                      std::to_string(kRowHeight - 2) + "\" fill=\"";
    double cx = x + kCellWidth / 2.0;
    if (!m.rate.finite()) {
      svg.line("<g><title>" + shown(m.label) + ": not filed</title>" + box +
               "#e6e6e6\"/><text x=\"" + num(cx) + "\" y=\"" + num(top + 14) +
               "\" font-size=\"10\" text-anchor=\"middle\" fill=\"#777\">\xE2\x80\x93</text></g>");
      return;
    }
    double share = fastest > 0 ? std::max(0.0, m.rate.value) / fastest : 0;
    double percent = share * 100;
    std::string figure = percent > 0 && percent < 1 ? "&lt;1" : fixedText(std::floor(percent + 0.5), 0);
    std::string tip = m.label + ": " + m.rate.text + " " + kModuleUnits[k] + ", " +
                      fixedText(percent, 1) + "% of the fastest";
    svg.line("<g><title>" + shown(tip) + "</title>" + box + shade(share) + "\"/><text x=\"" +
             num(cx) + "\" y=\"" + num(top + 14) + "\" font-size=\"10\" text-anchor=\"middle\"" +
             (share > 0.55 ? " fill=\"#fff\"" : "") + ">" + figure + "</text></g>");
  }

  ChartOptions options_;
  Kept kept_[3];  // by program: whetcal, whetform, dhry
  std::vector<std::string> files_;  // the first 20 file names, for the summary
};

}  // namespace

std::unique_ptr<Formatter> makeChartFormatter(const ChartOptions& options) {
  return std::make_unique<ChartFormatter>(options);
}

}  // namespace results
