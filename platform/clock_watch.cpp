#include "platform/clock.h"

namespace platform {

namespace {
bool watching = false;
bool offsetKnown = false;
long lastOffset = 0;
bool offsetChanged = false;
}  // namespace

void watchUtcOffset() {
  watching = true;
  offsetKnown = false;
  offsetChanged = false;
}

bool utcOffsetChanged() { return offsetChanged; }

void noteUtcOffset(long seconds) {
  if (!watching) return;
  if (offsetKnown && seconds != lastOffset) offsetChanged = true;
  lastOffset = seconds;
  offsetKnown = true;
}

}  // namespace platform
