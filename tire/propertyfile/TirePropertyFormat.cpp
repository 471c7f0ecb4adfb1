#include "tire/propertyfile/TirePropertyFormat.h"

#include <exception>
#include <iostream>

#include "tire/propertyfile/TirText.h"

namespace Mekvora::Tire {

namespace {

using PropertyFile::TirError;
using PropertyFile::TirScanner;

// The [MODEL] body: format lines and passed-over lines, up to the next "[".
void modelBody(TirScanner& scan, std::string& format, std::size_t header, std::size_t& formatHeader)
{
    for (;;) {
        const std::size_t mark = scan.position();
        scan.skip();
        if (scan.atEnd() || scan.peek() == '[') {
            scan.reset(mark);
            return;
        }
        const std::size_t line = scan.position();
        std::string value;
        if (scan.literal("PROPERTY_FILE_FORMAT") && scan.character('=') && scan.quotedText(value)) {
            format = std::move(value);
            formatHeader = header;
            continue;
        }
        scan.reset(line);
        if (!scan.strayLine()) {
            scan.reset(mark);
            return;
        }
    }
}

}  // namespace

bool ParseTirePropertyFormat(std::string_view text, std::string& format, std::string* diagnostic,
                             std::size_t* headerOffset)
{
    TirScanner scan(text);
    std::size_t formatHeader = 0;
    try {
        scan.skip();
        for (;;) {
            const std::size_t mark = scan.position();
            scan.skip();
            const std::size_t header = scan.position();
            if (scan.literal("[MODEL]")) {
                modelBody(scan, format, header, formatHeader);
                continue;
            }
            if (!scan.otherSection()) {
                scan.reset(mark);
                break;
            }
        }
        scan.skip();
        if (!scan.atEnd())
            throw TirError("expected end of input", scan.position(), true);
        if (headerOffset)
            *headerOffset = formatHeader;
        return true;
    } catch (const TirError& error) {
        const std::string message = scan.describe(error);
        std::cerr << message << '\n';
        if (diagnostic)
            *diagnostic = message;
        return false;
    } catch (const std::exception& error) {
        if (diagnostic)
            *diagnostic = error.what();
        return false;
    }
}

}  // namespace Mekvora::Tire
