// The material of the session as the input and material windows choose it:
// reading a catalogue material's data file into the current records, and
// opening and closing the material picture so that the program's
// SampleSlot and the picture's own slot stay the same.
#pragma once

#include <string>

// Reads MATERIAL/<stem>.DAT: on success CurrentMaterial and CurrentParams
// take its two records, the parameter set's name is cleared and the
// material code becomes the stem; true. A missing, short or damaged file
// is reported by name (a warning box) and changes nothing; false.
bool ReadCatalogueMaterial(const std::string& stem);

// The catalogue stem of the material list's row (the list as MaterialList
// holds it). No row chosen, or a row without a stem (a heading), is told
// to the user in a warning box and gives an empty stem.
std::string ChosenCatalogueStem(int row);

// Closes the material picture (SampleSlot 0); the sample pixels stay.
void CloseMaterialPicture();

// Loads the current material's picture (its BMP, or a synthesised one)
// into SampleSlot and the 225 x 225 sample. A picture that cannot be read
// is reported by name; the sample then stays empty. True when open. The
// sample is adjusted by the current parameters' colour bars when they are
// set, unless plain (the material window adjusts it itself).
bool LoadCurrentMaterialPicture(bool plain = false);

// Average material colour into MaterialColor, the three levels taken from
// the image, and, for a full run, the pattern parameters of the current set
// as the run's with their screen cell: what moving on to processing needs.
void PrepareForProcessing(bool fullRun);
