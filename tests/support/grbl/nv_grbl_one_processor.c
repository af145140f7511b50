/*
 * GRBL's firmware on one processor, as on its board.
 *
 * grbl_sim runs GRBL's main program on one thread (the firmware) and its
 * simulated hardware, which calls GRBL's interrupt handlers, on another
 * (the process's first thread). GRBL is written for a processor with one
 * core, where an interrupt runs whole between two instructions of the main
 * program. The two threads keep no such promise: on two processors at once
 * an interrupt handler and the main program change the same byte together
 * (sys_rt_exec_state's flags, UCSR0B's interrupt bit: each a load, a change
 * and a store), one change is lost, and GRBL stops answering (a byte waits
 * in its full send buffer with the interrupt that sends it switched off)
 * or the head stands still in "Run". On one processor the same happens
 * whenever the system switches threads between such a load and its store,
 * only more rarely. The compiler also stores the send buffer's new end
 * before the byte it stands for: an interrupt between the two sends a
 * byte not yet written.
 *
 * This file has the two threads take turns on "the processor", whatever
 * processors they run on. GRBL and the simulator are built with
 * -finstrument-functions: every function of theirs that starts or ends
 * calls the hooks below.
 * - The hardware takes the processor at the first such call of a round of
 *   its ticks (an interrupt handler, the serial port's input) and gives it
 *   up at the round's end (sim_loop's platform_sleep). An interrupt that
 *   waits (GRBL's stepper interrupt lets the motors come to rest with a
 *   delay) keeps it meanwhile, as on the board.
 * - The firmware holds it while it runs, and gives it up while it sleeps
 *   (platform_sleep: its serial_read sleeps while it waits for a byte).
 * - A thread that has held it for a time slice while the other waits hands
 *   it over at its next hook; the hardware only between two interrupts.
 * So GRBL's interrupt handlers run only between two function calls of its
 * main program, where the main program has stored what it changed. GRBL
 * guards each change it shares with an interrupt by turning interrupts
 * off (cli) around a load, a change and a store with no call among them,
 * so no turn falls inside one. (The simulator has always called its serial
 * interrupts whatever GRBL's interrupt flag says: GRBL prints its settings
 * before it turns interrupts on.)
 *
 * Two loops of GRBL 1.1h's main program wait for an interrupt without
 * calling a function: serial_write's wait for room in the send buffer, and
 * the wait for a reset after a limit's alarm (protocol_exec_rt_system).
 * Here the hooks wait for the same thing while they let the hardware run,
 * so GRBL's loop finds it done.
 *
 * The file is compiled without the instrumentation; gvalidate links it too
 * (a single thread, which simply holds the processor).
 */
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define NV_HOOK __attribute__((no_instrument_function))

/* gvalidate has no serial port and no simulator: these are weak there. */
extern uint8_t serial_tx_buffer_head __attribute__((weak));
extern volatile uint8_t serial_tx_buffer_tail __attribute__((weak));
void platform_sleep(long microseconds);
void sim_loop(void);
#pragma weak serial_write
#pragma weak platform_sleep
#pragma weak sim_loop
#pragma weak system_clear_exec_state_flag

void __cyg_profile_func_enter(void* fn, void* site) NV_HOOK;
void __cyg_profile_func_exit(void* fn, void* site) NV_HOOK;

enum { kNobody, kFirmware, kHardware };

/* How long a thread keeps the processor, at least, while the other waits
 * for it: a time slice, as a system gives threads that share a processor. */
static const long kSliceNs = 500000;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
/* Under g_lock: who holds the processor and who waits for it. A thread
 * that gives the processor up hands it to the other one if that one
 * waits. g_asks mirrors g_waits for the checks at every hook, which take
 * no lock. */
static int g_owner = kNobody;
static bool g_waits[3];
static atomic_bool g_asks[3];

static __thread int t_role;              /* kFirmware or kHardware once known */
static __thread bool t_holds;            /* this thread holds the processor */
static __thread bool t_gaveToSleep;      /* the firmware gave it up for a sleep */
static __thread struct timespec t_since; /* since when it holds it */
static __thread int t_depth;             /* the instrumented calls the thread is in */
static __thread int t_roundDepth = -1;   /* the hardware's depth in sim_loop, which sleeps between rounds */

/* The simulator reads the serial port's bytes from its standard input one
 * at a time, as a board receives them: unbuffered, so that what has come
 * stays in the terminal where the simulator looks for it. (Through C's
 * buffered input, bytes that came together were taken off the terminal
 * at once, and all but the first then waited for the next byte to come:
 * a hold and a reset sent last were never read.) */
__attribute__((constructor)) static void NV_HOOK UnbufferedInput(void) { setvbuf(stdin, NULL, _IONBF, 0); }

static NV_HOOK int Role(void)
{
    if (t_role == 0) t_role = syscall(SYS_gettid) == getpid() ? kHardware : kFirmware;
    return t_role;
}

static NV_HOOK int Other(int me) { return me == kFirmware ? kHardware : kFirmware; }

/* Waits on the condition; a cancelled thread ends elsewhere, never here
 * holding the lock (grbl_sim cancels the firmware's thread as it ends). */
static NV_HOOK void Wait(void)
{
    int old;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
    pthread_cond_wait(&g_changed, &g_lock);
    pthread_setcancelstate(old, NULL);
}

/* Takes the processor: at once when no one holds it, unless afterOther
 * asks to wait until the other thread hands it over. */
static NV_HOOK void TakeLocked(int me, bool afterOther)
{
    if (g_owner != kNobody || afterOther) {
        g_waits[me] = true;
        atomic_store(&g_asks[me], true);
        while (g_owner != me) Wait();
        g_waits[me] = false;
        atomic_store(&g_asks[me], false);
    }
    g_owner = me;
    t_holds = true;
    clock_gettime(CLOCK_MONOTONIC, &t_since);
}

static NV_HOOK void GiveLocked(int me)
{
    const int other = Other(me);
    g_owner = g_waits[other] ? other : kNobody;
    t_holds = false;
    pthread_cond_broadcast(&g_changed);
}

static NV_HOOK void Take(int me)
{
    pthread_mutex_lock(&g_lock);
    TakeLocked(me, false);
    pthread_mutex_unlock(&g_lock);
}

static NV_HOOK void Give(int me)
{
    pthread_mutex_lock(&g_lock);
    GiveLocked(me);
    pthread_mutex_unlock(&g_lock);
}

/* Hands the processor to the other thread if it waits, and takes it back
 * after that one's slice. */
static NV_HOOK void Yield(int me)
{
    pthread_mutex_lock(&g_lock);
    GiveLocked(me);
    TakeLocked(me, false);
    pthread_mutex_unlock(&g_lock);
}

/* Whether this thread has had its slice while the other one waits. */
static NV_HOOK bool OtherShouldRun(int me)
{
    if (!atomic_load_explicit(&g_asks[Other(me)], memory_order_relaxed)) return false;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t_since.tv_sec) * 1000000000L + (now.tv_nsec - t_since.tv_nsec) >= kSliceNs;
}

/* The end of a round of the hardware's ticks (its platform_sleep): it
 * gives up the processor, or hands it to a firmware that waits for it. */
static NV_HOOK void HardwareRoundEnds(void)
{
    pthread_mutex_lock(&g_lock);
    if (t_holds) GiveLocked(kHardware);
    else if (g_owner == kNobody && g_waits[kFirmware]) {
        g_owner = kFirmware;
        pthread_cond_broadcast(&g_changed);
    }
    pthread_mutex_unlock(&g_lock);
}

/* The firmware lets the hardware run, and takes the processor back once
 * the hardware hands it over: what an interrupt needs to happen. */
static NV_HOOK void FirmwareLetsTheHardwareRun(void)
{
    pthread_mutex_lock(&g_lock);
    GiveLocked(kFirmware);
    TakeLocked(kFirmware, true);
    pthread_mutex_unlock(&g_lock);
}

static NV_HOOK bool SendBufferFull(void)
{
    unsigned next = serial_tx_buffer_head + 1u;
    if (next == TX_BUFFER_SIZE + 1u) next = 0;
    return next == serial_tx_buffer_tail;
}

static NV_HOOK bool LimitLockdown(void)
{
    return sys.state == STATE_ALARM
           && (sys_rt_exec_alarm == EXEC_ALARM_HARD_LIMIT || sys_rt_exec_alarm == EXEC_ALARM_SOFT_LIMIT)
           && !(sys_rt_exec_state & EXEC_RESET);
}

static NV_HOOK void Firmware(void* fn, bool enter)
{
    if (fn == (void*)platform_sleep) {
        if (enter && t_holds) {
            Give(kFirmware);
            t_gaveToSleep = true;
        } else if (!enter && t_gaveToSleep) {
            t_gaveToSleep = false;
            Take(kFirmware);
        }
        return;
    }
    if (!t_holds) Take(kFirmware);
    if (enter && fn == (void*)serial_write) {
        while (SendBufferFull() && !(sys_rt_exec_state & EXEC_RESET)) FirmwareLetsTheHardwareRun();
    } else if (!enter && fn == (void*)system_clear_exec_state_flag) {
        while (LimitLockdown()) FirmwareLetsTheHardwareRun();
    }
    if (OtherShouldRun(kFirmware)) Yield(kFirmware);
}

static NV_HOOK void Hardware(void* fn, bool enter)
{
    if (enter && fn == (void*)sim_loop) t_roundDepth = t_depth;
    if (fn == (void*)platform_sleep) {
        // sim_loop's sleep between two rounds of ticks; a sleep within an
        // interrupt (GRBL's stepper interrupt waits for the motors to come
        // to rest) keeps the processor, as on the board.
        if (enter && t_depth == t_roundDepth + 1) {
            HardwareRoundEnds();
            return;
        }
    }
    if (!t_holds) Take(kHardware);
    // It hands the processor over only between two interrupts: at a call
    // that sim_loop's ticks make (an interrupt handler's start or end, the
    // serial port's), never within one.
    else if (t_depth == t_roundDepth + 1 && OtherShouldRun(kHardware)) Yield(kHardware);
}

void __cyg_profile_func_enter(void* fn, void* site)
{
    (void)site;
    ++t_depth;
    if (Role() == kFirmware) Firmware(fn, true);
    else Hardware(fn, true);
}

void __cyg_profile_func_exit(void* fn, void* site)
{
    (void)site;
    if (Role() == kFirmware) Firmware(fn, false);
    else Hardware(fn, false);
    --t_depth;
}
