// SPDX-License-Identifier: MIT
#pragma once
// The three answers about the person who ran a benchmark (name, place,
// e-mail address), as opposed to the answers about the machine. A server
// keeps them with the record but shows a reader only the ones its
// operator made public; everything derived from a record (its fields,
// its text as filed, the outputs made of them) is blanked the same way.

#include <string>
#include <string_view>

#include "results/fields.h"
#include "results/record.h"

namespace results {

// A set of the personal fields, one bit each.
using PersonalFields = unsigned;
inline constexpr PersonalFields kRunBy = 1, kFrom = 2, kEmail = 4;
inline constexpr PersonalFields kNoPersonalFields = 0;
inline constexpr PersonalFields kAllPersonalFields = kRunBy | kFrom | kEmail;

// The field's bit, or 0 for a field about the machine or the build.
PersonalFields personalBit(const DetailField& field);

// "run_by,from,email" or any subset ("" for none); an unknown name is an
// error naming it. Returns false with the message in error.
bool parsePersonalFields(std::string_view list, PersonalFields& fields, std::string& error);

// The record with the personal answers that are not in `shown` emptied,
// and in its text as filed replaced by as many spaces as they had, so the
// text keeps its layout.
void hidePersonal(Record& record, PersonalFields shown);

// The same for a record's text as filed alone.
std::string hidePersonalText(std::string_view raw, Program program, PersonalFields shown);

}  // namespace results
