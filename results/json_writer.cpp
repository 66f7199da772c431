// SPDX-License-Identifier: MIT
#include "results/json_writer.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

#include "results/record_values.h"

namespace results {

namespace {

// RapidJSON's output stream: the caller's string. Indentation goes in
// one append (found by argument-dependent lookup in place of RapidJSON's
// loop of Put).
struct Appender {
  using Ch = char;
  std::string& out;
  void Put(char c) { out += c; }
  void Flush() {}
};
inline void PutN(Appender& stream, char c, std::size_t n) { stream.out.append(n, c); }

using Compact = rapidjson::Writer<Appender>;
using Pretty = rapidjson::PrettyWriter<Appender>;

// Bytes that a string cannot hold as they stand: those to escape, and
// those of UTF-8 past ASCII.
enum class JsonByte : unsigned char { Plain, Escape, Wide };
constexpr std::array<JsonByte, 256> kJsonBytes = [] {
  std::array<JsonByte, 256> kinds{};
  for (int c = 0; c < 0x20; ++c) kinds[std::size_t(c)] = JsonByte::Escape;
  kinds['"'] = kinds['\\'] = JsonByte::Escape;
  for (int c = 0x80; c < 0x100; ++c) kinds[std::size_t(c)] = JsonByte::Wide;
  return kinds;
}();

// A string as nlohmann-json's dump writes it (ensure_ascii off, invalid
// bytes replaced), appended to out. ASCII is escaped here by the same
// rules; text with other bytes, rare in the records, goes through
// nlohmann-json itself, so that invalid bytes are replaced exactly as it
// replaces them.
void appendQuoted(std::string& out, std::string_view text) {
  std::size_t start = out.size();
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    JsonByte kind = kJsonBytes[c];
    if (kind == JsonByte::Plain) continue;
    if (kind == JsonByte::Wide) {
      out.resize(start);
      out += nlohmann::json(std::string(text))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    out.append(text.data() + from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
        out += escaped;
      }
    }
  }
  out.append(text.data() + from, text.size() - from);
  out += '"';
}

}  // namespace

struct JsonWriter::Impl {
  Appender stream;
  std::variant<Compact, Pretty> writer;

  Impl(std::string& out, int indent) : stream{out}, writer(std::in_place_type<Compact>, stream) {
    if (indent > 0) {
      writer.emplace<Pretty>(stream);
      std::get<Pretty>(writer).SetIndent(' ', unsigned(indent));
    }
  }
  template <class F>
  void with(F&& f) {
    std::visit(f, writer);
  }
  // What goes before a value (comma, line end, indentation, ": " after a
  // key), written by RapidJSON, which keeps the document's structure; the
  // value's own text is then appended here at once.
  std::string& before(rapidjson::Type type) {
    with([type](auto& w) { w.RawValue("", 0, type); });
    return stream.out;
  }
};

JsonWriter::JsonWriter(std::string& out, int indent) : impl_(std::make_unique<Impl>(out, indent)) {}
JsonWriter::~JsonWriter() = default;

void JsonWriter::startObject() {
  impl_->with([](auto& w) { w.StartObject(); });
}
void JsonWriter::endObject() {
  impl_->with([](auto& w) { w.EndObject(); });
}
void JsonWriter::startArray() {
  impl_->with([](auto& w) { w.StartArray(); });
}
void JsonWriter::endArray() {
  impl_->with([](auto& w) { w.EndArray(); });
}
void JsonWriter::key(std::string_view name) {
  // Keys are the suite's own names, which need no escaping.
  std::string& out = impl_->before(rapidjson::kStringType);
  out += '"';
  out += name;
  out += '"';
}
void JsonWriter::string(std::string_view text) {
  appendQuoted(impl_->before(rapidjson::kStringType), text);
}
void JsonWriter::number(long long value) {
  char text[24];
  impl_->before(rapidjson::kNumberType)
      .append(text, std::to_chars(text, text + sizeof text, value).ptr);
}
void JsonWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  impl_->before(rapidjson::kNumberType).append(text, end);
}
void JsonWriter::null() {
  impl_->with([](auto& w) { w.Null(); });
}
void JsonWriter::boolean(bool value) {
  impl_->with([&](auto& w) { w.Bool(value); });
}
std::string& JsonWriter::rawValue() { return impl_->before(rapidjson::kObjectType); }

void JsonWriter::recordMembers(const Record& record,
                               const std::function<bool(std::string_view key)>& keep) {
  int current = 0;  // the object being written: the record, or module n
  auto value = [this](const auto& v) {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::nullptr_t>)
      null();
    else if constexpr (std::is_same_v<V, double>)
      number(v);
    else if constexpr (std::is_integral_v<V>)
      number((long long)v);
    else
      string(v);
  };
  visitRecord(record, [&](int object, const char* name, const auto& v) {
    if (object != current) {
      if (current == 0) {
        key("modules");
        startArray();
      } else {
        endObject();
      }
      startObject();
      current = object;
    }
    if (object == 0 && keep && !keep(name)) return;
    key(name);
    value(v);
  });
  if (current != 0) {
    endObject();
    endArray();
  }
}

}  // namespace results
