// What the Send to Laser window asks of the program around it: the job
// written again for other GRBL values (the machine's own, read by $$,
// where they differ from those the job was written for), and those values
// kept in the machine's entry of the machines database when the user
// says so. The program implements it over the session it sends; the
// window is given one as it is made.
#pragma once

#include "CGrblJob.h"

#include <string>

class CGrblJobMaker {
public:
    virtual ~CGrblJobMaker() = default;

    // Writes the job again, in the same file, from the same session and
    // parameter set, for the GRBL values given (the job's own with the
    // machine's $30, $110 and $120), with the program's progress and its
    // Cancel. True with the new job; false with why as sentences for the
    // user (empty when the user cancelled), the job then unchanged.
    virtual bool RemakeJob(const CGrblSettings& values, CGrblJob& job, std::string& why) = 0;

    // Saves the GRBL values ($30, $110, $120 of those given) into the
    // machine's entry of the machines database through the machine's own
    // save and its rules. False with why as sentences for the user.
    virtual bool SaveMachineValues(const CGrblSettings& values, std::string& why) = 0;

    // The machine's make and model, as the user knows them.
    virtual std::string MachineName() const = 0;
};
