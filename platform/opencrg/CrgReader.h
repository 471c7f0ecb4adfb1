// The reader of OpenCRG files: header sections ($CT, $ROAD_CRG, $ROAD_CRG_OPTS, $ROAD_CRG_MODS,
// $ROAD_CRG_FILE, $KD_Definition, ended by a "$$" line), then the payload in text (LRFI, LDFI) or big-endian
// binary (KRBI, KDBI). A referenced file is read against the referencing file's folder; the referencing file's
// $ROAD_CRG keys win over those of the file it references, and its options or modifiers section, even an empty
// one, replaces the referenced file's.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/opencrg/CrgDataSet.h"

namespace Mekvora::OpenCrg {

// A file that cannot be read; the text names the file and the line (header, text payload) or the byte
// offset (binary payload).
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the data set of a file; throws ReadError.
std::unique_ptr<DataSet> readDataSet(const std::string& path);

}  // namespace Mekvora::OpenCrg
