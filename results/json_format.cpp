// JSON through nlohmann-json: {"schema": 1, "records": [ ... ]}, one record
// a line, the keys in the order of the CSV columns. A number is a JSON
// number with the digits as filed beside it in "<key>_text"; a field the
// program filled with asterisks is null in both, an infinite or NaN value
// null with its text ("inf"). The clock answer is also a number when it
// is one ("clock_mhz": 200, "clock_mhz_text": "200").

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "results/fields.h"
#include "results/formatter.h"

namespace results {

using Json = nlohmann::ordered_json;

namespace {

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

// Every value of a record's JSON, in key order: put(object, key, value),
// where object is 0 for the record and 1 to 8 for its modules. One list
// serves building a record's object and refilling one already built.
template <class Put>
void visitRecord(const Record& r, Put&& put) {
  auto number = [&](int object, const char* key, const char* textKey, const Number& n) {
    if (n.finite())
      put(object, key, n.value);
    else
      put(object, key, nullptr);
    if (n.present)
      put(object, textKey, n.text);
    else
      put(object, textKey, nullptr);
  };
  put(0, "file", r.file);
  put(0, "line", r.line);
  put(0, "program", programName(r.program));
  put(0, "month", r.month);
  put(0, "year", r.year);
  for (const DetailField& field : kDetailFields) {
    if (field.member == &Record::clockMhz) {
      put(0, field.name, answerNumber(r.clockMhz));
      put(0, "clock_mhz_text", r.clockMhz);
    } else {
      put(0, field.name, r.*field.member);
    }
  }
  if (r.isWhetstone()) {
    number(0, "mwips", "mwips_text", r.mwips);
    number(0, "seconds", "seconds_text", r.seconds);
    static const Number kNone;
    for (int k = 0; k < 8; ++k) {
      const ModuleEntry& m = r.modules[k];
      put(k + 1, "label", m.label);
      number(k + 1, "result", "result_text", m.result);
      number(k + 1, "mflops", "mflops_text", m.ratedInMflops ? m.rate : kNone);
      number(k + 1, "mops", "mops_text", m.ratedInMflops ? kNone : m.rate);
      number(k + 1, "seconds", "seconds_text", m.seconds);
    }
  } else {
    put(0, "check", r.checkOk ? "O.K." : "WRONG");
    put(0, "check_value", r.checkValue);
    number(0, "microseconds", "microseconds_text", r.microseconds);
    number(0, "dhrystones_per_second", "dhrystones_per_second_text", r.dhrystonesPerSecond);
    number(0, "vax_mips", "vax_mips_text", r.vaxMips);
  }
}

// A string value kept where it is, so that its room is reused.
void assign(Json& slot, const std::string& text) {
  if (slot.is_string())
    *slot.get_ptr<Json::string_t*>() = text;
  else
    slot = text;
}
template <class Value>
void assign(Json& slot, const Value& value) {
  slot = value;
}

// The JSON of records of one kind, refilled in place: the object is built
// for the first record, with a pointer to each of its values, so that a
// long export neither builds nor frees a tree per record.
class RecordJsonWriter {
 public:
  const Json& fill(const Record& r) {
    if (slots_.empty()) {
      object_ = recordJson(r);
      visitRecord(r, [this](int object, const char* key, const auto&) {
        Json& holder = object == 0 ? object_ : object_["modules"][std::size_t(object - 1)];
        slots_.push_back(&holder[key]);
      });
      return object_;
    }
    std::size_t k = 0;
    visitRecord(r, [&](int, const char*, const auto& value) { assign(*slots_[k++], value); });
    return object_;
  }

 private:
  Json object_;
  std::vector<Json*> slots_;
};

}  // namespace

Json recordJson(const Record& r) {
  Json j;
  visitRecord(r, [&j](int object, const char* key, const auto& value) {
    if (object == 0) {
      j[key] = value;
      return;
    }
    Json& modules = j["modules"];
    if (!modules.is_array()) modules = Json::array();
    if (modules.size() < std::size_t(object)) modules.push_back(Json::object());
    modules[std::size_t(object - 1)][key] = value;
  });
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
    std::string text = dump((r.isWhetstone() ? whetstone_ : dhry_).fill(r));
    out += first_ ? "\n" : ",\n";
    out += options_.terminal ? terminalSafeJson(std::move(text)) : text;
    first_ = false;
  }

  void finish(std::string& out) override { out += first_ ? "]}\n" : "\n]}\n"; }

 private:
  OutputOptions options_;
  bool first_ = true;
  RecordJsonWriter whetstone_, dhry_;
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

}  // namespace results
