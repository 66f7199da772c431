// JSON through nlohmann-json: {"records": [ ... ]}, the keys in the order
// of the CSV columns; Whetstone records carry their module table, Dhrystone
// records their check and ratings. A field the program filled with
// asterisks, or an infinite or NaN value, is null.

#include <nlohmann/json.hpp>

#include "benchresults/fields.h"
#include "benchresults/formatter.h"

namespace benchresults {
namespace {

using Json = nlohmann::ordered_json;

Json number(const Number& n) { return n.present ? Json(n.value) : Json(nullptr); }

class JsonFormatter : public Formatter {
 public:
  std::string render(const std::vector<Record>& records) const override {
    Json list = Json::array();
    for (const Record& r : records) {
      Json j;
      j["file"] = r.file;
      j["line"] = r.line;
      j["program"] = programName(r.program);
      j["month"] = r.month;
      j["year"] = r.year;
      for (const DetailField& field : kDetailFields) j[field.name] = r.*field.member;
      if (r.isWhetstone()) {
        j["mwips"] = number(r.mwips);
        j["seconds"] = number(r.seconds);
        Json modules = Json::array();
        for (const ModuleEntry& m : r.modules) {
          Json module;
          module["label"] = m.label;
          module["result"] = number(m.result);
          module["mflops"] = m.ratedInMflops ? number(m.rate) : Json(nullptr);
          module["mops"] = m.ratedInMflops ? Json(nullptr) : number(m.rate);
          module["seconds"] = number(m.seconds);
          modules.push_back(std::move(module));
        }
        j["modules"] = std::move(modules);
      } else {
        j["check"] = r.checkOk ? "O.K." : "WRONG";
        j["check_value"] = r.checkValue;
        j["microseconds"] = number(r.microseconds);
        j["dhrystones_per_second"] = number(r.dhrystonesPerSecond);
        j["vax_mips"] = number(r.vaxMips);
      }
      list.push_back(std::move(j));
    }
    Json document;
    document["records"] = std::move(list);
    // Answers typed on old machines may be in a DOS code page: bytes that
    // are not UTF-8 become U+FFFD rather than making the output invalid.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  }
};

}  // namespace

std::unique_ptr<Formatter> makeJsonFormatter() { return std::make_unique<JsonFormatter>(); }

}  // namespace benchresults
