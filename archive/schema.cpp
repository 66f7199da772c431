// SPDX-License-Identifier: MIT
#include "archive/schema.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "archive/record_json.h"
#include "results/fields.h"
#include "results/parser.h"
#include "results/plausibility.h"
#include "results/text.h"

namespace archive {

using results::Number;
using results::Record;

namespace {

// Column names of the answer fields: the JSON names, but "from" is an SQL
// keyword.
std::string columnOf(const std::string& field) { return field == "from" ? "from_place" : field; }

// Text that both databases can hold and search: valid UTF-8, no NUL.
std::string storableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // displayText keeps valid UTF-8 and marks the rest; here only invalid
    // bytes and NUL are replaced, other control characters stay data.
    std::size_t end = i;
    while (end < text.size() && text[end] != '\0' && static_cast<unsigned char>(text[end]) < 0x80)
      ++end;
    out.append(text, i, end - i);
    if (end == text.size()) break;
    i = end;
    if (text[i] == '\0') {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    std::size_t run = i;
    while (run < text.size() && static_cast<unsigned char>(text[run]) >= 0x80) ++run;
    out += results::displayText(std::string_view(text).substr(i, run - i), "\xEF\xBF\xBD");
    i = run;
  }
  return out;
}

Value number(const Number& n) { return n.finite() ? Value::of(n.value) : Value::null(); }

// The command line's orders as stored keys, the id standing for the order
// in which records were read.
results::SortPosition rating(const Record& r) {
  return results::sortPosition(results::SortKey::Rating, r, 0);
}
long long dateKey(const Record& r) {
  return (long long)results::sortPosition(results::SortKey::Date, r, 0).primary;
}

std::string modulesJson(const Record& r) {
  nlohmann::ordered_json modules = nlohmann::ordered_json::array();
  for (const results::ModuleEntry& m : r.modules) {
    auto n = [](const Number& x) {
      return x.finite() ? nlohmann::ordered_json(x.value) : nlohmann::ordered_json(nullptr);
    };
    modules.push_back({{"label", storableText(m.label)},
                       {"result", n(m.result)},
                       {m.ratedInMflops ? "mflops" : "mops", n(m.rate)},
                       {"seconds", n(m.seconds)}});
  }
  return modules.dump();
}

}  // namespace

const std::vector<std::string>& recordColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> c = {"hash", "program", "month", "year", "date_key"};
    for (const results::DetailField& f : results::kDetailFields)
      c.push_back(columnOf(f.name));
    for (const char* name : {"rating", "rating_kind", "rating_key", "mwips", "seconds", "modules",
                             "check_ok", "check_value", "microseconds", "dhrystones_per_second",
                             "vax_mips", "file", "line", "source", "uploaded", "upload_id",
                             "consistent"})
      c.push_back(name);
    return c;
  }();
  return columns;
}

std::vector<Value> recordValues(const NewRecord& n) {
  const Record& r = n.record;
  bool whet = r.isWhetstone();
  std::vector<Value> v = {Value::of(n.hash), Value::of(std::string(programName(r.program))),
                          Value::of((long long)r.month), Value::of((long long)r.year),
                          Value::of(dateKey(r))};
  for (const results::DetailField& f : results::kDetailFields)
    v.push_back(Value::of(storableText(r.*f.member)));
  v.push_back(number(r.rating()));
  v.push_back(Value::of((long long)rating(r).kind));
  v.push_back(Value::of(rating(r).primary));
  v.push_back(whet ? number(r.mwips) : Value::null());
  v.push_back(whet ? number(r.seconds) : Value::null());
  v.push_back(whet ? Value::of(modulesJson(r)) : Value::null());
  v.push_back(whet ? Value::null() : Value::of((long long)r.checkOk));
  v.push_back(whet ? Value::null() : Value::of(r.checkValue));
  v.push_back(whet ? Value::null() : number(r.microseconds));
  v.push_back(whet ? Value::null() : number(r.dhrystonesPerSecond));
  v.push_back(whet ? Value::null() : number(r.vaxMips));
  v.push_back(Value::of(storableText(n.file)));
  v.push_back(Value::of((long long)r.line));
  v.push_back(Value::of(storableText(n.source)));
  v.push_back(Value::of(n.uploaded));
  v.push_back(n.upload ? Value::of(n.upload) : Value::null());
  v.push_back(Value::of((long long)n.consistent));
  return v;
}

namespace {

// Pages in upload order from an index: SQLite keeps the rows in the id's
// own tree, so skipping records there reads every row skipped; an index
// of the ids alone is small. (PostgreSQL's key is such an index.)
std::vector<std::string> pagesFromAnIndex(const SqlTypes& t) {
  if (t.engine == SqlTypes::Postgresql) return {};
  return {"CREATE INDEX records_id ON records (id)"};
}

// The answer fields' columns, comma-separated, each after a prefix.
std::string answerColumns(const std::string& prefix) {
  std::string list;
  for (const results::DetailField& f : results::kDetailFields)
    list += (list.empty() ? "" : ", ") + prefix + columnOf(f.name);
  return list;
}

// match= from an index of every three characters of the answers. SQLite:
// an FTS5 table of trigrams over the records' answers, kept by triggers.
// PostgreSQL's GIN index needs the pg_trgm extension, which a database
// may not have: ensureTrigramIndex makes it where it can.
std::vector<std::string> searchIndex(const SqlTypes& t) {
  if (t.engine == SqlTypes::Postgresql) return {};
  std::string columns = answerColumns("");
  return {
      "CREATE VIRTUAL TABLE records_search USING fts5(" + columns +
          ", content='records', content_rowid='id', tokenize='trigram')",
      "CREATE TRIGGER records_search_insert AFTER INSERT ON records BEGIN INSERT INTO "
      "records_search (rowid, " + columns + ") VALUES (new.id, " + answerColumns("new.") +
          "); END",
      "CREATE TRIGGER records_search_delete AFTER DELETE ON records BEGIN INSERT INTO "
      "records_search (records_search, rowid, " + columns + ") VALUES ('delete', old.id, " +
          answerColumns("old.") + "); END",
      "CREATE TRIGGER records_search_update AFTER UPDATE ON records BEGIN INSERT INTO "
      "records_search (records_search, rowid, " + columns + ") VALUES ('delete', old.id, " +
          answerColumns("old.") + "); INSERT INTO records_search (rowid, " + columns +
          ") VALUES (new.id, " + answerColumns("new.") + "); END",
      // The records already there.
      "INSERT INTO records_search (records_search) VALUES ('rebuild')",
  };
}

}  // namespace

const SqlTypes kSqliteTypes{"INTEGER PRIMARY KEY", "INTEGER", "REAL", "BLOB", SqlTypes::Sqlite};
const SqlTypes kPostgresTypes{"BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "BIGINT",
                              "DOUBLE PRECISION", "BYTEA", SqlTypes::Postgresql};

std::string trigramIndexSql(const std::string& operatorClass) {
  std::string columns;
  for (const results::DetailField& f : results::kDetailFields)
    columns += (columns.empty() ? "lower(" : ", lower(") + columnOf(f.name) + ") " + operatorClass;
  return "CREATE INDEX IF NOT EXISTS records_search ON records USING gin (" + columns + ")";
}

std::vector<std::vector<std::string>> migrations(const SqlTypes& t) {
  std::string I = t.integer, R = t.real;
  std::string records =
      std::string("CREATE TABLE records (id ") + t.id +
      ", hash TEXT NOT NULL UNIQUE, program TEXT NOT NULL, month " + I + " NOT NULL, year " + I +
      " NOT NULL, date_key " + I +
      " NOT NULL, pc_model TEXT NOT NULL, cpu TEXT NOT NULL, clock_mhz TEXT NOT NULL, cache TEXT "
      "NOT NULL, hw_options TEXT NOT NULL, os_dos TEXT NOT NULL, compiler TEXT NOT NULL, options "
      "TEXT NOT NULL, run_by TEXT NOT NULL, from_place TEXT NOT NULL, email TEXT NOT NULL, "
      "rating " +
      R + ", rating_kind " + I + " NOT NULL, rating_key " + R + " NOT NULL, mwips " + R +
      ", seconds " + R + ", modules TEXT, check_ok " + I + ", check_value " + I +
      ", microseconds " + R + ", dhrystones_per_second " + R + ", vax_mips " + R +
      ", file TEXT NOT NULL, line " + I +
      " NOT NULL, source TEXT NOT NULL, uploaded TEXT NOT NULL)";
  return {{
      records,
      // The raw texts apart, so that a search through the answers reads
      // the small rows only.
      std::string("CREATE TABLE record_texts (id ") + I +
          " PRIMARY KEY REFERENCES records (id), raw " + t.bytes + " NOT NULL)",
      // One index per order and direction, with and without the program
      // filter: ties keep the order of reading (the id) in both directions,
      // so a reversed order is not the same index read backwards.
      "CREATE INDEX records_rating ON records (rating_kind, rating_key, id)",
      "CREATE INDEX records_rating_reversed ON records (rating_kind, rating_key DESC, id)",
      "CREATE INDEX records_program_rating ON records (program, rating_kind, rating_key, id)",
      "CREATE INDEX records_program_rating_reversed ON records (program, rating_kind, rating_key "
      "DESC, id)",
      "CREATE INDEX records_date ON records (date_key, id)",
      "CREATE INDEX records_date_reversed ON records (date_key DESC, id)",
      "CREATE INDEX records_program_date ON records (program, date_key, id)",
      "CREATE INDEX records_program_date_reversed ON records (program, date_key DESC, id)",
      "CREATE INDEX records_program ON records (program, id)",
  }, {
      // Retraction: each upload with its delete key's hash, the upload
      // each record came in, and a tombstone for each record taken back.
      // And whether a record's own figures agree.
      std::string("CREATE TABLE uploads (id ") + t.id + ", key_hash TEXT NOT NULL, uploaded TEXT NOT NULL)",
      "CREATE TABLE tombstones (hash TEXT PRIMARY KEY, retracted TEXT NOT NULL)",
      "ALTER TABLE records ADD COLUMN upload_id " + I,
      "ALTER TABLE records ADD COLUMN consistent " + I + " NOT NULL DEFAULT 1",
      "CREATE INDEX records_upload ON records (upload_id)",
  }, pagesFromAnIndex(t), searchIndex(t), {
      // Pages by rating leave out records whose own figures disagree
      // unless asked: their indexes hold the consistent records alone, so
      // that neither an offset nor a cursor reads a row to ask.
      "CREATE INDEX records_consistent_rating ON records (rating_kind, rating_key, id) WHERE "
      "consistent = 1",
      "CREATE INDEX records_consistent_rating_reversed ON records (rating_kind, rating_key DESC, "
      "id) WHERE consistent = 1",
      "CREATE INDEX records_consistent_program_rating ON records (program, rating_kind, "
      "rating_key, id) WHERE consistent = 1",
      "CREATE INDEX records_consistent_program_rating_reversed ON records (program, rating_kind, "
      "rating_key DESC, id) WHERE consistent = 1",
  }, {
      // By rating each program is ranked apart: whetcal 0, whetform 2,
      // dhry 4, one more without a finite rating (was 0 for both Whetstone
      // programs and 2 for dhry).
      "UPDATE records SET rating_kind = (CASE program WHEN 'whetcal' THEN 0 WHEN 'whetform' THEN 2 "
      "ELSE 4 END) + rating_kind % 2",
  }, {
      // Each record's JSON as the API's pages show it, written once when
      // it is stored (the records stored before: fillPageMembers), so
      // that a page reads no record text again.
      std::string("CREATE TABLE record_json (id ") + I +
          " PRIMARY KEY REFERENCES records (id), members TEXT NOT NULL)",
  }};
}

int migrateSchema(const std::function<void(const std::string&)>& exec,
                   const std::function<int()>& version, const SqlTypes& types, int target) {
  exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  int from = version();
  if (from > kSchemaVersion)
    throw StoreError("the database has schema version " + std::to_string(from) +
                     ", newer than this program's " + std::to_string(kSchemaVersion));
  if (from >= target) return from;
  std::vector<std::vector<std::string>> steps = migrations(types);
  for (int v = from; v < target; ++v)
    for (const std::string& sql : steps[std::size_t(v)]) exec(sql);
  exec("DELETE FROM schema_version");
  exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(target) + ")");
  return from;
}

Value sqlParameter(const std::string& text) {
  bool number = !text.empty() && text.size() <= 18 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  return number ? Value::of(std::stoll(text)) : Value::of(text);
}

const char* const kSelectRows =
    "SELECT r.id, r.file, r.line, t.raw, r.hash, r.source, r.uploaded, r.rating_kind, "
    "r.rating_key, r.date_key FROM records r "
    "JOIN record_texts t ON t.id = r.id";

const char* const kSelectPageRows =
    "SELECT r.id, r.rating_kind, r.rating_key, r.date_key, r.program, j.members FROM records r "
    "JOIN record_json j ON j.id = r.id";

std::string fillBatchSql(const std::string& placeholder) {
  // The batch's ids first: a join of the two tables' keys from the id on
  // would read every text before it.
  return std::string(kSelectRows) + " WHERE r.id IN (SELECT id FROM records WHERE id > " +
         placeholder + " ORDER BY id LIMIT 1000) ORDER BY r.id";
}

void fillPageMembers(const std::function<std::vector<StoredRecord>(long long after)>& batch,
                     const std::function<void(const IdsAndMembers&)>& keep) {
  for (long long after = 0;;) {
    std::vector<StoredRecord> rows = batch(after);
    if (rows.empty()) return;
    IdsAndMembers members;
    for (const StoredRecord& row : rows)
      members.emplace_back(row.id, pageMembers(row.record, row.uploaded));
    keep(members);
    after = rows.back().id;
  }
}

std::string selectSql(const Query& query, const Dialect& dialect, std::vector<Value>& params,
                      const char* rows) {
  auto param = [&](Value v) {
    params.push_back(std::move(v));
    return dialect.placeholder(int(params.size()));
  };
  // The selection's conditions, " WHERE ..." or "", with parameters of
  // their own each time (a dialect's placeholders may be positional).
  auto filters = [&] {
    std::string where;
    auto condition = [&](const std::string& text) {
      where += where.empty() ? " WHERE " : " AND ";
      where += text;
    };
    if (query.program)
      condition("program = " + param(Value::of(std::string(programName(*query.program)))));
    if (!query.includeInconsistent) condition("consistent = 1");
    // The text is in lower case already; lower() of both databases changes
    // the ASCII letters alike. A text of three characters or more is
    // looked up in the trigram index first (which folds case more widely,
    // so it finds all the rows and perhaps more); the substring test then
    // decides. Shorter texts are tested on every row.
    for (const results::FieldMatch& m : query.matches) {
      std::string text = storableText(m.text), column = columnOf(m.field->name);
      if (results::displayWidth(text) >= 3) {
        if (dialect.engine == SqlTypes::Sqlite) {
          std::string phrase = "\"";
          for (char c : text) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
          condition("id IN (SELECT rowid FROM records_search WHERE records_search MATCH " +
                    param(Value::of(column + " : " + phrase + "\"")) + ")");
        } else {
          std::string pattern = "%";
          for (char c : text) {
            if (c == '%' || c == '_' || c == '\\') pattern += '\\';
            pattern += c;
          }
          condition("lower(" + column + ") LIKE " + param(Value::of(pattern + "%")));
        }
      }
      condition(std::string(dialect.substring) + "(lower(" + column + "), " +
                param(Value::of(text)) + ") > 0");
    }
    return where;
  };
  // Every order ends with the id, so that pages never overlap; each has
  // an index of its own. An order's columns, each with its direction:
  struct Column {
    const char* name;
    bool descending;
    Value value;  // the cursor's
  };
  const PageKey key = query.after.value_or(PageKey{});
  std::vector<Column> columns;
  if (query.sort == results::SortKey::Rating)
    columns = {{"rating_kind", false, Value::of(key.ratingKind)},
               {"rating_key", query.reverse, Value::of(key.ratingKey)},
               {"id", false, Value::of(key.id)}};
  else if (query.sort == results::SortKey::Date)
    columns = {{"date_key", query.reverse, Value::of(key.dateKey)},
               {"id", false, Value::of(key.id)}};
  else if (query.sort == results::SortKey::Program)
    columns = {{"program", query.reverse, Value::of(key.program)},
               {"id", false, Value::of(key.id)}};
  else
    columns = {{"id", query.reverse, Value::of(key.id)}};
  auto orderBy = [&](const char* prefix) {
    std::string order;
    for (const Column& c : columns)
      order += (order.empty() ? "" : ", ") + std::string(prefix) + c.name +
               (c.descending ? " DESC" : " ASC");
    return order;
  };
  std::string ids;
  if (!query.after) {
    // Skipping `offset` entries reads the index alone, but every one of
    // them: the cursor is the way to deep pages.
    ids = "SELECT id FROM records" + filters() + " ORDER BY " + orderBy("");
    ids += " LIMIT " + param(Value::of(query.limit));
    ids += " OFFSET " + param(Value::of(query.offset));
  } else {
    // What follows the cursor in a lexicographic order is, in turn, the
    // rows equal to it in all columns but the last and past it there,
    // then those equal in all but the last two and past it in the one
    // before, and so on: each part one seek in the order's index. Each
    // part gives at most a page; the page is the first `limit` of them.
    std::string names;
    for (const Column& c : columns) names += (names.empty() ? "" : ", ") + std::string(c.name);
    std::string parts;
    for (std::size_t part = columns.size(); part-- > 0;) {
      std::string where = filters(), seek;
      for (std::size_t k = 0; k <= part; ++k)
        seek += std::string(seek.empty() && where.empty() ? " WHERE " : " AND ") +
                columns[k].name + (k < part ? " = " : columns[k].descending ? " < " : " > ") +
                param(columns[k].value);
      parts += std::string(parts.empty() ? "" : " UNION ALL ") + "SELECT " + names +
               " FROM (SELECT " + names + " FROM records" + where + seek + " ORDER BY " +
               orderBy("") + " LIMIT " + param(Value::of(query.limit)) + ") AS part" +
               std::to_string(part);
    }
    ids = "SELECT id FROM (" + parts + " ORDER BY " + orderBy("") + " LIMIT " +
          param(Value::of(query.limit)) + ") AS page";
  }
  return std::string(rows) + " WHERE r.id IN (" + ids + ") ORDER BY " + orderBy("r.");
}

StoredRecord rowToRecord(long long id, const std::string& file, long long line,
                         const std::string& raw, std::string hash, std::string source,
                         std::string uploaded, const PageKey& key) {
  StoredRecord s;
  s.id = id;
  s.key = key;
  s.key.id = id;
  s.raw = raw;
  s.hash = std::move(hash);
  s.source = std::move(source);
  s.uploaded = std::move(uploaded);
  results::ParseOutcome parsed = results::parseText(file, raw);
  if (!parsed.records.empty()) s.record = std::move(parsed.records.front());
  s.consistent = results::isConsistent(s.record);
  s.key.program = programName(s.record.program);
  s.record.file = file;
  long span = s.record.lastLine - s.record.line;
  s.record.line = long(line);
  s.record.lastLine = long(line) + span;
  return s;
}

}  // namespace archive
