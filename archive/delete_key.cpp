// SPDX-License-Identifier: MIT
#include "archive/delete_key.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "archive/store.h"

namespace archive {

// Makes the random key text and the SHA-256 digests the archive compares. Key and record hashes
// both go through sha256Hex, so equal bytes give equal text.
std::string newDeleteKey() {
  unsigned char bits[16];
  if (RAND_bytes(bits, sizeof bits) != 1) throw StoreError("no random bits for a delete key");
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string key;
  unsigned buffer = 0;
  int held = 0;
  for (unsigned char byte : bits) {
    // At most 4 bits are waiting before a byte and 12 after it; bits shifted out at the top were
    // used already.
    buffer = (buffer << 8) | byte;
    held += 8;
    while (held >= 5) {
      key += kAlphabet[(buffer >> (held - 5)) & 31];
      held -= 5;
    }
  }
  // 128 bits make 25 characters and leave 3 bits, which two zero bits fill up to the 26th.
  if (held > 0) key += kAlphabet[(buffer << (5 - held)) & 31];
  return key;
}

std::string deleteKeyHash(std::string_view key) { return sha256Hex(key); }

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr))
    throw StoreError("SHA-256 is not available");
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int k = 0; k < size; ++k) {
    // The high half comes first: the byte 10 becomes "0a".
    hex += kHex[digest[k] >> 4];
    hex += kHex[digest[k] & 15];
  }
  return hex;
}

}  // namespace archive
