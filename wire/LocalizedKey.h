// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SNMPv3 key localisation with MD5 (RFC 3414, A.2.1 and 2.6).
#include <string_view>

#include "wire/Md5.h"

namespace corvane {

// Ku: MD5 over 1,048,576 bytes of the password repeated.
Md5Digest PasswordToKey(std::string_view password);
// MD5(Ku, the engine identifier's bytes as received, Ku).
Md5Digest passwordToLocalizedKey(std::string_view password, std::string_view engineId);

}  // namespace corvane
