/*
 * Converts text between Windows-1251 and UTF-8 and judges whether bytes are UTF-8. One table
 * serves both directions: it is indexed by byte on the way out and searched by code point on the
 * way in. utf8CharacterLength holds the rules for well-formed sequences, and both the decoder and
 * the detection rely on it before they step over a character.
 */
#include "base/TextCodec.h"

#include <array>
#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80 .. 0xFF; 0 marks the byte that has none.
constexpr std::array<std::uint16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Returns -1 for a code point without a byte, which fromUtf8 takes as the sign to drop the
// character.
int byteForCodePoint(std::uint32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    // Cyrillic А .. я are one run: the common case stays a subtraction.
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    // Only the first 64 entries (bytes 0x80 to 0xBF) need a search, as the run above covers the
    // rest. 0x20AC stands at index 8 and gives 0x88.
    for (std::size_t i = 0; i < 64; ++i)
        if (kHighHalf[i] != 0 && kHighHalf[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

}  // namespace

std::string toUtf8(std::string_view cp1251)
{
    std::string out;
    // Two bytes fit a Cyrillic letter; a few signs take three, and the string then grows by
    // itself.
    out.reserve(cp1251.size() * 2);
    for (char ch : cp1251) {
        // char may be signed, and a negative value would index outside the table.
        const auto b = static_cast<unsigned char>(ch);
        std::uint32_t cp = b < 0x80 ? b : kHighHalf[b - 0x80];
        // The test on b keeps a real NUL byte, whose code point is 0 as well.
        if (b >= 0x80 && cp == 0)
            continue;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // 0x0416 becomes 0xD0 0x96: the upper bits are 0x10, the lower six 0x16.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes are the longest form needed, since table entries have 16 bits. 0x20AC
            // becomes 0xE2 0x82 0xAC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // A nonzero length vouches for all the bytes of the sequence, so the decoding loop below
        // needs no bounds check.
        const std::size_t len = utf8CharacterLength(utf8, i);
        if (len == 0) {
            // Malformed (a stray continuation byte, an invalid lead, an overlong form, a surrogate) or cut short:
            // the lead and the continuation bytes after it are skipped, the next lead or ASCII byte is read.
            ++i;
            while (i < n && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead: five, four or three for a length of two,
        // three or four.
        std::uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        const int mapped = byteForCodePoint(cp);
        // A byte-order mark decodes to 0xFEFF, has no byte here and so vanishes from the result.
        if (mapped >= 0)
            out.push_back(static_cast<char>(mapped));
    }
    return out;
}

std::size_t utf8CharacterLength(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong form
        else if (lead == 0xED)
            high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Subtracting is free of overflow, since at is below the size here.
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        // The narrowed range applies to the first continuation byte only; later ones may be
        // anything from 0x80 to 0xBF.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// A leading mark decides alone; the bytes after it are not examined.
bool isUtf8FileText(std::string_view bytes) { return bytes.starts_with(kUtf8ByteOrderMark) || isUtf8Text(bytes); }

bool isUtf8Text(std::string_view bytes)
{
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8CharacterLength(bytes, i);
        if (length == 0)
            return false;
        beyondAscii = true;
        i += length;
    }
    // Plain ASCII and empty text give false; ASCII reads the same in both encodings.
    return beyondAscii;
}
