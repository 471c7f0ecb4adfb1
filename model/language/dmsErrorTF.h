// The errors of the model text reader: a reader code with the source and position, or a source that
// could not be opened.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The reader's codes; the message shown for code c is (0, c + 1) except where the report maps it.
enum dmsErrorsTF : std::int32_t {
    TF_OK = 0,
    TF_GENERAL = 1,
    TF_TYPE_NAME_EXPECTED = 2,
    TF_BAD_NUMBER = 3,
    TF_UNEXPECTED_END = 4,
    TF_BAD_CHAR = 5,
    TF_COMMA_OR_SEMICOLON = 6,
    TF_COMMA = 7,
    TF_BAD_NAME = 9,
    TF_EQUAL_SIGN = 11,
    TF_BAD_TYPE = 12,
    TF_WRONG_TYPE = 13,
    TF_END = 15,
    TF_UNDEFINED = 17,
    TF_SEMICOLON = 18,
    TF_BAD_FLAG = 19,
    TF_BAD_METHOD = 20,
    TF_INCOMPATIBLE = 21,
    TF_MISSING_PARAMS = 22,
    TF_BAD_PARAM_VALUE = 23,
    TF_IDENTIFIER = 24,
    TF_BAD_KEY = 25,
    TF_CLOSE_PAREN = 27,
    TF_OPERAND = 28,
    TF_OPERATOR_EXPECTED = 29,
    TF_BAD_OPERATOR = 30,
    TF_FILE = 31,
    TF_BAD_TOKEN = 32,
    TF_BAD_UNIT = 35,
    TF_BAD_UNIT_SYSTEM = 36,
    TF_OPEN_PAREN = 37,
    TF_BUILD_FAILED = 38,
    TF_NO_ATTACHMENTS = 40,
    TF_ATTACH_TYPE = 41,
    TF_ATTACH_PARAMETER = 42,
    TF_ATTACH_REFUSED = 43,
    TF_ATTACH_INVALIDATES = 44,
    TF_STRING_QUOTE = 46,
    TF_NUMBER_OVERFLOW = 47,
    TF_ARROW = 48,
    TF_LOGICAL = 49,
    TF_REPORTED = 50,
    TF_SUBMODEL_PARAM = 51,
    TF_ATTACH_ITEM = 54,
    TF_MESSAGE_BY_COLUMN = 55,
    TF_BRACKET = 56,
    TF_INDEX_NUMBER = 57,
    TF_ONCE_CLASS = 58,
    TF_ONCE_DOCUMENT = 59,
    TF_ONCE_FORM = 60,
    TF_ONCE_MODEL_NAME = 61,
    TF_ONCE_INSIDE_PARAMETERS = 62,
};

// The one error type of the reader: thrown where a fault is found and caught at the reader's entry
// points, which report it (code, source, line, column) or give it to their callers.
struct dmsErrorTF {
    std::string source;
    std::int32_t code = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
};

// A source that could not be opened: a reader error of its own kind, so that a caller may tell an
// unreadable source from a text that is wrong.
struct dmsFileError : dmsErrorTF {
    explicit dmsFileError(std::string sourceName = {}) : dmsErrorTF{std::move(sourceName), TF_FILE, 0, 0} {}
};
