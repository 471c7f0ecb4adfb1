// The vocabulary as plain constant data, generated at build time from model/vocabulary/data/*.tsv.
// Only the vocabulary's own sources read these arrays; everyone else goes through dmsVocabulary.h.
#pragma once

#include <cstdint>

namespace dmsVocabularyData {

struct NameCode {
    const char* name;
    int32_t code;
};

struct TypeRow {
    const char* keyword;
    const char* kind;
    bool isPrivate;
    bool isParameter;
    bool isNested;
    bool noList;
    const char* defaultMethod;
    const char* bitmap;
    bool isText;
    const char* attachable;  // comma-separated kind names
    const char* companions;  // comma-separated kind names
    const char* accepted;    // comma-separated kind names
};

struct FlagRecord {
    const char* keyword;
    const char* alternative;
    const char* flag;
    const char* picture;
};

struct KeyRecord {
    const char* keyword;
    const char* key;
    const char* valueType;
    const char* elementType;
    const char* unitText;
    const char* picture;
    const char* allowedFlags;  // comma-separated flag names, in builder order
    const char* defaultFlag;
};

struct OperatorRow {
    const char* statementKind;
    const char* keyword;
    const char* operatorName;
    const char* valueType;
};

struct HelpTopic {
    const char* marker;
    const char* address;
};

extern const NameCode kObjectKinds[];
extern const int kObjectKindCount;
extern const NameCode kMethods[];
extern const int kMethodCount;
extern const NameCode kFlags[];
extern const int kFlagCount;
extern const NameCode kKeys[];
extern const int kKeyCount;
extern const NameCode kOperators[];
extern const int kOperatorCount;
extern const NameCode kBitmaps[];
extern const int kBitmapCount;

extern const TypeRow kTypeRows[];
extern const int kTypeRowCount;
extern const FlagRecord kFlagRecords[];
extern const int kFlagRecordCount;
extern const KeyRecord kKeyRecords[];
extern const int kKeyRecordCount;
extern const OperatorRow kOperatorRows[];
extern const int kOperatorRowCount;
extern const HelpTopic kHelpTopics[];
extern const int kHelpTopicCount;

}  // namespace dmsVocabularyData
