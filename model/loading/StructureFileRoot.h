// A project opened from a structure file (an MCT file or a kernel storage file) has that file's
// model object as its root model, and saving the project writes the structure back in its own
// format rather than as model text.
#pragma once

#include <string>

class assembly;
class dmsObjectStore;

// The assembly kinds of the structure-file roots (kept in assembly::sourceMode).
inline constexpr int kMCTStructureKind = 3;
inline constexpr int kRGKXMLStructureKind = 4;

// The saving operation of a structure-file model object.
class StructureFileRoot {
public:
    virtual ~StructureFileRoot() = default;
    // Writes the structure to the path (the old file is replaced only by a complete new one); false,
    // with the reason logged, when nothing was written.
    virtual bool Save(const std::string& path) = 0;
};

// Whether the model is a structure file opened as a project root (MCT or kernel storage kind).
bool IsStructureFileRoot(const assembly* model);

// Saves the project of the store when its root model is a structure file: the root writes itself to
// the path. A project of model text is refused with a message: the project manager writes those.
bool SaveStructureProject(dmsObjectStore& store, const std::string& path);
