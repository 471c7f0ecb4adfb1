// Name-to-code vocabularies of the model language (object kinds, methods, flags, keys, operators,
// bitmap and unit identifiers), the builders of the four static tables the dictionary installs,
// and the help-topic table. The fixed codes themselves are constants in the generated dmsCodes.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

// Each writes the code of the exact (case-sensitive) name and answers true; an unknown name
// writes 0 and answers false. Nothing is logged.
bool LookupObjectKindCode(const std::string& name, int32_t& code);
bool LookupMethodCode(const std::string& name, int32_t& code);
bool LookupFlagCode(const std::string& name, int32_t& code);
bool LookupKeyCode(const std::string& name, int32_t& code);
bool LookupOperatorCode(const std::string& name, int32_t& code);
bool LookupBitmapId(const std::string& name, int& code);

// Fill the given table with its rows in table order (the vector is cleared first).
void BuildTypeTable(std::vector<dmsTypeInfo>& table);
void BuildFlagTable(std::vector<dmsFlagInfo>& table);
void BuildKeyTable(std::vector<dmsKeyInfo>& table);
void BuildSetOperatorTable(std::vector<dmsOperatorInfo>& table);

// Page address of a help marker; empty for a marker the table does not hold or holds without a
// known page.
std::string_view FindHelpTopic(std::string_view marker);
// Whether the marker is one of the table's markers (with or without a known page).
bool IsHelpMarker(std::string_view marker);
int HelpTopicCount();

namespace dmsVocabulary {

// The process-wide static tables, each built once on first use and never changed.
const std::vector<dmsTypeInfo>& TypeTable();
const std::vector<dmsFlagInfo>& FlagTable();
const std::vector<dmsKeyInfo>& KeyTable();
const std::vector<dmsOperatorInfo>& OperatorTable();

// Lookups that answer the code only (0 for an unknown name), for code that names a fixed entry.
int32_t TypeCode(const std::string& name);
int32_t MethodCode(const std::string& name);
int32_t FlagCode(const std::string& name);
int32_t KeyCode(const std::string& name);
int32_t OperatorCode(const std::string& name);
int32_t BitmapId(const std::string& name);

// Sizes of the vocabularies (markers included).
int ObjectKindCount();
int MethodCount();
int FlagNameCount();
int KeyNameCount();
int OperatorNameCount();
int BitmapCount();

}  // namespace dmsVocabulary
