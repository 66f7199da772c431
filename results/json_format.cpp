// SPDX-License-Identifier: MIT
// JSON: {"schema": 1, "records": [ ... ]}, one record a line, written by
// JsonWriter as it goes; the keys in the order of the CSV columns. A number is a JSON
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
#include "results/json_writer.h"
#include "results/record_values.h"

namespace results {

using Json = nlohmann::ordered_json;

namespace {}  // namespace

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
    out += first_ ? "\n" : ",\n";
    first_ = false;
    std::string& text = options_.terminal ? text_ : out;
    if (options_.terminal) text.clear();
    JsonWriter writer(text);
    writer.startObject();
    writer.recordMembers(r);
    writer.endObject();
    if (options_.terminal) out += terminalSafeJson(text);
  }

  void finish(std::string& out) override { out += first_ ? "]}\n" : "\n]}\n"; }

  std::unique_ptr<Formatter> rowFormatter() const override {
    if (first_) return nullptr;
    auto rows = std::make_unique<JsonFormatter>(options_);
    rows->first_ = false;
    return rows;
  }

 private:
  OutputOptions options_;
  bool first_ = true;
  std::string text_;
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
