// JSON through nlohmann-json: {"schema": 1, "records": [ ... ]}, one record
// a line, the keys in the order of the CSV columns. A number is a JSON
// number with the digits as filed beside it in "<key>_text"; a field the
// program filled with asterisks is null in both, an infinite or NaN value
// null with its text ("inf"). The clock answer is also a number when it
// is one ("clock_mhz": 200, "clock_mhz_text": "200").

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "benchresults/fields.h"
#include "benchresults/formatter.h"

namespace benchresults {

using Json = nlohmann::ordered_json;

namespace {

void putNumber(Json& j, const std::string& key, const Number& n) {
  j[key] = n.finite() ? Json(n.value) : Json(nullptr);
  j[key + "_text"] = n.present ? Json(n.text) : Json(nullptr);
}

// A clock answer such as "200" or " 66.7 ": its value, else null.
Json answerNumber(const std::string& answer) {
  std::size_t first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return nullptr;
  std::size_t last = answer.find_last_not_of(' ');
  std::string_view text(answer.data() + first, last - first + 1);
  if (text.find_first_not_of("0123456789.") != std::string_view::npos) return nullptr;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return nullptr;
  return value;
}

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Json recordJson(const Record& r) {
  Json j;
  j["file"] = r.file;
  j["line"] = r.line;
  j["program"] = programName(r.program);
  j["month"] = r.month;
  j["year"] = r.year;
  for (const DetailField& field : kDetailFields) {
    if (field.member == &Record::clockMhz) {
      j[field.name] = answerNumber(r.clockMhz);
      j[std::string(field.name) + "_text"] = r.clockMhz;
    } else {
      j[field.name] = r.*field.member;
    }
  }
  if (r.isWhetstone()) {
    putNumber(j, "mwips", r.mwips);
    putNumber(j, "seconds", r.seconds);
    Json modules = Json::array();
    static const Number kNone;
    for (const ModuleEntry& m : r.modules) {
      Json module;
      module["label"] = m.label;
      putNumber(module, "result", m.result);
      putNumber(module, "mflops", m.ratedInMflops ? m.rate : kNone);
      putNumber(module, "mops", m.ratedInMflops ? kNone : m.rate);
      putNumber(module, "seconds", m.seconds);
      modules.push_back(std::move(module));
    }
    j["modules"] = std::move(modules);
  } else {
    j["check"] = r.checkOk ? "O.K." : "WRONG";
    j["check_value"] = r.checkValue;
    putNumber(j, "microseconds", r.microseconds);
    putNumber(j, "dhrystones_per_second", r.dhrystonesPerSecond);
    putNumber(j, "vax_mips", r.vaxMips);
  }
  return j;
}

std::string terminalSafeJson(std::string json) {
  // JSON already escapes C0 controls; what a terminal may still act on is
  // DEL, C1 controls and the invisible reordering characters, all of which
  // can only stand inside strings, where \uXXXX means the same. The dump
  // is valid UTF-8 (invalid bytes became U+FFFD).
  std::string safe;
  safe.reserve(json.size());
  for (std::size_t i = 0; i < json.size();) {
    unsigned char lead = static_cast<unsigned char>(json[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > json.size()) length = json.size() - i;
    std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(json[i + k]) & 0x3Fu);
    bool unsafe = code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0x061C ||
                  code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
                  (code >= 0x2066 && code <= 0x2069);
    if (unsafe) {
      char text[8];
      std::snprintf(text, sizeof text, "\\u%04x", unsigned(code));
      safe += text;
    } else {
      safe.append(json, i, length);
    }
    i += length;
  }
  return safe;
}

namespace {

class JsonFormatter : public Formatter {
 public:
  explicit JsonFormatter(const OutputOptions& options) : options_(options) {}

  void begin(std::string& out) override {
    out += "{\"schema\": " + std::to_string(kJsonSchema) + ", \"records\": [";
  }

  void add(const Record& r, std::string& out) override {
    // Answers typed on old machines may be in a DOS code page: bytes that
    // are not UTF-8 become U+FFFD rather than making the output invalid.
    std::string text = dump(recordJson(r));
    out += first_ ? "\n" : ",\n";
    out += options_.terminal ? terminalSafeJson(std::move(text)) : text;
    first_ = false;
  }

  void finish(std::string& out) override { out += first_ ? "]}\n" : "\n]}\n"; }

 private:
  OutputOptions options_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Formatter> makeJsonFormatter(const OutputOptions& options) {
  return std::make_unique<JsonFormatter>(options);
}

std::string Formatter::render(const std::vector<Record>& records) {
  std::string out;
  begin(out);
  for (const Record& r : records) add(r, out);
  finish(out);
  return out;
}

}  // namespace benchresults
