// SPDX-License-Identifier: MIT
#pragma once
// The key that takes an upload back: 128 random bits, shown to the
// uploader once as base32 text and kept by the server only as its
// SHA-256, so that a copy of the database retracts nothing.

#include <string>
#include <string_view>

namespace archive {

// 26 characters of A-Z and 2-7 (RFC 4648 base32, no padding).
std::string newDeleteKey();

// The hex SHA-256 the server keeps of a key.
std::string deleteKeyHash(std::string_view key);

// Lower-case hex SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

}  // namespace archive
