// The program's own error numbers, in one list so that no two share a
// value: the saves (NvFile.h), the walk that finds where a save writes
// (NvPlaces.h) and the private locks (CPrivateLock.h) give them.
#pragma once

// Causes of a failed save that the system's error numbers do not tell apart
// (CAtomicFile::Error); they lie above every error number.
constexpr int kNvWriteReadOnlyFile = 0x4001;   // the file has no write permission for this user
constexpr int kNvWriteForeignLink = 0x4002;    // another user's link on the way to the file
// Causes of a lock that processes take turns by (CPrivateLock).
constexpr int kNvWriteLockHeld = 0x4003;       // another process kept the lock past the wait
constexpr int kNvWriteLockUnusable = 0x4004;   // the lock file can neither be used nor replaced
constexpr int kNvWriteTooManyLinks = 0x4005;   // the way passes more links than the system follows
// A file of the user's that others may write, which a save leaves for the
// user's chmod (NvSaveKeptFile).
constexpr int kNvWriteOpenToOthers = 0x4006;
