// The files an open model consists of and reads, for copying a model together with its files.
#pragma once

#include <string>
#include <utility>
#include <vector>

class dmsObjectStore;
class dmsPassport;

struct ModelFileEntry {
    std::string path;              // '\' as separator
    bool relativeToModel = false;  // found relative to a model file (or the project file itself)
};

// Lists the root's project file and every file that a model object names, in discovery order, and
// the deepest folder holding all files found relative to a model file (empty when there is none).
void CollectModelFiles(const dmsObjectStore& store, std::vector<ModelFileEntry>& files, std::string& commonFolder);

// Whether the object belongs to the file of an included-file object.
bool InlineOperatorContains(const dmsPassport* inlineOperator, const dmsPassport* object);
