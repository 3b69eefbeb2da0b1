// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one order of firmware versions for every rule about many cards: which
// card an image fits, when a card is back with the image's version, how a
// list of cards sorts by version. (The Configuration dialog keeps its own
// reading of a version, which decides what it shows.)
#include <string_view>

namespace corvane {

// How version `a` stands to version `b`. A version is read as the
// configuration dialog reads it: spaces at the ends and a letter before the
// number are no part of it ("v2.05" and "V2.05" are "2.05"). Versions are
// then compared part by part at the dots; a part's leading digits as a
// number (so "01.07" is "1.7" and "1.12" is later than "1.9"), then the text
// after them: a single letter orders after the bare number and the letters
// in the alphabet's order, case aside ("2.10" < "2.10a" < "2.10B"); other
// texts byte by byte. A missing part counts as 0 ("1.2" is "1.2.0"). Where
// one part has a longer text and the other none, or a part has no digits
// where the other has, the order is not known ("2.0" and "2.0rc1", "1.x"
// and "1.2"): Unordered.
enum class VersionOrder { Older, Same, Newer, Unordered };
VersionOrder CompareVersions(std::string_view a, std::string_view b);

// A card's text (its model, its version) without the spaces at its ends.
std::string_view TrimSpaces(std::string_view s);

}  // namespace corvane
