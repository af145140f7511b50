// A G-code job run on GRBL's own firmware (grbl_sim behind socat,
// NvGrblSim.h) as a sender that keeps GRBL's serial buffer full runs it,
// with the firmware's step trace read back: where the head was and whether
// the laser was on, by GRBL's own clock.
//
// How the job is sent: as a character-counting sender sends it, each line
// as soon as the lines GRBL has not yet answered and it fit in GRBL's 127
// bytes of serial buffer. The simulator reads its port a byte at a time at
// the serial line's rate, so every byte sent reaches GRBL as on a board.
//
// Its time is GRBL's clock, read from the step trace (from the last sample
// at the origin before the head leaves it to the first sample back at the
// origin). A move after the job, back the way the last rapid came, keeps
// GRBL tracing while the head comes to rest at the origin (a reversal: GRBL
// stops there) and ends the run. That clock follows the computer's (-t
// scales it), and GRBL's main loop costs it nothing: these runs show where
// the head went and whether the laser was on, never how long a board takes
// (test_gcode_firmware.cpp times GRBL built for the board's processor).
#pragma once

#include "NvGrblSim.h"

#include <poll.h>
#include <sys/inotify.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace gcodetest {

// One line of the step trace: GRBL's clock (seconds), the position in
// steps, the laser's output (0..255).
struct CTraceSample {
    double t = 0;
    long x = 0, y = 0;
    int pwm = 0;
};

struct CFirmwareRun {
    // Empty when the job ran to its end; else what went wrong.
    std::string why;
    std::vector<CTraceSample> trace;

    // Seconds of GRBL's clock from the last sample at the origin before the
    // head left it to the first sample back at the origin; -1 without both.
    double MotionSeconds() const
    {
        double start = -1;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            const bool home = trace[i].x == 0 && trace[i].y == 0;
            if (start < 0) {
                if (!home && i > 0) start = trace[i - 1].t;
            } else if (home) {
                return trace[i].t - start;
            }
        }
        return -1;
    }
};

namespace detail {

// The position the job's last move before M5 ends at, in mm.
inline bool LastRowEnd(const std::string& gcode, double& x, double& y)
{
    double cx = 0, cy = 0;
    std::size_t start = 0;
    while (start < gcode.size()) {
        std::size_t end = gcode.find('\n', start);
        if (end == std::string::npos) end = gcode.size();
        const std::string line = gcode.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '(') continue;
        if (line == "M5") {
            x = cx;
            y = cy;
            return true;
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != 'X' && line[i] != 'Y') continue;
            const double value = std::strtod(line.c_str() + i + 1, nullptr);
            (line[i] == 'X' ? cx : cy) = value;
        }
    }
    return false;
}

}  // namespace detail

// Runs the G-code text on GRBL's firmware in the folder (a scratch folder
// of its own): settings first (Configure), then the job with the step
// trace every traceStep seconds of GRBL's clock, the clock at `clock` times
// the computer's. Ends when the head has come back to the origin and left
// it again for the move after the job, when GRBL says "error:" or "ALARM:",
// when the head stands still for 3 s of GRBL's clock midway, or after
// limitSeconds of the computer's time.
inline CFirmwareRun RunOnFirmware(const std::string& folder, const std::vector<std::string>& settings,
                                  const std::string& gcode, double traceStep, double clock, double limitSeconds)
{
    CFirmwareRun run;
    double endX = 0, endY = 0;
    if (!detail::LastRowEnd(gcode, endX, endY) || (endX == 0 && endY == 0)) {
        run.why = "the job has no M5 after a move away from the origin";
        return run;
    }
    nvtest::CGrblSim sim(folder);
    if (!sim.Configure(settings, &run.why)) return run;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE) < 0) {
        run.why = "inotify failed";
        if (watch >= 0) ::close(watch);
        return run;
    }
    sim.TraceSteps("steps.txt", traceStep);
    // GRBL clears its serial buffer as it starts: the job goes once it has
    // greeted.
    if (!sim.Start(&run.why, clock) || !sim.TakeGreeting(&run.why)) {
        ::close(watch);
        return run;
    }
    const int port = ::open(sim.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios raw {};
    if (port < 0 || ::tcgetattr(port, &raw) != 0) {
        run.why = "cannot open " + sim.Port();
        if (port >= 0) ::close(port);
        ::close(watch);
        return run;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(port, TCSANOW, &raw);

    // The job's lines, then 10 mm back the way the last rapid came (slowly:
    // the run ends once it has begun).
    const double length = std::hypot(endX, endY);
    char marker[96];
    std::snprintf(marker, sizeof marker, "G1X%.3fY%.3fF100", endX * 10.0 / length, endY * 10.0 / length);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < gcode.size();) {
        std::size_t end = gcode.find('\n', start);
        if (end == std::string::npos) end = gcode.size();
        if (end > start) lines.push_back(gcode.substr(start, end - start) + "\n");
        start = end + 1;
    }
    lines.push_back(std::string(marker) + "\n");

    std::size_t next = 0;           // the next line to send
    std::vector<std::size_t> unanswered;   // the lengths of the lines sent and not yet answered
    std::size_t answered = 0;
    std::string out;                // bytes to write
    std::string heard, pending;
    int trace = -1;
    // Where the head is in the run: not yet moved, moved away, back home.
    bool moved = false, home = false, done = false;
    double stillSince = 0;
    long lastX = 0, lastY = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done && run.why.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.why = "no end within " + std::to_string(limitSeconds) + " s";
            break;
        }
        // The next lines while they fit; else bytes GRBL throws away.
        std::size_t inBuffer = 0;
        for (std::size_t i = answered; i < unanswered.size(); ++i) inBuffer += unanswered[i];
        while (next < lines.size() && inBuffer + lines[next].size() <= 127) {
            out += lines[next];
            inBuffer += lines[next].size();
            unanswered.push_back(lines[next++].size());
        }
        pollfd fds[2] = {{port, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0}, {watch, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 20)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            run.why = "poll failed";
            break;
        }
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(port, buffer, sizeof buffer);
            if (n > 0) {
                heard.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = heard.find('\n')) != std::string::npos; heard.erase(0, end + 1)) {
                    const std::string answer = heard.substr(0, end);
                    if (answer.rfind("ok", 0) == 0) ++answered;
                    else if (answer.rfind("error:", 0) == 0 || answer.rfind("ALARM:", 0) == 0)
                        run.why = "GRBL said " + answer + " to line " + std::to_string(answered + 1);
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                run.why = "GRBL's terminal closed";
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            run.why = "GRBL's terminal closed";
        }
        if (fds[0].revents & POLLOUT) {
            const ssize_t n = ::write(port, out.data(), out.size());
            if (n > 0) out.erase(0, static_cast<std::size_t>(n));
        }
        if (fds[1].revents & POLLIN) {
            char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
            if (trace < 0) trace = ::open((folder + "/steps.txt").c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[65536];
            ssize_t n = 0;
            while (trace >= 0 && (n = ::read(trace, buffer, sizeof buffer)) > 0) pending.append(buffer, n);
            std::size_t start = 0;
            for (std::size_t end; !done && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string line = pending.substr(start, end - start);
                CTraceSample s;
                if (line.empty() || line[0] == '#' ||
                    std::sscanf(line.c_str(), "%lf %ld, %ld, %*d, %d", &s.t, &s.x, &s.y, &s.pwm) != 4)
                    continue;
                run.trace.push_back(s);
                const bool atOrigin = s.x == 0 && s.y == 0;
                if (!moved && !atOrigin) moved = true;
                else if (moved && !home && atOrigin) home = true;
                else if (home && !atOrigin) done = true;
                if (s.x != lastX || s.y != lastY || !moved) {
                    stillSince = s.t;
                    lastX = s.x;
                    lastY = s.y;
                } else if (!home && s.t - stillSince > 3.0) {
                    run.why = "the head stood still from " + std::to_string(stillSince) + " s of GRBL's clock";
                    break;
                }
            }
            pending.erase(0, start);
        }
    }
    if (trace >= 0) ::close(trace);
    ::close(port);
    ::close(watch);
    sim.End();
    return run;
}

}  // namespace gcodetest
