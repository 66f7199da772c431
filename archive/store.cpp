// SPDX-License-Identifier: MIT
#include "archive/store.h"

#include <cstring>

namespace archive {

std::unique_ptr<Store> openStore(const std::string& location) {
  for (const char* scheme : {"postgresql://", "postgres://"})
    if (location.compare(0, std::strlen(scheme), scheme) == 0) return openPostgresStore(location);
  return openSqliteStore(location);
}

}  // namespace archive
