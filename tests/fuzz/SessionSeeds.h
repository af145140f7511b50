// The session files among the fuzz seeds, written by the session's own
// writer: nvfuzz_seeds writes them into the seed folders, and
// SessionCorpus.TheSeedsOpenAndTheCorpusHoldsThem writes them again to
// check that they open and that the committed corpus holds each of them,
// byte for byte, so that a corpus made from older seeds shows.
#pragma once

#include <string>
#include <vector>

class CAppEnvironment;
class CParameterSet;

// A parameter set with a value of its own in every field, for the seeds
// that hold one (sessions, parameter files).
CParameterSet NvSeedParameterSet();

// Writes the seeds into folder (seed-<name>.nvs: one without a photo, one
// with a photo, one of the older layout) and returns their paths;
// scratch is a folder for the photo they embed. The environment's machine
// takes the values of the shipped database's first machine, since a
// session whose machine holds none is refused. What the seeds hold depends
// on nothing but this code (no path, no time), so that the same seeds come
// out wherever they are written. On failure the paths are empty and error
// says what failed.
std::vector<std::string> NvWriteSessionSeeds(CAppEnvironment& env, const std::string& folder,
                                             const std::string& scratch, std::string& error);
