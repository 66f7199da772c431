// SPDX-License-Identifier: MIT
#include "results/json_writer.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <variant>

#include "results/record_values.h"

namespace results {

namespace {

// RapidJSON's output stream: the caller's string.
struct Appender {
  using Ch = char;
  std::string& out;
  void Put(char c) { out += c; }
  void Flush() {}
};

using Compact = rapidjson::Writer<Appender>;
using Pretty = rapidjson::PrettyWriter<Appender>;

// A string as nlohmann-json's dump writes it (ensure_ascii off, invalid
// bytes replaced). ASCII is escaped here by the same rules; text with
// other bytes, rare in the records, goes through nlohmann-json itself, so
// that invalid bytes are replaced exactly as it replaces them.
void quoteInto(std::string& raw, std::string_view text) {
  raw.clear();
  raw += '"';
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      raw = nlohmann::json(std::string(text))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    switch (c) {
      case '"': raw += "\\\""; break;
      case '\\': raw += "\\\\"; break;
      case '\b': raw += "\\b"; break;
      case '\f': raw += "\\f"; break;
      case '\n': raw += "\\n"; break;
      case '\r': raw += "\\r"; break;
      case '\t': raw += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          raw += escaped;
        } else {
          raw += ch;
        }
    }
  }
  raw += '"';
}

}  // namespace

struct JsonWriter::Impl {
  Appender stream;
  std::variant<Compact, Pretty> writer;
  std::string scratch;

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
  impl_->with([&](auto& w) { w.Key(name.data(), rapidjson::SizeType(name.size())); });
}
void JsonWriter::string(std::string_view text) {
  quoteInto(impl_->scratch, text);
  impl_->with([&](auto& w) {
    w.RawValue(impl_->scratch.data(), impl_->scratch.size(), rapidjson::kStringType);
  });
}
void JsonWriter::number(long long value) {
  impl_->with([&](auto& w) { w.Int64(value); });
}
void JsonWriter::number(double value) {
  if (!std::isfinite(value)) return null();
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  impl_->with([&](auto& w) { w.RawValue(text, std::size_t(end - text), rapidjson::kNumberType); });
}
void JsonWriter::null() {
  impl_->with([](auto& w) { w.Null(); });
}
void JsonWriter::boolean(bool value) {
  impl_->with([&](auto& w) { w.Bool(value); });
}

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
