// The frequency scales in the model language: their descriptors, their maker and the reader of the
// table files a "table" scale takes its band edges from.
#pragma once

#include <string>

class SpectrumTable;

// Reads a table text file into a table of its value columns (the argument column left out), each
// with its name and unit and the numbers as the file writes them; false after the reader's error was
// logged.
bool ReadFrequencyScaleTable(const std::string& path, SpectrumTable& out);

// Registers the scale descriptors, makes "spectralScale" objects by method code and installs the
// table reader.
void InstallFrequencyScales();
