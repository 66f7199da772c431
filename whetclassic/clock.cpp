// SPDX-License-Identifier: MIT
#include "whetclassic/clock.h"

#include "platform/clock.h"

namespace whetclassic {

void GETTIM(std::int16_t& H, std::int16_t& M, std::int16_t& S, std::int16_t& HS) {
  // One reading supplies all four fields, so they belong to the same moment.
  const platform::TimeOfDay now = platform::timeOfDay();
  H = std::int16_t(now.hours);
  M = std::int16_t(now.minutes);
  S = std::int16_t(now.seconds);
  HS = std::int16_t(now.hundredths);
}

float secondsOfDay(std::int16_t H, std::int16_t M, std::int16_t S, std::int16_t HS) {
  // Needs 32 bits, since a day reaches 86,399 seconds. 01:02:03 and 50 hundredths give 3723, then
  // 3723.5.
  const std::int32_t whole = (std::int32_t(H) * 60 + M) * 60 + S;
  return float((long double)whole + (long double)HS / 100.0L);
}

float SECOND(float& ignored) {
  (void)ignored;
  std::int16_t H = 0, M = 0, S = 0, HS = 0;
  GETTIM(H, M, S, HS);
  return secondsOfDay(H, M, S, HS);
}

}  // namespace whetclassic
