// Conversion between the program's 8-bit Windows-1251 texts and UTF-8, used wherever a text leaves
// or enters the program (file names, the log file, settings files, the error-text library).
#pragma once

#include <string>
#include <cstddef>
#include <string_view>

// Windows-1251 bytes to UTF-8. The one byte without a character (0x98) is skipped.
std::string toUtf8(std::string_view cp1251);

// UTF-8 to Windows-1251. Characters that Windows-1251 lacks and malformed sequences are skipped.
std::string fromUtf8(std::string_view utf8);

// The byte count (2 to 4) of the well-formed UTF-8 character beyond ASCII that starts at `at`; 0 for an ASCII
// byte, a malformed or cut-off sequence, an overlong form, a surrogate or a code point beyond U+10FFFF.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at);

// True when the bytes are well-formed UTF-8 with at least one character beyond ASCII. Text in code page
// 1251 with Russian letters is never that: its small letters (E0-FF) stand in pairs, and a byte from E0
// on must be followed by two continuation bytes (80-BF) in UTF-8.
bool isUtf8Text(std::string_view bytes);
// Whether the bytes of a text file are taken for UTF-8: they open with the UTF-8 byte-order mark, or they are
// UTF-8 by isUtf8Text (as most editors save it); else they are code page 1251.
bool isUtf8FileText(std::string_view bytes);
// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
