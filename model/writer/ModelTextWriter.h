// The model text writer: turns a model or sub-model back into model text that the reader accepts.
// One pass over the store's object list; a definition refers only to objects written before it.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class assembly;
class dmsPassport;
class dmsDictionary;
class IFixable;

namespace modeltext {

// The default width at which parameter lists wrap.
inline constexpr int kLineWidth = 120;

// The separator line under the header and before the closing part: "/\" and 83 slashes.
std::string SeparatorLine();

// Appends ", " and the item, or ",", line feed, tab and the item when the line would reach the width.
void AppendListItem(std::string& text, const std::string& item, int width = kLineWidth);

// The settings statements of a model, each without its ";" (section comments carry their own lines).
void CollectSettingsStatements(const assembly& model, std::vector<std::string>& list);

// The list ordinal under the current numbering, looking through element references, shells and
// unnumbered parts of objects.
int GetEffectiveOrdinal(const dmsPassport* object);

// Where the statement that fixes an object on a body is written: a stream, or null when it is not written.
using FixingOutput = std::function<std::ostream*(const IFixable&)>;

// Writes the statements that attach objects to the body they are fixed to, when the definitions
// alone can not say it. A fixing goes where `route` sends it (to `out` without one).
void WriteMembershipStatements(std::ostream& out, dmsPassport* object, const dmsDictionary& dictionary,
                               const assembly& model, const FixingOutput& route = {});

// Writes the model. False when something in the model can not be written faithfully (a reference
// to an object that is written later or not at all, a text holding a double quote), when the user
// declined to overwrite the included files, or when one of them could not be written. The failure
// is logged.
bool WriteModelText(std::ostream& out, assembly& model, bool withIncludedFiles);
bool WriteModelText(std::string& out, assembly& model, bool withIncludedFiles);
// The same for the current store's root model.
bool WriteRootModelText(std::ostream& out, bool withIncludedFiles);

// Makes the object store take its model-text snapshots through this writer.
void InstallModelTextWriter();

}  // namespace modeltext
