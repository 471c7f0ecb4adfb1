// Our own reader of OpenCRG road files, behind the function names the road geometry calls: data sets read
// from files and contact points that evaluate them, kept in global tables and named by integer ids.
// One thread at a time; a mutex inside keeps the tables whole should two threads meet.
#pragma once

#include <cstdint>
#include <string>

// Reads a file (and the files it references) into a new data set: its id (> 0), or 0 on failure, when
// crgLastError() tells why. A failed read keeps nothing.
int crgLoaderReadFile(const char* path);
// Non-zero when the id names a data set that was read and not released.
int crgCheck(int dataSetId);
// The ranges of the grid and its increments, after the file's modifiers; non-zero on success.
int crgDataSetGetURange(int dataSetId, double* uMin, double* uMax);
int crgDataSetGetVRange(int dataSetId, double* vMin, double* vMax);
int crgDataSetGetIncrements(int dataSetId, double* uInc, double* vInc);
// A digest of the data set's numbers: two data sets of equal digests answer every evaluation alike, so a road
// sampled from one is the road the other gives. Non-zero on success.
int crgDataSetGetDigest(int dataSetId, std::uint64_t* digest);
// A contact point on the data set (id >= 0), or -1 when the data set does not exist.
int crgContactPointCreate(int dataSetId);
// Evaluations of a contact point; non-zero on success. u and v outside the grid follow the file's border
// modes; values that are not finite fail.
int crgEvaluv2xy(int cpId, double u, double v, double* x, double* y);
int crgEvaluv2z(int cpId, double u, double v, double* z);
int crgEvalxy2uv(int cpId, double x, double y, double* u, double* v);
// The two ends of a stretch, (xA, yA) and then (xB, yB), each as crgEvalxy2uv answers it, with one look-up of the
// contact point and its data set for both; non-zero when both succeed. The second is not asked when the first
// fails.
int crgEvalxy2uvPair(int cpId, double xA, double yA, double xB, double yB, double* uA, double* vA, double* uB,
                     double* vB);
// Deletes every contact point of the data set.
void crgContactPointDeleteAll(int dataSetId);
// Releases the data set and its contact points; its id is never given again.
void crgDataSetRelease(int dataSetId);
// The last failure's text, naming the file and the line (text payload) or byte offset (binary payload);
// empty after a success.
const std::string& crgLastError();
