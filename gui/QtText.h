// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wire texts are 8-bit bytes; on screen they are Latin-1, one character per
// byte, so every byte round-trips and a length in characters is one in bytes.
#include <QString>
#include <string>

namespace corvane {

QString FromBytes(const std::string& bytes);
// Characters outside Latin-1 become '?': fields never let a user type one.
std::string ToBytes(const QString& text);

}  // namespace corvane
